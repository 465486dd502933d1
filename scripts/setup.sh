#!/usr/bin/env bash
# Installs the Debian packages the build, the client and the tests need, when missing.
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qt6-httpserver-dev qt6-multimedia-dev qt6-svg-dev
  qcoro-qt6-dev qtkeychain-qt6-dev libbenchmark-dev libgl-dev libpng-dev
  fonts-inter fonts-material-design-icons-iconfont fonts-noto-color-emoji unicode-data
  clang lld libclang-rt-14-dev clang-format-14 g++-mingw-w64-x86-64-posix
  xvfb xauth dbus dbus-x11 gnome-keyring valgrind
  protobuf-compiler libprotobuf-dev iproute2 nftables pulseaudio pulseaudio-utils libxcb-shm0-dev
  at-spi2-core gir1.2-atspi-2.0 python3-gi xdg-desktop-portal shared-mime-info libxkbcommon-dev imagemagick
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
"$(dirname "$0")/voice/setup.sh"
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
