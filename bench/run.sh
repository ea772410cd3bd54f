#!/usr/bin/env bash
# Measures `maf` against the copy limit (cat) and GNU tar in one run, and
# prints a table of wall time, throughput and peak memory, with ratios
# against the anchors of the same run.
#
#   bench/run.sh [BUILD_DIR]        (default: build)
#
# Needs hyperfine, GNU time and tar (`tools/setup hyperfine time tar` installs them). Data
# is made deterministically in a temporary folder (BENCH_TMP, default
# /var/tmp, so it lands on a real disk rather than in memory) and removed at
# the end. RUNS sets hyperfine's run count (default 5).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
maf="$build/cli/maf"
runs=${RUNS:-5}
[ -x "$maf" ] || { echo "no maf in $build; build first" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is missing" >&2; exit 1; }

work=$(mktemp -d "${BENCH_TMP:-/var/tmp}/maf-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
results="$work/results.tsv"
: > "$results"

echo "Making data in $work ..."
python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]
rng = random.Random(20261215)  # same bytes on every run
block = rng.randbytes(1 << 20)
def make(path, size, seed):
    head = seed.to_bytes(8, 'little')
    with open(path, 'wb') as f:
        while size > 0:
            n = min(size, len(block))
            f.write(head + block[:n - 8] if n >= 8 else head[:n])
            size -= n
for d in 'abcd':
    os.makedirs(os.path.join(work, d), exist_ok=True)
os.makedirs(os.path.join(work, 'out'), exist_ok=True)
make(os.path.join(work, 'a', 'big.bin'), 1 << 30, 1)
for i in range(1, 1001):
    make(os.path.join(work, 'b', f'f{i:04d}'), 1 << 20, i)
for i in range(1, 20001):
    make(os.path.join(work, 'c', f'f{i:05d}'), 4096, i)
for i in range(1, 100001):
    make(os.path.join(work, 'd', f'm{i:06d}'), 8, i)
for d in 'abcd':
    names = sorted(os.listdir(os.path.join(work, d)))
    with open(os.path.join(work, d + '.list'), 'w') as f:
        f.write(''.join(n + '\n' for n in names))
PY
sync

bytes_of() { du -sb --apparent-size "$1" | cut -f1; }

# measure NAME SET COMMAND: hyperfine's mean and GNU time's peak memory.
measure() {
  local name=$1 set=$2 cmd=$3
  local json="$work/$name-$set.json"
  (cd "$work/$set" && hyperfine --style none --runs "$runs" --warmup 1 \
      --prepare "rm -f $work/out/*" --export-json "$json" "$cmd" >/dev/null)
  local mean
  mean=$(python3 -c "import json,sys; print(json.load(open('$json'))['results'][0]['mean'])")
  local rss
  rss=$(cd "$work/$set" && rm -f "$work/out"/* && /usr/bin/time -f %M sh -c "$cmd" 2>&1 >/dev/null | tail -1)
  printf '%s\t%s\t%s\t%s\n' "$set" "$name" "$mean" "$rss" >> "$results"
  printf '  %-4s %-10s %8.3f s  %8s KiB\n' "$set" "$name" "$mean" "$rss"
}

echo "Packing ..."
for set in a b c; do
  list="$work/$set.list"
  measure cat "$set" "xargs -a $list cat > $work/out/cat.out"
  measure cat+sync "$set" "xargs -a $list cat > $work/out/cat.out && sync $work/out/cat.out"
  measure tar "$set" "tar -cf $work/out/x.tar -T $list"
  measure maf "$set" "$maf pack $work/out/x.MAF -T $list"
done

echo "Listing 100,000 members ..."
(cd "$work/d" && tar -cf "$work/list.tar" -T "$work/d.list" && "$maf" pack "$work/list.MAF" -T "$work/d.list")
for tool in tar maf; do
  if [ $tool = tar ]; then cmd="tar -tf $work/list.tar > /dev/null"; else cmd="$maf list $work/list.MAF > /dev/null"; fi
  hyperfine --style none --runs "$runs" --warmup 1 --export-json "$work/list-$tool.json" "$cmd" >/dev/null
  mean=$(python3 -c "import json; print(json.load(open('$work/list-$tool.json'))['results'][0]['mean'])")
  rss=$(/usr/bin/time -f %M sh -c "$cmd" 2>&1 >/dev/null | tail -1)
  printf '%s\t%s\t%s\t%s\n' "list" "$tool" "$mean" "$rss" >> "$results"
  printf '  list %-10s %8.3f s  %8s KiB\n' "$tool" "$mean" "$rss"
done

echo "Extracting 100,000 members ..."
cmd="$maf extract $work/list.MAF -C $work/x-out"
hyperfine --style none --runs "$runs" --warmup 1 --prepare "rm -rf $work/x-out && mkdir $work/x-out" \
  --export-json "$work/extract-maf.json" "$cmd" >/dev/null
mean=$(python3 -c "import json; print(json.load(open('$work/extract-maf.json'))['results'][0]['mean'])")
rm -rf "$work/x-out" && mkdir "$work/x-out"
rss=$(/usr/bin/time -f %M sh -c "$cmd" 2>&1 >/dev/null | tail -1)
rm -rf "$work/x-out"
printf '%s\t%s\t%s\t%s\n' "extract" "maf" "$mean" "$rss" >> "$results"
printf '  extract maf     %8.3f s  %8s KiB\n' "$mean" "$rss"

if [ -x "$build/bench/ui_bench" ]; then
  echo "Windows ..."
  QT_QPA_PLATFORM=offscreen RUNS="$runs" "$build/bench/ui_bench" "$work" | tee -a "$work/ui.txt"
fi

echo
python3 - "$results" "$work" <<'PY'
import sys, os
rows = [l.rstrip('\n').split('\t') for l in open(sys.argv[1])]
work = sys.argv[2]
t = {(s, n): (float(m), int(r)) for s, n, m, r in rows}
def size(s):
    total = 0
    for dp, _, fs in os.walk(os.path.join(work, s)):
        total += sum(os.path.getsize(os.path.join(dp, f)) for f in fs)
    return total
labels = {'a': '(a) 1 x 1 GiB', 'b': '(b) 1,000 x 1 MiB', 'c': '(c) 20,000 x 4 KiB'}
print('| packing | tool | wall s | MiB/s | peak RSS MiB | vs cat | vs cat+sync | vs tar |')
print('|---|---|---|---|---|---|---|---|')
for s in 'abc':
    mib = size(s) / 2**20
    for n in ('cat', 'cat+sync', 'tar', 'maf'):
        m, r = t[(s, n)]
        print(f"| {labels[s]} | {n} | {m:.3f} | {mib/m:.0f} | {r/1024:.1f} | "
              f"{m/t[(s,'cat')][0]:.2f} | {m/t[(s,'cat+sync')][0]:.2f} | {m/t[(s,'tar')][0]:.2f} |")
print()
print('| listing 100,000 members | wall s | peak RSS MiB | tar / tool |')
print('|---|---|---|---|')
for n in ('tar', 'maf'):
    m, r = t[('list', n)]
    print(f"| {n} | {m:.3f} | {r/1024:.1f} | {t[('list','tar')][0]/m:.1f} |")
PY
if [ -f "$work/ui.txt" ]; then
  echo; cat "$work/ui.txt"
  # The window's extraction against maf's, of the same archive.
  python3 - "$results" "$work/ui.txt" <<'PY'
import sys
maf = [float(l.split('\t')[2]) for l in open(sys.argv[1]) if l.startswith('extract\tmaf\t')][0]
ui = [float(l.split('|')[3]) for l in open(sys.argv[2]) if 'extract all members through the window' in l][0]
print()
print('| extracting 100,000 members | wall s | window / maf |')
print('|---|---|---|')
print(f'| maf extract | {maf:.3f} | 1.00 |')
print(f'| the window | {ui:.3f} | {ui/maf:.2f} |')
PY
fi
