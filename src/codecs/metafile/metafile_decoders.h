#pragma once
// Enhanced and Windows metafiles played into a raster at their natural size.  Each takes the
// file's bytes and returns an ARGB32 raster, or throws PictureError with a reason.

#include <QByteArray>
#include <QImage>

namespace tovra {

QImage decode_emf(const QByteArray& bytes);
QImage decode_wmf(const QByteArray& bytes);

}  // namespace tovra
