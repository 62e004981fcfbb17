#pragma once
// The EXIF block of a picture file as text, for the header window.

#include <QString>
#include <QStringList>

namespace tovra {

// One line per EXIF tag of the file at `path`: "Exif.Photo.ExposureTime  1/100".  Empty when the
// file cannot be read or holds no EXIF; never throws.
QStringList exif_listing(const QString& path);

}  // namespace tovra
