// The program's command line, run as a user runs it, with no display: help, the version, the
// export of an alignment file (the same files as the window's export) and its failures.

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "main/tovra_form.h"
#include "scripted_dialogs.h"
#include "test_support.h"

namespace {

struct Run {
  int exit_code;
  QString out;
  QString err;
};

// Runs `path`, the program or a copy of it, with `arguments` where there is no display at all.
Run run_program(const QStringList& arguments, const QString& path = TOVRA_PROGRAM) {
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
  program.setProcessEnvironment(environment);
  program.start(path, arguments);
  if (!program.waitForFinished(60000)) return {-1, {}, "did not finish"};
  return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
          QString::fromLocal8Bit(program.readAllStandardOutput()),
          QString::fromLocal8Bit(program.readAllStandardError())};
}

QByteArray read_all(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class CommandLineTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  QString set_file;

 private Q_SLOTS:
  void initTestCase();
  void help_and_version();
  void export_writes_what_the_window_export_writes();
  void export_failures_exit_with_the_message_data();
  void export_failures_exit_with_the_message();
  void export_never_writes_over_the_sets_pictures();
  void decoder_only_beside_or_installed();
};

// A set of three: two aligned bitmaps, cut around their points, and a JPEG left as loaded.
void CommandLineTest::initTestCase() {
  QVERIFY(gradient_picture(40, 30).save(dir.filePath("a.bmp")));
  QVERIFY(gradient_picture(44, 33).transformed(QTransform().rotate(180)).save(dir.filePath("b.bmp")));
  write_picture(dir.filePath("c.jpg"), 24, 16, Qt::darkCyan);
  set_file = dir.filePath("set.tvr");
  QFile file(set_file);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("[main]\ncount=3\nleft=10\nright=12\ntop=8\nbase=6\npath=" + dir.path().toUtf8() +
             "/\n[pic_1]\nname=a.bmp\naligned=1\nx=20\ny=15\nleft=0\ntop=0\n"
             "[pic_2]\nname=b.bmp\naligned=1\nx=25\ny=17\nleft=0\ntop=0\n[pic_3]\nname=c.jpg\naligned=0\n");
}

void CommandLineTest::help_and_version() {
  const Run version = run_program({"--version"});
  QCOMPARE(version.exit_code, 0);
  QCOMPARE(version.out, QString("Tovra Comparator 0.1.2\n"));

  const Run help = run_program({"--help"});
  QCOMPARE(help.exit_code, 0);
  QVERIFY2(help.out.contains("--export <name.ext>") && help.out.contains("[file...]"), qPrintable(help.out));
}

void CommandLineTest::export_writes_what_the_window_export_writes() {
  QVERIFY(QDir(dir.path()).mkpath("cli") && QDir(dir.path()).mkpath("window"));
  const Run run = run_program({"--export", dir.filePath("cli/field.bmp"), set_file});
  QVERIFY2(run.exit_code == 0, qPrintable(run.err));
  QCOMPARE(run.out.split('\n', Qt::SkipEmptyParts),
           (QStringList{dir.filePath("cli/field-1.bmp"), dir.filePath("cli/field-2.bmp"),
                        dir.filePath("cli/field-3.bmp")}));

  ScriptedDialogs dialogs;
  Ttovra_form form;
  form.read_file(set_file);
  form.finish_loading();
  dialogs.save_answers << dir.filePath("window/field.bmp");
  form.export_buttonClick();

  const QStringList written = QDir(dir.filePath("window")).entryList(QDir::Files);
  QCOMPARE(QDir(dir.filePath("cli")).entryList(QDir::Files), written);
  QCOMPARE(written.size(), 3);
  for (const QString& name : written)
    QVERIFY2(read_all(dir.filePath("cli/" + name)) == read_all(dir.filePath("window/" + name)),
             qPrintable(name));
  QCOMPARE(QImage(dir.filePath("cli/field-1.bmp")).size(), QSize(22, 14));               // the common cut
  QCOMPARE(read_all(dir.filePath("cli/field-3.bmp")), read_all(dir.filePath("c.jpg")));  // as loaded
}

