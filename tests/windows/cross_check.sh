#!/usr/bin/env bash
# cross_check.sh RUNNER ARCH MAF_EXE HOST_MAF
# An archive that the Windows maf writes under code page 1251 lists and
# extracts the same with the maf of this system, and the other way round;
# one packed from a network share lists with the share's name.
# RUNNER ARCH is the Wine runner and its prefix architecture.
set -euo pipefail

runner=$1 arch=$2 maf_exe=$3 host_maf=$4
export QUORVEL_WINE_LOCALE=ru_RU.UTF-8
windows_maf() { "$runner" "$arch" "$maf_exe" "$@"; }

work=$(mktemp -d)
share_server=
cleanup() {
  rm -rf "$work"
  if [ -n "$share_server" ]; then rm -rf "$prefix/dosdevices/unc/$share_server"; fi
}
trap cleanup EXIT
cd "$work"
printf 'hedgehog' >'Ёжик в тумане.txt'
printf 'hello' >'Привет.txt'
: >'пусто'

failures=0
check() {  # LABEL EXPECTED ACTUAL
  if [ "$2" == "$3" ]; then
    echo "ok: $1"
  else
    echo "FAILED: $1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") || true
    failures=$((failures + 1))
  fi
}

# Wine shows the root of this system as drive Z:. Listings double the
# backslashes of stored names.
windows_dir="Z:${work//\//\\}"
listed_dir=${windows_dir//\\/\\\\}
windows_maf pack from-windows.MAF 'Ёжик в тумане.txt' 'Привет.txt' 'пусто'
expected=$(printf '8\t%s\\\\Ёжик в тумане.txt\n5\t%s\\\\Привет.txt\n0\t%s\\\\пусто' \
  "$listed_dir" "$listed_dir" "$listed_dir")
check "Windows maf lists its archive" "$expected" "$(windows_maf list from-windows.MAF)"
check "host maf lists the Windows archive alike" "$expected" "$("$host_maf" list from-windows.MAF)"
mkdir from-windows
"$host_maf" extract from-windows.MAF -C from-windows
check "host maf extracts the Windows archive" \
  "$(printf 'hedgehog\nhello\n')" "$(cat 'from-windows/Ёжик в тумане.txt'; echo; cat from-windows/Привет.txt; echo; cat from-windows/пусто)"

"$host_maf" pack from-host.MAF 'Ёжик в тумане.txt' 'Привет.txt'
expected=$(printf '8\t%s/Ёжик в тумане.txt\n5\t%s/Привет.txt' "$work" "$work")
check "host maf lists its archive" "$expected" "$("$host_maf" list from-host.MAF)"
check "Windows maf lists the host archive alike" "$expected" "$(windows_maf list from-host.MAF)"
mkdir from-host
windows_maf extract from-host.MAF -C from-host
check "Windows maf extracts the host archive" "$(printf 'hedgehog\nhello')" \
  "$(cat 'from-host/Ёжик в тумане.txt'; echo; cat from-host/Привет.txt)"

# Wine serves the network share \\SERVER\share from the folder
# dosdevices/unc/SERVER/share of its prefix.
prefix=$("$runner" "$arch" cmd.exe /c 'echo %WINEPREFIX%' | tr -d '\r' | sed 's/[[:space:]]*$//')
share_server=quorvel$$
mkdir -p "$prefix/dosdevices/unc/$share_server" share
ln -s "$work/share" "$prefix/dosdevices/unc/$share_server/share"
printf 'on the share' >share/doc.txt
windows_maf pack from-share.MAF "\\\\$share_server\\share\\doc.txt"
expected=$(printf '12\t\\\\%s\\share\\doc.txt' "$share_server")
check "host maf lists the share's name" "$expected" "$("$host_maf" list from-share.MAF)"

[ "$failures" -eq 0 ]
