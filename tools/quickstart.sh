#!/usr/bin/env bash
# Sets everything up, builds the release binaries and runs the main job:
# the dialog when a display is available, otherwise a conversion of the
# sample document from the command line.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --workflow --preset release
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/release/ui/LVDImport ]; then
  exec build/release/ui/LVDImport
fi
echo "No display: converting samples/Atlas.lv with the command-line tool."
exec build/release/cli/lvdtool convert samples/Atlas.lv -o build/release/Atlas.pdb --force
