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
lvdtool=build/release/cli/lvdtool
echo "No display: converting samples/Atlas.lv with the command-line tool."
"$lvdtool" convert samples/Atlas.lv -o build/release/Atlas.pdb --force
"$lvdtool" info build/release/Atlas.pdb
cat <<EOF

The dialog program needs a display (build/release/ui/LVDImport). From a terminal:
  $lvdtool convert DOCUMENT.lv [-o DEST.pdb] [-n NAME]   convert a document
  $lvdtool dump build/release/Atlas.pdb                 show what the database holds
  $lvdtool --help                                       every command and option
EOF
