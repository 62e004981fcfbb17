#pragma once
// Saving a picture to a file in its own format, whatever the file's name says: a bitmap (and
// so every cut picture without linear data) as BMP, an uncut JPEG image, icon, metafile, FITS,
// PNG or TIFF as the bytes it was loaded from, a cut FITS picture as FITS with its header and a
// cut 16-bit PNG or TIFF at 16 bits.

#include <QIODevice>
#include <QString>
#include <optional>
#include <stdexcept>

#include "imaging/picture.h"

namespace tovra {

// A file that could not be written; the message names the file and the system's reason.
class FileWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes all of `bytes` to `device`; returns the system's reason when it cannot (nothing when it
// could).  A write that comes up short, as on a full disk, leaves no error behind, so the rest is
// written again: that write fails with the reason ("No space left on device").
std::optional<QString> write_whole(QIODevice& device, const QByteArray& bytes);

// Writes `picture` to `path`, replacing a file of that name.  The file is written beside its
// final name and renamed into place, so a failed write leaves any old file whole and no partial
// one.  Throws FileWriteError on failure.
void save_picture(const Picture& picture, const QString& path);

}  // namespace tovra
