#!/usr/bin/env bash
# Installs what is missing, builds Quillet, makes it the opener of phr:// links for
# this user, and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=Release -DQUILLET_TESTS=OFF -DQUILLET_BENCH=OFF

# phr:// links of browsers and mail programs open in Quillet: a desktop entry in the
# user's applications folder names the program for the scheme, and xdg-mime makes it
# the scheme's default (File > "Open phr:// Links" in the program does the same, and
# undoes it). A scheme the user gave to another program stays with it.
register_links() {
  local program entry apps current
  program="$(pwd)/build/quillet"
  apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
  entry="quillet-phr.desktop"
  command -v xdg-mime >/dev/null || { echo "xdg-mime is missing: phr:// links are not set up"; return; }
  current="$(xdg-mime query default x-scheme-handler/phr 2>/dev/null || true)"
  if [ -n "$current" ] && [ "$current" != "$entry" ]; then
    echo "phr:// links stay with $current"
    return
  fi
  # The Exec line quotes a path that holds characters the entry rules reserve.
  case "$program" in
    *[!A-Za-z0-9_./+-]*)
      program="\"$(printf '%s' "$program" | sed -e 's/[\\"`$]/\\&/g' -e 's/%/%%/g' -e 's/\\/\\\\/g')\"" ;;
  esac
  mkdir -p "$apps"
  printf '%s\n' "[Desktop Entry]" "Type=Application" "Name=Quillet" "Comment=Opens phr:// links in Quillet" \
    "Exec=$program %u" "NoDisplay=true" "Terminal=false" "MimeType=x-scheme-handler/phr;" >"$apps/$entry.tmp"
  mv "$apps/$entry.tmp" "$apps/$entry"
  xdg-mime default "$entry" x-scheme-handler/phr
}
register_links

exec build/quillet "$@"
