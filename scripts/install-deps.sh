#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the suite
# needs. Idempotent: when everything is there it says nothing and changes nothing.
set -euo pipefail

# dbus-x11 is there as on most X11 desktops: with it a program that finds no
# session bus starts one, which the tests must never let happen.
packages=(
    build-essential cmake ninja-build ccache pkg-config git
    clang-format
    qtbase5-dev qtbase5-dev-tools libqt5svg5-dev libqt5x11extras5-dev
    libcurl4-openssl-dev libssl-dev openssl ca-certificates
    libjsoncpp-dev libsqlite3-dev libpugixml-dev zlib1g-dev libzip-dev
    libglib2.0-dev libxcb1-dev libxcb-randr0-dev libxcb-screensaver0-dev libxcb-keysyms1-dev libxcb-xtest0-dev libxcb-res0-dev
    libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libpcre2-dev
    xvfb xauth x11-utils openbox dbus dbus-x11 fonts-noto-cjk xdg-utils qttranslations5-l10n
    plocate fd-find
    desktop-file-utils dpkg-dev file lintian
    python3-ephem python3-lunardate
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        SUDO="sudo"
    else
        echo "install-deps: these packages are missing and this user cannot install them: ${missing[*]}" >&2
        exit 1
    fi
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
