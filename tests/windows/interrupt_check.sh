#!/usr/bin/env bash
# interrupt_check.sh RUNNER ARCH MAF_EXE
# The Windows maf stopped while it adds a large file to an archive leaves
# nothing of what it was writing, and the archive as it was. Ctrl+C ends it
# as SIGINT ends maf on POSIX systems: at once, without a word, with the
# status 130. Wine hands a console program SIGINT as Ctrl+C (CTRL_C_EVENT);
# it cannot show a console closing. The other ways a program under Wine is
# ended (SIGTERM, SIGHUP and SIGKILL of its process) end it as
# TerminateProcess does, with the signal's status, and the system removes
# the file it was writing with the process.
# RUNNER ARCH is the Wine runner and its prefix architecture.
set -euo pipefail

runner=$1 arch=$2 maf_exe=$3
export QUORVEL_WINE_LOCALE=ru_RU.UTF-8
windows_maf() { "$runner" "$arch" "$maf_exe" "$@"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
truncate -s 256M big
printf 'small' >small
windows_maf pack x.MAF small
old=$(cksum <x.MAF)

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

for signal in INT TERM HUP KILL; do
  # The status a shell sees: maf's own 128 + 2 for Ctrl+C, 128 + the
  # signal's number for the others, which end the process.
  expected=$((128 + $(kill -l "$signal")))
  # Started as a command of its own, whose process the runner becomes:
  # the signal reaches maf itself.
  "$runner" "$arch" "$maf_exe" add x.MAF big &
  pid=$!
  # Stopped once the new archive's temporary file is there.
  while kill -0 "$pid" 2>/dev/null && ! compgen -G '.x.MAF.*.tmp' >/dev/null; do
    sleep 0.01
  done
  kill -s "$signal" "$pid" 2>/dev/null || true
  status=0
  wait "$pid" || status=$?
  left=$(ls -A | tr '\n' ' ')
  if [ "$status" -eq 0 ]; then
    # Quicker than the signal: the edit is whole.
    echo "SIG$signal: maf had finished"
    [ "$(stat -c %s x.MAF)" -eq $((4 + 2 * 280 + 5 + 256 * 1024 * 1024)) ] ||
      fail "SIG$signal: the finished archive is not whole"
    windows_maf delete x.MAF '#2'
  else
    [ "$status" -eq "$expected" ] || fail "SIG$signal: status $status, not $expected"
    echo "SIG$signal: status $status"
  fi
  [ "$left" = "big small x.MAF " ] || fail "SIG$signal: left $left"
  [ "$(cksum <x.MAF)" = "$old" ] || fail "SIG$signal: the archive changed"
done

[ "$failures" -eq 0 ]
