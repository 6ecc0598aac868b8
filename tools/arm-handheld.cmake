# CMake toolchain for the handheld's 32-bit ARM: Debian's armel cross compiler, our code built for
# the console's processor (ARM920T: ARMv4T, soft float), linked against Debian's armel libraries
# (built for ARMv5TE) in the sysroot that tools/arm-sysroot.sh makes. Programs run under qemu-arm
# with that sysroot, so CTest and GoogleTest's test discovery run them like native ones.
#
#   cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE=tools/arm-handheld.cmake [-DHELIXIR_PLATFORM=handheld]
#
# HELIXIR_ARM_SYSROOT (a CMake or environment variable) names a sysroot of one's own; without it
# tools/arm-sysroot.sh is asked for the shared one, made on first use.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)

if(NOT HELIXIR_ARM_SYSROOT AND DEFINED ENV{HELIXIR_ARM_SYSROOT})
  set(HELIXIR_ARM_SYSROOT "$ENV{HELIXIR_ARM_SYSROOT}")
endif()
if(NOT HELIXIR_ARM_SYSROOT)
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/arm-sysroot.sh
                  OUTPUT_VARIABLE HELIXIR_ARM_SYSROOT OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE sysroot_result)
  if(NOT sysroot_result EQUAL 0)
    message(FATAL_ERROR "tools/arm-sysroot.sh could not make the armel sysroot")
  endif()
endif()
set(HELIXIR_ARM_SYSROOT "${HELIXIR_ARM_SYSROOT}" CACHE PATH "armel sysroot of the ARM build")
# try_compile projects read this file again: they get the same sysroot without asking the script.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES HELIXIR_ARM_SYSROOT)

set(CMAKE_SYSROOT "${HELIXIR_ARM_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH "${HELIXIR_ARM_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads the target's .pc files and prefixes their paths with the sysroot.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${HELIXIR_ARM_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
    "${HELIXIR_ARM_SYSROOT}/usr/lib/arm-linux-gnueabi/pkgconfig:${HELIXIR_ARM_SYSROOT}/usr/share/pkgconfig")

# -Wno-psabi: GCC's notes about the armel calling convention of older compilers, not warnings
# about our code.
set(CMAKE_C_FLAGS_INIT "-mcpu=arm920t -Wno-psabi")
set(CMAKE_CXX_FLAGS_INIT "-mcpu=arm920t -Wno-psabi")
# ARMv4T has no 64-bit atomic instructions: std::atomic<long long> calls into libatomic, which
# must come after the objects on the link line.
set(CMAKE_C_STANDARD_LIBRARIES_INIT "-latomic")
set(CMAKE_CXX_STANDARD_LIBRARIES_INIT "-latomic")

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L "${HELIXIR_ARM_SYSROOT}")
