#!/usr/bin/env bash
# The conventions of the tree, checked by the tools rather than by review:
#
#   scripts/conventions.sh format    every tracked C and C++ source as
#                                    clang-format-14 and .clang-format write it
#   scripts/conventions.sh subjects  every commit after the base below has a
#                                    subject of at most 72 characters
#   scripts/conventions.sh cmake     one CMake minimum: every
#                                    cmake_minimum_required and the presets'
#                                    cmakeMinimumRequired name the same version
#   scripts/conventions.sh           all three
#
# Each prints what breaks the convention and exits 1; one that cannot be
# checked here (no git checkout, history cut short by a shallow clone, no
# clang-format-14) says why and exits 77, which CTest counts as skipped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# The rule holds from this commit on: the history before it is kept as it
# was. Written here by its hash, since tags do not travel with every clone.
subjects_base=26edb33e83930668a7815172376641337e854053
subject_limit=72
skipped=77

in_git_checkout() { git rev-parse --is-inside-work-tree >/dev/null 2>&1; }

check_format() {
  if ! command -v clang-format-14 >/dev/null; then
    echo "conventions: clang-format-14 not found (Debian package clang-format-14): format not checked"
    return $skipped
  fi
  if ! in_git_checkout; then
    echo "conventions: not a git checkout, so no list of tracked sources: format not checked"
    return $skipped
  fi
  local sources
  mapfile -t sources < <(git ls-files -- '*.c' '*.h' '*.cpp' '*.hpp')
  local report
  if report=$(clang-format-14 --dry-run --Werror "${sources[@]}" 2>&1); then
    echo "conventions: ${#sources[@]} tracked sources as clang-format-14 writes them"
    return 0
  fi
  echo "$report" >&2
  echo "conventions: the lines above are not as clang-format-14 writes them in these files" \
       "(clang-format-14 -i FILE rewrites one):" >&2
  echo "$report" | sed -n 's/^\([^: ]*\):[0-9]*:[0-9]*: error:.*/  \1/p' | sort -u >&2
  return 1
}

check_subjects() {
  if ! in_git_checkout; then
    echo "conventions: not a git checkout: commit subjects not checked"
    return $skipped
  fi
  local range
  if git cat-file -e "$subjects_base^{commit}" 2>/dev/null; then
    range="$subjects_base..HEAD"
  elif [ "$(git rev-parse --is-shallow-repository)" = true ]; then
    echo "conventions: this shallow clone lacks commit ${subjects_base:0:7}, where the subject" \
         "rule starts (git fetch --unshallow brings it): commit subjects not checked"
    return $skipped
  else
    echo "conventions: commit ${subjects_base:0:7}, where the subject rule starts, is not in" \
         "this history: commit subjects not checked"
    return $skipped
  fi
  local long
  long=$(git log --format='%h %s' "$range" | awk -v limit="$subject_limit" \
           '{ subject = substr($0, index($0, " ") + 1) }
            length(subject) > limit { print "  " $1 " (" length(subject) "): " subject }')
  if [ -z "$long" ]; then
    echo "conventions: every subject after ${subjects_base:0:7} within $subject_limit characters"
    return 0
  fi
  echo "conventions: commit subjects over $subject_limit characters" \
       "(git rebase -i, reword, shortens them before landing):" >&2
  echo "$long" >&2
  return 1
}

check_cmake() {
  local presets versions
  presets=$(python3 -c 'import json
m = json.load(open("CMakePresets.json"))["cmakeMinimumRequired"]
print("%d.%d" % (m["major"], m["minor"]))')
  # Every file that asks for a CMake version, tracked or not yet.
  versions=$(grep -rIo --include=CMakeLists.txt --include='*.cmake' \
               --exclude-dir='build*' --exclude-dir=.git \
               'cmake_minimum_required(VERSION [0-9.]*' . |
             sed 's/cmake_minimum_required(VERSION //' | grep -v ":$presets\$" || true)
  if [ -z "$versions" ]; then
    echo "conventions: every CMake minimum is the presets' $presets"
    return 0
  fi
  echo "conventions: CMakePresets.json needs CMake $presets, but these ask for another:" >&2
  echo "$versions" | sed 's/^/  /' >&2
  return 1
}

case "${1:-all}" in
  format) check_format ;;
  subjects) check_subjects ;;
  cmake) check_cmake ;;
  all)
    status=0
    for check in check_format check_subjects check_cmake; do
      "$check" || { code=$?; [ $code -eq $skipped ] || status=1; }
    done
    exit $status ;;
  *) echo "usage: scripts/conventions.sh [format|subjects|cmake]" >&2; exit 2 ;;
esac
