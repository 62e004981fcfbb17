#pragma once
// The colour mosaic of a one-shot-colour camera's FITS image, as its header names it: BAYERPAT
// gives the colours of the first two pixels of the first two rows of the upright image, XBAYROFF
// and YBAYROFF move the pattern's start by whole pixels, and ROWORDER says where the upright image's
// top lies in the file: 'TOP-DOWN' (the camera's own order) at FITS row 1, 'BOTTOM-UP' (FITS's
// order, also when ROWORDER is missing) at the last row.

#include <QStringList>
#include <optional>

#include "imaging/picture_data.h"

namespace tovra {

// The mosaic of picture data (rows from the top, the top row being FITS row `height`) with these
// header cards; nullopt when BAYERPAT is missing or names no Bayer pattern.
std::optional<ColourMosaic> mosaic_from_cards(const QStringList& cards, qint64 height);

// `cards` with BAYERPAT naming `mosaic` for data `height` rows high in the file's ROWORDER, and
// without offsets (XBAYROFF, YBAYROFF), so that the cards describe a cut of the data.
QStringList cards_for_mosaic(const QStringList& cards, const ColourMosaic& mosaic, qint64 height);

}  // namespace tovra
