# SPDX-License-Identifier: MIT
# Cross-compiles for Linux on KAVRO2CSV_CROSS_ARCH (aarch64, riscv64...) with
# Debian's g++-<arch>-linux-gnu; the results run here under qemu-<arch>-static.
# Included by the toolchain file of each processor.
find_program(KAVRO2CSV_CROSS ${KAVRO2CSV_CROSS_ARCH}-linux-gnu-g++)
if(NOT KAVRO2CSV_CROSS)
  message(FATAL_ERROR "${KAVRO2CSV_CROSS_ARCH}-linux-gnu-g++ not found: install Debian's "
                      "g++-${KAVRO2CSV_CROSS_ARCH}-linux-gnu")
endif()
find_program(KAVRO2CSV_QEMU qemu-${KAVRO2CSV_CROSS_ARCH}-static)
if(NOT KAVRO2CSV_QEMU)
  message(FATAL_ERROR "qemu-${KAVRO2CSV_CROSS_ARCH}-static, which runs the tests, not found: "
                      "install Debian's qemu-user-static")
endif()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${KAVRO2CSV_CROSS_ARCH})
set(CMAKE_C_COMPILER ${KAVRO2CSV_CROSS_ARCH}-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER ${KAVRO2CSV_CROSS_ARCH}-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${KAVRO2CSV_CROSS_ARCH}-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${KAVRO2CSV_CROSS_ARCH}-static -L
                                  /usr/${KAVRO2CSV_CROSS_ARCH}-linux-gnu)
