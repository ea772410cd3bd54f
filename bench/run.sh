#!/usr/bin/env bash
# Measures `maf` against the copy limit (cat) and GNU tar in one run, and
# prints a table of wall time, processor time, throughput and peak memory,
# with ratios against the anchors of the same run; the system calls each
# extracted member costs (strace -c -f); and the windows' timings
# (build/bench/ui_bench).
#
#   bench/run.sh [BUILD_DIR]        (default: build)
#
# Needs hyperfine, GNU time, tar and strace (`tools/setup hyperfine time tar strace` installs
# them; without strace the system-call table is left out). Data
# is made deterministically in a temporary folder (BENCH_TMP, default
# /var/tmp, so it lands on a real disk rather than in memory) and removed at
# the end. RUNS sets hyperfine's run count (default 5).
set -euo pipefail

. "$(dirname "$0")/common.sh"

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
os.makedirs(os.path.join(work, 'e'), exist_ok=True)
for i in range(1, 10001):
    make(os.path.join(work, 'e', f's{i:05d}'), rng.randint(0, 100), i)
# One million one-byte members, written straight as an archive: a count,
# the directory, the data.
import struct
n = 1000000
with open(os.path.join(work, 'million.MAF'), 'wb') as f:
    f.write(struct.pack('<i', n))
    offset = 4 + 280 * n
    records = []
    for i in range(n):
        name = f'C:\\million\\m{i:07d}'.encode()
        records.append(bytes([len(name)]) + name.ljust(255, b'\0') +
                       struct.pack('<ii', 1, offset + i) + bytes(16))
        if len(records) == 10000:
            f.write(b''.join(records))
            records = []
    f.write(bytes(rng.randrange(256) for _ in range(n)))
# 100,000 empty members of one name: extraction numbers them "a (2)" and on.
n = 100000
with open(os.path.join(work, 'same.MAF'), 'wb') as f:
    f.write(struct.pack('<i', n))
    record = bytes([4]) + b'C:\\a'.ljust(255, b'\0') + struct.pack('<ii', 0, 4 + 280 * n) + bytes(16)
    f.write(record * n)
