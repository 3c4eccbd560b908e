#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's private prefix, on a private X display,
# so that tests never touch the user's desktop or pointer. The program's exit code is ours.
# A window manager runs beside it: without one Wine waits seconds for every window it hides.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/../build/wineprefix}
"$here/wine-prefix.sh"
export WINEDEBUG=${WINEDEBUG:--all}
exec xvfb-run -a -s "-screen 0 1024x768x24" \
  sh -c 'openbox >/dev/null 2>&1 & sleep 0.3; wine "$@"; rc=$?; kill $! 2>/dev/null; exit $rc' \
  wine-run "$@"
