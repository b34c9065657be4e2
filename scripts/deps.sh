#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tessaro need,
# only those that are missing. Works as root or through sudo. Every name is a real package
# (not a virtual one that another provides), since dpkg-query reports only real ones installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libdeflate-dev libjpeg62-turbo-dev libturbojpeg0-dev libpng-dev libtiff-dev libgif-dev
  libcurl4-openssl-dev libchm-dev libfreexl-dev liborcus-dev libopencv-imgproc-dev
  fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea fonts-dejavu-core fontconfig
  xvfb xauth
  imagemagick netpbm poppler-utils
  fp-utils-3.2.2
  python3-xlwt python3-openpyxl python3-odf
)
if [ "${TESSARO_DEPS_BENCH:-0}" = 1 ]; then
  PACKAGES+=(libopencv-dev libcairo2-dev libvips-dev libgraphicsmagick++1-dev)
fi
if [ "${TESSARO_DEPS_FUZZ:-0}" = 1 ]; then
  PACKAGES+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "deps: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "deps: missing packages (${missing[*]}) and neither root nor sudo is available" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
