# SPDX-License-Identifier: MIT
# Cross-compiles for IBM Z Linux, a big-endian machine (see linux-cross.cmake).
set(KAVRO2CSV_CROSS_TRIPLET s390x-linux-gnu)
set(KAVRO2CSV_CROSS_PROCESSOR s390x)
set(KAVRO2CSV_QEMU_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
