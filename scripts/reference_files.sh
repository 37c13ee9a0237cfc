#!/usr/bin/env bash
# velk's manual pages (docs/man/) and shell completions (completions/), as
# the built velk writes them from its command tree (velk --generate-docs):
#
#   scripts/reference_files.sh [BUILD]          rewrites them from BUILD's velk
#   scripts/reference_files.sh --check [BUILD]  fails, showing the difference,
#                                               when one is not what velk writes
#
# BUILD is build/ unless named. After a change to a command's options or
# help, rewrite them and commit the result.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
check=false
if [ "${1:-}" = --check ]; then
  check=true
  shift
fi
build=${1:-$root/build}
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
mkdir -p "$fresh/docs/man" "$fresh/completions"
"$build/bin/velk" --generate-docs "$fresh/docs/man"
mv "$fresh/docs/man/velk.bash" "$fresh/docs/man/_velk" "$fresh/docs/man/velk.fish" \
   "$fresh/completions/"

if ! $check; then
  rm -f "$root"/docs/man/*.1 "$root"/completions/velk.bash "$root"/completions/_velk \
        "$root"/completions/velk.fish
  mkdir -p "$root/docs/man" "$root/completions"
  cp "$fresh"/docs/man/* "$root/docs/man/"
  cp "$fresh"/completions/* "$root/completions/"
  echo "reference files: docs/man/ and completions/ rewritten from $build/bin/velk"
  exit 0
fi

status=0
for folder in docs/man completions; do
  if ! diff -ru "$root/$folder" "$fresh/$folder"; then status=1; fi
done
if [ $status -ne 0 ]; then
  echo "reference files: the files above are not what velk writes from its help;" \
       "scripts/reference_files.sh rewrites them" >&2
  exit 1
fi
# Every page as man(1) shows it, without a warning of the formatter.
for page in "$root"/docs/man/*.1; do
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "reference files: ${page#"$root"/} does not format cleanly:" >&2
    echo "$warnings" >&2
    status=1
  fi
done
exit $status
