#!/usr/bin/env bash
# Sets everything up, then solves the bundled example with the metered module.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELK_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
# velk follows the competition convention: 10 means satisfied, 0 unknown.
status=0
"$build/bin/velk" solve "$root/examples/small.json" --fuel 100000000 || status=$?
[ "$status" -eq 10 ] || [ "$status" -eq 0 ]
