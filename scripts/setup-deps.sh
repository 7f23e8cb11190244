#!/usr/bin/env bash
# Installs what the suite needs to build, test and run on Debian 12 (openbox:
# the runners' window tests also run under a window manager, as on a lab's
# desktop; xdg-utils opens the log in a text viewer after a failed run; the web
# engine shows the web-page runner's pages; Qt's translations put its own
# buttons and dialogs in the language of the suite's texts). The sanitizer
# build uses clang, with its sanitizer runtimes (only recommended by clang's
# package) and GCC's C++ library.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git clang-format
  clang libclang-rt-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins
  qt6-webengine-dev qt6-webchannel-dev qt6-translations-l10n
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev libx11-dev libxext-dev fonts-liberation2
  xvfb xdotool xauth locales openbox
  xdg-utils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -ne 0 ]; then
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# The number helpers are tested under a French locale (decimal comma).
if ! locale -a 2>/dev/null | grep -qi '^fr_FR\.utf-\?8$'; then
  $sudo localedef -i fr_FR -f UTF-8 fr_FR.UTF-8
fi
