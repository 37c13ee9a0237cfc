#!/usr/bin/env bash
# The robustness stages of CI, each in its own build folder beside the normal
# build (whose metering plugin they reuse, so the compiler plugin is built once
# and never with a sanitizer):
#
#   asan      build-asan: everything (module, host library, tests) with
#             AddressSanitizer + UndefinedBehaviorSanitizer, non-recovering;
#             the whole suite, leak checking on.
#   tsan      build-tsan: ThreadSanitizer; the concurrency tests and the core
#             suite: entry frame, metering (its own thread test), the host
#             library and velk (batch runs solves on several threads), the
#             robustness tests. The solver's and generator's stage tests,
#             single-threaded, run under ASan only.
#   fuzz      build-fuzz: each libFuzzer target (ASan + UBSan) for
#             $VELK_FUZZ_SECONDS seconds (default 60, which keeps the four
#             stages near 8 minutes on two cores), seeded from fuzz/corpus.
#   valgrind  memcheck over the normal build's lifetime tests (a solve of every
#             ending) and one solve through the velk command.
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

# Left out of the sanitizer runs, with the reason:
# - the shape of the metering's machine code, a function without a charged
#   block, and the agreement of two ways of placing the steps (opt on emitted
#   IR against the plugin inside clang): sanitizer instrumentation adds blocks
#   and instructions of its own, and not at the same point of the two
#   pipelines, so these hold only in uninstrumented builds;
# - a fuel budget tuned to the charges of the uninstrumented module (the
#   sanitizer checks are blocks that charge fuel too);
# - the pass's golden IR tests, which run opt on fixed IR files: nothing in
#   them is built with the sanitizers, and the normal suite runs them.
not_under_sanitizers='^metering\.(disassembly|solver_module_disassembly|MeteringTest\.UnchargedLeafCommitsItsCallersCharges|StepPlacement\..*|ir\..*)$'
not_under_sanitizers+='|^VelkBatch\.SeedsThatExhaustTheirFuelDoNotStopTheOthers$'
# Tests of a module that crashes on purpose run apart, with the sanitizer's
# own SEGV handler off, so that the crash reaches the host as the signal it is.
crash_tests='CrashingModule'

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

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

# Host and test code is compiled at OPTIMISATION (-O0 for the test suites:
# a third of the compile time, and the sanitizers see every access), with
# line tables for the reports; module code keeps the shipped -O2 in every
# build, since its fuel counts are taken at that level.
configure() {  # configure DIR SANITIZERS OPTIMISATION [extra cmake arguments]
  local dir=$1 sanitizers=$2 level=$3
  shift 3
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
        -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_C_FLAGS_DEBUG=$level -gline-tables-only" \
        "-DCMAKE_CXX_FLAGS_DEBUG=$level -gline-tables-only" \
        "-DVELK_SANITIZE=$sanitizers" -DVELK_BUILD_BENCHMARKS=OFF \
        "-DVELK_METERING_PLUGIN=$plugin" "$@" >/dev/null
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

build_asan() {
  configure "$root/build-asan" 'address;undefined' -O0
  cmake --build "$root/build-asan" -j "$jobs"
}

run_asan() {
  step "asan+ubsan: configure and build" build_asan
  step "asan+ubsan: test suite" ctest --test-dir "$root/build-asan" --output-on-failure \
    -j "$jobs" --timeout 600 -E "$not_under_sanitizers|$crash_tests"
  step "asan+ubsan: crashing-module tests" env ASAN_OPTIONS="$ASAN_OPTIONS:handle_segv=0" \
    ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" -R "$crash_tests"
}

build_tsan() {
  configure "$root/build-tsan" thread -O0 \
    '-DVELK_TEST_AREAS=velk-binary;metering;host;robustness'
  cmake --build "$root/build-tsan" -j "$jobs"
}

run_tsan() {
  step "tsan: configure and build" build_tsan
  step "tsan: concurrency and core suite" no_aslr ctest --test-dir "$root/build-tsan" \
    --output-on-failure -j "$jobs" --timeout 600 -E "$not_under_sanitizers|$crash_tests"
  step "tsan: crashing-module tests" no_aslr env TSAN_OPTIONS="$TSAN_OPTIONS:handle_segv=0" \
    ctest --test-dir "$root/build-tsan" --output-on-failure -j "$jobs" -R "$crash_tests"
}

fuzz_targets=(hyperparameter_text entry_point host_readers)

build_fuzz() {
  # Optimised: the harness's own work (the reference JSON parser, the
  # readers) sets the pace of the fuzzing.
  configure "$root/build-fuzz" 'address;undefined;fuzzer-no-link' -O1 -DVELK_TEST_AREAS=fuzz
  cmake --build "$root/build-fuzz" -j "$jobs" --target "${fuzz_targets[@]/#/velk_fuzz_}"
}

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
  step "fuzz: configure and build" build_fuzz
  for target in "${fuzz_targets[@]}"; do
    step "fuzz: $target (${fuzz_seconds}s)" fuzz_one "$target"
  done
}

run_valgrind() {
  need_packages sanitizers valgrind
  local memcheck=(valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect
                  --errors-for-leak-kinds=definite,indirect)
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
