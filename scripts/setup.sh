#!/usr/bin/env bash
# Installs the Debian packages that building and playing need, when they are missing; with --tests
# first, also those the tests, benchmarks and fuzz targets build with (clang and its sanitizer
# runtime, lld, GoogleTest, Google Benchmark) and the locale definitions that the progress tests
# build a decimal-comma locale from (locales), and PulseAudio and its client tools, whose server the
# sound tests start on a socket of their own; and the packages named as arguments (a script's own
# tools, such as xtrial.sh's X server).
# Works as root or through sudo; non-interactive. Everything it prints goes to standard error, so
# that the standard output of a script that runs it first (play.sh) is the player's alone.
set -euo pipefail
exec >&2

PACKAGES=(
  cmake g++ make ninja-build pkg-config git ccache
  zlib1g-dev uthash-dev libzip-dev libmsgpack-cxx-dev libtinyxml2-dev
  libbox2d-dev libsdl2-dev libwayland-dev libgles-dev libegl-dev libgl1-mesa-dri
  libpng-dev libjpeg-dev libplist-dev
  libopenal-dev libsndfile1-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-wqy-microhei
)
if [ "${1:-}" = --tests ]; then
  shift
  PACKAGES+=(clang libclang-rt-14-dev lld libgtest-dev libgmock-dev libbenchmark-dev locales
    pulseaudio pulseaudio-utils)
fi
PACKAGES+=("$@")

# One question to dpkg about every package (each call reads its whole database): the names it
# reports installed, once each; a package it does not know is left out of its answer.
installed=" $(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null |
  sed -n 's/^\([^ ]*\) install ok installed$/\1/p' | tr '\n' ' ' || true) "
missing=()
for p in "${PACKAGES[@]}"; do
  if [[ "$installed" != *" $p "* ]]; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
