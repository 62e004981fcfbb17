/*
 * Lists a file's EXIF tags through Exiv2, one line per tag, and turns a failure while reading into
 * an empty list.
 */
#include "codecs/exif_listing.h"

#include <QFile>
#include <mutex>

// Exiv2 0.27 still declares its owning pointers as std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace tovra {

QStringList exif_listing(const QString& path) {
  static std::once_flag once;
  // Simultaneous first calls wait here until the set-up is finished, since initialising the XMP
  // parser is not thread-safe.
  std::call_once(once, [] {
    Exiv2::XmpParser::initialize();
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
  });
  QStringList lines;
  try {
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    if (!image.get()) return {};
    image->readMetadata();
    for (const Exiv2::Exifdatum& datum : image->exifData()) {
      // Long binary tags (maker notes, thumbnails) say only their size.
      const QString value = datum.size() > 160 && datum.typeId() == Exiv2::undefined
                                ? QString("(%1 bytes)").arg(datum.size())
                                : QString::fromStdString(datum.print()).trimmed();
      // A key longer than 40 characters is not cut, so the extra space still parts it from its
      // value.
      lines << QString::fromStdString(datum.key()).leftJustified(40, ' ') + " " + value;
    }
  } catch (...) {
    // Lines gathered before the failure are dropped as well.
    return {};
  }
  return lines;
}

}  // namespace tovra

#pragma GCC diagnostic pop
