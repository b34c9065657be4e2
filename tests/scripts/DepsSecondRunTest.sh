#!/usr/bin/env bash
# scripts/deps.sh run twice: the first run installs what is missing, the second must find every
# package installed and call neither apt-get nor sudo (stand-ins on PATH record any call).
set -euo pipefail
SOURCE=${1:?source folder}
STUBS=$(mktemp -d)
trap 'rm -rf "$STUBS"' EXIT
"$SOURCE/scripts/deps.sh"
for tool in apt-get apt sudo; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/calls"\nexit 1\n' "$tool" "$STUBS" > "$STUBS/$tool"
  chmod +x "$STUBS/$tool"
done
if ! PATH="$STUBS:$PATH" "$SOURCE/scripts/deps.sh"; then
  echo "the second run of deps.sh failed" >&2
  exit 1
fi
if [ -s "$STUBS/calls" ]; then
  echo "the second run of deps.sh asked the package archive:" >&2
  cat "$STUBS/calls" >&2
  exit 1
fi
