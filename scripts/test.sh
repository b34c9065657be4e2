#!/usr/bin/env bash
# Installs what is missing, builds Tessaro and runs every test twice: in build/ (warnings are
# errors), then in build-asan/ under AddressSanitizer and UndefinedBehaviorSanitizer, leaving
# out the tests labelled heavy. Both passes replay the fuzz corpora. Extra arguments go to both
# ctest runs; TESSARO_SANITIZE_PASS=0 skips the second pass.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
export QT_QPA_PLATFORM=offscreen
JOBS=${TESSARO_JOBS:-$(nproc)}
BUILD_DIR=${TESSARO_BUILD_DIR:-build}
ASAN_DIR=${TESSARO_ASAN_BUILD_DIR:-build-asan}

TESSARO_BUILD_DIR=$BUILD_DIR scripts/build.sh
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$JOBS" "$@"
# Once more with every test binary's cases in shuffled order, so that no test leans on another
# having run first. The seed is printed, so a failing order can be replayed.
SHUFFLE_SEED=${TESSARO_SHUFFLE_SEED:-$(( $(date +%s) % 100000 ))}
echo "test: shuffled pass, GTEST_RANDOM_SEED=$SHUFFLE_SEED"
GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$SHUFFLE_SEED \
  ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$JOBS" --label-exclude fuzz-replay "$@"

if [ "${TESSARO_SANITIZE_PASS:-1}" != 0 ]; then
  # The compiler's bounds warnings see through the sanitizers' checks and report false faults,
  # so this pass keeps warnings as warnings; the first pass holds them to errors.
  TESSARO_BUILD_DIR=$ASAN_DIR scripts/build.sh -DTESSARO_SANITIZE=ON -DTESSARO_WERROR=OFF
  ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    ctest --test-dir "$ASAN_DIR" --output-on-failure --parallel "$JOBS" --label-exclude heavy "$@"
fi
