#!/usr/bin/env bash
# The shell completions of completions/ as each shell offers them: a table
# of command lines typed so far and the words offered for the last one
# (zsh, whose completion needs a terminal, is only read for its syntax).
#   completion_test.sh bash|fish|zsh SOURCE_DIR
# Exits 77 (skipped) when the shell is not installed.
set -euo pipefail
shell=$1
completions=$2/completions

# "words typed|words offered": the last word typed is the one completed
# (empty after a trailing space); "FILES" stands for file names.
cases=(
  "velk ba|batch"
  "velk s|solve summarize"
  "velk help pl|plot"
  "velk batch --ti|--timeout"
  "velk batch --tri|--tries"
  "velk batch --t|--timeout --track --tries"
  "velk solve --mod|--module"
  "velk solve --json --fu|--fuel"
  "velk batch --resume |FILES"
  "velk batch --timeout |"
  "velk --v|--version"
  "velk generate --output |FILES"
)

offered_bash() {
  # shellcheck disable=SC1091
  source "$completions/velk.bash"
  local line=$1
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _velk
  printf '%s\n' "${COMPREPLY[@]}"
}

offered_fish() {
  fish -c "source $completions/velk.fish; complete -C '$1'" | cut -f1
}

command -v "$shell" >/dev/null || { echo "$shell not installed: its completions not tested"; exit 77; }
if [ "$shell" = zsh ]; then
  zsh -n "$completions/_velk"
  echo "zsh: completions/_velk reads as zsh"
  exit 0
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
touch results.jsonl
status=0
for case in "${cases[@]}"; do
  typed=${case%%|*} expected=${case#*|}
  offered=$("offered_$shell" "$typed" | sort | tr '\n' ' ' | sed 's/ $//')
  [ "$expected" = FILES ] && expected=results.jsonl
  if [ "$offered" != "$expected" ]; then
    echo "$shell: '$typed' offers '$offered', not '$expected'"
    status=1
  fi
done
[ $status -eq 0 ] && echo "$shell: ${#cases[@]} command lines complete as expected"
exit $status
