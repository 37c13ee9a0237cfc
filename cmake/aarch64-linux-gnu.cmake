# Cross-compiles for 64-bit Arm Linux (aarch64-linux-gnu) on another Debian
# machine with clang-14 and Debian's multiarch arm64 packages: the target's C
# and C++ runtimes and libraries are installed beside the build machine's
# (headers in /usr/include/aarch64-linux-gnu, libraries in
# /usr/lib/aarch64-linux-gnu), so clang, the linker and CMake's searches find
# them as they find the build machine's. scripts/arm.sh installs them (the list
# is in scripts/packages.sh) and builds:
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
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET ${VELK_CROSS_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${VELK_CROSS_TRIPLE})
set(CMAKE_ASM_COMPILER_TARGET ${VELK_CROSS_TRIPLE})
# Libraries and package configs are searched in the multiarch folders of this
# triple (and never in the build machine's): set here rather than detected,
# since CMake detects it from an installed binutils, which nothing needs.
set(CMAKE_LIBRARY_ARCHITECTURE ${VELK_CROSS_TRIPLE})
# pkg-config (which FindOpenSSL asks first) answers for the target too.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${VELK_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig")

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
# emulation unless the machine is an Arm machine itself; the arm64 C library
# provides the program interpreter at its usual path.
if(NOT CMAKE_HOST_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  find_program(VELK_CROSS_QEMU NAMES qemu-aarch64 qemu-aarch64-static REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELK_CROSS_QEMU})
endif()

# LLVM is a build-machine package here: its tools (opt, FileCheck) test the
# metering pass, which runs on the build machine.
set(LLVM_DIR /usr/lib/llvm-14/lib/cmake/llvm CACHE PATH "")
