// Finds the font file through fontconfig, as Qt itself does, and reads its header with FreeType.
// Results are cached per family and style, since text records repeat fonts.

#include "codecs/metafile/font_metrics.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <QFontMetricsF>
#include <QHash>
#include <QMutex>

namespace tovra::gdi {

namespace {

// Gives nullopt when no font matches, the file does not open, or its header has no positive
// ascent; em_metrics then falls back to Qt.
std::optional<EmMetrics> read_file_metrics(const QFont& font) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY,
                     reinterpret_cast<const FcChar8*>(font.family().toUtf8().constData()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(font.weight()));
  FcPatternAddInteger(pattern, FC_SLANT, font.italic() ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // FcFontMatch needs both substitutions done first: they apply the configured aliases and fill in
  // what the pattern leaves unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return std::nullopt;
  FcChar8* file = nullptr;
  int index = 0;
  std::optional<EmMetrics> metrics;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FT_Library library;
    if (FT_Init_FreeType(&library) == 0) {
      FT_Face face;
      if (FT_New_Face(library, reinterpret_cast<const char*>(file), index, &face) == 0) {
        // FreeType gives a descender below the baseline as a negative number, hence the sign
        // change: 2048 units, ascender 1854 and descender -434 yield about 0.905 and 0.212.
        if (face->units_per_EM > 0 && face->ascender > 0)
          metrics = EmMetrics{double(face->ascender) / face->units_per_EM,
                              double(-face->descender) / face->units_per_EM};
        FT_Done_Face(face);
      }
      FT_Done_FreeType(library);
    }
  }
  // The file string belongs to match, so match must outlive the FT_New_Face call.
  FcPatternDestroy(match);
  return metrics;
}

}  // namespace

EmMetrics em_metrics(const QFont& font) {
  static QMutex mutex;
  static QHash<QString, EmMetrics> cache;
  // Size is left out of the key because the values are per em.
  const QString key = QString("%1|%2|%3").arg(font.family()).arg(font.weight()).arg(font.italic());
  QMutexLocker lock(&mutex);
  if (auto it = cache.find(key); it != cache.end()) return *it;
  EmMetrics metrics;
  if (auto read = read_file_metrics(font)) {
    metrics = *read;
  } else {
    QFont big = font;
    // Measured at 1000 pixels per em, so dividing by 1000 gives per-em values.
    big.setPixelSize(1000);
    const QFontMetricsF m(big);
    metrics = EmMetrics{m.ascent() / 1000, m.descent() / 1000};
  }
  cache.insert(key, metrics);
  return metrics;
}

}  // namespace tovra::gdi
