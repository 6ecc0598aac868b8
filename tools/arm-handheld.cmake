# CMake toolchain for the handhelds' ARM, by HELIXIR_ARM_ARCH (a CMake or environment variable):
#   armel  (the default) the old console's 32-bit ARM: Debian's armel cross compiler, our code
#          built for its processor (ARM920T: ARMv4T, soft float), linked against Debian's armel
#          libraries (built for ARMv5TE);
#   arm64  today's 64-bit handhelds: Debian's aarch64 cross compiler on the plain ARMv8-A
#          baseline, tuned for the Cortex-A53 class cores they carry, linked against Debian's
#          arm64 libraries.
# The libraries come from the sysroot that tools/arm-sysroot.sh makes. Programs run under
# qemu-arm or qemu-aarch64 with that sysroot, so CTest and GoogleTest's test discovery run them
# like native ones.
#
#   cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE=tools/arm-handheld.cmake [-DHELIXIR_PLATFORM=handheld]
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=tools/arm-handheld.cmake -DHELIXIR_ARM_ARCH=arm64
#
# HELIXIR_ARM_SYSROOT (a CMake or environment variable) names a sysroot of one's own; without it
# tools/arm-sysroot.sh is asked for the shared one, made on first use.
if(NOT HELIXIR_ARM_ARCH AND DEFINED ENV{HELIXIR_ARM_ARCH})
  set(HELIXIR_ARM_ARCH "$ENV{HELIXIR_ARM_ARCH}")
endif()
if(NOT HELIXIR_ARM_ARCH)
  set(HELIXIR_ARM_ARCH armel)
endif()
set(HELIXIR_ARM_ARCH "${HELIXIR_ARM_ARCH}" CACHE STRING "Debian architecture of the ARM build: armel or arm64")
if(HELIXIR_ARM_ARCH STREQUAL "armel")
  set(CMAKE_SYSTEM_PROCESSOR arm)
  set(helixir_arm_triplet arm-linux-gnueabi)
  set(helixir_arm_qemu qemu-arm)
elseif(HELIXIR_ARM_ARCH STREQUAL "arm64")
  set(CMAKE_SYSTEM_PROCESSOR aarch64)
  set(helixir_arm_triplet aarch64-linux-gnu)
  set(helixir_arm_qemu qemu-aarch64)
else()
  message(FATAL_ERROR "HELIXIR_ARM_ARCH must be armel or arm64, not '${HELIXIR_ARM_ARCH}'")
endif()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${helixir_arm_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${helixir_arm_triplet}-g++)

if(NOT HELIXIR_ARM_SYSROOT AND DEFINED ENV{HELIXIR_ARM_SYSROOT})
  set(HELIXIR_ARM_SYSROOT "$ENV{HELIXIR_ARM_SYSROOT}")
endif()
if(NOT HELIXIR_ARM_SYSROOT)
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/arm-sysroot.sh ${HELIXIR_ARM_ARCH}
                  OUTPUT_VARIABLE HELIXIR_ARM_SYSROOT OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE sysroot_result)
  if(NOT sysroot_result EQUAL 0)
    message(FATAL_ERROR "tools/arm-sysroot.sh could not make the ${HELIXIR_ARM_ARCH} sysroot")
  endif()
endif()
set(HELIXIR_ARM_SYSROOT "${HELIXIR_ARM_SYSROOT}" CACHE PATH "sysroot of the ARM build")
# try_compile projects read this file again: they get the same architecture and sysroot without
# asking the script.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES HELIXIR_ARM_ARCH HELIXIR_ARM_SYSROOT)

set(CMAKE_SYSROOT "${HELIXIR_ARM_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH "${HELIXIR_ARM_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads the target's .pc files and prefixes their paths with the sysroot.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${HELIXIR_ARM_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
    "${HELIXIR_ARM_SYSROOT}/usr/lib/${helixir_arm_triplet}/pkgconfig:${HELIXIR_ARM_SYSROOT}/usr/share/pkgconfig")

if(HELIXIR_ARM_ARCH STREQUAL "armel")
  # -Wno-psabi: GCC's notes about the armel calling convention of older compilers, not warnings
  # about our code.
  set(CMAKE_C_FLAGS_INIT "-mcpu=arm920t -Wno-psabi")
  set(CMAKE_CXX_FLAGS_INIT "-mcpu=arm920t -Wno-psabi")
  # ARMv4T has no 64-bit atomic instructions: std::atomic<long long> calls into libatomic, which
  # must come after the objects on the link line.
  set(CMAKE_C_STANDARD_LIBRARIES_INIT "-latomic")
  set(CMAKE_CXX_STANDARD_LIBRARIES_INIT "-latomic")
else()
  # Every ARMv8-A core runs the result; the instructions are scheduled for the in-order
  # Cortex-A53 that the A35 and A55 resemble.
  set(CMAKE_C_FLAGS_INIT "-march=armv8-a -mtune=cortex-a53")
  set(CMAKE_CXX_FLAGS_INIT "-march=armv8-a -mtune=cortex-a53")
endif()

set(CMAKE_CROSSCOMPILING_EMULATOR ${helixir_arm_qemu} -L "${HELIXIR_ARM_SYSROOT}")
