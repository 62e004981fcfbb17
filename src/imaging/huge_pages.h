#pragma once
// Large pictures are written into freshly allocated memory; faulting it in 4 KiB pages costs
// more than decoding.  Asking the system for huge pages on such a block, before it is first
// touched, makes that cost small.  Only advice: nothing changes where it is not supported.

#include <QtGlobal>

namespace tovra {

void advise_huge_pages(void* data, qint64 size);

}  // namespace tovra
