#!/usr/bin/env bash
# Builds the Debian package from a configured build folder and checks it as
# a distribution would: what it holds (both programs and maf's helper, the
# desktop entry, the MIME type, the icon, AppStream metadata, manual pages,
# shell completion, copyright and changelog), its dependencies on the Qt
# libraries and on those that maf loads at run time or through its helper,
# lintian without errors or warnings, valid desktop entry and AppStream
# metadata, manual pages that man finds and shows, a completion that
# bash-completion loads, maf running its helper where the package puts it,
# and one version throughout.
#   check-deb.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! (cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1); then
  cat "$work/cpack.log"
  exit 1
fi
deb=$(ls "$work"/*.deb)
contents=$(dpkg-deb --contents "$deb")
version=$(dpkg-deb -f "$deb" Version)

fail=0
ok() { echo "ok: $*"; }
bad() { echo "FAILED: $*"; fail=1; }

expect_file() {
  if grep -qE " \./usr/$1\$" <<<"$contents"; then ok "/usr/$1"; else bad "missing /usr/$1"; fi
}
expect_file bin/quorvel
expect_file bin/maf
expect_file libexec/quorvel/maf-extras
expect_file share/applications/quorvel.desktop
expect_file share/kio/servicemenus/quorvel-extract.desktop
expect_file share/kio/servicemenus/quorvel-pack.desktop
expect_file share/mime/packages/quorvel-maf.xml
expect_file share/icons/hicolor/scalable/apps/quorvel.svg
expect_file share/metainfo/org.quorvel.Quorvel.metainfo.xml
expect_file share/man/man1/maf.1.gz
expect_file share/man/man1/quorvel.1.gz
expect_file share/bash-completion/completions/maf
expect_file share/doc/quorvel/copyright
expect_file share/doc/quorvel/changelog.gz

depends=$(dpkg-deb -f "$deb" Depends)
# libarchive and FUSE through maf-extras, libuchardet and ICU loaded by
# dlopen; the names of libarchive, FUSE and ICU carry their ABI's number,
# which may change.
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libarchive13 libfuse3- libuchardet0 libicu; do
  if grep -q "$lib" <<<"$depends"; then ok "depends on $lib"; else bad "no dependency on $lib"; fi
done

# lintian: errors and warnings fail, informational notes are shown.
if lintian --allow-root --display-info --fail-on error,warning "$deb"; then
  ok "lintian: no errors, no warnings"
else
  bad "lintian reports errors or warnings, or did not run"
fi

dpkg-deb -x "$deb" "$work/root"
usr=$work/root/usr
desktop-file-validate "$usr/share/applications/quorvel.desktop" && ok "desktop entry valid" ||
  bad "desktop entry invalid"
appstreamcli validate --no-net "$usr/share/metainfo/org.quorvel.Quorvel.metainfo.xml" &&
  ok "AppStream metadata valid" || bad "AppStream metadata invalid"

# man finds each page by its name in the installed tree and shows it
# without a warning.
for page in maf quorvel; do
  if shown=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -M "$usr/share/man" "$page" 2>"$work/warnings") &&
    [ ! -s "$work/warnings" ] && grep -q "^ *$page - " <<<"$shown"; then
    ok "man $page"
  else
    cat "$work/warnings"
    bad "man $page"
  fi
done

# bash-completion finds the completion by the command's name where the
# package puts it.
if XDG_DATA_DIRS=$usr/share bash --norc --noprofile -c \
  'source /usr/share/bash-completion/bash_completion && __load_completion maf && complete -p maf' |
  grep -q -- '-F _maf maf$'; then
  ok "bash-completion loads the completion for maf"
else
  bad "bash-completion does not load the completion for maf"
fi

# maf itself links none of the libraries it leaves to its helper or loads
# when needed, and finds the helper where the package puts it.
needed=$(readelf -d "$usr/bin/maf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
if grep -qE '^lib(archive|fuse3|uchardet)\.' <<<"$needed"; then
  bad "maf links $(grep -E '^lib(archive|fuse3|uchardet)\.' <<<"$needed" | tr '\n' ' ')"
else
  ok "maf links neither libarchive nor FUSE nor libuchardet"
fi
mkdir "$work/convert"
printf 'alpha' >"$work/convert/a.txt"
if (cd "$work/convert" && "$usr/bin/maf" pack a.MAF a.txt && "$usr/bin/maf" convert a.MAF a.tar) &&
  [ "$(tar -xOf "$work/convert/a.tar" a.txt)" = alpha ]; then
  ok "maf convert runs /usr/libexec/quorvel/maf-extras"
else
  bad "maf convert does not run the packaged maf-extras"
fi

# The package, its changelog and its AppStream release carry one version.
gzip -dc "$usr/share/doc/quorvel/changelog.gz" >"$work/changelog"
changelog_version=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
release_version=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' \
  "$usr/share/metainfo/org.quorvel.Quorvel.metainfo.xml" | head -n1)
if [ "$changelog_version" = "$version" ] && [ "$release_version" = "$version" ]; then
  ok "version $version in the changelog and the AppStream release"
else
  bad "package $version, changelog $changelog_version, AppStream release $release_version"
fi
exit $fail
