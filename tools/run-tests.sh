#!/usr/bin/env bash
# Sets everything up and runs every test: the debug build and the
# AddressSanitizer/UndefinedBehaviorSanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --workflow --preset dev
cmake --workflow --preset asan
