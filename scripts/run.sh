#!/usr/bin/env bash
# Builds ペンドレル and runs it on the user's display when there is one; otherwise in a private
# display, where a short scripted session writes a screenshot and a plot of the pointer's path
# to out/. `scripts/run.sh` runs the native Linux program, `scripts/run.sh windows` the 64-bit
# Windows program under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-native}" in
  native)
    cmake --preset linux >/dev/null
    cmake --build --preset linux --target pendrel
    program=build/linux/pendrel
    if [ -n "${DISPLAY:-}" ]; then
      exec "$program"
    fi
    ;;
  windows)
    cmake --preset win64 >/dev/null
    cmake --build --preset win64 --target pendrel
    program=build/win64/pendrel.exe
    if [ -n "${DISPLAY:-}" ]; then
      export WINEPREFIX=${WINEPREFIX:-$PWD/build/wineprefix} WINEDEBUG=${WINEDEBUG:--all}
      scripts/wine-prefix.sh
      exec wine "$program"
    fi
    ;;
  *)
    echo "usage: scripts/run.sh [native|windows]" >&2
    exit 2
    ;;
esac
exec python3 scripts/demo.py "$program" out
