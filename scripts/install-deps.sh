#!/usr/bin/env bash
# Installs, only when missing, what building, testing and running Pendrel need.
# Debian/Ubuntu only (apt-get); uses sudo when not root.
set -euo pipefail

# command-to-check:package pairs; a package is installed only when its command is missing.
need=(
  "cmake:cmake"
  "g++:g++"
  # The sanitizer build of the unit tests and the fuzz targets.
  "clang++:clang"
  "make:make"
  "x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix"
  "i686-w64-mingw32-g++-posix:g++-mingw-w64-i686-posix"
  "x86_64-w64-mingw32-objdump:binutils-mingw-w64-x86-64"
  "wine:wine"
  "Xvfb:xvfb"
  "xdotool:xdotool"
  "openbox:openbox"
  "xauth:xauth"
  "xwininfo:x11-utils"
  "xset:x11-xserver-utils"
  "python3:python3"
  # The Debian package: dpkg-shlibdeps (its dependencies) and the package's checkers.
  "dpkg-shlibdeps:dpkg-dev"
  "lintian:lintian"
  "desktop-file-validate:desktop-file-utils"
  "appstreamcli:appstream"
  # The native program's end-to-end tests put its icon into an XEmbed tray host.
  "trayer:trayer"
  # Headless Wayland compositors with Xwayland for the end-to-end tests (the tests run them
  # as a system user of their own, which they make when missing); KWin holds KGlobalAccel
  # and its scripting, and finds desktop entries through KDE's service cache.
  "sway:sway"
  "kwin_wayland:kwin-wayland"
  "Xwayland:xwayland"
  "kbuildsycoca5:libkf5service-bin"
  # GNOME's compositor, headless, and PipeWire, whose screen casts its remote desktop's
  # absolute motion needs (no session manager: a stream nobody consumes is enough); gdbus
  # reads mutter's idle time.
  "mutter:mutter"
  "pipewire:pipewire-bin"
  "gdbus:libglib2.0-bin"
)
# Package-only checks: no command to look for.
need_pkgs=(wine64 googletest libgtest-dev libbenchmark-dev fonts-ipafont-gothic
           # The font check: fontconfig's headers, a Latin font to test it with and
           # fontTools, which cuts the Japanese font into the test's fixtures.
           libfontconfig-dev fonts-dejavu-core python3-fonttools
           # clang's sanitizer and libFuzzer runtimes (Debian 12: clang 14).
           libclang-rt-14-dev
           # The native Linux program: Qt 6 Widgets on X11 (its xcb platform plugin and the
           # OpenGL headers its CMake files ask for), and xcb for the pointer and the keys.
           qt6-base-dev qt6-qpa-plugins libgl-dev pkg-config libxcb1-dev libxcb-xtest0-dev
           libxcb-keysyms1-dev
           # The window leaves the server's pointer motion events off while the motion runs.
           libxcb-xinput-dev
           # The file utilities: GIO for the program of a file type, and for their tests a
           # private session bus and the MIME database that tells content types.
           libglib2.0-dev dbus-bin dbus-daemon shared-mime-info
           # The end-to-end tests read the native program's windows as a screen reader does,
           # over a private accessibility bus (AT-SPI), with Debian's Python reader of it.
           at-spi2-core python3-pyatspi
           # The Wayland backends and the tests' native Wayland client: libwayland-client and
           # wayland-scanner, the protocols' XML files, xkbcommon for a standard keymap of the
           # client's virtual keyboard.
           libwayland-dev wayland-protocols plasma-wayland-protocols libxkbcommon-dev
           # Debian's own desktop portal and its GNOME backend, whose remote-desktop dialog
           # the end-to-end test answers over the accessibility bus.
           xdg-desktop-portal xdg-desktop-portal-gnome)

missing=()
for pair in "${need[@]}"; do
  cmd=${pair%%:*} pkg=${pair#*:}
  command -v "$cmd" >/dev/null 2>&1 || missing+=("$pkg")
done
for pkg in "${need_pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
# A stand-in `convert` may exist; the real ImageMagick is what draws the plots.
if ! convert -version 2>/dev/null | grep -q ImageMagick; then missing+=(imagemagick); fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
