# Sourced by the benchmark scripts: finds maf in the build folder given as
# the script's first argument (default build/), checks that hyperfine is
# there, and sets root, build, maf and runs (RUNS, default 5).
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
maf="$build/cli/maf"
runs=${RUNS:-5}
[ -x "$maf" ] || { echo "no maf in $build; build first" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is missing" >&2; exit 1; }
