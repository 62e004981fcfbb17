// Values of FITS header cards, read from their 80-character text.

#include "codecs/fits_card_values.h"

namespace tovra::fits_values {

// The value field of the first card named `keyword` (the text after "= " in columns 9 and 10), or
// nullopt when there is no such card or it has no value.
std::optional<QStringView> card_field(const QStringList& cards, QLatin1StringView keyword) {
  for (const QString& card : cards) {
    const QStringView view(card);
    if (view.left(8).trimmed().compare(keyword, Qt::CaseInsensitive) != 0) continue;
    if (view.size() < 10 || view.sliced(8, 2) != u"= ") return std::nullopt;
    return view.sliced(10);
  }
  return std::nullopt;
}

// A string value: the text between single quotes, a doubled quote standing for one, without the
// surrounding spaces; nullopt for a field that is not a closed quoted string.
std::optional<QString> string_value(QStringView field) {
  field = field.trimmed();
  if (field.isEmpty() || field[0] != u'\'') return std::nullopt;
  QString text;
  for (qsizetype i = 1; i < field.size(); ++i) {
    if (field[i] != u'\'') {
      text += field[i];
    } else if (i + 1 < field.size() && field[i + 1] == u'\'') {
      text += u'\'';
      ++i;
    } else {
      return text.trimmed();
    }
  }
  return std::nullopt;
}

// A real value, before any "/" comment; FITS allows a Fortran exponent letter D.
std::optional<double> number_value(QStringView field) {
  const qsizetype slash = field.indexOf(u'/');
  QString text = field.left(slash < 0 ? field.size() : slash).trimmed().toString();
  text.replace(u'D', u'E').replace(u'd', u'e');
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok) return std::nullopt;
  return value;
}

}  // namespace tovra::fits_values
