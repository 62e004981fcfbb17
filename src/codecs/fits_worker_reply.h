#pragma once
// What the FITS decoder process writes back to the program: a fixed header, then a text (the
// message of a refusal, or the image's header cards, 80 bytes each), then the samples, rows from
// the top.  Both ends are the same build on the same machine: numbers are in its own order.

#include <QByteArray>
#include <cstdio>
#include <memory>
#include <string>

#include "imaging/picture_data.h"

namespace tovra {

// The environment variable in which the program tells the decoder how many bytes its input
// holds, so that it reads that many into memory of that size and no more.  Run by hand without
// it, the decoder reads at most the size of a regular file on its input, or else (a pipe, a
// device) fits_decoder_input_cap bytes: endless input (/dev/zero) is refused at that point.
constexpr const char* fits_decoder_input_variable = "TOVRA_FITS_INPUT_BYTES";
constexpr qint64 fits_decoder_input_cap = qint64(256) << 20;

// Writes `data` as a reply to `out`; false when the writing fails.
bool write_fits_reply(const PictureData& data, std::FILE* out);

// Writes a refusal with `message` to `out`.
void write_fits_refusal(const std::string& message, std::FILE* out);

// The bytes of a reply's fixed header, and the size of the whole reply that `header` (that many
// bytes) begins; -1 for a header that is damaged or announces more than any picture's reply.
constexpr qint64 fits_reply_header_bytes = 80;
qint64 fits_reply_size(const char* header);

// The picture data of `reply`, its samples used in place.  Throws PictureError with the message
// of a refusal, or when the reply does not hold what its header says (a picture within the limits
// of imaging/picture_limits.h).
std::unique_ptr<PictureData> read_fits_reply(const QByteArray& reply);

}  // namespace tovra
