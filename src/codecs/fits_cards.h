#pragma once
// The header cards of a FITS file, read before cfitsio opens it.  cfitsio reads the shape of
// every HDU and the parameters of a tile-compressed image as it opens the file, before anything
// else can look at them, and some damaged ones crash it there or make it ask for terabytes.

#include <QByteArray>

namespace tovra {

// Throws PictureError when an HDU of `bytes` holds a card that cfitsio cannot open safely: a
// shape card (BITPIX, NAXISn, PCOUNT, GCOUNT, TFIELDS) whose value is no integer, more than 999
// table columns, or, in a tile-compressed HDU, a Z keyword whose value is of no FITS type (its
// message for one overflows a buffer) or a tile length or Rice block size below 1 (it divides by
// them).  HDUs are walked as far as their headers can be read; what lies beyond is left for
// cfitsio to report.  Returns whether an HDU it walked is tile-compressed: one that names ZIMAGE
// anywhere in a card, so that no spelling cfitsio might still take for the keyword is missed.
bool check_header_cards(const QByteArray& bytes);

}  // namespace tovra
