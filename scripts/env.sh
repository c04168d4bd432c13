# Sourced by ./run and ./test: one place for the build settings.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_BASEDIR="$top"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
jobs=$(nproc)

configure_main() {
  if [[ ! -f "$top/build/main/build.ninja" ]]; then
    cmake -S "$top" -B "$top/build/main" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
  fi
}
build_main() {
  configure_main
  cmake --build "$top/build/main" -j "$jobs" "$@"
}
