// Draws the program's own pictures into the resources folder named on the command line:
//   draw_resources <resources-folder> [<preview-folder>]
// With a preview folder it also writes every picture enlarged 8 times, to be judged by eye.

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "drawing.h"

namespace {

void save(const QImage& picture, const QString& path, const char* format = nullptr, int quality = -1) {
  if (!picture.save(path, format, quality)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
  std::printf("wrote %s (%d x %d)\n", qPrintable(path), picture.width(), picture.height());
}

// The reticle at its three sizes: the 32 x 32 cursor and icon, and the 23 x 23 glyph.
const draw::ReticleShape large_reticle{32, 2, 10, 8.5, 3, 6};
const draw::ReticleShape glyph_reticle{23, 1, 7, 5.5, 2, 3};

QImage frame_glyph() {
  QImage picture(23, 23, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  // A dashed outline, two pixels on and two off, starting at each corner.
  for (int i = 0; i <= 18; ++i) {
    if (i % 4 >= 2 && i != 18) continue;
    for (auto [x, y] : {std::pair{2 + i, 2}, {2 + i, 20}, {2, 2 + i}, {20, 2 + i}})
      picture.setPixelColor(x, y, Qt::black);
  }
  return picture;
}

void write_preview(const QString& folder, const QString& name, const QImage& picture) {
  const int scale = picture.width() > 100 ? 1 : 8;
  QImage big(picture.size() * scale, QImage::Format_RGB32);
  // A checkerboard shows which pixels are transparent.
  for (int y = 0; y < big.height(); ++y)
    for (int x = 0; x < big.width(); ++x) big.setPixel(x, y, ((x / 4 + y / 4) % 2) ? 0xffd8d8d8 : 0xfff4f4f4);
  draw::overlay(big, picture.convertToFormat(QImage::Format_ARGB32).scaled(big.size()), 0, 0);
  big.save(folder + "/" + name + ".png");
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: draw_resources <resources-folder> [<preview-folder>]\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir(out).mkpath("buttons");

  std::vector<std::pair<QString, QImage>> written;
  const auto keep = [&](const QString& name, const QImage& picture, const char* format = nullptr,
                        int quality = -1) {
    save(picture, out + "/" + name, format, quality);
    written.emplace_back(QString(name).replace('/', '_'), picture);
  };
  const QImage reticle = draw::reticle(large_reticle);
  keep("tovra_cursor.png", reticle);
  keep("mainicon.png", reticle);
  keep("cross.bmp", draw::on_white_16_colours(draw::reticle(glyph_reticle)));
  keep("frame.bmp", draw::on_white_16_colours(frame_glyph()));
  keep("window_icon.png", draw::window_icon());
  for (const auto& [name, picture] : draw::button_pictures()) keep("buttons/" + name + ".png", picture);
  keep("splash.jpg", draw::splash(), "JPG", 90);
  // The application icon in the desktop's icon theme: the 32-pixel one as the program holds it,
  // the other usual sizes drawn at their size.
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString folder = QString("icons/hicolor/%1x%1/apps").arg(size);
    QDir(out).mkpath(folder);
    keep(folder + "/org.example.morvane.tovra.png", size == 32 ? reticle : draw::reticle_icon(size));
  }

  if (argc > 2) {
    const QString previews = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(previews);
    for (const auto& [name, picture] : written) write_preview(previews, name, picture);
  }
  return 0;
}
