// Enhanced and Windows metafiles: fixtures written by LibreOffice and libUEMF render like
// LibreOffice's own renders of them, keep their bytes, and broken files are refused.

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "codecs/picture_codec.h"
#include "imaging/picture.h"
#include "test_support.h"

using tovra::load_picture;
using tovra::Picture;
using tovra::PictureKind;

namespace {

// An empty name gives the fixtures directory itself, which the reference table lists.
QString fixture(const QString& name) {
  return source_path("tests/codecs/metafile/fixtures/" + name);
}

// A file that cannot be opened reads as empty bytes, the same as an empty file.
QByteArray read_bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lays the image over white so that transparent areas compare as paper. The result is always
// RGB32, four bytes a pixel, which the QRgb casts in share_alike rely on.
QImage on_white(const QImage& image) {
  QImage flat(image.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  QPainter p(&flat);
  p.drawImage(0, 0, image);
  return flat;
}

// The share of pixels whose colours lie within `distance` (Euclidean, in RGB) of each other.
double share_alike(const QImage& a, const QImage& b, double distance) {
  // Both images must have the same size: the loops run over the size of `a` and read `b` at the
  // same places.
  qint64 alike = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      const int dr = qRed(ra[x]) - qRed(rb[x]), dg = qGreen(ra[x]) - qGreen(rb[x]),
                db = qBlue(ra[x]) - qBlue(rb[x]);
      // With a distance of 48, greys 27 levels apart are alike (27 * sqrt(3) = 46.8) and greys 28
      // apart are not (48.5).
      if (std::sqrt(double(dr * dr + dg * dg + db * db)) <= distance) ++alike;
    }
  }
  return double(alike) / (qint64(a.width()) * a.height());
}

}  // namespace

class MetafilesTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir;

 private Q_SLOTS:
  // Qt Test runs each function ending in _data first, then the test of the same name once for
  // every row it added.
  void fixture_matches_its_reference_data();
  void fixture_matches_its_reference();
  void uncut_metafile_keeps_its_bytes();
  void broken_file_is_refused_data();
  void broken_file_is_refused();
};

void MetafilesTest::fixture_matches_its_reference_data() {
  QTest::addColumn<QString>("name");
  const QStringList names = QDir(fixture("")).entryList({"*.emf", "*.wmf"}, QDir::Files, QDir::Name);
  // A wrong path would list no files and leave the comparison without rows, so a minimum is
  // demanded.
  QVERIFY(names.size() >= 7);
  for (const QString& name : names) QTest::newRow(qPrintable(name)) << name;
}

void MetafilesTest::fixture_matches_its_reference() {
  QFETCH(QString, name);
  Picture picture;
  try {
    picture = load_picture(fixture(name));
  } catch (const tovra::PictureError& e) {
    QFAIL(e.what());
  }
  // A missing PNG gives a null image, which is still null after flattening, so the next check
  // catches it.
  const QImage reference = on_white(QImage(fixture(name + ".png")));
  QVERIFY(!reference.isNull());
  QCOMPARE(picture.raster().size(), reference.size());
  const double share = share_alike(on_white(picture.raster()), reference, 48);
  qInfo("%s: %.2f %% of pixels alike", qPrintable(name), 100 * share);
  // A render that falls short is kept for a look beside its reference.
  const QString kept = QDir::temp().filePath("tovra-metafile-renders");
  // The render is saved before flattening, so its transparency can still be seen.
  if (share < 0.97 && QDir().mkpath(kept)) picture.raster().save(kept + "/" + name + ".png");
  QVERIFY2(share >= 0.97, qPrintable(QString("%1 %; render kept in %2").arg(100 * share).arg(kept)));
}

void MetafilesTest::uncut_metafile_keeps_its_bytes() {
  for (const QString& name : {QString("uemf_figures.emf"), QString("uemf_plain.wmf")}) {
    const Picture picture = load_picture(fixture(name));
    QCOMPARE(picture.kind(), name.endsWith("emf") ? PictureKind::emf : PictureKind::wmf);
    QCOMPARE(picture.original(), read_bytes(fixture(name)));
    QCOMPARE(tovra::native_extension(picture.kind()), name.right(3));
  }
}

