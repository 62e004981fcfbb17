#pragma once
// The FITS decoder process: a file with a tile-compressed image is decoded by cfitsio in a
// process of its own (tovra-fits-decoder, beside the program or in the install's libexec/tovra/),
// held to limits of memory and time, so that a damaged file that crashes cfitsio, hangs it or
// floods memory is refused like any other file that cannot be read, and the program goes on.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

#include "imaging/picture_data.h"

namespace tovra {

// Which program decodes and how long it may take.  The program never changes these; tests and
// the fuzz targets do, to stand in a program that fails or to fit their own time limits.
struct FitsDecoder {
  QString program;  // empty: tovra-fits-decoder beside the running program, else in libexec/tovra/
  QStringList arguments;
  int timeout_ms = 60000;  // time, after which the process is stopped
  int cpu_seconds = 50;    // processor time
};

FitsDecoder fits_decoder();
void set_fits_decoder(const FitsDecoder& decoder);

// Decodes `bytes`, a FITS file whose header cards were checked, as decode_fits_in_process does,
// in the decoder process.  Throws PictureError with the decoder's own message, or saying that
// the image could not be read when the decoder crashes, runs out of time or cannot be started.
std::unique_ptr<PictureData> decode_fits_in_worker(const QByteArray& bytes);

}  // namespace tovra
