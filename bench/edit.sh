#!/usr/bin/env bash
# Measures an edit in place against copying the archive: `maf delete` of one
# member from an archive of 1,000 x 1 MiB, against `cp` of the same archive,
# `cp` followed by `sync` of the copy (maf flushes the archive it writes
# before putting it in place), and the same `cp` and `sync` over an older
# copy (maf's new archive replaces the old one, whose blocks the file system
# then frees).
#
#   bench/edit.sh [BUILD_DIR]        (default: build)
#
# Needs hyperfine and GNU time. Data is made deterministically in a temporary
# folder (BENCH_TMP, default /var/tmp, so it lands on a real disk) and removed
# at the end. RUNS sets hyperfine's run count (default 5).
set -euo pipefail

. "$(dirname "$0")/common.sh"

work=$(mktemp -d "${BENCH_TMP:-/var/tmp}/maf-bench-edit.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "Making data in $work ..."
python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]
rng = random.Random(20261215)  # same bytes on every run
block = rng.randbytes(1 << 20)
os.makedirs(os.path.join(work, 'b'))
names = []
for i in range(1, 1001):
    name = f'f{i:04d}'
    with open(os.path.join(work, 'b', name), 'wb') as f:
        f.write(i.to_bytes(8, 'little') + block[:(1 << 20) - 8])
    names.append(name)
with open(os.path.join(work, 'b.list'), 'w') as f:
    f.write(''.join(n + '\n' for n in names))
PY
(cd "$work/b" && "$maf" pack "$work/base.MAF" -T "$work/b.list")
rm -rf "$work/b"
sync

results="$work/results.tsv"
: > "$results"
# measure NAME PREPARE COMMAND: hyperfine's mean and σ, GNU time's peak memory.
measure() {
  local name=$1 prepare=$2 cmd=$3
  local json="$work/$name.json"
  hyperfine --style none --runs "$runs" --warmup 1 --prepare "$prepare" \
    --export-json "$json" "$cmd" >/dev/null
  local stats
  stats=$(python3 -c "import json; r = json.load(open('$json'))['results'][0]; print(r['mean'], r['stddev'])")
  sh -c "$prepare"
  local rss
  rss=$(/usr/bin/time -f %M sh -c "$cmd" 2>&1 >/dev/null | tail -1)
  printf '%s\t%s\t%s\t%s\n' "$name" "${stats% *}" "${stats#* }" "$rss" >> "$results"
  printf '  %-10s %s s  %8s KiB\n' "$name" "$stats" "$rss"
}

echo "Deleting one member of 1,000 x 1 MiB ..."
# Each run starts from the whole archive, on the disk, with nothing left to
# write back.
measure "maf delete" "cp $work/base.MAF $work/x.MAF && sync" "$maf delete $work/x.MAF '#500'"
measure "cp" "rm -f $work/y.MAF && sync" "cp $work/base.MAF $work/y.MAF"
measure "cp+sync" "rm -f $work/y.MAF && sync" "cp $work/base.MAF $work/y.MAF && sync $work/y.MAF"
measure "cp+sync over a copy" "cp $work/base.MAF $work/y.MAF && sync" \
  "cp $work/base.MAF $work/y.MAF && sync $work/y.MAF"

echo
python3 - "$results" <<'PY'
import sys
rows = [l.rstrip('\n').split('\t') for l in open(sys.argv[1])]
t = {n: (float(m), float(s), int(r)) for n, m, s, r in rows}
print('| deleting 1 of 1,000 x 1 MiB | wall s (mean ± σ) | peak RSS MiB | vs cp | vs cp+sync |')
print('|---|---|---|---|---|')
for n in ('maf delete', 'cp', 'cp+sync', 'cp+sync over a copy'):
    m, s, r = t[n]
    print(f"| {n} | {m:.3f} ± {s:.3f} | {r/1024:.1f} | {m/t['cp'][0]:.2f} | {m/t['cp+sync'][0]:.2f} |")
PY
