#pragma once
// Pixel memory for large rasters.

#include <QImage>

namespace tovra {

// A new, uninitialised raster.  Large ones are placed in memory that the system may back with
// huge pages, which spares the tens of thousands of page faults that first touching a camera-sized
// picture costs otherwise (about a third of the time of decoding a 12-megapixel JPEG).  Returns a
// null image when the memory cannot be had.
//
// The memory of a large raster let go is kept for a moment (a few rasters at most) and given to
// the next raster that fits it: a new block costs the system clearing every page of it, which is
// as much as decoding the picture again, and a load that cuts each picture as it comes, or a set
// whose pictures are decoded again and let go, would otherwise pay it twice a picture.
QImage new_raster(int width, int height, QImage::Format format);

// Gives the memory kept for later rasters back to the system (once a load has ended).
void release_spare_raster_memory();
// The bytes kept so (for tests and measurements).
qint64 spare_raster_memory();

}  // namespace tovra
