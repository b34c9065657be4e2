#!/usr/bin/env bash
# Installs what is missing, builds Tessaro and starts it from its program folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); Tessaro needs one." >&2
  echo "run: to try it without a screen: xvfb-run -s '-screen 0 1280x1024x24' scripts/run.sh" >&2
  exit 1
fi
exec "${TESSARO_BUILD_DIR:-build}/Tessaro/tessaro"
