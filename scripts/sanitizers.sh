#!/usr/bin/env bash
# The robustness stages of CI, each in its own build folder beside the normal
# build (whose metering plugin they reuse, so the compiler plugin is built once
# and never with a sanitizer):
#
#   asan      build-asan: everything (module, host library, tests) with
#             AddressSanitizer + UndefinedBehaviorSanitizer, non-recovering;
#             the whole suite, leak checking on.
#   tsan      build-tsan: ThreadSanitizer; the tests labelled tsan.
#   fuzz      build-fuzz: each libFuzzer target (ASan + UBSan) for
#             $VELK_FUZZ_SECONDS seconds (default 60, which keeps the four
#             stages near 8 minutes on two cores), seeded from fuzz/corpus.
#   valgrind  memcheck over the normal build's lifetime tests (a solve of every
#             ending) and one solve through the velk command.
#
# The configurations, the tests each runs and their sanitizer options are the
# CMake presets of the same names (CMakePresets.json); tests that hold only
# in an uninstrumented build carry the label uninstrumented, those of a module
# that crashes on purpose turn the sanitizers' SEGV handler off themselves.
#
# Usage: scripts/sanitizers.sh [asan] [tsan] [fuzz] [valgrind]   (all when none)
# A longer local fuzzing run: VELK_FUZZ_SECONDS=1800 scripts/sanitizers.sh fuzz
# (the corpus grown in build-fuzz/fuzz-work/ is kept between runs).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELK_BUILD_DIR:-$root/build}
jobs=${VELK_JOBS:-$(nproc)}
fuzz_seconds=${VELK_FUZZ_SECONDS:-60}
stages=("$@")
((${#stages[@]})) || stages=(asan tsan fuzz valgrind)

summary=()
TIMEFORMAT="   (%0Rs wall, %0Us user + %0Ss system)"
step() {  # step NAME COMMAND...: runs and times one step
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  time "$@"
  summary+=("$(printf '%-40s %4ds' "$name" $((SECONDS - start)))")
}

. "$root/scripts/packages.sh"

plugin=$build/bin/velk_metering.so
ensure_plugin() {
  [ -f "$plugin" ] || "$root/scripts/setup.sh"
}

# configure PRESET: the preset, with the normal build's
# metering plugin.
configure() {
  cmake --preset "$1" "-DVELK_METERING_PLUGIN=$plugin" >/dev/null
}

# ThreadSanitizer's shadow layout wants the classic address-space layout on
# some kernels; without randomisation it runs everywhere.
no_aslr() {
  if command -v setarch >/dev/null && setarch "$(uname -m)" -R true 2>/dev/null; then
    setarch "$(uname -m)" -R "$@"
  else
    "$@"
  fi
}

build_preset() {  # build_preset PRESET [TARGET...]
  local preset=$1 targets=()
  shift
  (($#)) && targets=(--target "$@")
  configure "$preset"
  cmake --build --preset "$preset" -j "$jobs" "${targets[@]}"
}

run_asan() {
  step "asan+ubsan: configure and build" build_preset asan
  step "asan+ubsan: test suite" ctest --preset asan -j "$jobs"
}

run_tsan() {
  step "tsan: configure and build" build_preset tsan
  step "tsan: concurrency and core suite" no_aslr ctest --preset tsan -j "$jobs"
}

fuzz_targets=(hyperparameter_text entry_point host_readers)

fuzz_one() {  # fuzz_one TARGET: one bounded libFuzzer run
  local target=$1 dir=$root/build-fuzz
  local work=$dir/fuzz-work/$target artifacts=$dir/fuzz-artifacts/$target/ log=$dir/fuzz-$target.log
  mkdir -p "$work" "$artifacts"
  local status=0
  "$dir/bin/velk_fuzz_$target" -max_total_time="$fuzz_seconds" -timeout=30 -rss_limit_mb=4096 \
      -max_len=4096 -print_final_stats=1 -artifact_prefix="$artifacts" \
      "$work" "$root/fuzz/corpus/$target" >"$log.raw" 2>&1 || status=$?
  # The module reports every internal failure it raises on standard error,
  # one line each: left out of the log, which keeps the fuzzer's own output.
  grep -av '^internal failure at ' "$log.raw" >"$log" || true
  rm -f "$log.raw"
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    echo "fuzz $target: failed (status $status); the input is in $artifacts" >&2
    return 1
  fi
  local runs
  runs=$(grep -ao 'Done [0-9]* runs in [0-9]* second' "$log" | tail -1 || true)
  echo "fuzz $target: ${runs:-no run count}; corpus of $(ls "$work" | wc -l) inputs in $work"
}

run_fuzz() {
  step "fuzz: configure and build" build_preset fuzz "${fuzz_targets[@]/#/velk_fuzz_}"
  for target in "${fuzz_targets[@]}"; do
    step "fuzz: $target (${fuzz_seconds}s)" fuzz_one "$target"
  done
}

run_valgrind() {
  need_packages sanitizers valgrind
  # The build's programs run on mimalloc (host/CMakeLists.txt): memcheck
  # replaces its malloc and free as it does the C library's; its operator
  # delete is its free, which memcheck would take for a mismatched release.
  local memcheck=(valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect
                  --errors-for-leak-kinds=definite,indirect --soname-synonyms='somalloc=libmimalloc.so*'
                  --show-mismatched-frees=no)
  step "valgrind: build" cmake --build "$build" -j "$jobs" --target velk_lifetime_tests velk
  # The 12-million-flip budget is left out (minutes under valgrind); the
  # one-flip budget takes the same ending.
  step "valgrind: lifetime tests" "${memcheck[@]}" "$build/bin/velk_lifetime_tests" \
    --gtest_filter='-*budget_spent*' --gtest_brief=1
  step "valgrind: velk solve" valgrind_solve "${memcheck[@]}"
}

# The example is satisfiable: velk exits 10 for that, and memcheck 99 for an error.
valgrind_solve() {
  local status=0
  "$@" "$build/bin/velk" solve "$root/examples/small.json" \
    --module "$build/bin/sat_maximize.so" --json || status=$?
  [ "$status" -eq 10 ]
}

need_packages sanitizers libclang-rt-14-dev
ensure_plugin
for stage in "${stages[@]}"; do
  case $stage in
    asan) run_asan ;;
    tsan) run_tsan ;;
    fuzz) run_fuzz ;;
    valgrind) run_valgrind ;;
    *) echo "sanitizers: unknown stage '$stage' (asan, tsan, fuzz, valgrind)" >&2; exit 2 ;;
  esac
done
echo "== done"
printf '%s\n' "${summary[@]}"
