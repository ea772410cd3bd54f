#!/usr/bin/env bash
# Measures `maf diff` against cmp and reading through `maf mount` against
# reading the archive itself, on one member of 1 GiB, and prints a table of
# wall time, throughput and peak memory with the ratios the goals name:
# maf diff within 1.3 times cmp on the same bytes, cat through the mount
# within 1.5 times cat of the archive.
#
#   bench/rescue.sh [BUILD_DIR]        (default: build)
#
# Needs hyperfine, GNU time, cmp and FUSE (fusermount3, /dev/fuse). Data is
# made deterministically in a temporary folder (BENCH_TMP, default
# /var/tmp) and removed at the end. RUNS sets hyperfine's run count
# (default 5). All timings read from the page cache: the file is read once
# before measuring.
set -euo pipefail

. "$(dirname "$0")/common.sh"

work=$(mktemp -d "${BENCH_TMP:-/var/tmp}/maf-rescue-bench.XXXXXX")
mount_pid=
cleanup() {
  if mountpoint -q "$work/mnt" 2>/dev/null; then fusermount3 -u "$work/mnt" || true; fi
  [ -n "$mount_pid" ] && wait "$mount_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "Making 1 GiB in $work ..."
python3 - "$work/big.bin" <<'PY'
import random, sys
rng = random.Random(20261215)  # same bytes on every run
block = rng.randbytes(1 << 20)
with open(sys.argv[1], 'wb') as f:
    for i in range(1024):
        f.write(i.to_bytes(8, 'little') + block[8:])
PY
"$maf" pack "$work/big.MAF" "$work/big.bin"
cat "$work/big.MAF" "$work/big.bin" > /dev/null
results="$work/results.tsv"
: > "$results"

# measure NAME COMMAND [PREPARE]: hyperfine's mean and GNU time's peak memory.
measure() {
  local name=$1 cmd=$2 prepare=${3:-true}
  hyperfine --style none --runs "$runs" --warmup 1 --prepare "$prepare" \
    --export-json "$work/m.json" "$cmd" >/dev/null
  local mean rss
  mean=$(python3 -c "import json; print(json.load(open('$work/m.json'))['results'][0]['mean'])")
  sh -c "$prepare"
  rss=$(/usr/bin/time -f %M sh -c "$cmd" 2>&1 >/dev/null | tail -1)
  printf '%s\t%s\t%s\n' "$name" "$mean" "$rss" >> "$results"
  printf '  %-28s %8.3f s  %8s KiB\n' "$name" "$mean" "$rss"
}

echo "Comparing ..."
# cmp exits 0 only when the bytes agree: the member's data starts at byte
# 284 of the archive (4 + one 280-byte record).
measure "cmp (same bytes)" "cmp -i 284:0 $work/big.MAF $work/big.bin"
measure "maf diff" "$maf diff $work/big.MAF > /dev/null"

echo "Reading through the mount ..."
mkdir "$work/mnt"
mount_now() {
  "$maf" mount "$work/big.MAF" "$work/mnt" &
  mount_pid=$!
  for _ in $(seq 200); do mountpoint -q "$work/mnt" && return 0; sleep 0.05; done
  echo "the mount did not come up" >&2
  exit 1
}
mount_now
measure "cat archive" "cat $work/big.MAF > /dev/null"
measure "cat via mount (cached)" "cat $work/mnt/big.bin > /dev/null"
# The first read of a fresh mount: nothing of the member is in the mount's
# own cache, everything comes through maf.
remount="fusermount3 -u $work/mnt; ($maf mount $work/big.MAF $work/mnt &); \
  while ! mountpoint -q $work/mnt; do sleep 0.05; done"
measure "cat via mount (first read)" "cat $work/mnt/big.bin > /dev/null" "$remount"
# The peak memory of maf itself while it serves the whole member.
fusermount3 -u "$work/mnt"
mount_now
cat "$work/mnt/big.bin" > /dev/null
mount_rss=$(awk '/VmHWM/ {print $2}' "/proc/$mount_pid/status" 2>/dev/null || echo "?")
fusermount3 -u "$work/mnt"
mount_pid=

echo
python3 - "$results" "$mount_rss" <<'PY'
import sys
rows = {n: (float(m), int(r)) for n, m, r in (l.rstrip('\n').split('\t') for l in open(sys.argv[1]))}
mib = 1024
print('| 1 GiB member | wall s | MiB/s | peak RSS MiB | ratio | goal |')
print('|---|---|---|---|---|---|')
def row(name, anchor, goal):
    m, r = rows[name]
    ratio = m / rows[anchor][0] if anchor else 1.0
    print(f"| {name} | {m:.3f} | {mib/m:.0f} | {r/1024:.1f} | {ratio:.2f} | {goal} |")
row('cmp (same bytes)', None, 'anchor')
row('maf diff', 'cmp (same bytes)', 'within 1.3 of cmp')
row('cat archive', None, 'anchor')
row('cat via mount (cached)', 'cat archive', 'within 1.5 of cat')
row('cat via mount (first read)', 'cat archive', 'within 1.5 of cat')
print()
print(f"Peak memory of the `maf mount` process after reading the member: {int(sys.argv[2])/1024:.1f} MiB"
      if sys.argv[2].isdigit() else "Peak memory of the mount process: not measured")
PY
