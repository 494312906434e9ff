#!/bin/bash
# Builds the programs that are shipped beyond the Linux build tree, and prints their paths.
#
#   tools/package.sh windows   mirefold-win64.exe and mirefold-win32.exe (analysis editions)
#                              and mirefold-bench.exe for each, cross-compiled with mingw-w64
#                              (cmake/toolchains/), statically linked: build-win64/, build-win32/
#   tools/package.sh deb       the Debian package, from a copy of the tree's tracked files,
#                              with dpkg-buildpackage (debian/): build-deb/mirefold_*.deb
#
# JOBS=N limits the build jobs. tools/setup.sh installs the compilers and Debian's tools.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

die() { echo "package: $*" >&2; exit 1; }

# Windows, one word size: build directory, toolchain, analysis program, then extra targets.
windows_build() {
  local dir="$1" toolchain="$2" program="$3"
  shift 3
  command -v "$(sed -n 's/^set(MIREFOLD_MINGW_TRIPLET \(.*\))$/\1/p' "$toolchain")-g++" >/dev/null ||
    die "no compiler for $toolchain (tools/setup.sh installs g++-mingw-w64-x86-64 and g++-mingw-w64-i686)"
  local log="$dir/package.log"
  mkdir -p "$dir"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/$toolchain" >"$log" 2>&1 ||
    { cat "$log" >&2; die "configuring $dir failed"; }
  cmake --build "$dir" -j"$jobs" --target "$program" mirefold-bench "$@" >>"$log" 2>&1 ||
    { cat "$log" >&2; die "building $dir failed"; }
  echo "$root/$dir/$program.exe"
  echo "$root/$dir/mirefold-bench.exe"
}

case "${1:-}" in
  windows)
    shift
    # Extra targets (the tests want the plain edition) go to the 64-bit build.
    windows_build build-win64 cmake/toolchains/mingw-w64-x86_64.cmake mirefold-win64 "$@"
    windows_build build-win32 cmake/toolchains/mingw-w64-i686.cmake mirefold-win32
    ;;
  deb)
    bash "$root/tools/package-deb.sh"
    ;;
  *)
    echo "usage: $0 windows|deb" >&2
    exit 1
    ;;
esac
