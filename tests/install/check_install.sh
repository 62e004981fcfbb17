#!/usr/bin/env bash
# Installs the built program into a temporary prefix, as `cmake --install` does for a user or a
# package, and checks the tree with the desktop's own validators: the program and its documents
# where it looks for them, the desktop entry, the AppStream metadata, the icons at their sizes, the
# alignment file's MIME type, the man page, and the installed program answering without a display.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
id=org.example.morvane.tovra
share=$prefix/share

[ -x "$prefix/bin/tovra" ] || fail "bin/tovra is not installed"
for f in tovra/tovra.hlp tovra/morvane/morvane.htm "applications/$id.desktop" "metainfo/$id.metainfo.xml" \
  "mime/packages/$id.xml" man/man1/tovra.1; do
  [ -f "$share/$f" ] || fail "share/$f is not installed"
done
[ -x "$prefix/libexec/tovra/tovra-fits-decoder" ] || fail "libexec/tovra/tovra-fits-decoder is not installed"
[ "$(ls "$prefix/bin" | tr '\n' ' ')" = "tovra " ] ||
  fail "bin/ holds more than the program: $(ls "$prefix/bin" | tr '\n' ' ')"

# The desktop entry: valid, with no hint either, starting the installed program.
out=$(desktop-file-validate "$share/applications/$id.desktop" 2>&1) || fail "desktop entry: $out"
[ -z "$out" ] || fail "desktop entry: $out"
grep -q '^Exec=tovra %F$' "$share/applications/$id.desktop" || fail "the desktop entry does not start tovra"

# The metadata, with its desktop entry and icon found in the tree.
appstreamcli validate --no-net --pedantic "$share/metainfo/$id.metainfo.xml" >/dev/null ||
  fail "metainfo: $(appstreamcli validate --no-net --pedantic "$share/metainfo/$id.metainfo.xml")"
appstreamcli validate-tree --no-net "$prefix" >/dev/null ||
  fail "install tree: $(appstreamcli validate-tree --no-net "$prefix")"

# The icon at each usual size of the hicolor theme, each picture of its folder's size.
for size in 16 22 24 32 48 64 128 256; do
  icon=$share/icons/hicolor/${size}x${size}/apps/$id.png
  [ -f "$icon" ] || fail "no ${size}x${size} icon"
  [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "the ${size}x${size} icon has another size"
done

# The MIME type: the database built from the package names *.tvr, and every type of the entry's
# MimeType= is one the desktop knows.
update-mime-database "$share/mime"
grep -qx 'application/x-tovra-alignment:\*\.tvr' "$share/mime/globs" || fail "*.tvr is not application/x-tovra-alignment"
mime_types=$(sed -n 's/^MimeType=//p' "$share/applications/$id.desktop" | tr ';' '\n' | sed '/^$/d')
[ -n "$mime_types" ] || fail "the desktop entry names no MIME types"
for type in $mime_types; do
  grep -qx "$type" "$share/mime/types" /usr/share/mime/types || fail "unknown MIME type $type"
done

# The man page renders without a warning.
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$share/man/man1/tovra.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man page: $warnings"

# The installed program answers without a display.
version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/tovra" --version)
[ "$version" = "Tovra Comparator 0.1.2" ] || fail "tovra --version printed '$version'"
echo "PASS: the install tree under $prefix is complete and valid"
