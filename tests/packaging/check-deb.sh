#!/usr/bin/env bash
# Builds the Debian package from a configured build folder and checks what
# it holds: both programs, the desktop entry, the MIME type and the icon,
# and dependencies on the Qt libraries.
#   check-deb.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work" >/dev/null)
deb=$(ls "$work"/*.deb)
contents=$(dpkg-deb --contents "$deb")
info=$(dpkg-deb -I "$deb")

fail=0
expect_file() {
  if grep -qE " \./usr/$1\$" <<<"$contents"; then echo "ok: /usr/$1"; else echo "MISSING: /usr/$1"; fail=1; fi
}
expect_file bin/quorvel
expect_file bin/maf
expect_file share/applications/quorvel.desktop
expect_file share/mime/packages/quorvel-maf.xml
expect_file share/icons/hicolor/scalable/apps/quorvel.svg

depends=$(sed -n 's/^ Depends: //p' <<<"$info")
for lib in libqt6widgets6 libqt6gui6 libqt6core6; do
  if grep -q "$lib" <<<"$depends"; then echo "ok: depends on $lib"; else echo "MISSING dependency: $lib"; fail=1; fi
done

# The desktop entry inside the package is valid.
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/quorvel.desktop" && echo "ok: desktop entry valid" || fail=1
exit $fail
