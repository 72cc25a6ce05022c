// SPDX-License-Identifier: MIT
// EntryAssembler: the assembler of the tool's own records, made here once.
#include "convert/entry_assembler.h"

#include "convert/block_loop.h"

namespace kavro {

template class EntryAssemblerFor<kRecordShape>;

}  // namespace kavro
