#!/bin/sh
# Installs this bundle for the current user, under ~/.local:
#   ~/.local/lib/plinthwick-office/          the application
#   ~/.local/bin/plinthwick-office           a link to its program
#   ~/.local/share/applications/, icons/hicolor/, metainfo/
# The installed copy updates itself from signed releases.
#   ./plinthwick-office/install.sh [--prefix DIR]   (default DIR: ~/.local)
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
prefix="${HOME:?HOME is not set}/.local"
if [ "${1:-}" = "--prefix" ]; then prefix="${2:?--prefix needs a folder}"; fi

lib="$prefix/lib"
target="$lib/plinthwick-office"
mkdir -p "$lib" "$prefix/bin" "$prefix/share/applications" "$prefix/share/metainfo"
if [ "$here" != "$target" ]; then
  staged="$(mktemp -d "$lib/.plinthwick-install-XXXXXX")"
  cp -a "$here/." "$staged/bundle"
  if [ -e "$target" ]; then mv "$target" "$staged/previous"; fi
  if ! mv "$staged/bundle" "$target"; then
    [ -e "$staged/previous" ] && mv "$staged/previous" "$target"
    rm -rf "$staged"
    echo "install: could not put the application in $target" >&2
    exit 1
  fi
  rm -rf "$staged"
fi
ln -sfn "$target/plinthwick-office" "$prefix/bin/plinthwick-office"
sed "s|^Exec=.*|Exec=\"$prefix/bin/plinthwick-office\" %u|" "$target/share/applications/plinthwick-office.desktop" \
  >"$prefix/share/applications/plinthwick-office.desktop"
cp -R "$target/share/icons" "$prefix/share/"
cp "$target/share/metainfo/com.plinthwick.office.metainfo.xml" "$prefix/share/metainfo/"
if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database "$prefix/share/applications" >/dev/null 2>&1 || true
fi
if command -v xdg-mime >/dev/null 2>&1; then
  xdg-mime default plinthwick-office.desktop x-scheme-handler/plinthwick >/dev/null 2>&1 || true
fi
echo "Plinthwick Office is installed in $target; start it from the applications menu or with $prefix/bin/plinthwick-office"
