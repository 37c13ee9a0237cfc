# Sourced by the set-up scripts: the Debian packages the project needs, and
# need_packages, which installs the missing ones.

# Libraries that the project's programs link (their development packages).
# They are installed for the build machine by setup.sh and for arm64 by arm.sh
# (Debian multiarch: the same package with ":arm64"), so a library added here
# is there for both builds.
library_packages=(zlib1g-dev liblzma-dev libbz2-dev libssl-dev libgtest-dev libmimalloc-dev)

# Everything else the build machine needs: compiler, tools, header-only
# packages, and libraries of the native build only (the benchmarks; cairo,
# with which velk plot draws: the Arm build goes without it, and its velk plot
# says so).
build_packages=(clang-14 llvm-14-dev llvm-14-tools lld-14 cmake ninja-build pkg-config
                nlohmann-json3-dev libcli11-dev libbenchmark-dev libcairo2-dev)

# What the tests run beside the build: python3 and jq for the documents'
# example transcripts (scripts/readme_examples.py), a headless browser
# that opens velk report's page, the complete SAT solvers that velk batch
# runs through their profiles (--solver) for the README's campaign (a test
# that needs one skips without it),
# clang-format-14 and git for the tree's conventions
# (scripts/conventions.sh), and groff-base, zsh and fish for the manual
# pages' and completions' tests, and dpkg-dev (dpkg-shlibdeps) for the
# Debian packages' (scripts/debian_package.sh).
test_packages=(python3 jq chromium cadical minisat picosat cryptominisat clang-format-14 git groff-base zsh fish dpkg-dev)

# The cluster recipes' test (scripts/slurm.sh): a one-node Slurm cluster and
# GNU parallel.
cluster_packages=(slurm-wlm munge parallel)

# The Arm cross build's tools and the target's C and C++ runtimes; arm.sh adds
# library_packages for arm64.
arm_packages=(qemu-user llvm-14 lld-14 libc6-dev:arm64 libstdc++-12-dev:arm64)

# need_packages SCRIPT PACKAGE... installs the Debian packages that are missing
# when run as root; otherwise it names them and exits, since nothing can be
# built without them.
need_packages() {
  local script=$1 missing=()
  shift
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
  else
    echo "$script: missing Debian packages: ${missing[*]}; install them (sudo apt-get install ${missing[*]}) or run as root" >&2
    exit 1
  fi
}
