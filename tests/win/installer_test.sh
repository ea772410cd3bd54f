#!/usr/bin/env bash
# installer_test.sh WINE_RUN ARCH INSTALLER: installs Quorvel under Wine
# silently, for all users (with maf.exe on PATH) and then for the current
# user alone (without), checks the programs, the Start menu entry, the .MAF
# association with its "Извлечь сюда" (under HKLM and HKCU respectively),
# PATH and the uninstall entry; opens an archive the way Explorer does
# (wine start) and sees it open in the installed program's window, and has
# the installed program extract one beside itself; then uninstalls and
# checks that nothing is left. Windows are shown on the display that
# QUORVEL_WINE_DISPLAY names.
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
not() { ! "$@"; }
exists() { "$wine_run" "$arch" cmd.exe /c dir /b "$1" >/dev/null 2>&1; }
registry_value() {  # KEY [VALUE]: the value's data, the default value's without VALUE
  if [ $# -gt 1 ]; then
    run reg.exe query "$1" /v "$2" | LC_ALL=C sed -n 's/.*REG_[A-Z_]*SZ *//p'
  else
    run reg.exe query "$1" /ve | LC_ALL=C sed -n 's/.*REG_SZ *//p'
  fi
}
# The default value of KEY as text, whatever its letters: reg.exe prints in
# the console's code page, but exports in UTF-16, the key first and then
# its subkeys.
registry_text() {
  rm -f "$work/key.reg"
  run reg.exe export "$1" "$work_windows\\key.reg" /y >/dev/null
  iconv -f UTF-16 -t UTF-8 "$work/key.reg" 2>/dev/null | tr -d '\r' |
    sed -n 's/^@="\(.*\)"$/\1/p' | head -n 1
}
# The uninstaller copies itself away and returns at once: wait for its work.
gone() {
  for _ in $(seq 60); do
    exists "$1" || return 0
    sleep 1
  done
  return 1
}
on_path() {  # ROOT FOLDER: whether FOLDER is one of PATH's entries under ROOT
  local key='HKCU\Environment'
  [ "$1" = HKCU ] || key='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
  registry_value "$key" Path | tr ';' '\n' | grep -qixF -- "$2"
}
# A window whose title holds TEXT shows on the display, within 30 seconds.
window_shows() {
  for _ in $(seq 60); do
    xwininfo -root -tree 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.5
  done
  return 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
work_windows=$(run winepath.exe -w "$work")

for mode in AllUsers CurrentUser; do
  if [ "$mode" = AllUsers ]; then
    root='HKLM'
    folder='C:\Program Files\Quorvel'
    options=(/AddToPath)
  else
    root='HKCU'
    folder=$(run cmd.exe /c 'echo %LOCALAPPDATA%')'\Programs\Quorvel'
    options=()
  fi
  echo "== /$mode ${options[*]} into $folder (at ${SECONDS}s)"
  run "$installer" /S "/$mode" "${options[@]}" || true
  for file in quorvel.exe maf.exe LICENSE.txt uninstall.exe; do
    check "$file installed" exists "$folder\\$file"
  done
  classes="$root\\Software\\Classes"
  check ".MAF associated under $root" \
    test "$(registry_value "$classes\\.MAF")" = Quorvel.Archive
  check "open command under $root" \
    test "$(registry_value "$classes\\Quorvel.Archive\\shell\\open\\command")" = \
    "\"$folder\\quorvel.exe\" \"%1\""
  check "Извлечь сюда under $root" \
    test "$(registry_text "$classes\\Quorvel.Archive\\shell\\extract_here")" = "Извлечь сюда"
  check "extract-here command under $root" \
    test "$(registry_value "$classes\\Quorvel.Archive\\shell\\extract_here\\command")" = \
    "\"$folder\\quorvel.exe\" --extract-here \"%1\""
  check "uninstall entry under $root" \
    run reg.exe query "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvel" /v DisplayName
  check "maf.exe runs" sh -c "'$wine_run' '$arch' '$folder\\maf.exe' --version 2>/dev/null | grep -q '^maf '"
  if [ ${#options[@]} -gt 0 ]; then
    check "maf.exe on PATH" on_path "$root" "$folder"
  else
    check "maf.exe not put on PATH unasked" not on_path "$root" "$folder"
  fi

  # An archive made with the installed maf.exe, opened as Explorer opens it,
  # and extracted beside itself as its "Извлечь сюда" does.
  rm -rf "${work:?}"/*
  printf 'hello' >"$work/hello.txt"
  run "$folder\\maf.exe" pack "$work_windows\\photos-$mode.MAF" "$work_windows\\hello.txt" >/dev/null
  rm "$work/hello.txt"
  if [ "$root" = HKLM ]; then
    timeout 60 "$wine_run" "$arch" start /unix "$work/photos-$mode.MAF" >/dev/null 2>&1 || true
    check "wine start opens the archive in quorvel.exe" window_shows "photos-$mode.MAF — Quorvel"
    timeout 60 "$wine_run" "$arch" taskkill.exe /im quorvel.exe /f >/dev/null 2>&1 || true
  else
    # Wine's start reads associations under HKLM alone, where Windows reads
    # the user's own under HKCU first.
    echo "skipped: wine start of an association under HKCU, which Wine does not read"
  fi
  timeout 60 "$wine_run" "$arch" "$folder\\quorvel.exe" --extract-here \
    "$work_windows\\photos-$mode.MAF" >/dev/null 2>&1 || true
  check "Извлечь сюда extracts beside the archive" test "$(cat "$work/hello.txt" 2>/dev/null)" = hello

  echo "-- uninstalling (at ${SECONDS}s)"
  run "$folder\\uninstall.exe" /S "/$mode" || true
  check "programs removed" gone "$folder\\quorvel.exe"
  check "folder removed" gone "$folder"
  check "association removed from $root" sh -c "! '$wine_run' '$arch' reg.exe query '$classes\\.MAF' >/dev/null 2>&1"
  check "Quorvel.Archive removed from $root" sh -c "! '$wine_run' '$arch' reg.exe query '$classes\\Quorvel.Archive' >/dev/null 2>&1"
  check "uninstall entry removed" sh -c "! '$wine_run' '$arch' reg.exe query '$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvel' >/dev/null 2>&1"
  check "PATH without the programs' folder" not on_path "$root" "$folder"
done
echo "== done in ${SECONDS}s"
exit $failed
