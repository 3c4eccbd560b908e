#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's private prefix, on a private X display,
# so that tests never touch the user's desktop or pointer. The program's exit code is ours.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/../build/wineprefix}
"$here/wine-prefix.sh"
export WINEDEBUG=${WINEDEBUG:--all}
exec xvfb-run -a -s "-screen 0 1024x768x24" wine "$@"
