#!/usr/bin/env bash
# The Debian package and the per-user bundle, made by scripts/package from the
# build folder and checked as a user would meet them: the package with
# dpkg-deb and lintian, unpacked into a temporary folder and started from
# there; the bundle's signature checked with the build's release key, the
# bundle installed into a temporary home with its own install.sh and started
# from there; both desktop entries and the metainfo validated.
# test-run: cores=1 minutes=3
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build_dir="${PLINTHWICK_BUILD_DIR:-$root/build}"
source "$root/scripts/lib/display.sh"
work="$(mktemp -d /tmp/plinthwick-package.XXXXXX)"
trap 'rm -rf "$work" 2>/dev/null || true' EXIT

PLINTHWICK_BUILD_DIR="$build_dir" "$root/scripts/package"
packages="$build_dir/packages"
deb="$(ls "$packages"/*.deb)"
bundle="$(ls "$packages"/*.tar.gz)"

echo "== the Debian package"
dpkg-deb --info "$deb" >/dev/null
dpkg-deb --contents "$deb" >"$work/contents"
grep -q './usr/share/applications/plinthwick-office.desktop' "$work/contents"
# Errors fail; warnings are printed. The program has no manual page (its
# help is in the application).
lintian --fail-on error --suppress-tags no-manual-page "$deb"
dpkg-deb -x "$deb" "$work/deb"
desktop-file-validate "$work/deb/usr/share/applications/plinthwick-office.desktop"
grep -q '^MimeType=x-scheme-handler/plinthwick;' "$work/deb/usr/share/applications/plinthwick-office.desktop"
appstreamcli validate --no-net --explain "$work/deb/usr/share/metainfo/com.plinthwick.office.metainfo.xml"
test -f "$work/deb/usr/share/icons/hicolor/256x256/apps/plinthwick-office.png"

echo "== the bundle"
"$root/scripts/verify-bundle" "$bundle" "$build_dir/release-signing/release-public.pem"
# A changed byte is caught.
changed="$work/changed/$(basename "$bundle")"
mkdir -p "$work/changed" && cp "$bundle" "$bundle.sig" "$work/changed/"
byte="$(od -An -tu1 -j100 -N1 "$changed" | tr -d ' ')"
printf "\\$(printf %o $(((byte + 1) % 256)))" | dd of="$changed" bs=1 seek=100 conv=notrunc status=none
if "$root/scripts/verify-bundle" "$changed" "$build_dir/release-signing/release-public.pem" 2>/dev/null; then
  echo "package: a changed bundle passed its signature check" >&2
  exit 1
fi
mkdir -p "$work/home" "$work/unpacked"
tar -xzf "$bundle" -C "$work/unpacked"
HOME="$work/home" "$work/unpacked/plinthwick-office/install.sh"
installed="$work/home/.local"
test -L "$installed/bin/plinthwick-office"
desktop-file-validate "$installed/share/applications/plinthwick-office.desktop"
grep -q "^Exec=\"$installed/bin/plinthwick-office\" %u" "$installed/share/applications/plinthwick-office.desktop"
grep -q '"managedBy":"user"' "$installed/lib/plinthwick-office/bundle.json"

echo "== both start"
with_display -screen 0 1280x800x24 -noreset -- bash -c '
  "$1" "$2/deb/usr/lib/plinthwick-office/plinthwick-office" "$2/deb-home" &&
  "$1" "$3/bin/plinthwick-office" "$2/home"' _ "$root/tests/package/start_installed.sh" "$work" "$installed"
echo "package: the package and the bundle install and start"
