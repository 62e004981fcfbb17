#pragma once
// The memory that pictures decoded out of compressed files hold together.  A tile-compressed FITS
// image is decoded into memory of its own (an uncompressed one is used in place in the file's
// pages); a set of many such images is kept within a budget, so that loading one more is refused
// with a message instead of taking all the machine's memory.

#include <QString>
#include <memory>

namespace tovra {

// The budget: half the machine's physical memory unless set.
qint64 decoded_memory_budget();
void set_decoded_memory_budget(qint64 bytes);
// The bytes held now by the pictures loaded so far.
qint64 decoded_memory_held();

// Counts `bytes` of `path`'s decoded picture against the budget for as long as the returned
// token lives; throws PictureError naming the file when they do not fit.
std::shared_ptr<const void> reserve_decoded_memory(qint64 bytes, const QString& path);

}  // namespace tovra
