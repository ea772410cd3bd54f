#!/usr/bin/env bash
# Measures what starting maf costs, against GNU tar: `maf --version` and
# `maf list` of a small archive against `tar --version`, and `maf list` of
# 20,000 and 10,000 members against `tar -tf` of a tar of the same files
# (the members of bench/run.sh's sets (c) and (e)), where start-up is most
# of maf's time; and the floor under maf's start-up, a program that links
# only the C++ library (build/bench/startup_floor). Prints a table
# of hyperfine's means with the ratios the goals name, and how many shared
# libraries each command loads.
#
#   bench/startup.sh [BUILD_DIR]        (default: build)
#
# Needs hyperfine and tar. Commands run without a shell (hyperfine -N), their
# output sent to /dev/null, so that a shell's own start-up does not blur a
# few milliseconds. RUNS sets the number of runs of each command (default
# 300; a run takes milliseconds, and fewer runs leave the means at the
# mercy of a few slow ones), ROUNDS the turns they are taken in (below).
# OTHER_MAF, when set, is another maf measured in the same
# run (an older build, say), for a before-and-after comparison. The load
# average is printed before and after: other work on the machine shows in
# figures this small. Data is made deterministically in a temporary folder
# (BENCH_TMP, default /var/tmp) and removed at the end.
set -euo pipefail

RUNS=${RUNS:-300}
. "$(dirname "$0")/common.sh"
rounds=${ROUNDS:-10}
[ "$runs" -ge "$rounds" ] || rounds=$runs
other=${OTHER_MAF:-}
[ -z "$other" ] || [ -x "$other" ] || { echo "OTHER_MAF is not a program: $other" >&2; exit 1; }

work=$(mktemp -d "${BENCH_TMP:-/var/tmp}/maf-startup-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
results="$work/results.tsv"
: > "$results"

echo "Making data in $work ..."
python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]
rng = random.Random(20261215)  # the same bytes as bench/run.sh
block = rng.randbytes(1 << 20)
def make(path, size, seed):
    head = seed.to_bytes(8, 'little')
    with open(path, 'wb') as f:
        f.write((head + block[:size - 8]) if size >= 8 else head[:size])
for d in ('c', 'e', 'small', 'cyrillic'):
    os.makedirs(os.path.join(work, d), exist_ok=True)
for i in range(1, 20001):
    make(os.path.join(work, 'c', f'f{i:05d}'), 4096, i)
for i in range(1, 10001):
    make(os.path.join(work, 'e', f's{i:05d}'), rng.randint(0, 100), i)
for i, name in enumerate(('readme.txt', 'report.doc', 'photo.jpg'), 1):
    make(os.path.join(work, 'small', name), 100 * i, i)
# The same small files under Russian names, stored in windows-1251.
for i, name in enumerate(('прочти.txt', 'отчёт.doc', 'фото.jpg'), 1):
    make(os.path.join(work, 'cyrillic', name), 100 * i, i)
for d in ('c', 'e', 'small', 'cyrillic'):
    names = sorted(os.listdir(os.path.join(work, d)))
    with open(os.path.join(work, d + '.list'), 'w', encoding='utf-8') as f:
        f.write(''.join(n + '\n' for n in names))
PY
for set in c e small cyrillic; do
  (cd "$work/$set" && tar -cf "$work/$set.tar" -T "$work/$set.list" &&
    "$maf" pack "$work/$set.MAF" -T "$work/$set.list")
done
sync

# The shared libraries that COMMAND makes the dynamic loader look for, those
# loaded later (dlopen) included.
libraries() { LD_DEBUG=libs $1 2>&1 >/dev/null | grep -c 'find library=' || true; }

# measure GROUP NAME=COMMAND...: the commands of one group take turns, in
# ROUNDS rounds (default 10) of RUNS / ROUNDS runs each, so that a change
# in the machine's state during the group (other work starting or ending)
# meets them all alike rather than the one measured at that moment. The mean
# and standard deviation are those of all runs of a command.
measure() {
  local group=$1
  shift
  local names=() commands=() spec round
  for spec in "$@"; do
    names+=("${spec%%=*}")
    commands+=("${spec#*=}")
  done
  for round in $(seq "$rounds"); do
    hyperfine -N --style none --runs $((runs / rounds)) --warmup 5 \
      --export-json "$work/m$round.json" "${commands[@]}" >/dev/null
  done
  local i
  for i in "${!names[@]}"; do
    local mean sd median
    read -r mean sd median < <(python3 - "$work" "$rounds" "$i" <<'PY'
import json, statistics, sys
work, rounds, i = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
times = [t for r in range(1, rounds + 1)
         for t in json.load(open(f'{work}/m{r}.json'))['results'][i]['times']]
print(statistics.mean(times), statistics.stdev(times), statistics.median(times))
PY
    )
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$group" "${names[$i]}" "${commands[$i]}" "$mean" "$sd" \
      "$median" "$(libraries "${commands[$i]}")" >> "$results"
    printf '  %-8s %-18s %8.2f ms\n' "$group" "${names[$i]}" "$(python3 -c "print($mean * 1000)")"
  done
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "Starting ..."
specs=("tar=tar --version" "maf=$maf --version" "maf list=$maf list $work/small.MAF"
  "maf list (Russian names)=$maf list $work/cyrillic.MAF")
# The floor: a program that links only the C++ library, as maf must.
floor="$build/bench/startup_floor"
[ ! -x "$floor" ] || specs+=("C++ only=$floor")
[ -z "$other" ] || specs+=("other maf=$other --version" "other maf list=$other list $work/small.MAF")
measure start "${specs[@]}"
for set in c e; do
  echo "Listing ($set) ..."
  specs=("tar=tar -tf $work/$set.tar" "maf=$maf list $work/$set.MAF")
  [ -z "$other" ] || specs+=("other maf=$other list $work/$set.MAF")
  measure "$set" "${specs[@]}"
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

echo
echo "Load average (1, 5, 15 minutes): $load_before before, $load_after after;" \
  "$runs runs of each command in $rounds rounds."
echo
python3 - "$results" <<'PY'
import sys
rows = [l.rstrip('\n').split('\t') for l in open(sys.argv[1])]
labels = {'start': 'start-up', 'c': '20,000 members (x 4 KiB)', 'e': '10,000 members (x 0-100 bytes)'}
anchors = {'start': '`tar --version`', 'c': '`tar -tf`', 'e': '`tar -tf`'}
goals = {('start', 'maf'): 1.2, ('start', 'maf list'): 1.2, ('start', 'maf list (Russian names)'): 1.2, ('c', 'maf'): 0.2, ('e', 'maf'): 0.5}
tar = {g: float(m) for g, n, _, m, _, _, _ in rows if n == 'tar'}
print('| what | command | mean ms (± σ) | median ms | vs anchor (means) | goal | libraries loaded |')
print('|---|---|---|---|---|---|---|')
for group, name, command, mean, sd, median, libs in rows:
    mean, sd, median = float(mean), float(sd), float(median)
    # Paths by their last part: the folders are this run's.
    shown = ' '.join(w.rsplit('/', 1)[-1] for w in command.split())
    ratio = mean / tar[group]
    goal = goals.get((group, name))
    met = '' if goal is None else f"at most {goal} x: {'met' if ratio <= goal else 'not met'}"
    print(f"| {labels[group]} | {name}: `{shown}` | {mean * 1000:.2f} ± {sd * 1000:.2f} | "
          f"{median * 1000:.2f} | "
          f"{ratio:.2f} x {anchors[group]} | {met} | {libs} |")
PY
