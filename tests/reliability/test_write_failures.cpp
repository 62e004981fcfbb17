// A write that comes up short, as on a full disk, is reported with the system's reason rather
// than "Unknown error".

#include <QAction>
#include <QtTest>

#include "codecs/picture_writer.h"
#include "main/globals.h"
#include "main/tovra_form.h"
#include "scripted_dialogs.h"
#include "test_support.h"

class WriteFailuresTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir;

 private Q_SLOTS:
  void export_cut_short_names_the_reason();
  void full_device_names_the_reason();
};

void WriteFailuresTest::export_cut_short_names_the_reason() {
  // A file size limit plays the full disk: the first write stops part way at the limit, and only
  // the next write reports why.
  ScriptedDialogs dialogs;
  Ttovra_form form;
  form.load_image(write_picture(dir.filePath("big.bmp"), 60, 60));
  dialogs.save_answers << dir.filePath("out.bmp");
  {
    FileSizeLimit full_disk(1000);
    form.export_images_item->trigger();
  }
  QCOMPARE(dialogs.messages.size(), 1);
  QCOMPARE(dialogs.messages[0].text, "Cannot write " + dir.filePath("out-1.bmp") + ": File too large");
  QVERIFY(!QFile::exists(dir.filePath("out-1.bmp")));
}

void WriteFailuresTest::full_device_names_the_reason() {
  QFile full("/dev/full");
  if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) QSKIP("no /dev/full to write to");
  QCOMPARE(tovra::write_whole(full, QByteArray(5000, 'x')),
           std::optional<QString>("No space left on device"));
}

QTEST_MAIN(WriteFailuresTest)
#include "test_write_failures.moc"
