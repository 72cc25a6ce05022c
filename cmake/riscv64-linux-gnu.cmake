# SPDX-License-Identifier: MIT
# Cross-compiles for 64-bit RISC-V Linux (see linux-cross.cmake).
set(KAVRO2CSV_CROSS_ARCH riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
