// XISF images: every sample format, grey and RGB in both pixel storages and byte orders, attached
// uncompressed or compressed (zlib, LZ4, LZ4HC, Zstandard, with and without byte shuffling), come
// back pixel by pixel as the scene they were written from, with their FITS keywords and
// observation time; damaged files are refused with a message naming them.

#include <lz4.h>
#include <lz4hc.h>
#include <zlib.h>
#include <zstd.h>

#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <cstring>

#include "codecs/decoded_memory.h"
#include "codecs/exposure_time.h"
#include "codecs/picture_codec.h"
#include "codecs/picture_writer.h"
#include "fits_fixtures.h"
#include "imaging/picture.h"

using tovra::Picture;

namespace {

constexpr int width = 7, height = 5;

int scene(int c, int x, int y) {
  return (x * 29 + y * 17 + c * 83) % 251;
}

// The physical value the file stores for a scene value in each sample format.
double physical(const QString& format, int v) {
  if (format == "UInt16") return v * 257.0;
  if (format == "UInt32") return v * 16777216.0 + 5;  // above 2^31 for the brightest
  if (format == "Float32" || format == "Float64") return v / 256.0;
  return v;
}

struct XisfImage {
  QString format = "UInt16";
  QString colour = "Gray";
  bool planar = true;
  bool big_endian = false;
  QString codec;  // empty, zlib, lz4, lz4hc or zstd
  bool shuffle = false;
  QString children;  // FITSKeyword and Property elements
};

template <typename T>
void append(QByteArray& block, double value, bool big_endian) {
  T v = T(value);
  if (big_endian) v = qToBigEndian(v);
  block.append(reinterpret_cast<const char*>(&v), sizeof v);
}

QByteArray samples(const XisfImage& image, int& item) {
  const int channels = image.colour == "RGB" ? 3 : 1;
  QByteArray block;
  const auto put = [&](int c, int x, int y) {
    const double v = physical(image.format, scene(c, x, y));
    if (image.format == "UInt8") append<quint8>(block, v, image.big_endian), item = 1;
    if (image.format == "UInt16") append<quint16>(block, v, image.big_endian), item = 2;
    if (image.format == "UInt32") append<quint32>(block, v, image.big_endian), item = 4;
    if (image.format == "Float32") append<float>(block, v, image.big_endian), item = 4;
    if (image.format == "Float64") append<double>(block, v, image.big_endian), item = 8;
  };
  if (image.planar) {
    for (int c = 0; c < channels; ++c)
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) put(c, x, y);
  } else {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < channels; ++c) put(c, x, y);
  }
  return block;
}

QByteArray shuffled(const QByteArray& plain, int item) {
  QByteArray out;
  const qsizetype n = plain.size() / item;
  for (int b = 0; b < item; ++b)
    for (qsizetype i = 0; i < n; ++i) out.append(plain[i * item + b]);
  return out + plain.mid(n * item);
}

QByteArray compressed(const QByteArray& plain, const QString& codec) {
  QByteArray out(qsizetype(plain.size() * 2 + 1024), '\0');
  size_t size = 0;
  if (codec == "zlib") {
    uLongf length = uLongf(out.size());
    compress2(reinterpret_cast<Bytef*>(out.data()), &length,
              reinterpret_cast<const Bytef*>(plain.constData()), uLong(plain.size()), 9);
    size = length;
  } else if (codec == "lz4") {
    size = size_t(LZ4_compress_default(plain.constData(), out.data(), int(plain.size()), int(out.size())));
  } else if (codec == "lz4hc") {
    size = size_t(LZ4_compress_HC(plain.constData(), out.data(), int(plain.size()), int(out.size()), 9));
  } else {
    size = ZSTD_compress(out.data(), size_t(out.size()), plain.constData(), size_t(plain.size()), 3);
  }
  out.truncate(qsizetype(size));
  return out;
}

