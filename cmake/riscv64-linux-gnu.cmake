# SPDX-License-Identifier: MIT
# Cross-compiles for 64-bit RISC-V Linux (see linux-cross.cmake).
set(KAVRO2CSV_CROSS_TRIPLET riscv64-linux-gnu)
set(KAVRO2CSV_CROSS_PROCESSOR riscv64)
set(KAVRO2CSV_QEMU_ARCH riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
