#!/usr/bin/env bash
# Builds the 64-bit program and runs it under Wine: on the user's display when there is
# one; otherwise in a private display, where a short scripted session writes a screenshot
# and a plot of the pointer's path to out/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target pendrel
if [ -n "${DISPLAY:-}" ]; then
  export WINEPREFIX=${WINEPREFIX:-$PWD/build/wineprefix} WINEDEBUG=${WINEDEBUG:--all}
  scripts/wine-prefix.sh
  exec wine build/win64/pendrel.exe
fi
exec python3 scripts/demo.py build/win64/pendrel.exe out
