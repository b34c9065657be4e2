#!/usr/bin/env bash
# Installs what is missing, builds Tessaro and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${TESSARO_BUILD_DIR:-build}" --output-on-failure --parallel "$(nproc)" "$@"
