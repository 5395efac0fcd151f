# Sourced by the scripts that build or run the build: the one rule for the build folder, and the
# environment of a build step.
# kx_build_dir ROOT prints it: $KX_BUILD_DIR, else ROOT/build-ci when CI=true, else ROOT/build.
kx_build_dir() {
  if [ -n "${KX_BUILD_DIR:-}" ]; then
    echo "$KX_BUILD_DIR"
  elif [ "${CI:-}" = "true" ]; then
    echo "$1/build-ci"
  else
    echo "$1/build"
  fi
}
# The configure options of each kind of build: everything (test.sh), or only what playing needs
# (play.sh, xtrial.sh: no tests or benchmarks, so none of their packages are needed). A folder that
# test.sh configured keeps its tests when played from, so switching scripts configures nothing again.
kx_all_options=(-DKX_BUILD_TESTS=ON -DKX_BUILD_BENCH=ON)
# kx_play_options BUILD_DIR sets kx_options for a build to play from.
kx_play_options() {
  if grep -qx 'KX_BUILD_TESTS:BOOL=ON' "$1/CMakeCache.txt" 2>/dev/null; then
    kx_options=("${kx_all_options[@]}")
  else
    kx_options=(-DKX_BUILD_TESTS=OFF -DKX_BUILD_BENCH=OFF)
  fi
}
# kx_build_tunables prints GLIBC_TUNABLES for a build step: the C library's allocator backs the
# compilers' and the linker's heaps with huge pages where the kernel gives them on request (clang
# and lld then take about 15% less time; gcc has an allocator of its own). The user's own tunables
# are kept, and one of theirs that already names glibc.malloc.hugetlb stands as they set it. Only
# build steps get it: the tests and the player keep the environment they were given.
kx_build_tunables() {
  local own="${GLIBC_TUNABLES:-}"
  case ":$own:" in
    *:glibc.malloc.hugetlb=*) printf '%s\n' "$own" ;;
    ::) printf '%s\n' "glibc.malloc.hugetlb=1" ;;
    *) printf '%s\n' "$own:glibc.malloc.hugetlb=1" ;;
  esac
}
