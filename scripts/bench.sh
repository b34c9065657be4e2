#!/usr/bin/env bash
# Builds the benchmarks in build-bench/ (optimised) and runs them; extra arguments go to each.
set -euo pipefail
cd "$(dirname "$0")/.."
TESSARO_DEPS_BENCH=1 scripts/deps.sh
TESSARO_BUILD_DIR=build-bench scripts/build.sh -DCMAKE_BUILD_TYPE=Release -DTESSARO_BUILD_BENCH=ON -DTESSARO_BUILD_TESTS=OFF
export QT_QPA_PLATFORM=offscreen
for b in $(find build-bench/bench -maxdepth 2 -type f -executable -name 'bench_*' | sort); do
  echo "== $b"
  "$b" "$@"
done
