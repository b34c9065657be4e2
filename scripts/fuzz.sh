#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ (or $TESSARO_FUZZ_BUILD_DIR) and runs each
# for SECONDS (default 60); names after SECONDS (png, metafile, ...) run only those targets.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
shift || true
ONLY=("$@")
FUZZ_DIR=${TESSARO_FUZZ_BUILD_DIR:-build-fuzz}
TESSARO_DEPS_FUZZ=1 scripts/deps.sh
TESSARO_BUILD_DIR="$FUZZ_DIR" CC=clang CXX=clang++ scripts/build.sh -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSARO_BUILD_FUZZ=ON -DTESSARO_BUILD_TESTS=OFF
export QT_QPA_PLATFORM=offscreen
for f in $(find "$FUZZ_DIR"/fuzz -maxdepth 2 -type f -executable -name 'fuzz_*' | sort); do
  name=$(basename "$f")
  if [ ${#ONLY[@]} -gt 0 ] && [[ ! " ${ONLY[*]} " == *" ${name#fuzz_} "* ]]; then continue; fi
  corpus=fuzz/${name#fuzz_}/corpus
  work=$(mktemp -d)
  echo "== $name"
  "$f" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 "$work" ${corpus:+$( [ -d "$corpus" ] && echo "$corpus")}
  rm -rf "$work"
done
