#pragma once
// Pixel memory for large rasters.

#include <QImage>

namespace tovra {

// A new, uninitialised raster.  Large ones are placed in memory that the system may back with
// huge pages, which spares the tens of thousands of page faults that first touching a camera-sized
// picture costs otherwise (about a third of the time of decoding a 12-megapixel JPEG).  Returns a
// null image when the memory cannot be had.
QImage new_raster(int width, int height, QImage::Format format);

}  // namespace tovra