// The monolithic file: signature, header length, reserved word, XML header, then the data block.
QByteArray xisf_bytes(const XisfImage& image, const QString& geometry = {}) {
  int item = 1;
  const QByteArray plain = samples(image, item);
  QByteArray block = plain;
  QString compression;
  if (!image.codec.isEmpty()) {
    block = compressed(image.shuffle ? shuffled(plain, item) : plain, image.codec);
    compression = QString(" compression=\"%1%2:%3%4\"")
                      .arg(image.codec, image.shuffle ? "+sh" : "")
                      .arg(plain.size())
                      .arg(image.shuffle ? ":" + QString::number(item) : QString());
  }
  const int channels = image.colour == "RGB" ? 3 : 1;
  const auto header = [&](qint64 position) {
    return QString(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<xisf version=\"1.0\" xmlns=\"http://www.pixinsight.com/xisf\">"
               "<Metadata><Property id=\"XISF:CreatorApplication\" "
               "type=\"String\">tests</Property></Metadata>"
               "<Image geometry=\"%1\" sampleFormat=\"%2\" colorSpace=\"%3\" pixelStorage=\"%4\" "
               "byteOrder=\"%5\" location=\"attachment:%6:%7\"%8>%9</Image></xisf>")
        .arg(geometry.isEmpty() ? QString("%1:%2:%3").arg(width).arg(height).arg(channels) : geometry,
             image.format, image.colour, image.planar ? "Planar" : "Normal",
             image.big_endian ? "big" : "little")
        .arg(QString::number(position).rightJustified(8, '0'))
        .arg(block.size())
        .arg(compression, image.children)
        .toUtf8();
  };
  const qint64 position = 16 + header(0).size();
  QByteArray bytes("XISF0100");
  const quint32 length = qToLittleEndian(quint32(header(position).size()));
  bytes.append(reinterpret_cast<const char*>(&length), 4);
  bytes.append(4, '\0');
  bytes += header(position);
  return bytes + block;
}

QString write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    throw std::runtime_error("write");
  return path;
}

QString load_error(const QString& path) {
  try {
    tovra::load_picture(path);
  } catch (const tovra::PictureError& e) {
    return e.what();
  }
  return {};
}

}  // namespace

class XisfTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir;

 private Q_SLOTS:
  void formats_and_compressions_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<bool>("shuffle");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<bool>("planar");
    QTest::addColumn<bool>("big_endian");
    const QStringList formats{"UInt8", "UInt16", "UInt32", "Float32", "Float64"};
    const QStringList codecs{"", "zlib", "lz4", "lz4hc", "zstd"};
    for (const QString& format : formats)
      for (const QString& codec : codecs)
        for (const bool shuffle : {false, true}) {
          if (codec.isEmpty() && shuffle) continue;
          for (const char* colour : {"Gray", "RGB"}) {
            const QString name =
                QString("%1 %2%3 %4")
                    .arg(format, codec.isEmpty() ? "plain" : codec, shuffle ? "+sh" : "", colour);
            QTest::newRow(qPrintable(name)) << format << codec << shuffle << QString(colour) << true << false;
          }
        }
    QTest::newRow("UInt16 RGB normal") << "UInt16"
                                       << "" << false << "RGB" << false << false;
    QTest::newRow("Float32 RGB normal zstd+sh") << "Float32"
                                                << "zstd" << true << "RGB" << false << false;
    QTest::newRow("UInt16 grey big-endian") << "UInt16"
                                            << "" << false << "Gray" << true << true;
    QTest::newRow("Float64 RGB big-endian zlib") << "Float64"
                                                 << "zlib" << false << "RGB" << true << true;
  }

  void formats_and_compressions() {
    QFETCH(QString, format);
    QFETCH(QString, codec);
    QFETCH(bool, shuffle);
    QFETCH(QString, colour);
    QFETCH(bool, planar);
    QFETCH(bool, big_endian);
    XisfImage image{format, colour, planar, big_endian, codec, shuffle, {}};
    const Picture picture = tovra::load_picture(write(dir.filePath("image.xisf"), xisf_bytes(image)));
    QCOMPARE(picture.kind(), tovra::PictureKind::xisf);
    const tovra::PictureData* data = picture.data();
    QVERIFY(data);
    QCOMPARE(picture.size(), QSize(width, height));
    const int channels = colour == "RGB" ? 3 : 1;
    QCOMPARE(data->channels, channels == 3 ? 4 : 1);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < channels; ++c) QCOMPARE(data->value(x, y, c), physical(format, scene(c, x, y)));
  }

  void keywords_time_and_export() {
    XisfImage image;
    image.format = "UInt32";
    image.codec = "zlib";
    image.children =
        "<FITSKeyword name=\"OBJECT\" value=\"'M 42'\" comment=\"target\"/>"
        "<FITSKeyword name=\"BZERO\" value=\"32768\" comment=\"of the original FITS file\"/>"
        "<Property id=\"Observation:Time:Start\" type=\"TimePoint\" value=\"2024-03-01T22:10:30.5Z\"/>"
        "<Property id=\"Observation:Time:End\" type=\"TimePoint\" value=\"2024-03-01T22:15:30.5Z\"/>";
    Picture picture = tovra::load_picture(write(dir.filePath("m42.xisf"), xisf_bytes(image)));
    const QStringList& cards = picture.data()->fits.cards;
    QVERIFY(cards.filter(QRegularExpression("^OBJECT  = +'M 42' / target")).size() == 1);
    const auto time = tovra::read_exposure_time(picture.kind(), picture.original(), cards);
    QVERIFY(time && time->utc);
    QCOMPARE(time->start, QDateTime(QDate(2024, 3, 1), QTime(22, 10, 30, 500), Qt::UTC));
    QCOMPARE(time->mid, time->start.addSecs(150));

    // A cut is written as FITS with the values and the keywords.
    picture.cut_data(QRect(2, 1, 4, 3));
    tovra::save_picture(picture, dir.filePath("m42-cut.fits"));
    const FitsContent file = read_fits(dir.filePath("m42-cut.fits"));
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) QCOMPARE(file.at(x, y), physical("UInt32", scene(0, x + 2, y + 1)));
    QCOMPARE(file.cards.filter("OBJECT").size(), 1);
  }

  void decompression_keeps_to_the_memory_budget() {
    XisfImage image;
    image.codec = "zstd";
    const QString path = write(dir.filePath("budget.xisf"), xisf_bytes(image));
    const qint64 budget = tovra::decoded_memory_budget();
    tovra::set_decoded_memory_budget(width * height * 2 - 1);
    const QString error = load_error(path);
    tovra::set_decoded_memory_budget(budget);
    QVERIFY2(error.contains(path) && error.contains("left for decoded pictures"), qPrintable(error));
    QVERIFY(!tovra::load_picture(path).is_empty());
  }

  void damaged_files_are_refused_naming_them_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    XisfImage plain, zipped;
    zipped.codec = "zlib";
    const QByteArray good = xisf_bytes(plain), good_zipped = xisf_bytes(zipped);
    QTest::newRow("not XISF") << QByteArray("SIMPLE  = T").leftJustified(200, ' ') << "not an XISF 1.0 file";
    QTest::newRow("header cut short") << good.left(100) << "cut short";
    QTest::newRow("data cut short") << good.left(good.size() - 3) << "cut short";
    QByteArray damaged = good_zipped;
    damaged[damaged.size() - 6] = char(damaged[damaged.size() - 6] ^ 0x5a);
    QTest::newRow("damaged compressed data") << damaged << "zlib data is damaged";
    QTest::newRow("larger than any picture")
        << xisf_bytes(plain, "4000000:4000000:1") << "beyond what can be shown";
    QTest::newRow("complex samples") << QByteArray(good).replace("UInt16", "Complex64") << "Complex64";
    QTest::newRow("inline data") << QByteArray(good).replace("attachment:", "inline:base64:") << "attached";
    QTest::newRow("broken header") << QByteArray(good).replace("</Image>", "</Imag>") << "damaged";
  }

  void damaged_files_are_refused_naming_them() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString path = write(dir.filePath("damaged.xisf"), bytes);
    const QString error = load_error(path);
    QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY2(error.contains(reason, Qt::CaseInsensitive), qPrintable(error));
  }
};

QTEST_GUILESS_MAIN(XisfTest)
#include "test_xisf.moc"
