# Sourced by ./run and ./test: one place for the build settings.
#   build/main  optimised (RelWithDebInfo, g++), what ./run starts
#   build/test  clang with AddressSanitizer and UndefinedBehaviorSanitizer: every source once,
#               for the unit tests and the fuzzers alike, what ./test runs
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_BASEDIR="$top"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# Precompiled headers (test tree) are hashed through the digest scripts/cc-launch writes beside
# them; their time stamps and macros do not matter.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_PCH_EXTSUM=true
jobs=${MIR_JOBS:-$(nproc)}  # MIR_JOBS bounds it where several builds share a machine (read again by each build)

configure_main() {
  if [[ ! -f "$top/build/main/build.ninja" ]]; then
    cmake -S "$top" -B "$top/build/main" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
  fi
}
build_main() {
  configure_main
  cmake --build "$top/build/main" -j "${MIR_JOBS:-$jobs}" "$@"
}

configure_test() {
  if [[ ! -f "$top/build/test/build.ninja" ]]; then
    cmake -S "$top" -B "$top/build/test" -G Ninja -DMIR_SANITIZE=ON \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_C_FLAGS="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" \
      -DCMAKE_C_COMPILER_LAUNCHER="$top/scripts/cc-launch" -DCMAKE_CXX_COMPILER_LAUNCHER="$top/scripts/cc-launch"
  fi
}
build_test() {
  configure_test
  cmake --build "$top/build/test" -j "${MIR_JOBS:-$jobs}" "$@"
}
