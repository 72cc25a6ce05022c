# SPDX-License-Identifier: MIT
# Cross-compiles for Linux with Debian's g++-<triplet>; the results run here
# under qemu-<qemu arch>-static. Included by the toolchain file of each
# processor, which sets KAVRO2CSV_CROSS_TRIPLET (aarch64-linux-gnu,
# arm-linux-gnueabihf...), KAVRO2CSV_CROSS_PROCESSOR (CMAKE_SYSTEM_PROCESSOR)
# and KAVRO2CSV_QEMU_ARCH (aarch64, arm, i386...).
find_program(KAVRO2CSV_CROSS ${KAVRO2CSV_CROSS_TRIPLET}-g++)
if(NOT KAVRO2CSV_CROSS)
  message(FATAL_ERROR "${KAVRO2CSV_CROSS_TRIPLET}-g++ not found: install Debian's "
                      "g++-${KAVRO2CSV_CROSS_TRIPLET}")
endif()
find_program(KAVRO2CSV_QEMU qemu-${KAVRO2CSV_QEMU_ARCH}-static)
if(NOT KAVRO2CSV_QEMU)
  message(FATAL_ERROR "qemu-${KAVRO2CSV_QEMU_ARCH}-static, which runs the tests, not found: "
                      "install Debian's qemu-user-static")
endif()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${KAVRO2CSV_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${KAVRO2CSV_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${KAVRO2CSV_CROSS_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${KAVRO2CSV_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${KAVRO2CSV_QEMU_ARCH}-static -L
                                  /usr/${KAVRO2CSV_CROSS_TRIPLET})
