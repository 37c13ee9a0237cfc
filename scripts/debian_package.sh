#!/usr/bin/env bash
# velk's Debian packages (cmake/VelkPackage.cmake), made with cpack from a
# build, and checked:
#
#   scripts/debian_package.sh [BUILD [OUT]]
#       makes OUT/velk_VERSION_ARCH.deb and velk-dev_VERSION_ARCH.deb (OUT:
#       BUILD/packages) and checks them without installing: the names, that
#       velk's dependencies name the Debian package of every shared library
#       velk links, and that velk unpacked solves the bundled example, finds
#       its manual pages and completes from its bash completion
#   scripts/debian_package.sh --fresh-machine IMAGE [BUILD]
#       also installs them with apt-get on a fresh machine image
#       (../shared/tools/fresh-machine.sh, or $FRESH_MACHINE; needs root and
#       minutes) and does the same there
#
# BUILD is build/ unless named.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
image=
if [ "${1:-}" = --fresh-machine ]; then
  image=${2:?fresh machine image}
  shift 2
fi
build=${1:-$root/build}
out=${2:-$build/packages}

fail() { echo "debian package: $*" >&2; exit 1; }

rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log" >&2; fail "cpack -G DEB failed"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
runtime=$out/velk_${version}_${arch}.deb
dev=$out/velk-dev_${version}_${arch}.deb
for package in "$runtime" "$dev"; do
  [ -f "$package" ] || fail "cpack made no ${package##*/} (it made: $(ls "$out"))"
done

# Every shared library velk links itself (its NEEDED entries; theirs are
# their packages' business) belongs to a Debian package its dependencies
# name.
depends=$(dpkg-deb -f "$runtime" Depends)
unpacked=$out/unpacked
dpkg-deb -x "$runtime" "$unpacked"
needed=$(objdump -p "$unpacked/usr/bin/velk" | awk '$1 == "NEEDED" {print $2}')
for name in $needed; do
  library=$(ldd "$unpacked/usr/bin/velk" | awk -v name="$name" '$1 == name {print $3}')
  [ -n "$library" ] || fail "velk links $name, which this machine does not have"
  owner=$(dpkg -S "$(readlink -f "$library")" 2>/dev/null | head -n 1 | cut -d: -f1) ||
    owner=$(dpkg -S "$library" 2>/dev/null | head -n 1 | cut -d: -f1) || true
  [ -n "$owner" ] || fail "velk links $library, which no Debian package holds"
  [[ ", $depends, " == *", $owner"[" ,("]* ]] ||
    fail "velk links $library of $owner, which its dependencies ($depends) leave out"
done
[[ $(dpkg-deb -f "$dev" Depends) == "velk (= $version)"* ]] ||
  fail "velk-dev does not depend on velk $version"

# velk as the package installs it (modules, pages and completions in place).
check_installed() {
  local prefix=$1
  local output status=0
  output=$("$prefix/bin/velk" solve "$prefix/share/doc/velk/examples/small.json") || status=$?
  [ $status -eq 10 ] && grep -qx 's SATISFIABLE' <<<"$output" ||
    fail "$prefix/bin/velk solve on the bundled example ends $status, without s SATISFIABLE"
  man -M "$prefix/share/man" -w velk-batch >/dev/null || fail "man -w velk-batch finds no page"
  # shellcheck disable=SC1091
  source "$prefix/share/bash-completion/completions/velk"
  COMP_WORDS=(velk ba) COMP_CWORD=1 && _velk && [ "${COMPREPLY[*]}" = batch ] ||
    fail "bash completes 'velk ba' to '${COMPREPLY[*]}', not batch"
}
check_installed "$unpacked/usr"
echo "debian package: ${runtime##*/} and ${dev##*/} made, velk unpacked solves, has its pages" \
     "and completes"
[ -n "$image" ] || exit 0

# The packages in a repository of their own, which fresh-machine.sh clones
# into the image.
repository=$(mktemp -d)
trap 'rm -rf "$repository"' EXIT
cp "$runtime" "$dev" "$repository/"
cp "$0" "$repository/debian_package.sh"
git -C "$repository" init -q
git -C "$repository" add .
git -C "$repository" -c user.name=velk -c user.email=velk@localhost commit -q -m packages
fresh_machine=${FRESH_MACHINE:-$root/../shared/tools/fresh-machine.sh}
[ -x "$fresh_machine" ] || fail "no $fresh_machine: name the fresh-machine script in \$FRESH_MACHINE"
"$fresh_machine" run "$image" "$repository" "
  set -e
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null
  apt-get install -y -q ./${runtime##*/} ./${dev##*/} >/tmp/apt.log 2>&1 || { tail -n 30 /tmp/apt.log; exit 1; }
  echo \"apt-get install set up:\" \$(sed -n 's/^Setting up \\([^ ]*\\) .*/\\1/p' /tmp/apt.log)
  velk solve /usr/share/doc/velk/examples/small.json | grep -x 's SATISFIABLE'
  man -w velk
  man velk-batch 2>/dev/null | head -n 3
  source /usr/share/bash-completion/completions/velk
  COMP_WORDS=(velk ba) COMP_CWORD=1; _velk; echo \"velk ba<TAB>: \${COMPREPLY[*]}\"
  COMP_WORDS=(velk batch --t) COMP_CWORD=2; _velk; echo \"velk batch --t<TAB>: \${COMPREPLY[*]}\"
  COMP_WORDS=(velk batch --ti) COMP_CWORD=2; _velk; echo \"velk batch --ti<TAB>: \${COMPREPLY[*]}\"
"
