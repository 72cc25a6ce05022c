# SPDX-License-Identifier: MIT
# Cross-compiles for 64-bit ARM Linux (see linux-cross.cmake).
set(KAVRO2CSV_CROSS_TRIPLET aarch64-linux-gnu)
set(KAVRO2CSV_CROSS_PROCESSOR aarch64)
set(KAVRO2CSV_QEMU_ARCH aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
