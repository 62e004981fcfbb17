#include "codecs/fits_mosaic.h"

#include <cmath>

#include "codecs/fits_card_values.h"

namespace tovra {

namespace {

using fits_values::card_field;
using fits_values::number_value;
using fits_values::string_value;

bool top_down(const QStringList& cards) {
  const auto field = card_field(cards, QLatin1StringView("ROWORDER"));
  const auto text = field ? string_value(*field) : std::nullopt;
  return text && text->compare(QLatin1String("TOP-DOWN"), Qt::CaseInsensitive) == 0;
}

// A whole-pixel offset; 0 when missing or not a whole number.
qint64 offset(const QStringList& cards, const char* keyword) {
  const auto field = card_field(cards, QLatin1StringView(keyword));
  const auto value = field ? number_value(*field) : std::nullopt;
  if (!value || !std::isfinite(*value) || std::abs(*value) > 1e9 || *value != std::floor(*value)) return 0;
  return qint64(*value);
}

QString keyword_of(const QString& card) {
  return card.left(8).trimmed().toUpper();
}

}  // namespace

std::optional<ColourMosaic> mosaic_from_cards(const QStringList& cards, qint64 height) {
  const auto field = card_field(cards, QLatin1StringView("BAYERPAT"));
  const auto text = field ? string_value(*field) : std::nullopt;
  const std::optional<ColourMosaic> named = text ? ColourMosaic::from_name(*text) : std::nullopt;
  if (!named) return std::nullopt;
  // Row y of the data from the top is row y of the upright image counted from its top when the file
  // is bottom-up, and row height - 1 - y of it when top-down; only the parity matters.
  const qint64 dy = offset(cards, "YBAYROFF") + (top_down(cards) ? height - 1 : 0);
  return named->shifted(offset(cards, "XBAYROFF"), dy);
}

QStringList cards_for_mosaic(const QStringList& cards, const ColourMosaic& mosaic, qint64 height) {
  const ColourMosaic named = top_down(cards) ? mosaic.shifted(0, height - 1) : mosaic;
  QStringList result;
  for (const QString& card : cards) {
    const QString keyword = keyword_of(card);
    if (keyword != "BAYERPAT" && keyword != "XBAYROFF" && keyword != "YBAYROFF") result.push_back(card);
  }
  result.push_back(QString("BAYERPAT= '%1'").arg(named.name()).leftJustified(30) +
                   " / colour filters of the first pixels");
  return result;
}

}  // namespace tovra