void MetafilesTest::broken_file_is_refused_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<QString>("reason");
  const QByteArray emf = read_bytes(fixture("uemf_figures.emf"));
  const QByteArray wmf = read_bytes(fixture("uemf_figures.wmf"));
  const QByteArray plain = read_bytes(fixture("uemf_plain.wmf"));
  // Works on a copy and overwrites as many bytes as it is given, so the length and all other
  // offsets stay as they were.
  auto patched = [](QByteArray bytes, int at, QByteArray with) {
    return bytes.replace(at, with.size(), with);
  };

  QTest::newRow("emf truncated") << "a.emf" << emf.left(emf.size() / 2) << "truncated";
  QTest::newRow("emf not a metafile") << "b.emf" << QByteArray(200, 'x') << "not an enhanced metafile";
  // Read through uchar, since a byte such as 0x8c would turn negative as a signed char. The second
  // record starts at this offset, with its type in four bytes and its size in the next four.
  const int first_record = uchar(emf[4]) | (uchar(emf[5]) << 8);  // the header record's size
  QTest::newRow("emf record of size 0")
      << "c.emf" << patched(emf, first_record + 4, QByteArray(4, '\0')) << "invalid size";
  // Offset 32 holds the right edge of the header's frame rectangle, little-endian, here raised to
  // 2147483647.
  QTest::newRow("emf frame of 2e9 pixels")
      << "d.emf" << patched(emf, 32, QByteArray("\xff\xff\xff\x7f", 4)) << "beyond what can be shown";
  QTest::newRow("emf no size") << "e.emf" << patched(emf, 80, QByteArray(4, '\0')) << "gives no size";
  QTest::newRow("wmf four bytes") << "f.wmf" << QByteArray("\xd7\xcd\xc6\x9a", 4) << "truncated";
  QTest::newRow("wmf truncated") << "g.wmf" << wmf.left(wmf.size() - 40) << "truncated";
  // The placeable header takes 22 bytes, so this overwrites the type field of the standard header
  // behind it.
  QTest::newRow("wmf bad header") << "h.wmf" << patched(wmf, 22, QByteArray("\x07\x00", 2))
                                  << "not a Windows metafile";
  QTest::newRow("wmf units per inch 0") << "i.wmf" << patched(wmf, 14, QByteArray(2, '\0')) << "no size";
  QTest::newRow("wmf 32767 units at 1 per inch")
      << "j.wmf" << patched(patched(wmf, 10, QByteArray("\xff\x7f", 2)), 14, QByteArray("\x01\x00", 2))
      << "beyond what can be shown";
  // Keeps the 18-byte header and resumes 20 bytes after the start of the window origin record (5
  // words, function 0x020b), dropping that record and the 10 bytes behind it.
  QTest::newRow("wmf without any size")
      << "k.wmf" << plain.left(18) + plain.mid(plain.indexOf(QByteArray("\x05\x00\x00\x00\x0b\x02", 6)) + 20)
      << "no size";
  // A polygon that announces more points than its record holds.
  const int polygon = plain.indexOf(QByteArray("\x24\x03\x03\x00", 4));
  // The match starts at the function number 0x0324, so the point count lies two bytes on: 3
  // becomes 32767.
  QTest::newRow("wmf polygon count beyond its record")
      << "l.wmf" << patched(plain, polygon + 2, QByteArray("\xff\x7f", 2)) << "malformed";
}

void MetafilesTest::broken_file_is_refused() {
  QFETCH(QString, name);
  QFETCH(QByteArray, content);
  QFETCH(QString, reason);
  // All rows write into one directory, hence a file name of its own for each.
  QFile f(dir.filePath(name));
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(content);
  f.close();
  try {
    load_picture(f.fileName());
    QFAIL("the file was loaded");
  } catch (const tovra::PictureError& e) {
    const QString message = e.what();
    // The message must name the file as well as the reason.
    QVERIFY2(message.contains(f.fileName()), qPrintable(message));
    QVERIFY2(message.contains(reason, Qt::CaseInsensitive), qPrintable(message));
  }
}

QTEST_MAIN(MetafilesTest)
#include "test_metafiles.moc"