for d in 'abcde':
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
  local mean cpu
  mean=$(python3 -c "import json,sys; print(json.load(open('$json'))['results'][0]['mean'])")
  # Processor time: user and system, the shell's children included.
  cpu=$(python3 -c "import json,sys; r=json.load(open('$json'))['results'][0]; print(r['user'] + r['system'])")
  local rss
  rss=$(cd "$work/$set" && rm -f "$work/out"/* && /usr/bin/time -f %M sh -c "$cmd" 2>&1 >/dev/null | tail -1)
  printf '%s\t%s\t%s\t%s\t%s\n' "$set" "$name" "$mean" "$rss" "$cpu" >> "$results"
  printf '  %-4s %-10s %8.3f s  %8.3f s cpu  %8s KiB\n' "$set" "$name" "$mean" "$cpu" "$rss"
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
  printf '%s\t%s\t%s\t%s\t0\n' "list" "$tool" "$mean" "$rss" >> "$results"
  printf '  list %-10s %8.3f s  %8s KiB\n' "$tool" "$mean" "$rss"
done

echo "Extracting ..."
(cd "$work/c" && tar -cf "$work/c.tar" -T "$work/c.list" && "$maf" pack "$work/c.MAF" -T "$work/c.list")
(cd "$work/e" && tar -cf "$work/e.tar" -T "$work/e.list" && "$maf" pack "$work/e.MAF" -T "$work/e.list")
(cd "$work/a" && tar -cf "$work/a.tar" big.bin && "$maf" pack "$work/a.MAF" big.bin)
mkdir -p "$work/x"
# extract NAME SET COMMAND RUNS: into an empty folder each run, the removal
# of the last run's files flushed first so that it is not charged to the
# next. With one
# run, time and peak memory come from that one run (GNU time), with the
# disk flushed first: removing a million files takes minutes, so each is
# made only once.
extract() {
  local name=$1 set=$2 cmd=$3 n=$4
  local json="$work/x-$name-$set.json"
  local mean rss
  if [ "$n" -eq 1 ]; then
    find "$work/x" -mindepth 1 -delete
    sync
    local timed
    timed=$(cd "$work/x" && /usr/bin/time -f '%e %M' sh -c "$cmd" 2>&1 >/dev/null | tail -1)
    mean=${timed% *}
    rss=${timed#* }
  else
    (cd "$work/x" && hyperfine --style none --runs "$n" --warmup 0 \
        --prepare "sh -c 'find $work/x -mindepth 1 -delete; sync'" --export-json "$json" "$cmd" >/dev/null)
    mean=$(python3 -c "import json; print(json.load(open('$json'))['results'][0]['mean'])")
    find "$work/x" -mindepth 1 -delete
    rss=$(cd "$work/x" && /usr/bin/time -f %M sh -c "$cmd" 2>&1 >/dev/null | tail -1)
  fi
  find "$work/x" -mindepth 1 -delete
  printf 'x%s\t%s\t%s\t%s\t0\n' "$set" "$name" "$mean" "$rss" >> "$results"
  printf '  x%-3s %-10s %8.3f s  %8s KiB\n' "$set" "$name" "$mean" "$rss"
}
for set in a c e; do
  extract tar "$set" "tar -xf $work/$set.tar" "$runs"
  extract maf "$set" "$maf extract $work/$set.MAF" "$runs"
done

# System calls per member: the floor of extracting small files is making
# them, so every call beyond create, write and close is overhead.
if command -v strace >/dev/null; then
  for set in c e; do
    members=$(wc -l < "$work/$set.list")
    for tool in tar maf; do
      if [ $tool = tar ]; then cmd="tar -xf $work/$set.tar"; else cmd="$maf extract $work/$set.MAF"; fi
      find "$work/x" -mindepth 1 -delete
      (cd "$work/x" && strace -c -f -o "$work/strace.txt" $cmd)
      python3 - "$work/strace.txt" "$set" "$tool" "$members" >> "$work/syscalls.txt" <<'PY'
import sys
path, s, tool, members = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
calls = {}
for line in open(path):
    f = line.split()
    if len(f) >= 5 and f[0][0].isdigit() and f[-1] != 'total':
        calls[f[-1]] = int(f[3])
total = sum(calls.values())
busy = ', '.join(f'{n} {c / members:.2f}' for n, c in sorted(calls.items(), key=lambda x: -x[1])
                 if c >= members / 2)
print(f'{s}\t{tool}\t{total / members:.2f}\t{busy}')
PY
    done
  done
  find "$work/x" -mindepth 1 -delete
fi

echo "One million members ..."
(cd "$work/x" && "$maf" extract "$work/million.MAF" && tar -cf "$work/million.tar" .)
find "$work/x" -mindepth 1 -delete
for cmd in "maf list:$maf list $work/million.MAF > /dev/null" \
           "maf verify:$maf verify $work/million.MAF > /dev/null" \
           "tar -tf:tar -tf $work/million.tar > /dev/null"; do
  name=${cmd%%:*}
  run=${cmd#*:}
  hyperfine --style none --runs 3 --warmup 1 --export-json "$work/m.json" "$run" >/dev/null
  mean=$(python3 -c "import json; print(json.load(open('$work/m.json'))['results'][0]['mean'])")
  rss=$(/usr/bin/time -f %M sh -c "$run" 2>&1 >/dev/null | tail -1)
  printf 'million\t%s\t%s\t%s\t0\n' "$name" "$mean" "$rss" >> "$results"
  printf '  million %-10s %8.3f s  %8s KiB\n' "$name" "$mean" "$rss"
done
extract tar million "tar -xf $work/million.tar" 1
extract maf million "$maf extract $work/million.MAF" 1
extract maf same "$maf extract $work/same.MAF" 1

if [ -x "$build/bench/ui_bench" ]; then
  echo "Windows ..."
  # Its extraction of list.MAF takes turns with maf's, for the ratio.
  QT_QPA_PLATFORM=offscreen RUNS="$runs" "$build/bench/ui_bench" "$work" "$maf" | tee -a "$work/ui.txt"
fi

echo
python3 - "$results" "$work" <<'PY'
import sys, os
rows = [l.rstrip('\n').split('\t') for l in open(sys.argv[1])]
work = sys.argv[2]
t = {(s, n): (float(m), int(r)) for s, n, m, r, _ in rows}
cpu = {(s, n): float(c) for s, n, _, _, c in rows}
def size(s):
    total = 0
    for dp, _, fs in os.walk(os.path.join(work, s)):
        total += sum(os.path.getsize(os.path.join(dp, f)) for f in fs)
    return total
labels = {'a': '(a) 1 x 1 GiB', 'b': '(b) 1,000 x 1 MiB', 'c': '(c) 20,000 x 4 KiB'}
print('| packing | tool | wall s | MiB/s | peak RSS MiB | vs cat | vs cat+sync | vs tar '
      '| CPU s | CPU vs cat+sync |')
print('|---|---|---|---|---|---|---|---|---|---|')
for s in 'abc':
    mib = size(s) / 2**20
    for n in ('cat', 'cat+sync', 'tar', 'maf'):
        m, r = t[(s, n)]
        c = cpu[(s, n)]
        print(f"| {labels[s]} | {n} | {m:.3f} | {mib/m:.0f} | {r/1024:.1f} | "
              f"{m/t[(s,'cat')][0]:.2f} | {m/t[(s,'cat+sync')][0]:.2f} | {m/t[(s,'tar')][0]:.2f} | "
              f"{c:.3f} | {c/cpu[(s,'cat+sync')]:.2f} |")
print()
print('| listing 100,000 members | wall s | peak RSS MiB | tar / tool |')
print('|---|---|---|---|')
for n in ('tar', 'maf'):
    m, r = t[('list', n)]
    print(f"| {n} | {m:.3f} | {r/1024:.1f} | {t[('list','tar')][0]/m:.1f} |")
print()
xlabels = {'xa': '(a) 1 x 1 GiB', 'xc': '(c) 20,000 x 4 KiB', 'xe': '(e) 10,000 x 0-100 bytes',
           'xmillion': '1,000,000 x 1 byte'}
print('| extracting | tool | wall s | peak RSS MiB | vs tar |')
print('|---|---|---|---|---|')
for s in ('xa', 'xc', 'xe', 'xmillion'):
    for n in ('tar', 'maf'):
        m, r = t[(s, n)]
        print(f"| {xlabels[s]} | {n} | {m:.3f} | {r/1024:.1f} | {m/t[(s,'tar')][0]:.2f} |")
print()
print('| 1,000,000 members | wall s | peak RSS MiB |')
print('|---|---|---|')
for n in ('maf list', 'maf verify', 'tar -tf'):
    m, r = t[('million', n)]
    print(f"| {n} | {m:.3f} | {r/1024:.1f} |")
m, r = t[('xsame', 'maf')]
print()
print(f"100,000 empty members of one name extracted (numbered names): {m:.3f} s, {r/1024:.1f} MiB")
syscalls = os.path.join(work, 'syscalls.txt')
if os.path.exists(syscalls):
    slabels = {'c': '(c) 20,000 x 4 KiB', 'e': '(e) 10,000 x 0-100 bytes'}
    print()
    print('| extracting: system calls per member (strace -c -f) | tool | all calls | '
          'calls made at least every other member |')
    print('|---|---|---|---|')
    for line in open(syscalls):
        s, n, total, busy = line.rstrip('\n').split('\t')
        print(f'| {slabels[s]} | {n} | {total} | {busy} |')
PY
if [ -f "$work/ui.txt" ]; then echo; cat "$work/ui.txt"; fi
