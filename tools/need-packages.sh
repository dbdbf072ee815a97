#!/usr/bin/env bash
# Usage: tools/need-packages.sh CALLER PACKAGE...
# Makes sure the named Debian packages' tools, headers or programs are there. Missing ones are
# installed with apt-get when it may (as root, or through passwordless sudo); otherwise it stops
# with one line, prefixed with CALLER, naming what to install. Everything it prints goes to
# standard error, so run.sh's standard output stays the engine's own.
set -euo pipefail
exec 1>&2

caller=$1
shift

# Whether the package's part that the build or the tests use is there.
present() {
  case $1 in
    cmake) command -v cmake >/dev/null ;;
    g++)
      if [ -n "${CXX:-}" ]; then command -v "$CXX" >/dev/null
      else command -v c++ >/dev/null || command -v g++ >/dev/null || command -v clang++ >/dev/null; fi ;;
    make) command -v make >/dev/null || { [[ ${CMAKE_GENERATOR:-} == Ninja* ]] && command -v ninja >/dev/null; } ;;
    libgtest-dev) has_header gtest/gtest.h ;;
    libbenchmark-dev) has_header benchmark/benchmark.h ;;
    xboard) command -v xboard >/dev/null || [ -x /usr/games/xboard ] ;;
    xvfb) command -v Xvfb >/dev/null ;;
    tmux) command -v tmux >/dev/null ;;
    hoichess) command -v hoichess >/dev/null || [ -x /usr/games/hoichess ] ;;
    *) echo "$caller: tools/need-packages.sh does not know the package '$1'"; exit 2 ;;
  esac
}

has_header() {
  local prefixes dir
  IFS=: read -ra prefixes <<<"${CMAKE_PREFIX_PATH:-}"
  for dir in /usr /usr/local "${prefixes[@]}"; do [ -f "$dir/include/$1" ] && return 0; done
  return 1
}

title() {
  case $1 in
    cmake) echo CMake ;;
    g++) echo "a C++ compiler" ;;
    libgtest-dev) echo GoogleTest ;;
    libbenchmark-dev) echo "Google Benchmark" ;;
    xvfb) echo Xvfb ;;
    hoichess) echo HoiChess ;;
    *) echo "$1" ;;
  esac
}

need=()
for package in "$@"; do present "$package" || need+=("$package"); done
[ ${#need[@]} -eq 0 ] && exit 0

# "A is", "A and B are", "A, B and C are"
names=$(title "${need[0]}")
for ((i = 1; i < ${#need[@]}; i++)); do
  if ((i == ${#need[@]} - 1)); then names+=" and "; else names+=", "; fi
  names+=$(title "${need[i]}")
done
if [ ${#need[@]} -eq 1 ]; then names+=" is"; else names+=" are"; fi

# As root apt-get runs as it is; otherwise only through sudo that asks no password.
as_root=(env)
hint="(e.g. apt-get install -y ${need[*]})"
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo -n env)
  hint="(e.g. sudo apt-get install -y ${need[*]})"
fi
may_install=false
if command -v apt-get >/dev/null; then
  if [ "${as_root[0]}" = env ] || { command -v sudo >/dev/null && sudo -n true 2>/dev/null; }; then
    may_install=true
  fi
fi
if ! $may_install; then
  echo "$caller: $names missing: install ${need[*]} $hint"
  exit 1
fi

echo "$caller: $names missing: installing ${need[*]}"
if ! "${as_root[@]}" DEBIAN_FRONTEND=noninteractive apt-get update ||
   ! "${as_root[@]}" DEBIAN_FRONTEND=noninteractive apt-get install -y "${need[@]}"; then
  echo "$caller: installing ${need[*]} failed: install them by hand $hint"
  exit 1
fi
for package in "${need[@]}"; do
  if ! present "$package"; then
    echo "$caller: $(title "$package") is still missing after installing $package"
    exit 1
  fi
done
