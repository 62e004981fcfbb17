#pragma once
// Where a solved picture's world coordinates go: the cards found for the picture as shown, carried
// to the picture as each record loaded it, for the solved record and for the records aligned with
// it.  No window is needed.

#include <QStringList>
#include <optional>
#include <vector>

#include "imaging/sky/plate_solver.h"

class t_picture;

// The map from FITS pixels of the record's picture as loaded to those of its picture as it is
// shown (a cut or resampling of Align images, or the picture itself), or none when the size of
// the picture as loaded cannot be told (a cut raster whose file no longer reads).
std::optional<tovra::sky::FitsPixelMap> shown_from_loaded(const t_picture& record);

// The scale that the picture's FITS header gives, in arcseconds per pixel: from the CD matrix or
// CDELT, else from the pixel size (XPIXSZ or PIXSIZE1, micrometres) and the focal length
// (FOCALLEN, millimetres).  None when the header does not tell it.
std::optional<double> header_arcsec_per_pixel(const t_picture& record);

// Gives `solved` its WCS from `cards` (FITS pixels of its picture as shown), and every other record
// of `chain` (the aligned chain, first record first) that lies in the same pixel grid: the cuts of
// one Align, or, before Align, the pictures placed by their points and registrations (`subpixel`
// as for Align).  Each record's `solved_wcs` describes its picture as loaded.  Returns the records
// given a WCS, `solved` first.
std::vector<t_picture*> give_solved_wcs(t_picture* solved, const QStringList& cards,
                                        const std::vector<t_picture*>& chain, bool subpixel);
