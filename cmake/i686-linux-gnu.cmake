# SPDX-License-Identifier: MIT
# Cross-compiles for 32-bit x86 Linux (see linux-cross.cmake).
set(KAVRO2CSV_CROSS_TRIPLET i686-linux-gnu)
set(KAVRO2CSV_CROSS_PROCESSOR i686)
set(KAVRO2CSV_QEMU_ARCH i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
