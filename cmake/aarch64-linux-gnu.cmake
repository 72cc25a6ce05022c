# SPDX-License-Identifier: MIT
# Cross-compiles for 64-bit ARM Linux (see linux-cross.cmake).
set(KAVRO2CSV_CROSS_ARCH aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
