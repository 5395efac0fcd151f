# Sourced by the scripts that build or run the build: the one rule for the build folder.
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
