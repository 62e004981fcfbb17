// Where the program finds its documents and keeps its settings: beside a portable copy, or
// installed with its documents in share/tovra/ and its settings in the user's own folder.

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/install_paths.h"

namespace {

// Makes the missing parent folders too and leaves the file empty, as the tests need only its
// presence. A failed QVERIFY marks the test as failed but returns from this helper alone.
void touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
}

}  // namespace

// Each row gets a temporary folder of its own, so no file from one row can decide the outcome of
// another.
class InstallPathsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void documents_dir_data();
  void documents_dir();
  void settings_files_data();
  void settings_files();
  void settings_files_on_this_machine_data();
  void settings_files_on_this_machine();
};

void InstallPathsTest::documents_dir_data() {
  QTest::addColumn<QStringList>("files");  // below the test's folder
  QTest::addColumn<QString>("expected");   // below the test's folder
  QTest::newRow("beside the program (build tree, portable copy)") << QStringList{"bin/tovra.hlp"} << "bin/";
  QTest::newRow("installed") << QStringList{"share/tovra/tovra.hlp"} << "share/tovra/";
  // A portable copy must keep to its own documents even when an installed set can be found as
  // well.
  QTest::newRow("both: the program's own wins")
      << QStringList{"bin/tovra.hlp", "share/tovra/tovra.hlp"} << "bin/";
  QTest::newRow("neither: beside the program") << QStringList{} << "bin/";
}

void InstallPathsTest::documents_dir() {
  QFETCH(QStringList, files);
  QFETCH(QString, expected);
  QTemporaryDir dir;
  // The folder has to exist in every row, also where no file is put into it.
  QDir(dir.path()).mkpath("bin");
  for (const QString& file : files) touch(dir.filePath(file));
  // The folder the program was built to be installed with: share/tovra beside bin.
  QCOMPARE(tovra::documents_dir(dir.filePath("bin/")), dir.filePath(expected));
}

void InstallPathsTest::settings_files_data() {
  QTest::addColumn<bool>("beside_program");
  QTest::addColumn<QStringList>("files");
  QTest::addColumn<QString>("read");
  QTest::addColumn<QString>("write");
  // Here opt stands for the program's folder and config for the user's folder of settings.
  const QString beside = "opt/tovra.ini", own = "config/tovra/tovra.ini";
  // The writable program folder wins for reading and writing alike, although its file does not
  // exist yet and the user's file does.
  QTest::newRow("writable program folder") << true << QStringList{own} << beside << beside;
  QTest::newRow("read-only program folder, first start") << false << QStringList{} << own << own;
  QTest::newRow("read-only, existing user file") << false << QStringList{own, beside} << own << own;
  // Reading and writing part here: the first start takes the settings beside the program and saves
  // them to the user's file. From then on both files exist and the row above applies.
  QTest::newRow("read-only, a file beside the program only") << false << QStringList{beside} << beside << own;
}

void InstallPathsTest::settings_files() {
  QFETCH(bool, beside_program);
  QFETCH(QStringList, files);
  QFETCH(QString, read);
  QFETCH(QString, write);
  QTemporaryDir dir;
  for (const QString& file : files) touch(dir.filePath(file));
  // Whether the program's folder can be written to is passed in, so these rows need no change of
  // permissions and give the same result for root.
  const tovra::SettingsFiles found =
      tovra::settings_files(dir.filePath("opt/"), beside_program, dir.filePath("config"));
  QCOMPARE(found.read, dir.filePath(read));
  QCOMPARE(found.write, dir.filePath(write));
}

void InstallPathsTest::settings_files_on_this_machine_data() {
  QTest::addColumn<QStringList>("files");
  QTest::addColumn<bool>("read_only");
  QTest::addColumn<QString>("expected");
  QTest::newRow("portable copy") << QStringList{"bin/tovra.hlp"} << false << "bin/tovra.ini";
  // A folder that can be written to is not enough: with the documents in share/tovra and none
  // beside the program, the settings go to the user's folder.
  QTest::newRow("installed, even in a writable folder")
      << QStringList{"share/tovra/tovra.hlp"} << false << "config/tovra/tovra.ini";
  QTest::newRow("portable copy in a read-only folder")
      << QStringList{"bin/tovra.hlp"} << true << "config/tovra/tovra.ini";
}

void InstallPathsTest::settings_files_on_this_machine() {
  QFETCH(QStringList, files);
  QFETCH(bool, read_only);
  QFETCH(QString, expected);
  // Permission bits do not hold root back, so for root the folder would still count as writable.
  if (read_only && geteuid() == 0) QSKIP("root may write into any folder");
  QTemporaryDir dir;
  QDir(dir.path()).mkpath("bin");
  for (const QString& file : files) touch(dir.filePath(file));
  const QString bin = dir.filePath("bin");
  // This has to follow the loop above, which could not create files in the folder once it is
  // read-only.
  if (read_only) QFile::setPermissions(bin, QFile::ReadOwner | QFile::ExeOwner);
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
  // This form of the call gets only the folder and finds out the rest by itself, hence the real
  // permissions and the changed environment variable.
  const tovra::SettingsFiles found = tovra::settings_files(bin + "/");
  // The variable and the permissions are put back before the comparisons, because a failing
  // QCOMPARE returns at once. Later rows would otherwise see this folder as the settings folder,
  // and the temporary folder could not be emptied.
  qputenv("XDG_CONFIG_HOME", saved);
  QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QCOMPARE(found.write, dir.filePath(expected));
  QCOMPARE(found.read, dir.filePath(expected));
}

QTEST_GUILESS_MAIN(InstallPathsTest)
#include "test_install_paths.moc"
