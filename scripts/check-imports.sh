#!/usr/bin/env bash
# Fails when a Windows executable imports a DLL that Windows itself does not ship, such as
# the MinGW runtime: the exe must run from any folder with nothing beside it.
set -euo pipefail
exe=$1
allowed='^(kernel32|user32|gdi32|comctl32|comdlg32|shell32|shlwapi|advapi32|ole32|oleaut32|msvcrt)\.dll$|^api-ms-win-'
dump=$(objdump -p "$exe" 2>/dev/null || x86_64-w64-mingw32-objdump -p "$exe")
dlls=$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$dlls" ] || { echo "no imports found in $exe"; exit 1; }
bad=$(printf '%s\n' "$dlls" | tr 'A-Z' 'a-z' | grep -Ev "$allowed" || true)
echo "$(basename "$exe") imports: $(printf '%s ' $dlls)"
if [ -n "$bad" ]; then
  echo "not a system DLL: $bad"
  exit 1
fi
