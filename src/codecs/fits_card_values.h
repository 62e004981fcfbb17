#pragma once
// Values of FITS header cards, read from their 80-character text without cfitsio.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace tovra::fits_values {

// The value field of the first card named `keyword` (the text after "= " in columns 9 and 10), or
// nullopt when there is no such card or it has no value.
std::optional<QStringView> card_field(const QStringList& cards, QLatin1StringView keyword);

// A string value: the text between single quotes, a doubled quote standing for one, without the
// surrounding spaces; nullopt for a field that is not a closed quoted string.
std::optional<QString> string_value(QStringView field);

// A real value, before any "/" comment; FITS allows a Fortran exponent letter D.
std::optional<double> number_value(QStringView field);

}  // namespace tovra::fits_values
