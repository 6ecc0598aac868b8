# Configures a cross build for ARM; sourced by test.sh, bench.sh and tools/port/make-port.sh.
#
# helixir_configure_arm DIR ARCH [CMAKE_ARGS...]
#   Configures DIR as a RelWithDebInfo build with warnings as errors for ARCH (armel or arm64,
#   see tools/arm-handheld.cmake) against the shared sysroot of tools/arm-sysroot.sh, made first
#   if need be, plus CMAKE_ARGS. A build configured against another sysroot starts afresh
#   (pkg-config's paths are cached). Sets helixir_arm_sysroot to the sysroot's path.
helixir_configure_arm() {
  local dir=$1 arch=$2
  shift 2
  helixir_arm_sysroot=$(tools/arm-sysroot.sh "$arch")
  grep -qsxF "HELIXIR_ARM_SYSROOT:PATH=$helixir_arm_sysroot" "$dir/CMakeCache.txt" ||
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  cmake --no-warn-unused-cli -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=tools/arm-handheld.cmake \
    -DHELIXIR_ARM_ARCH="$arch" -DHELIXIR_ARM_SYSROOT="$helixir_arm_sysroot" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHELIXIR_WERROR=ON "$@" >/dev/null
}
