#include "codecs/fits_compressed_checks.h"

#include <QString>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "imaging/picture_limits.h"

namespace tovra {

namespace {

[[noreturn]] void damaged(const QString& what) {
  throw PictureError(("the FITS file's compressed image is damaged: " + what).toStdString());
}

// An integer keyword of the current HDU, or `fallback` when it is missing.
LONGLONG integer_key(fitsfile* file, const char* key, LONGLONG fallback) {
  int status = 0;
  LONGLONG value = fallback;
  fits_read_key(file, TLONGLONG, key, &value, nullptr, &status);
  if (status == KEY_NO_EXIST) {
    fits_clear_errmsg();
    return fallback;
  }
  if (status != 0) {
    fits_clear_errmsg();
    damaged(QString("%1 is not an integer").arg(key));
  }
  return value;
}

QString string_key(fitsfile* file, const char* key) {
  int status = 0;
  char value[FLEN_VALUE] = {};
  fits_read_key(file, TSTRING, key, value, nullptr, &status);
  if (status != 0) {
    fits_clear_errmsg();
    return {};
  }
  return QString::fromLatin1(value).trimmed();
}

// The image's axes and the tiles over them.
struct Tiling {
  std::vector<LONGLONG> lengths, tiles;
  // The pixels of the tile of table row `row` (from 1).  Tiles run along the first axis first,
  // and those at an axis's far end are cut off where the image ends.
  qint64 tile_pixels(LONGLONG row) const {
    LONGLONG index = row - 1;
    qint64 pixels = 1;
    for (size_t n = 0; n < lengths.size(); ++n) {
      const LONGLONG count = (lengths[n] + tiles[n] - 1) / tiles[n];
      pixels *= std::min(tiles[n], lengths[n] - index % count * tiles[n]);
      index /= count;
    }
    return pixels;
  }
};

// The image's axes and tiles: every length at least 1, a tile no larger than the image's first
// plane (or a small image's few pixels), and one table row per tile.
Tiling check_tiles(fitsfile* file, LONGLONG rows) {
  const LONGLONG axes = integer_key(file, "ZNAXIS", 0);
  if (axes < 1 || axes > MAX_COMPRESS_DIM) damaged(QString("ZNAXIS %1").arg(axes));
  Tiling t;
  qint64 plane = 1, tile_pixels = 1;
  LONGLONG tiles = 1;
  for (int n = 1; n <= axes; ++n) {
    const QByteArray axis_key = "ZNAXIS" + QByteArray::number(n), tile_key = "ZTILE" + QByteArray::number(n);
    const LONGLONG length = integer_key(file, axis_key.constData(), 0);
    const LONGLONG tile = integer_key(file, tile_key.constData(), n == 1 ? length : 1);
    if (length < 1 || length > max_picture_pixels) damaged(axis_key + " " + QString::number(length));
    if (tile < 1 || tile > max_picture_pixels) damaged(tile_key + " " + QString::number(tile));
    t.lengths.push_back(length);
    t.tiles.push_back(tile);
    if (n <= 2) plane *= length;
    // Each factor and each running product stay below 2^28, so that nothing overflows.
    tile_pixels *= tile;
    if (tile_pixels > max_picture_pixels)
      damaged(QString("tiles of more than %1 pixels").arg(max_picture_pixels));
    // Held at 2^40, far beyond the rows any file holds, so that the product cannot overflow.
    const LONGLONG count = (length + tile - 1) / tile, most = LONGLONG(1) << 40;
    tiles = tiles > most / count ? most : tiles * count;
  }
  if (tile_pixels > std::max(plane, max_small_image_tile))
    damaged(QString("tiles of %1 pixels in an image of %2").arg(tile_pixels).arg(plane));
  if (tiles != rows) damaged(QString("%1 table rows for %2 tiles").arg(rows).arg(tiles));
  return t;
}

// The bytes of one element of a variable-length column of cfitsio type `typecode`.
qint64 element_bytes(int typecode) {
  switch (std::abs(typecode)) {
    case TSHORT:
      return 2;
    case TLONG:
    case TFLOAT:
      return 4;
    case TLONGLONG:
    case TDOUBLE:
    case TCOMPLEX:
      return 8;
    case TDBLCOMPLEX:
      return 16;
  }
  return 1;
}

struct Table {
  LONGLONG start = 0;  // in the file
  LONGLONG rows = 0;
  LONGLONG heap_start = 0;  // from the table's start
  LONGLONG heap_end = 0;    // from the table's start: the table, the gap and the heap
};

// The table and its heap lie within the file.
Table check_table(fitsfile* file, qint64 file_size) {
  int status = 0;
  LONGLONG header_start = 0, data_start = 0, data_end = 0;
  fits_get_hduaddrll(file, &header_start, &data_start, &data_end, &status);
  if (status != 0) damaged("its table cannot be found");
  Table t;
  t.start = data_start;
  const LONGLONG row_bytes = integer_key(file, "NAXIS1", -1);
  t.rows = integer_key(file, "NAXIS2", -1);
  const LONGLONG heap_bytes = integer_key(file, "PCOUNT", 0);
  if (row_bytes < 0 || t.rows < 0 || heap_bytes < 0 || row_bytes > file_size || t.rows > file_size ||
      heap_bytes > file_size)
    damaged("its table has impossible sizes");
  const LONGLONG table_bytes = row_bytes * t.rows;
  t.heap_start = integer_key(file, "THEAP", table_bytes);
  t.heap_end = table_bytes + heap_bytes;
  if (t.heap_start < table_bytes || t.heap_start > t.heap_end) damaged("its heap lies outside the table");
  if (data_start + t.heap_end > file_size)
    throw PictureError(
        QString("the FITS file is cut short: its compressed image needs %1 bytes, the file has %2")
            .arg(data_start + t.heap_end)
            .arg(file_size)
            .toStdString());
  return t;
}

// Every tile's bytes, in every column of variable length, lie within the heap.
void check_descriptors(fitsfile* file, const Table& t) {
  int status = 0, columns = 0;
  fits_get_num_cols(file, &columns, &status);
  if (status != 0) damaged("its columns cannot be read");
  for (int column = 1; column <= columns; ++column) {
    int typecode = 0;
    LONGLONG repeat = 0, width = 0;
    fits_get_coltypell(file, column, &typecode, &repeat, &width, &status);
    if (status != 0) damaged(QString("column %1 cannot be read").arg(column));
    if (typecode >= 0) continue;  // fixed length: within the row
    const qint64 element = element_bytes(typecode);
    for (LONGLONG row = 1; row <= t.rows; ++row) {
      LONGLONG length = 0, offset = 0;
      fits_read_descriptll(file, column, row, &length, &offset, &status);
      if (status != 0) damaged(QString("the tile of row %1 cannot be found").arg(row));
      const LONGLONG room = t.heap_end - t.heap_start;
      const LONGLONG bytes = std::abs(typecode) == TBIT ? (length + 7) / 8 : length * element;
      if (length < 0 || offset < 0 || length > room || offset > room || bytes > room - offset)
        damaged(QString("the tile of row %1 lies outside the file").arg(row));
    }
  }
}

// cfitsio's own inflater for the tiles it stores with gzip; fitsio2.h, which declares it, is not
// meant for programs.
extern "C" int uncompress2mem_from_mem(char* compressed, size_t compressed_size, char** buffer,
                                       size_t* buffer_size, void* (*grow)(void*, size_t), size_t* inflated,
                                       int* status);

thread_local size_t inflate_limit = 0;
thread_local size_t inflate_capacity = 0;
// The buffer that a refused request left behind: cfitsio overwrites its pointer to the buffer
// with the null that refuses, so it is freed from here.
thread_local void* refused_buffer = nullptr;

// cfitsio grows its buffer by a step of its own choosing each time it is full, whatever is left to
// inflate.  The buffer may grow while it holds no more than the limit, so that a tile of exactly
// the limit fits whatever the step; once beyond it, the tile inflates to more than the limit and
// the next request is refused.  The buffer thus never exceeds the limit by more than one step.
void* grow_within_limit(void* buffer, size_t size) {
  if (inflate_capacity <= inflate_limit) {
    void* grown = std::realloc(buffer, size);
    if (grown) inflate_capacity = size;
    return grown;
  }
  refused_buffer = buffer;
  return nullptr;
}

// The bytes that the gzip data `tile` inflates to, or -1 when they do not inflate or exceed
// `most`.
qint64 inflated_size(const char* tile, qint64 size, qint64 most) {
  inflate_limit = size_t(most);
  refused_buffer = nullptr;
  size_t buffer_size = size_t(std::min<qint64>(most, 1 << 16)) + 1;
  char* buffer = static_cast<char*>(std::malloc(buffer_size));
  if (!buffer) return -1;
  inflate_capacity = buffer_size;
  size_t inflated = 0;
  int status = 0;
  uncompress2mem_from_mem(const_cast<char*>(tile), size_t(size), &buffer, &buffer_size, grow_within_limit,
                          &inflated, &status);
  std::free(buffer ? buffer : refused_buffer);
  fits_clear_errmsg();
  return status == 0 && inflated <= size_t(most) ? qint64(inflated) : -1;
}

// The number of the column `name`, or 0 when the table has none.
int column_number(fitsfile* file, const char* name) {
  int status = 0, column = 0;
  fits_get_colnum(file, CASEINSEN, const_cast<char*>(name), &column, &status);
  fits_clear_errmsg();
  return status == 0 ? column : 0;
}

// The bytes of the tile in `column` of table row `row`, within the file's bytes `original` (the
// descriptors are checked to lie there); empty for an empty tile.
QByteArrayView tile_bytes(fitsfile* file, const QByteArray& original, const Table& table, int column,
                          LONGLONG row) {
  int status = 0;
  LONGLONG length = 0, offset = 0;
  fits_read_descriptll(file, column, row, &length, &offset, &status);
  if (status != 0 || length == 0) return {};
  return QByteArrayView(original.constData() + table.start + table.heap_start + offset, qsizetype(length));
}

// An HCOMPRESS tile begins with the width and height it decodes to, and cfitsio decodes that many
// pixels into a buffer of the tile's size.
void check_hcompress_tiles(fitsfile* file, const QByteArray& original, const Table& table,
                           const Tiling& tiling) {
  if (string_key(file, "ZCMPTYPE") != "HCOMPRESS_1") return;
  const int column = column_number(file, "COMPRESSED_DATA");
  if (column == 0) return;
  const auto number = [](QByteArrayView bytes, qsizetype at) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.data()) + at;
    return qint64(qint32(quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]));
  };
  for (LONGLONG row = 1; row <= table.rows; ++row) {
    const QByteArrayView tile = tile_bytes(file, original, table, column, row);
    if (tile.isEmpty()) continue;
    const qint64 pixels = tile.size() >= 10 ? number(tile, 2) * number(tile, 6) : -1;
    if (pixels != tiling.tile_pixels(row))
      damaged(QString("the HCOMPRESS tile of row %1 decodes to a size other than its %2 pixels")
                  .arg(row)
                  .arg(tiling.tile_pixels(row)));
  }
}

