#!/usr/bin/env bash
# Configures and builds Tessaro into build/ (or $TESSARO_BUILD_DIR), with $TESSARO_JOBS
# compile jobs (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${TESSARO_BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja "$@" >/dev/null
cmake --build "$BUILD_DIR" --parallel "${TESSARO_JOBS:-$(nproc)}"
