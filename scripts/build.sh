#!/usr/bin/env bash
# Configures and builds Tessaro into build/ (or $TESSARO_BUILD_DIR), with $TESSARO_JOBS
# compile jobs (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${TESSARO_BUILD_DIR:-build}
# Paths relative to the checkout and the build folder left out of the cache keys, so ccache
# serves a fresh clone in another folder from what an earlier one built.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
cmake -S . -B "$BUILD_DIR" -G Ninja "$@" >/dev/null
cmake --build "$BUILD_DIR" --parallel "${TESSARO_JOBS:-$(nproc)}"
