#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for SECONDS (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
TESSARO_DEPS_FUZZ=1 scripts/deps.sh
TESSARO_BUILD_DIR=build-fuzz CC=clang CXX=clang++ scripts/build.sh -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSARO_BUILD_FUZZ=ON -DTESSARO_BUILD_TESTS=OFF
export QT_QPA_PLATFORM=offscreen
for f in $(find build-fuzz/fuzz -maxdepth 2 -type f -executable -name 'fuzz_*' | sort); do
  name=$(basename "$f")
  corpus=fuzz/${name#fuzz_}/corpus
  work=$(mktemp -d)
  echo "== $name"
  "$f" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 "$work" ${corpus:+$( [ -d "$corpus" ] && echo "$corpus")}
  rm -rf "$work"
done
