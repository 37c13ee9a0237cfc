#!/usr/bin/env bash
# Sets everything up, then solves the bundled example with the metered module.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELK_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
"$build/bin/velk" solve --challenge "$root/examples/small.json" --json