void CommandLineTest::export_failures_exit_with_the_message_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("message");
  const QString out = dir.filePath("out.bmp");
  QTest::newRow("missing alignment file")
      << QStringList{"--export", out, dir.filePath("none.tvr")} << "Cant open : " + dir.filePath("none.tvr");
  QTest::newRow("no alignment file named")
      << QStringList{"--export", out} << "--export needs the alignment file";
  QTest::newRow("folder to write to missing")
      << QStringList{"--export", dir.filePath("no folder/field.bmp"), set_file} << dir.filePath("no folder");
  QTest::newRow("unknown option") << QStringList{"--exprot", out, set_file} << "exprot";
}

void CommandLineTest::export_failures_exit_with_the_message() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, message);
  const Run run = run_program(arguments);
  QVERIFY2(run.exit_code != 0, qPrintable(run.out));
  QVERIFY2(run.err.contains(message), qPrintable(run.err));
  QVERIFY(run.out.isEmpty());
}

void CommandLineTest::export_never_writes_over_the_sets_pictures() {
  // A camera's numbering: the second export name is the set's own second picture.  Nothing at all
  // is written, not even the first file, and the program says which picture it kept.
  QTemporaryDir folder;
  QVERIFY(gradient_picture(40, 30).save(folder.filePath("a.bmp")));
  QVERIFY(gradient_picture(40, 30).save(folder.filePath("shot-2.bmp")));
  const QByteArray picture = read_all(folder.filePath("shot-2.bmp"));
  const QString set = folder.filePath("shot.tvr");
  QFile file(set);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("[main]\ncount=2\nleft=10\nright=10\ntop=8\nbase=8\npath=" + folder.path().toUtf8() +
             "/\n[pic_1]\nname=a.bmp\naligned=1\n"
             "x=20\ny=15\n[pic_2]\nname=shot-2.bmp\naligned=1\nx=21\ny=15\n");
  file.close();

  const Run run = run_program({"--export", folder.filePath("shot.bmp"), set});
  QCOMPARE(run.exit_code, 1);
  QVERIFY2(run.err.startsWith(folder.filePath("shot-2.bmp") + " is a picture of the loaded set"),
           qPrintable(run.err));
  QVERIFY(run.out.isEmpty());
  QCOMPARE(read_all(folder.filePath("shot-2.bmp")), picture);
  QCOMPARE(QDir(folder.path()).entryList(QDir::Files), (QStringList{"a.bmp", "shot-2.bmp", "shot.tvr"}));
}

// A copy of the program finds the FITS decoder beside it or in the install's libexec/tovra/, and
// nowhere else: copied alone, it cannot read a tile-compressed image and says so, and it never
// runs the decoder of the folder it was built in.
void CommandLineTest::decoder_only_beside_or_installed() {
  QTemporaryDir install;
  const QString program = install.filePath("bin/tovra");
  QVERIFY(QDir(install.path()).mkpath("bin") && QDir(install.path()).mkpath("libexec/tovra"));
  QVERIFY(QFile::copy(TOVRA_PROGRAM, program));
  const QString compressed = source_path("tests/reliability/fixtures/fits_rice_compressed_with_date.fits");
  const QString set = install.filePath("set.tvr");
  QFile file(set);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("[main]\ncount=1\npath=" + QFileInfo(compressed).absolutePath().toUtf8() +
             "/\n[pic_1]\nname=" + QFileInfo(compressed).fileName().toUtf8() + "\naligned=0\n");
  file.close();
  const QString out = install.filePath("out.fits");

  const Run alone = run_program({"--export", out, set}, program);
  QVERIFY2(
      alone.exit_code != 0 && alone.err.contains("its decoder " + install.filePath("bin/tovra-fits-decoder") +
                                                 " could not be started"),
      qPrintable(alone.err));
  QVERIFY(!QFile::exists(install.filePath("out-1.fits")));

  for (const QString& place : {QString("libexec/tovra"), QString("bin")}) {
    const QString decoder = install.filePath(place + "/tovra-fits-decoder");
    QVERIFY(QFile::copy(TOVRA_DECODER, decoder));
    const Run found = run_program({"--export", out, set}, program);
    QVERIFY2(found.exit_code == 0, qPrintable(place + ": " + found.err));
    QCOMPARE(read_all(install.filePath("out-1.fits")), read_all(compressed));  // uncut: as loaded
    QVERIFY(QFile::remove(install.filePath("out-1.fits")));
    if (place == "libexec/tovra") QVERIFY(QFile::remove(decoder));
  }
}

QTEST_MAIN(CommandLineTest)
#include "test_command_line.moc"
