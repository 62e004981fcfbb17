#pragma once
// The header cards of a FITS file, read before cfitsio opens it.  cfitsio reads the parameters
// of a tile-compressed image as it opens the file, before anything else can look at them, and
// some damaged ones crash it there.

#include <QByteArray>

namespace tovra {

// Throws PictureError when a tile-compressed HDU of `bytes` holds a card that cfitsio cannot open
// safely: a Z keyword whose value is of no FITS type (its message for one overflows a buffer), or
// a tile length or Rice block size below 1 (it divides by them).  HDUs are walked as far as
// their headers can be read; what lies beyond is left for cfitsio to report.
void check_compression_cards(const QByteArray& bytes);

}  // namespace tovra
