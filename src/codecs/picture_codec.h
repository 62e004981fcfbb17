#pragma once
// The one entry point from a file or its bytes to a picture: the kind is chosen by the file
// name's extension, never by the content, and each kind goes to its own decoder.

#include <QByteArray>
#include <QString>

#include "imaging/picture.h"

namespace tovra {

// The kind of picture that a file name's extension names (compared without regard to case),
// or PictureKind::none for an extension that has no picture kind.
PictureKind picture_kind_for_path(const QString& path);

// The file extension that saves a picture of `kind` in its own format ("bmp" for a bitmap).
QString native_extension(PictureKind kind);

// Reads `path` into a picture of the kind its extension names.  Throws PictureError for an
// extension with no picture kind, a file that cannot be read, or data that is not a valid
// picture of its kind; nothing of the file is kept then.
Picture load_picture(const QString& path);

// Decodes `bytes` as a picture of `kind`; throws PictureError with the reason.
Picture decode_picture(PictureKind kind, QByteArray bytes);

}  // namespace tovra
