#pragma once
// Where a record's picture lies on the sky: its WCS (solved, else the file's own) carried to the
// picture as it is now, through the cut or the resampling of Align images.

#include <QStringList>
#include <optional>

#include "imaging/sky/sky_wcs.h"

class t_picture;

namespace tovra {
class Picture;
}

// The header cards that give the record's WCS in the pixels of its picture as loaded: the solved
// ones when there are, else the FITS file's own; empty for a picture without.
QStringList wcs_cards(const t_picture& record);

// The WCS of the picture the record holds now; nullopt when it has no sky coordinates.
std::optional<tovra::PlacedWcs> record_wcs(const t_picture& record);

// The record's picture as it is written to a file: with the solved WCS in place of the file's own
// world coordinate cards when there is one, so that an exported FITS cut carries it.
tovra::Picture exported_picture(const t_picture& record);

// The sky at the record's object mark; nullopt when unmarked or without sky coordinates.
std::optional<tovra::SkyPosition> mark_sky(const t_picture& record);
