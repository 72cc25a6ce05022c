# SPDX-License-Identifier: MIT
# Cross-compiles for 32-bit ARM Linux with hardware floating point (armhf) (see linux-cross.cmake).
set(KAVRO2CSV_CROSS_TRIPLET arm-linux-gnueabihf)
set(KAVRO2CSV_CROSS_PROCESSOR armv7)
set(KAVRO2CSV_QEMU_ARCH arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
