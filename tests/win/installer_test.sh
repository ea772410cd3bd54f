#!/usr/bin/env bash
# installer_test.sh WINE_RUN ARCH INSTALLER: installs Quorvel under Wine
# silently, for all users and then for the current user alone, checks the
# programs, the Start menu entry, the .MAF association (under HKLM and HKCU
# respectively) and the uninstall entry, then uninstalls and checks that
# nothing is left.
set -euo pipefail
wine_run=$1
arch=$2
installer=$3
run() { "$wine_run" "$arch" "$@" 2>/dev/null | tr -d '\r'; }
failed=0
check() {  # DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=1; fi
}
exists() { "$wine_run" "$arch" cmd.exe /c dir /b "$1" >/dev/null 2>&1; }
registry_value() { run reg.exe query "$1" /ve | LC_ALL=C sed -n 's/.*REG_SZ *//p'; }
# The uninstaller copies itself away and returns at once: wait for its work.
gone() {
  for _ in $(seq 60); do
    exists "$1" || return 0
    sleep 1
  done
  return 1
}

for mode in AllUsers CurrentUser; do
  if [ "$mode" = AllUsers ]; then
    root='HKLM'
    folder='C:\Program Files\Quorvel'
  else
    root='HKCU'
    folder=$(run cmd.exe /c 'echo %LOCALAPPDATA%')'\Programs\Quorvel'
  fi
  echo "== /$mode into $folder"
  run "$installer" /S "/$mode" || true
  for file in quorvel.exe maf.exe LICENSE.txt uninstall.exe; do
    check "$file installed" exists "$folder\\$file"
  done
  check ".MAF associated under $root" \
    test "$(registry_value "$root\\Software\\Classes\\.MAF")" = Quorvel.Archive
  check "open command under $root" \
    test "$(registry_value "$root\\Software\\Classes\\Quorvel.Archive\\shell\\open\\command")" = \
    "\"$folder\\quorvel.exe\" \"%1\""
  check "uninstall entry under $root" \
    run reg.exe query "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvel" /v DisplayName
  check "maf.exe runs" sh -c "'$wine_run' '$arch' '$folder\\maf.exe' --version 2>/dev/null | grep -q '^maf '"

  run "$folder\\uninstall.exe" /S "/$mode" || true
  check "programs removed" gone "$folder\\quorvel.exe"
  check "folder removed" gone "$folder"
  check "association removed from $root" sh -c "! '$wine_run' '$arch' reg.exe query '$root\\Software\\Classes\\.MAF' >/dev/null 2>&1"
  check "uninstall entry removed" sh -c "! '$wine_run' '$arch' reg.exe query '$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvel' >/dev/null 2>&1"
done
exit $failed
