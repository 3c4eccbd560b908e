#!/usr/bin/env bash
# Kills the Windows program while it saves a large settings file, a hundred times (or $1),
# under Wine, and prints what each kill left. Needs the win64 build.
set -euo pipefail
cd "$(dirname "$0")/.."
exec scripts/wine-run.sh build/win64/tests/win/save_kill.exe build/win64/pendrel.exe "${1:-100}"
