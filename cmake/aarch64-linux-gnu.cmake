# Cross-compiles for 64-bit Arm Linux (aarch64-linux-gnu) on another Linux
# machine with clang-14 and Debian's arm64 cross packages:
#   libc6-dev-arm64-cross libstdc++-12-dev-arm64-cross libgcc-12-dev-arm64-cross
#   qemu-user (to run the results), lld-14, llvm-14 (ar, nm, objdump)
#
#   cmake -S . -B build-aarch64 -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
#         -DVELK_METERING_PLUGIN=$PWD/build/bin/velk_metering.so
#
# The metering plugin runs inside clang on the build machine, so it is built
# natively first and handed in through VELK_METERING_PLUGIN.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(VELK_CROSS_TRIPLE aarch64-linux-gnu)
set(VELK_CROSS_SYSROOT /usr/aarch64-linux-gnu CACHE PATH
    "Root of the target's C library, headers and run-time libraries")

set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET ${VELK_CROSS_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${VELK_CROSS_TRIPLE})
set(CMAKE_ASM_COMPILER_TARGET ${VELK_CROSS_TRIPLE})

# The sysroot applies to compiling only: it keeps the build machine's
# /usr/include out of the header search. Linking goes without it, because the
# C library's linker scripts in /usr/aarch64-linux-gnu/lib name their files by
# absolute paths that a linker sysroot would prefix a second time; clang finds
# the cross gcc installation and the target libraries by itself.
set(CMAKE_SYSROOT_COMPILE ${VELK_CROSS_SYSROOT})

# lld links every target; the LLVM tools read aarch64 objects.
find_program(VELK_CROSS_LLD NAMES ld.lld-14 ld.lld REQUIRED)
set(CMAKE_EXE_LINKER_FLAGS_INIT "--ld-path=${VELK_CROSS_LLD}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "--ld-path=${VELK_CROSS_LLD}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "--ld-path=${VELK_CROSS_LLD}")
find_program(CMAKE_AR NAMES llvm-ar-14 llvm-ar REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib-14 llvm-ranlib REQUIRED)
find_program(CMAKE_NM NAMES llvm-nm-14 llvm-nm REQUIRED)
find_program(CMAKE_OBJDUMP NAMES llvm-objdump-14 llvm-objdump REQUIRED)
find_program(CMAKE_STRIP NAMES llvm-strip-14 llvm-strip)

# Target programs (tests, CTest's test discovery, velk) run under user-mode
# emulation unless the machine is an Arm machine itself.
if(NOT CMAKE_HOST_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  find_program(VELK_CROSS_QEMU NAMES qemu-aarch64 qemu-aarch64-static REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELK_CROSS_QEMU} -L ${VELK_CROSS_SYSROOT})
endif()

# Libraries, headers and packages of the target only; programs of the build
# machine.
set(CMAKE_FIND_ROOT_PATH ${VELK_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Target libraries beyond the C and C++ runtimes (zlib, xz), unpacked from
# Debian's arm64 development packages (scripts/arm.sh does this): searched like
# the sysroot.
set(VELK_CROSS_PACKAGE_ROOT "" CACHE PATH
    "Folder holding unpacked arm64 Debian packages (usr/include, usr/lib/aarch64-linux-gnu)")
if(VELK_CROSS_PACKAGE_ROOT)
  list(APPEND CMAKE_FIND_ROOT_PATH ${VELK_CROSS_PACKAGE_ROOT})
endif()

# Packages from the build machine, through configs in cross-packages/:
# the header-only nlohmann-json and CLI11 expose their own header folders and
# nothing else of /usr/include; GoogleTest is built for the target from source.
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/cross-packages/nlohmann_json CACHE PATH "")
set(CLI11_DIR ${CMAKE_CURRENT_LIST_DIR}/cross-packages/CLI11 CACHE PATH "")
set(GTest_DIR ${CMAKE_CURRENT_LIST_DIR}/cross-packages/GTest CACHE PATH "")
# LLVM is a build-machine package here: its tools (opt, FileCheck) test the
# metering pass, which runs on the build machine.
set(LLVM_DIR /usr/lib/llvm-14/lib/cmake/llvm CACHE PATH "")

# Google Benchmark has no arm64 build in Debian.
set(VELK_BUILD_BENCHMARKS OFF CACHE BOOL "Build the benchmarks")
