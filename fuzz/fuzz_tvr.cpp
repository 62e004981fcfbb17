// The alignment-file reader: any file, opened as the File menu opens it in a window that is never
// shown, beside a few small pictures that its sections may name, must be read or refused with a
// message, without a crash, undefined behaviour or a hang.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "main/tovra_form.h"
#include "widgets/dialogs.h"

namespace {

// Messages are counted, not shown; no file dialog is ever answered.
class SilentDialogs : public tovra::UserDialogs {
 public:
  QStringList open_files(QWidget*, const tovra::FileRequest&) override { return {}; }
  QString save_file(QWidget*, const tovra::FileRequest&) override { return {}; }
  void message(QWidget*, const QString&, const QString&, tovra::MessageIcon) override {}
};

QTemporaryDir* folder = nullptr;
Ttovra_form* form = nullptr;

void write_pictures(const QString& dir) {
  QImage grey(40, 30, QImage::Format_Grayscale16);
  grey.fill(Qt::gray);
  grey.save(dir + "/p.png");
  QImage colour(50, 20, QImage::Format_RGB32);
  colour.fill(Qt::darkBlue);
  colour.save(dir + "/a.bmp");
  colour.save(dir + "/b.jpg");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(*argc, *argv);
  static SilentDialogs silent;
  tovra::set_dialogs(&silent);
  folder = new QTemporaryDir;
  write_pictures(folder->path());
  form = new Ttovra_form;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = folder->filePath("set.tvr");
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
  file.write(reinterpret_cast<const char*>(data), qint64(size));
  file.close();
  // A failure reaches the user as the default error box, which the program survives.
  try {
    form->read_file(path);
  } catch (const std::exception&) {
  }
  return 0;
}