// The GZIP_COMPRESSED_DATA column holds the tiles of a floating point image that could not be
// quantized.  cfitsio tells single from double precision by the length such a tile inflates to,
// and a double precision image whose tile inflates to single precision makes it convert from a
// null pointer: the tiles of such an image must inflate to their pixels' doubles exactly.
void check_lossless_tiles(fitsfile* file, const QByteArray& original, const Table& table,
                          const Tiling& tiling) {
  if (integer_key(file, "ZBITPIX", 0) != -64) return;
  const int column = column_number(file, "GZIP_COMPRESSED_DATA");
  if (column == 0) return;
  for (LONGLONG row = 1; row <= table.rows; ++row) {
    const QByteArrayView tile = tile_bytes(file, original, table, column, row);
    if (tile.isEmpty()) continue;
    const qint64 expected = tiling.tile_pixels(row) * qint64(sizeof(double));
    if (inflated_size(tile.data(), tile.size(), expected) != expected)
      damaged(QString("the tile of row %1 does not inflate to the doubles of its %2 pixels")
                  .arg(row)
                  .arg(tiling.tile_pixels(row)));
  }
}

// cfitsio inflates a gzip tile into a buffer that it grows a little at a time, copying it each
// time: a tile that inflates far beyond its pixels takes it minutes.  No sound tile inflates to
// more than its pixels' doubles.
void check_gzip_tiles(fitsfile* file, const QByteArray& original, const Table& table, const Tiling& tiling) {
  if (!string_key(file, "ZCMPTYPE").startsWith("GZIP", Qt::CaseInsensitive)) return;
  for (const char* name : {"COMPRESSED_DATA", "GZIP_COMPRESSED_DATA"}) {
    const int column = column_number(file, name);
    if (column == 0) continue;
    for (LONGLONG row = 1; row <= table.rows; ++row) {
      const QByteArrayView tile = tile_bytes(file, original, table, column, row);
      if (tile.isEmpty()) continue;
      const qint64 most = tiling.tile_pixels(row) * qint64(sizeof(double));
      if (inflated_size(tile.data(), tile.size(), most) < 0)
        damaged(QString("the tile of row %1 inflates to more than its %2 pixels hold")
                    .arg(row)
                    .arg(tiling.tile_pixels(row)));
    }
  }
}

}  // namespace

void check_compressed_image(fitsfile* file, const QByteArray& original) {
  const Table table = check_table(file, original.size());
  const Tiling tiling = check_tiles(file, table.rows);
  check_descriptors(file, table);
  check_lossless_tiles(file, original, table, tiling);
  check_gzip_tiles(file, original, table, tiling);
  check_hcompress_tiles(file, original, table, tiling);
}

}  // namespace tovra
