#pragma once
// JPEG and TIFF files with an EXIF block written byte by byte, so that the reader is checked against
// the EXIF layout itself rather than against the library that reads it.

#include <QByteArray>
#include <QList>

struct ExifTag {
  quint16 tag;
  quint16 type;  // 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL
  quint32 count;
  QByteArray value;  // little-endian
};

ExifTag ascii_tag(quint16 tag, const QByteArray& text);  // NUL-terminated
ExifTag rational_tag(quint16 tag, quint32 numerator, quint32 denominator);

namespace exif_tag {
constexpr quint16 date_time = 0x0132;  // the file's change time, in the first IFD
constexpr quint16 exposure_time = 0x829a;
constexpr quint16 date_time_original = 0x9003;
constexpr quint16 offset_time_original = 0x9011;
constexpr quint16 sub_sec_time_original = 0x9291;
}  // namespace exif_tag

// A small JPEG written by Qt, without EXIF.
QByteArray plain_jpeg();

// The same JPEG with an APP1 "Exif" segment after its start marker: `first` tags in the
// first IFD and `exif` tags in the Exif IFD.
QByteArray jpeg_with_exif(const QList<ExifTag>& first, const QList<ExifTag>& exif);

// A 1 x 1 8-bit grey uncompressed TIFF whose first IFD points to an Exif IFD holding `exif`.
QByteArray tiff_with_exif(const QList<ExifTag>& exif);
