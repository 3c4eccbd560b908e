#!/usr/bin/env bash
# Makes the project's private Wine prefix once: a 64-bit prefix with the Japanese font
# standing in for the Windows UI fonts, so that captions are legible, and the screen DPI
# of PENDREL_WINE_DPI (96 unless set). Safe to call from several processes at once; the
# first one builds it, the others wait.
set -euo pipefail
# Its steps are quiet; a failed one is named, so that a test that needed the prefix says why.
trap 'echo "wine-prefix.sh: line $LINENO failed (exit $?): $BASH_COMMAND" >&2' ERR
here=$(cd "$(dirname "$0")" && pwd)
prefix=${WINEPREFIX:-$here/../build/wineprefix}
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
[ -f "$prefix/.pendrel-ready-3" ] && exit 0

export WINEPREFIX=$prefix WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko prompts: the program needs neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
xvfb-run -a wineboot --init >/dev/null 2>&1
font=IPAPGothic
for face in "MS Shell Dlg" "MS Shell Dlg 2" "MS UI Gothic" "MS PGothic" "MS Gothic" \
            "Meiryo" "Meiryo UI" "Yu Gothic UI" "Segoe UI" "Tahoma" "MS Sans Serif"; do
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ /d "$font" /f \
    >/dev/null 2>&1
done
# Faces named in Japanese ("ＭＳ Ｐゴシック"): imported from a UTF-16 file, since `reg add`
# would pass non-ASCII names through the Unix locale, which may be unset.
fonts_reg="$prefix/drive_c/pendrel-fonts.reg"
{ printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$here/wine-fonts.reg"; } >"$fonts_reg"
wine regedit /S 'C:\pendrel-fonts.reg' >/dev/null 2>&1
rm -f "$fonts_reg"
# Glyphs missing from a face come from the Japanese one, as on a Japanese Windows.
for face in "Tahoma" "Segoe UI" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif"; do
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
    /v "$face" /t REG_MULTI_SZ /d "ipagp.ttf,$font" /f >/dev/null 2>&1
done
# Text documents open in the editor, as on any Windows; a fresh prefix has the editor's
# class but no ".txt" key leading to it.
wine reg add 'HKCR\.txt' /ve /t REG_SZ /d txtfile /f >/dev/null 2>&1
dpi=${PENDREL_WINE_DPI:-96}
if [ "$dpi" != 96 ]; then
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
fi
wineserver -w
touch "$prefix/.pendrel-ready-3"
