#include "codecs/fits_cards.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

#include "imaging/picture_limits.h"

namespace tovra {

namespace {

constexpr qsizetype block = 2880, card = 80;

using Cards = std::map<QByteArray, QByteArray>;  // keyword to value, the first of each keyword

// The value of `text`, a card: what follows the "=" from column 9 on up to its comment, without
// surrounding blanks (a string keeps its quotes); empty for a card without a value.  cfitsio
// reads a value even without the blank that should follow the "=".
QByteArray card_value(QByteArrayView text) {
  if (text.size() < 10) return {};
  // cfitsio takes the first "=" after the keyword's name and blanks, wherever it stands.
  const QByteArray card = text.toByteArray();
  qsizetype at = 0;
  while (at < 8 && card[at] != ' ' && card[at] != '=') ++at;
  const QByteArray rest = card.sliced(at).trimmed();
  if (!rest.startsWith('=')) return {};
  const QByteArray field = rest.sliced(1).trimmed();
  if (field.startsWith('\'')) {
    // A quote inside a string is written twice.
    for (qsizetype i = 1; i < field.size(); ++i) {
      if (field[i] != '\'') continue;
      if (i + 1 < field.size() && field[i + 1] == '\'') {
        ++i;
        continue;
      }
      return field.left(i + 1);
    }
    return field;  // no closing quote: of no type
  }
  const qsizetype slash = field.indexOf('/');
  return (slash < 0 ? field : field.left(slash)).trimmed();
}

// The keyword of `text`, a card, as cfitsio names it: its first eight columns up to a blank or
// an "=".
QByteArray keyword(QByteArrayView text) {
  QByteArray name = text.first(8).toByteArray();
  const qsizetype blank = name.indexOf(' '), equals = name.indexOf('=');
  name.truncate(std::min(blank < 0 ? 8 : blank, equals < 0 ? 8 : equals));
  return name.toUpper();
}

bool is_text(const QByteArray& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

// Whether `value` is of a FITS type: a string, a logical, an integer or a real number.
bool well_formed(const QByteArray& value) {
  static const QRegularExpression pattern(
      "^('([^']|'')*'|[TF]|[+-]?[0-9]+|[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([EeDd][+-]?[0-9]+)?)$");
  return value.isEmpty() || pattern.match(QString::fromLatin1(value)).hasMatch();
}

std::optional<double> number(const Cards& cards, const QByteArray& key) {
  const auto found = cards.find(key);
  if (found == cards.end()) return std::nullopt;
  bool ok = false;
  const double value = QByteArray(found->second).replace('D', 'E').toDouble(&ok);
  return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<qint64> integer(const Cards& cards, const QByteArray& key) {
  const auto found = cards.find(key);
  if (found == cards.end()) return std::nullopt;
  bool ok = false;
  const qint64 value = found->second.toLongLong(&ok);
  return ok ? std::optional<qint64>(value) : std::nullopt;
}

[[noreturn]] void damaged(const QString& what) {
  throw PictureError(("the FITS file's compressed image is damaged: " + what).toStdString());
}

// The n of a keyword `prefix`n with n from 1 to 999 written as cfitsio writes it (no leading
// zero), or 0.
int numbered(const QByteArray& key, QByteArrayView prefix) {
  if (!key.startsWith(prefix)) return 0;
  const QByteArray digits = key.sliced(prefix.size());
  bool ok = false;
  const int n = digits.toInt(&ok);
  return ok && n >= 1 && n <= 999 && QByteArray::number(n) == digits ? n : 0;
}

void check_compressed_header(const Cards& cards) {
  // Only the cards the header holds are looked at, so that an HDU costs the same whatever
  // numbers its tile keywords carry.
  for (const auto& [key, value] : cards) {
    if (!key.startsWith('Z')) continue;
    if (!well_formed(value))
      damaged(QString("%1 holds %2").arg(QString::fromLatin1(key), QString::fromLatin1(value)));
    // cfitsio reads these as integers, whatever their written type, and divides by them.
    if (const int n = numbered(key, "ZTILE")) {
      const std::optional<double> tile = number(cards, key);
      if (tile && !(*tile >= 1)) damaged(QString("ZTILE%1 %2").arg(n).arg(*tile));
    }
    if (const int n = numbered(key, "ZNAME"); n && value.startsWith("'BLOCKSIZE")) {
      const std::optional<double> size = number(cards, "ZVAL" + QByteArray::number(n));
      if (size && !(*size >= 1)) damaged(QString("a Rice block size of %1").arg(*size));
    }
  }
}

// cfitsio reads the cards that give an HDU's shape before it checks them: a value it cannot read
// as an integer leaves it with whatever was in memory, and a table of more columns than FITS
// allows has it allocate a column record for each.  Either makes it ask for terabytes.  These
// cards are checked first, in every HDU whose header can be read, even one without END.
void check_shape(const Cards& cards, const QList<QByteArray>& order, int hdu) {
  static const QRegularExpression shape("^(NAXIS\\d*|PCOUNT|GCOUNT|TFIELDS|BITPIX)$");
  for (const auto& [key, value] : cards) {
    if (value.isEmpty() || !shape.match(QString::fromLatin1(key)).hasMatch()) continue;
    bool ok = false;
    value.toLongLong(&ok);
    if (!ok)
      throw PictureError(QString("the FITS file is damaged: its HDU %1 holds %2 = %3")
                             .arg(hdu)
                             .arg(QString::fromLatin1(key), QString::fromLatin1(value))
                             .toStdString());
  }
  // A table's shape is read from its first eight cards, which FITS puts in this order; cfitsio
  // takes a missing one for one it read.
  static const QList<QByteArray> table = {"XTENSION", "BITPIX", "NAXIS",  "NAXIS1",
                                          "NAXIS2",   "PCOUNT", "GCOUNT", "TFIELDS"};
  const QByteArray extension = cards.count("XTENSION") ? cards.at("XTENSION") : QByteArray();
  if (extension.startsWith("'BINTABLE") || extension.startsWith("'TABLE"))
    for (qsizetype n = 1; n < table.size(); ++n)
      if (n >= order.size() || order[n] != table[n])
        throw PictureError(QString("the FITS file is damaged: its HDU %1 is a table whose card %2 is not %3")
                               .arg(hdu)
                               .arg(n + 1)
                               .arg(QString::fromLatin1(table[n]))
                               .toStdString());
  const std::optional<qint64> fields = integer(cards, "TFIELDS");
  if (fields && (*fields < 0 || *fields > 999))
    throw PictureError(QString("the FITS file is damaged: its HDU %1 announces %2 table columns")
                           .arg(hdu)
                           .arg(*fields)
                           .toStdString());
}

// The bytes of the data after a header of `cards`, with the heap; nothing when the structural
// cards cannot be read.  Sizes far beyond any file are held at 2^44 elements, which is enough to
// tell that the data do not fit.
std::optional<qint64> data_bytes(const Cards& cards) {
  constexpr qint64 huge = qint64(1) << 44;
  const std::optional<qint64> bitpix = integer(cards, "BITPIX"), axes = integer(cards, "NAXIS");
  if (!bitpix ||
      (*bitpix != 8 && *bitpix != 16 && *bitpix != 32 && *bitpix != 64 && *bitpix != -32 && *bitpix != -64))
    return std::nullopt;
  if (!axes || *axes < 0 || *axes > 999) return std::nullopt;
  if (*axes == 0) return 0;
  qint64 elements = 1;
  for (int n = 1; n <= *axes; ++n) {
    const std::optional<qint64> length = integer(cards, "NAXIS" + QByteArray::number(n));
    if (!length || *length < 0) return std::nullopt;
    elements =
        *length == 0 ? 0 : std::min(elements, huge / std::min(*length, huge)) * std::min(*length, huge);
  }
  const qint64 heap = integer(cards, "PCOUNT").value_or(0), groups = integer(cards, "GCOUNT").value_or(1);
  if (heap < 0 || groups < 0) return std::nullopt;
  return std::abs(*bitpix) / 8 * std::min(groups, qint64(256)) *
         (std::min(heap, huge) + std::min(elements, huge));
}

}  // namespace

bool check_header_cards(const QByteArray& bytes) {
  bool compressed = false;
  for (qsizetype at = 0, hdu = 1; at < bytes.size(); ++hdu) {
    Cards cards;
    QList<QByteArray> order;  // the keywords as they come
    bool unreadable = false;  // a keyword or value holds a byte that is not text
    qsizetype end = -1;
    for (qsizetype pos = at; pos + card <= bytes.size(); pos += card) {
      const QByteArrayView text(bytes.constData() + pos, card);
      const QByteArray key = keyword(text);
      if (key == "END") {
        end = pos + card;
        break;
      }
      const QByteArray value = card_value(text);
      // Up to the comment, blanks included: a tab beside a number is trimmed away here but not
      // by cfitsio, which then reads no number.
      const QByteArray raw = text.toByteArray();
      const qsizetype slash = raw.indexOf('/');
      if (!is_text(slash < 0 ? raw : raw.left(slash))) unreadable = true;
      cards.emplace(key, value);
      order.push_back(key);
      if (raw.toUpper().contains("ZIMAGE")) compressed = true;
    }
    // Bytes after the last HDU that begin no extension are not read by cfitsio either.
    const QByteArrayView first(bytes.constData() + at, std::min<qsizetype>(8, bytes.size() - at));
    if (first == QByteArrayView("SIMPLE  ") || first == QByteArrayView("XTENSION")) {
      check_shape(cards, order, int(hdu));
      // Keywords and values are text; cfitsio copies what it takes for a value into buffers of
      // a card's length, and bytes beyond text in a damaged header overflow them.  (A comment
      // may hold any byte: some programs write their own language there.)
      if (unreadable)
        throw PictureError(QString("the FITS file is damaged: its HDU %1 holds a card that is not text")
                               .arg(hdu)
                               .toStdString());
    }
    if (end < 0) return compressed;
    // cfitsio takes an HDU for a compressed image whatever ZIMAGE's value.
    if (cards.count("ZIMAGE")) check_compressed_header(cards);
    const std::optional<qint64> data = data_bytes(cards);
    const qint64 data_start = (end + block - 1) / block * block;
    if (data && *data <= bytes.size() - data_start) {
      at = qsizetype(data_start + (*data + block - 1) / block * block);
      continue;
    }
    // Where this HDU ends cannot be told, but cfitsio may still find the next one: every later
    // block that begins an extension is checked too.
    at = qsizetype(data_start);
    while (at < bytes.size() &&
           QByteArrayView(bytes.constData() + at, std::min<qsizetype>(8, bytes.size() - at)) !=
               QByteArrayView("XTENSION"))
      at += block;
  }
  return compressed;
}

}  // namespace tovra
