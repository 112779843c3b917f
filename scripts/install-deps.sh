#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-qpa-plugins libgl-dev
  libgtest-dev googletest
  clang libclang-rt-14-dev
  dpkg-dev lintian desktop-file-utils appstream man-db python3-gi diffoscope-minimal
  fonts-wine fonts-liberation
  xvfb xauth xdotool xclip x11-utils openbox imagemagick libx11-dev libxdamage-dev
  dbus dbus-x11 at-spi2-core python3-pyatspi
  weston qt6-wayland
  orca speech-dispatcher
)
if [ "${WITH_WINDOWS:-0}" = 1 ]; then
  # The cross-compilers, and Wine for both architectures: wine32 comes from i386.
  packages+=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64 wine32:i386 python3-xlib)
  # The installer's compiler, and the locale sources its Wine test compiles ru_RU.UTF-8 from.
  packages+=(nsis locales)
fi
if [ "${WITH_WEB:-0}" = 1 ]; then
  # The compiler, the tools that make the site's face from the Debian fonts, and
  # the browsers the suites drive.
  packages+=(emscripten python3-fonttools python3-brotli fonts-dejavu-core fonts-freefont-ttf chromium firefox-esr)
fi
if [ "${WITH_ARM64:-0}" = 1 ]; then
  # Running arm64 programs, making an arm64 root, and cross-compiling against it.
  packages+=(qemu-user-static binfmt-support mmdebstrap arch-test g++-aarch64-linux-gnu)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  if [ "${WITH_WINDOWS:-0}" = 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -qq
  $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi
