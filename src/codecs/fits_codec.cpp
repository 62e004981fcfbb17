#include "codecs/fits_codec.h"

#include <fitsio.h>

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "codecs/fits_cards.h"
#include "codecs/fits_compressed_checks.h"
#include "codecs/fits_mosaic.h"
#include "codecs/fits_worker.h"
#include "imaging/picture_limits.h"

namespace tovra {

namespace {

// An open cfitsio file that is closed on every way out.
class FitsFile {
 public:
  ~FitsFile() {
    int status = 0;
    if (file_) fits_close_file(file_, &status);
  }
  fitsfile** out() { return &file_; }
  fitsfile* get() const { return file_; }
  // Closes the file now, reporting a failure to finish writing it.
  void close() {
    int status = 0;
    fitsfile* file = std::exchange(file_, nullptr);
    fits_close_file(file, &status);
    check(status);
  }
  static void check(int status) {
    if (status == 0) return;
    char text[FLEN_ERRMSG] = {};
    fits_get_errstatus(status, text);
    fits_clear_errmsg();
    throw PictureError(std::string("FITS: ") + text);
  }

 private:
  fitsfile* file_ = nullptr;
};

struct SampleCodes {
  SampleType type;
  int datatype;  // cfitsio's type code for reading and writing the stored values as they are
};

SampleCodes sample_codes(int bitpix) {
  switch (bitpix) {
    case BYTE_IMG:
      return {SampleType::u8, TBYTE};
    case SHORT_IMG:
      return {SampleType::i16, TSHORT};
    case LONG_IMG:
      return {SampleType::i32, TINT};
    case FLOAT_IMG:
      return {SampleType::f32, TFLOAT};
    case DOUBLE_IMG:
      return {SampleType::f64, TDOUBLE};
  }
  throw PictureError(QString("FITS images with BITPIX %1 are not supported").arg(bitpix).toStdString());
}

int datatype_of(SampleType type) {
  switch (type) {
    case SampleType::u8:
      return TBYTE;
    case SampleType::i16:
      return TSHORT;
    case SampleType::u16:
      return TUSHORT;
    case SampleType::i32:
      return TINT;
    case SampleType::f32:
      return TFLOAT;
    case SampleType::f64:
      break;
  }
  return TDOUBLE;
}

// Moves to the first image HDU whose axes are all longer than zero; returns its axis lengths.
std::vector<LONGLONG> find_image(fitsfile* file) {
  int status = 0, hdus = 0;
  fits_get_num_hdus(file, &hdus, &status);
  FitsFile::check(status);
  for (int hdu = 1; hdu <= hdus; ++hdu) {
    int type = 0, naxis = 0;
    fits_movabs_hdu(file, hdu, &type, &status);
    FitsFile::check(status);
    if (type != IMAGE_HDU) continue;
    fits_get_img_dim(file, &naxis, &status);
    FitsFile::check(status);
    if (naxis < 1 || naxis > 999) continue;
    std::vector<LONGLONG> axes(naxis);
    fits_get_img_sizell(file, naxis, axes.data(), &status);
    FitsFile::check(status);
    if (std::all_of(axes.begin(), axes.end(), [](LONGLONG n) { return n > 0; })) return axes;
  }
  throw PictureError("the FITS file holds no image");
}

double read_double_key(fitsfile* file, const char* key, double fallback) {
  int status = 0;
  double value = fallback;
  fits_read_key(file, TDOUBLE, key, &value, nullptr, &status);
  if (status == KEY_NO_EXIST || status == VALUE_UNDEFINED) return fallback;
  FitsFile::check(status);
  return value;
}

// Keywords that describe the HDU's structure; a written file gets its own.
bool is_structural(const QString& keyword) {
  static const QRegularExpression pattern(
      "^(SIMPLE|XTENSION|BITPIX|NAXIS\\d*|EXTEND|PCOUNT|GCOUNT|END|CHECKSUM|DATASUM)$");
  return pattern.match(keyword).hasMatch();
}

// Keywords of the binary table that holds a tile-compressed image, and of the compression itself
// (with those of the original image's own structure, renamed with a Z).  They describe how the
// file stores the image, not the image: an image written from it gets none of them.
bool is_compression_table(const QString& keyword, const QString& card) {
  static const QRegularExpression pattern(
      "^(TFIELDS|THEAP|(TTYPE|TFORM|TUNIT|TSCAL|TZERO|TNULL|TDISP|TDIM|TBCOL)\\d+|ZIMAGE|ZCMPTYPE|ZBITPIX|"
      "ZNAXIS\\d*|ZTILE\\d+|ZNAME\\d+|ZVAL\\d+|ZMASKCMP|ZQUANTIZ|ZDITHER0|ZBLANK|ZSCALE|ZZERO|ZSIMPLE|"
      "ZEXTEND|ZBLOCKED|ZTENSION|ZPCOUNT|ZGCOUNT|ZHECKSUM|ZDATASUM)$");
  if (pattern.match(keyword).hasMatch()) return true;
  // cfitsio names the table COMPRESSED_IMAGE when the image had no name of its own.
  static const QRegularExpression table_name("^EXTNAME\\s*=\\s*'COMPRESSED_IMAGE\\s*'");
  return table_name.match(card).hasMatch();
}

// The header cards that a file written from the image carries over; for a tile-compressed image
// those of its table and its compression are left out.
QStringList header_cards(fitsfile* file, bool compressed) {
  int status = 0, count = 0, more = 0;
  fits_get_hdrspace(file, &count, &more, &status);
  FitsFile::check(status);
  QStringList cards;
  for (int i = 1; i <= count; ++i) {
    char card[FLEN_CARD] = {};
    fits_read_record(file, i, card, &status);
    FitsFile::check(status);
    const QString text = QString::fromLatin1(card);
    const QString keyword = text.left(8).trimmed();
    if (is_structural(keyword) || (compressed && is_compression_table(keyword, text))) continue;
    cards.push_back(text);
  }
  return cards;
}

// cfitsio reads a memory file in whole blocks of 2880 bytes and takes what lies beyond a short
// last block as part of the file; a file whose length is not a whole number of blocks is read
// from a copy padded with zeros, and the data is checked against the real length below.
QByteArray whole_blocks(const QByteArray& bytes) {
  if (bytes.size() % 2880 == 0 && !bytes.isEmpty()) return bytes;
  QByteArray padded = bytes;
  padded.append(QByteArray(2880 - bytes.size() % 2880, '\0'));
  return padded;
}

// cfitsio resizes a memory file to the end of its last HDU, and without a way to grow the
// buffer it takes the bytes beyond it for the file's.  The buffer handed to it keeps its size: a
// request within it is granted in place, a larger one fails and is remembered, so that the file
// is reported as cut short.
thread_local size_t buffer_size = 0;
thread_local bool asked_to_grow = false;

void* never_grow(void* buffer, size_t size) {
  if (size <= buffer_size) return buffer;
  asked_to_grow = true;
  return nullptr;
}

// Where the current HDU's data start in the file; throws unless the first `plane_bytes` bytes of
// them lie within its `file_size` bytes.
qint64 data_start(fitsfile* file, qint64 file_size, qint64 plane_bytes) {
  int status = 0;
  LONGLONG header_start = 0, start = 0, end = 0;
  fits_get_hduaddrll(file, &header_start, &start, &end, &status);
  FitsFile::check(status);
  if (start + plane_bytes > file_size)
    throw PictureError(QString("the FITS file is cut short: its image needs %1 bytes, the file has %2")
                           .arg(start + plane_bytes)
                           .arg(file_size)
                           .toStdString());
  return start;
}

// Reads the stored values of the first plane through cfitsio, for images it must decompress.
void read_compressed(fitsfile* file, const std::vector<LONGLONG>& axes, int datatype, PictureData& data) {
  int status = 0;
  data.allocate();
  fits_set_bscale(file, 1.0, 0.0, &status);
  FitsFile::check(status);
  std::vector<LONGLONG> first(axes.size(), 1);
  for (int row = 1; row <= data.height; ++row) {
    if (axes.size() > 1) first[1] = row;
    fits_read_pixll(file, datatype, first.data(), data.width, nullptr, data.row(data.height - row), nullptr,
                    &status);
    FitsFile::check(status);
  }
}

// Opens the padded copy of `original` that `buffer` and `size` hold, and moves to the first image
// with data.  A file whose HDUs run past its end is reported as cut short.  cfitsio keeps the
// addresses of `buffer` and `size`: they must outlive `file`.
std::vector<LONGLONG> open_image(FitsFile& file, const QByteArray& original, void*& buffer, size_t& size) {
  int status = 0;
  buffer_size = size;
  asked_to_grow = false;
  try {
    fits_open_memfile(file.out(), "picture.fits", READONLY, &buffer, &size, 0, never_grow, &status);
    FitsFile::check(status);
    return find_image(file.get());
  } catch (const PictureError&) {
    if (!asked_to_grow) throw;
    throw PictureError(QString("the FITS file is cut short: its headers announce more than its %1 bytes")
                           .arg(original.size())
                           .toStdString());
  }
}

// Reads the image of `original`, whose header cards were checked.
std::unique_ptr<PictureData> decode_checked(const QByteArray& original) {
  const QByteArray bytes = whole_blocks(original);
  FitsFile file;
  int status = 0;
  // cfitsio reads the caller's buffer in place; a read-only file never writes to it.
  void* buffer = const_cast<char*>(bytes.constData());
  size_t size = size_t(bytes.size());
  const std::vector<LONGLONG> axes = open_image(file, original, buffer, size);

  auto data = std::make_unique<PictureData>();
  int bitpix = 0;
  fits_get_img_type(file.get(), &bitpix, &status);
  FitsFile::check(status);
  const SampleCodes codes = sample_codes(bitpix);
  data->type = codes.type;
  data->fits.bitpix = bitpix;
  const LONGLONG width = axes[0], height = axes.size() > 1 ? axes[1] : 1;
  check_picture_size(width, height);
  data->width = int(width);
  data->height = int(height);
  data->bzero = read_double_key(file.get(), "BZERO", 0);
  data->bscale = read_double_key(file.get(), "BSCALE", 1);
  if (data->bscale == 0 || !std::isfinite(data->bscale) || !std::isfinite(data->bzero))
    throw PictureError("the FITS image has an invalid BSCALE or BZERO");
  if (bitpix > 0) {
    fits_read_key(file.get(), TLONGLONG, "BLANK", &data->blank, nullptr, &status);
    data->has_blank = status == 0;
    if (status == KEY_NO_EXIST || status == VALUE_UNDEFINED) status = 0;
    FitsFile::check(status);
  }
  const bool compressed = fits_is_compressed_image(file.get(), &status);
  FitsFile::check(status);
  data->fits.cards = header_cards(file.get(), compressed);

  if (compressed) {
    check_compressed_image(file.get(), original);
    read_compressed(file.get(), axes, codes.datatype, *data);
    return data;
  }
  FitsFile::check(status);
  // An uncompressed image is used where it lies in the file's bytes, which the picture keeps
  // anyway: no copy of the data is made.
  data->offset = data_start(file.get(), original.size(), width * height * sample_bytes(codes.type));
  data->storage = bytes;
  data->big_endian = true;
  data->bottom_up = true;
  return data;
}

}  // namespace

namespace {

// One-shot-colour data keeps its mosaic as it is, with the pattern its header names.
std::unique_ptr<PictureData> with_mosaic(std::unique_ptr<PictureData> data) {
  if (data->channels == 1) data->mosaic = mosaic_from_cards(data->fits.cards, data->height);
  return data;
}

}  // namespace

std::unique_ptr<PictureData> decode_fits(const QByteArray& bytes) {
  // The cards are checked here in every case: a file they refuse costs no process.
  if (check_header_cards(bytes)) return with_mosaic(decode_fits_in_worker(bytes));
  return with_mosaic(decode_checked(bytes));
}

std::unique_ptr<PictureData> decode_fits_in_process(const QByteArray& bytes) {
  check_header_cards(bytes);
  return with_mosaic(decode_checked(bytes));
}

namespace {

// The value of `key`, or nullopt when the header has none.
std::optional<double> read_double(fitsfile* file, const char* key) {
  int status = 0;
  double value = 0;
  fits_read_key(file, TDOUBLE, key, &value, nullptr, &status);
  if (status) return std::nullopt;
  return value;
}

void write_double(fitsfile* file, const char* key, double value, const char* comment) {
  int status = 0;
  fits_update_key_dbl(file, key, value, -15, comment, &status);
  FitsFile::check(status);
}

// Data resampled into another image's grid: the world coordinates keep every pixel on its place of
// the sky.  With the original's pixel P = A p + t of each pixel p of the data, the reference pixel
// becomes A^-1 (CRPIX - t) and the linear matrix (CD, or PC beside CDELT) is multiplied by A.  A
// rotation given as CROTA2 is written as PC.  Distortion terms (SIP) cannot follow a turn and are
// left as they are, noted in the history.
void carry_wcs_through_resampling(fitsfile* file, const FitsHeader& header) {
  const FitsHeader::Placement& p = *header.resampled;
  const double ox = double(header.origin_x), oy = double(header.origin_y);
  const double t[2] = {p.m11 * ox + p.m12 * oy + p.dx, p.m21 * ox + p.m22 * oy + p.dy};
  const double a[2][2] = {{p.m11, p.m12}, {p.m21, p.m22}};
  const double det = a[0][0] * a[1][1] - a[0][1] * a[1][0];
  const auto crpix1 = read_double(file, "CRPIX1"), crpix2 = read_double(file, "CRPIX2");
  if (crpix1 && crpix2 && det != 0) {
    const double u = *crpix1 - t[0], v = *crpix2 - t[1];
    write_double(file, "CRPIX1", (a[1][1] * u - a[0][1] * v) / det, "&");
    write_double(file, "CRPIX2", (-a[1][0] * u + a[0][0] * v) / det, "&");
  }
  // The linear matrix M (CD or PC) becomes M A.
  const auto times_a = [&](const char* prefix, const double m[2][2]) {
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) {
        const QByteArray key =
            QByteArray(prefix) + QByteArray::number(i + 1) + "_" + QByteArray::number(j + 1);
        write_double(file, key.constData(), m[i][0] * a[0][j] + m[i][1] * a[1][j], "&");
      }
  };
  const auto cd11 = read_double(file, "CD1_1"), cd12 = read_double(file, "CD1_2");
  const auto cd21 = read_double(file, "CD2_1"), cd22 = read_double(file, "CD2_2");
  if (cd11 || cd12 || cd21 || cd22) {
    const double m[2][2] = {{cd11.value_or(0), cd12.value_or(0)}, {cd21.value_or(0), cd22.value_or(0)}};
    times_a("CD", m);
  } else if (read_double(file, "CDELT1") && read_double(file, "CDELT2")) {
    const auto pc11 = read_double(file, "PC1_1"), pc12 = read_double(file, "PC1_2");
    const auto pc21 = read_double(file, "PC2_1"), pc22 = read_double(file, "PC2_2");
    double m[2][2] = {{pc11.value_or(1), pc12.value_or(0)}, {pc21.value_or(0), pc22.value_or(1)}};
    if (!(pc11 || pc12 || pc21 || pc22)) {
      if (const auto crota = read_double(file, "CROTA2")) {
        const double r = *crota * M_PI / 180;
        const double ratio = *read_double(file, "CDELT2") / *read_double(file, "CDELT1");
        m[0][0] = std::cos(r);
        m[0][1] = -std::sin(r) * ratio;
        m[1][0] = std::sin(r) / ratio;
        m[1][1] = std::cos(r);
        int status = 0;
        fits_delete_key(file, "CROTA2", &status);
        FitsFile::check(status);
      }
    }
    times_a("PC", m);
  }
  int status = 0;
  const QString history =
      QString("Registered by Tovra Comparator: original pixel = (%1 x + %2 y + %3, %4 x + %5 y + %6)")
          .arg(p.m11, 0, 'f', 6)
          .arg(p.m12, 0, 'f', 6)
          .arg(t[0], 0, 'f', 4)
          .arg(p.m21, 0, 'f', 6)
          .arg(p.m22, 0, 'f', 6)
          .arg(t[1], 0, 'f', 4);
  fits_write_history(file, history.toLatin1().constData(), &status);
  if (read_double(file, "A_ORDER"))
    fits_write_history(file, "Distortion terms (SIP) describe the original pixels, not these", &status);
  FitsFile::check(status);
}

void write_cards(fitsfile* file, const PictureData& data) {
  int status = 0;
  const QStringList cards =
      data.mosaic ? cards_for_mosaic(data.fits.cards, *data.mosaic, data.height) : data.fits.cards;
  for (const QString& card : cards) {
    fits_write_record(file, card.toLatin1().constData(), &status);
    FitsFile::check(status);
  }
  if (!data.fits.cut) return;
  if (data.fits.resampled) {
    carry_wcs_through_resampling(file, data.fits);
    return;
  }
  // A world coordinate system's reference pixel stays on the same place of the sky.
  const double shift[2] = {double(data.fits.origin_x), double(data.fits.origin_y)};
  const char* keys[2] = {"CRPIX1", "CRPIX2"};
  for (int axis = 0; axis < 2; ++axis) {
    double value = 0;
    fits_read_key(file, TDOUBLE, keys[axis], &value, nullptr, &status);
    if (status == KEY_NO_EXIST || status == VALUE_UNDEFINED) {
      status = 0;
      continue;
    }
    fits_modify_key_dbl(file, keys[axis], value - shift[axis], -15, "&", &status);
    FitsFile::check(status);
  }
  const QString history = QString("Cut by Tovra Comparator to columns %1-%2, rows %3-%4 of the original")
                              .arg(data.fits.origin_x + 1)
                              .arg(data.fits.origin_x + data.width)
                              .arg(data.fits.origin_y + 1)
                              .arg(data.fits.origin_y + data.height);
  fits_write_history(file, history.toLatin1().constData(), &status);
  FitsFile::check(status);
}

struct MallocBuffer {
  void* pointer = nullptr;
  size_t size = 0;
  ~MallocBuffer() { std::free(pointer); }
};

}  // namespace

QByteArray encode_fits(const PictureData& data) {
  MallocBuffer buffer;
  buffer.size = 2880 * 4;
  buffer.pointer = std::malloc(buffer.size);
  if (!buffer.pointer) throw PictureError("not enough memory to write the FITS file");
  FitsFile file;
  int status = 0;
  fits_create_memfile(file.out(), &buffer.pointer, &buffer.size, 2880 * 64, std::realloc, &status);
  FitsFile::check(status);
  LONGLONG axes[2] = {data.width, data.height};
  // Unsigned 16-bit data (a camera's) is stored the FITS way, as signed values offset by BZERO
  // 32768, which cfitsio applies as it writes them.
  const bool unsigned_16 = data.type == SampleType::u16;
  fits_create_imgll(file.get(), unsigned_16 ? USHORT_IMG : data.fits.bitpix, 2, axes, &status);
  FitsFile::check(status);
  write_cards(file.get(), data);
  // Read the header back so that BZERO and BSCALE take effect, then write the stored values as
  // they are.
  fits_set_hdustruc(file.get(), &status);
  if (!unsigned_16) fits_set_bscale(file.get(), 1.0, 0.0, &status);
  FitsFile::check(status);
  LONGLONG first[2] = {1, 1};
  std::vector<unsigned char> native(size_t(data.row_bytes()));
  for (int row = 1; row <= data.height; ++row) {
    first[1] = row;
    with_samples(data, [&](auto access) {
      for (qint64 i = 0; i < data.width; ++i)
        SampleAccess<typename decltype(access)::type, false>::store(
            native.data(), i, access.load(data.row(data.height - row), i));
    });
    fits_write_pixll(file.get(), datatype_of(data.type), first, data.width, native.data(), &status);
    FitsFile::check(status);
  }
  LONGLONG header_start = 0, data_start = 0, data_end = 0;
  fits_get_hduaddrll(file.get(), &header_start, &data_start, &data_end, &status);
  FitsFile::check(status);
  file.close();
  const LONGLONG length = (data_end + 2879) / 2880 * 2880;
  if (size_t(length) > buffer.size) throw PictureError("the FITS file was not written whole");
  return QByteArray(static_cast<const char*>(buffer.pointer), qsizetype(length));
}

}  // namespace tovra
