#include "dng_fixture.h"

#include <tiffio.h>

#include <stdexcept>
#include <vector>

namespace {

// The EXIF exposure time, which libtiff does not know in the main directory (LibRaw reads it there).
const TIFFFieldInfo exposure_field[] = {
    {33434, 1, 1, TIFF_RATIONAL, FIELD_CUSTOM, 1, 0, const_cast<char*>("ExposureTime")}};

void set(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("cannot write the DNG fixture's ") + what);
}

}  // namespace

QString write_dng(const QString& path, const DngImage& image) {
  TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "w");
  if (!tif) throw std::runtime_error("cannot create " + path.toStdString());
  TIFFMergeFieldInfo(tif, exposure_field, 1);
  const uint16_t dims[2] = {2, 2};
  const uint8_t version[4] = {1, 4, 0, 0};
  const float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const float black = float(image.black);
  const uint32_t white = image.white;
  set(TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0), "subfile type");
  set(TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width)), "width");
  set(TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height)), "height");
  set(TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16), "bits");
  const int samples = image.linear_rgb ? 3 : 1;
  set(TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples), "samples");
  set(TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, image.linear_rgb ? 34892 : 32803), "photometric");
  set(TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG), "planar");
  set(TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE), "compression");
  set(TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(image.height)), "rows");
  set(TIFFSetField(tif, TIFFTAG_MAKE, "Tovra"), "make");
  set(TIFFSetField(tif, TIFFTAG_MODEL, "Test Camera"), "model");
  if (!image.linear_rgb) {
    set(TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, dims), "pattern size");
    set(TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, image.pattern.data()), "pattern");
  }
  set(TIFFSetField(tif, TIFFTAG_DNGVERSION, version), "version");
  set(TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Tovra Test Camera"), "camera model");
  set(TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, matrix), "colour matrix");
  set(TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, image.neutral.data()), "neutral");
  set(TIFFSetField(tif, TIFFTAG_BLACKLEVEL, 1, &black), "black level");
  set(TIFFSetField(tif, TIFFTAG_WHITELEVEL, 1, &white), "white level");
  if (!image.date_time.isEmpty())
    set(TIFFSetField(tif, TIFFTAG_DATETIME, image.date_time.toLatin1().constData()), "date");
  if (image.exposure > 0) set(TIFFSetField(tif, 33434, float(image.exposure)), "exposure");
  std::vector<uint16_t> row(size_t(image.width) * samples);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x)
      for (int c = 0; c < samples; ++c) row[size_t(x * samples + c)] = uint16_t(image.value(x, y));
    set(TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1, "rows");
  }
  TIFFClose(tif);
  return path;
}
