#include "fits_fixtures.h"

#include <fitsio.h>

#include <stdexcept>

namespace {

void check(int status, const char* what) {
  if (status == 0) return;
  char text[FLEN_ERRMSG] = {};
  fits_get_errstatus(status, text);
  throw std::runtime_error(std::string(what) + ": " + text);
}

}  // namespace

QString write_fits(const QString& path, const FitsImage& image) {
  fitsfile* file = nullptr;
  int status = 0;
  fits_create_file(&file, ("!" + path).toLocal8Bit().constData(), &status);
  check(status, "create");
  if (image.in_extension) fits_create_img(file, 8, 0, nullptr, &status);
  long axes[3] = {image.width, image.height, image.planes};
  fits_create_img(file, image.bitpix, image.planes > 0 ? 3 : 2, axes, &status);
  check(status, "image");
  if (image.bzero != 0) fits_write_key_dbl(file, "BZERO", image.bzero, -15, "offset", &status);
  if (image.bscale != 1) fits_write_key_dbl(file, "BSCALE", image.bscale, -15, "scale", &status);
  for (const QString& card : image.keys) {
    char record[FLEN_CARD] = {};
    int type = 0;
    fits_parse_template(card.toLatin1().data(), record, &type, &status);
    fits_write_record(file, record, &status);
  }
  check(status, "keys");
  fits_set_hdustruc(file, &status);
  fits_set_bscale(file, image.bscale, image.bzero, &status);
  const int planes = std::max(1, image.planes);
  std::vector<double> values(size_t(image.width) * image.height * planes);
  size_t i = 0;
  for (int k = 0; k < planes; ++k)
    for (int row = 1; row <= image.height; ++row)
      for (int x = 0; x < image.width; ++x)
        values[i++] = image.planes > 0 ? image.plane_value(k, x, image.height - row)
                                       : image.value(x, image.height - row);
  fits_write_img(file, TDOUBLE, 1, LONGLONG(values.size()), values.data(), &status);
  check(status, "pixels");
  fits_close_file(file, &status);
  check(status, "close");
  return path;
}

QString write_fits_without_image(const QString& path) {
  fitsfile* file = nullptr;
  int status = 0;
  fits_create_file(&file, ("!" + path).toLocal8Bit().constData(), &status);
  fits_create_img(file, 16, 0, nullptr, &status);
  fits_write_key_str(file, "OBJECT", "nothing", "", &status);
  fits_close_file(file, &status);
  check(status, "empty file");
  return path;
}

FitsContent read_fits(const QString& path) {
  fitsfile* file = nullptr;
  int status = 0;
  FitsContent content;
  fits_open_image(&file, path.toLocal8Bit().constData(), READONLY, &status);
  check(status, "open");
  fits_get_img_type(file, &content.bitpix, &status);
  long axes[2] = {0, 0};
  fits_get_img_size(file, 2, axes, &status);
  content.width = axes[0];
  content.height = axes[1];
  int count = 0;
  fits_get_hdrspace(file, &count, nullptr, &status);
  for (int n = 1; n <= count; ++n) {
    char card[FLEN_CARD] = {};
    fits_read_record(file, n, card, &status);
    content.cards << QString::fromLatin1(card);
  }
  std::vector<double> bottom_up(size_t(content.width) * content.height);
  fits_read_img(file, TDOUBLE, 1, LONGLONG(bottom_up.size()), nullptr, bottom_up.data(), nullptr, &status);
  check(status, "read");
  content.values.resize(bottom_up.size());
  for (long y = 0; y < content.height; ++y)
    std::copy_n(bottom_up.begin() + (content.height - 1 - y) * content.width, content.width,
                content.values.begin() + y * content.width);
  fits_close_file(file, &status);
  return content;
}

double FitsContent::key(const char* name) const {
  for (const QString& card : cards)
    if (card.left(8).trimmed() == name) return card.mid(10).section('/', 0, 0).trimmed().toDouble();
  throw std::runtime_error(std::string("no key ") + name);
}
