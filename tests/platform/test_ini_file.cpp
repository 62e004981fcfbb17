// The INI layer: the reading rules, and what a written file holds.

#include <sys/stat.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/ini_file.h"

using tovra::IniFile;

// The tests use real files in one temporary folder that lives as long as the test object, so each
// test picks file names of its own.
class IniFileTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir;

  // The file is closed when f goes out of scope, so the text is on disk before the caller opens
  // the path. No text mode is set, which keeps \r\n as given.
  QString write(const QString& name, const QByteArray& text) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return f.fileName();
  }

 private Q_SLOTS:
  void integers_data();
  void integers();
  void strings_booleans_and_case();
  void saving_keeps_order_unknown_keys_and_backslashes();
  void unwritable_file_is_reported();
  void values_read_back_as_written_data();
  void values_read_back_as_written();
  void line_breaks_are_refused();
  void special_files_read_as_empty_data();
  void special_files_read_as_empty();
};

void IniFileTest::integers_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("expected");
  QTest::newRow("plain") << "240" << 240;
  QTest::newRow("negative") << "-5" << -5;
  QTest::newRow("spaces") << " 12 " << 12;
  QTest::newRow("hex 0x") << "0x1F" << 31;
  // Both prefixes mean base 16: 0x1F is 16 + 15 = 31, and $10 is 16.
  QTest::newRow("hex $") << "$10" << 16;
  QTest::newRow("empty") << "" << 99;
  QTest::newRow("letters") << "12a" << 99;
  QTest::newRow("decimal point") << "1.5" << 99;
  // One more than the largest int, so it has to be refused and not wrapped to a negative number.
  QTest::newRow("too large") << "2147483648" << 99;
}

void IniFileTest::integers() {
  QFETCH(QString, text);
  QFETCH(int, expected);
  // The fallback is 99, a value that none of the readable texts stands for, so a result of 99
  // shows that the text was refused as a whole: 12a does not count as 12.
  QCOMPARE(tovra::ini_integer(text, 99), expected);
}

void IniFileTest::strings_booleans_and_case() {
  // The path ends in a backslash right before the line end, where a reader that knows escapes or
  // continued lines would lose it or swallow the next key.
  const QString path = write("a.ini", "[Main]\r\nPath=C:\\sky\\\r\nempty=\r\nflag=7\r\noff=0\r\nbad=yes\r\n");
  IniFile ini(path);
  QCOMPARE(ini.read_string("main", "path", "x"), QString("C:\\sky\\"));
  // A key that is present but empty gives the empty string; the default is for a missing key or
  // section.
  QCOMPARE(ini.read_string("main", "EMPTY", "x"), QString(""));
  QCOMPARE(ini.read_string("main", "missing", "x"), QString("x"));
  QCOMPARE(ini.read_string("other", "path", "x"), QString("x"));
  // Any number but 0 that can be read counts as true, here 7. A word such as yes is no number, so
  // the default decides two lines below.
  QCOMPARE(ini.read_bool("main", "flag", false), true);
  QCOMPARE(ini.read_bool("main", "off", true), false);
  QCOMPARE(ini.read_bool("main", "bad", true), true);
  QCOMPARE(ini.read_bool("main", "missing", false), false);
  // For an integer an empty value does give the default, unlike for a string.
  QCOMPARE(ini.read_integer("main", "empty", 320), 320);
}

void IniFileTest::saving_keeps_order_unknown_keys_and_backslashes() {
  // Neither the sections nor the keys are in alphabetical order, so a writer that sorted them
  // would be noticed.
  const QString path = write("b.ini", "[zeta]\nkeep=1\n[main]\nb=2\na=1\n");
  {
    IniFile ini(path);
    // The section is found whatever its case, and the new value takes the place of the old one,
    // still below b.
    ini.write_string("MAIN", "a", "C:\\sky\\");
    ini.write_integer("main", "c", -3);
    ini.write_bool("new", "on", true);
    ini.save();
  }
  QFile f(path);
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  QVERIFY2(text.indexOf("[zeta]") < text.indexOf("[main]"), qPrintable(text));
  QVERIFY2(text.contains("keep=1"), qPrintable(text));
  QVERIFY2(text.indexOf("b=2") < text.indexOf("a=C:\\sky\\"), qPrintable(text));
  QVERIFY2(text.contains("c=-3"), qPrintable(text));
  QVERIFY2(text.contains("[new]") && text.contains("on=1"), qPrintable(text));
}

void IniFileTest::unwritable_file_is_reported() {
  // A folder that is really a file cannot take the file, whoever runs the test.
  const QString blocker = write("blocker", "x");
  const QString path = blocker + "/c.ini";
  // Opening a path that cannot be read must not throw: this line stands outside the try, and only
  // save may report the failure.
  IniFile ini(path);
  ini.write_string("main", "new", "2");
  QString reported;
  try {
    ini.save();
  } catch (const tovra::IniError& e) {
    reported = e.what();
  }
  // Had save thrown nothing, the text would still be empty and the comparison would fail.
  QCOMPARE(reported, "Unable to write to " + path);
  QFile f(blocker);
  QVERIFY(f.open(QIODevice::ReadOnly));
  QCOMPARE(f.readAll(), QByteArray("x"));
}

// Quotes are added only where reading would otherwise change the value: at a blank or tab on
// either end, or when the value is itself enclosed in quotes. Everything else stays bare.
void IniFileTest::values_read_back_as_written_data() {
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("line");  // as the file holds it
  QTest::newRow("ordinary: bare") << "m31 a.fits"
                                  << "v=m31 a.fits";
  QTest::newRow("leading blank") << " lead.fits"
                                 << "v=\" lead.fits\"";
  QTest::newRow("trailing blank") << "trail.fits "
                                  << "v=\"trail.fits \"";
  QTest::newRow("leading tab") << "\tt.fits"
                               << "v=\"\tt.fits\"";
  // Reading takes off one pair of quotes, so the value needs a second pair around it to come back
  // with its own.
  QTest::newRow("enclosed in quotes") << "\"q\""
                                      << "v=\"\"q\"\"";
  QTest::newRow("one quote at the start: bare") << "\"a.fits"
                                                << "v=\"a.fits";
  // This single character is both the first and the last, so a check for enclosing quotes has to
  // ask for at least two characters.
  QTest::newRow("a lone quote: bare") << "\""
                                      << "v=\"";
  QTest::newRow("only blanks") << "  "
                               << "v=\"  \"";
  QTest::newRow("empty") << ""
                         << "v=";
}

void IniFileTest::values_read_back_as_written() {
  QFETCH(QString, value);
  QFETCH(QString, line);
  const QString path = dir.filePath("values.ini");
  {
    // Each row writes the same file name, so the file starts empty and does not take over what the
    // row before left there.
    IniFile ini(path, IniFile::Start::empty);
    ini.write_string("s", "v", value);
    ini.save();
  }
  QFile f(path);
  QVERIFY(f.open(QIODevice::ReadOnly));
  // Index 1 is the line below the [s] header. With a file too short, value gives an empty string
  // and does not reach past the end.
  QCOMPARE(QString::fromUtf8(f.readAll()).split('\n').value(1), line);
  QCOMPARE(IniFile(path).read_string("s", "v", "?"), value);
}

void IniFileTest::line_breaks_are_refused() {
  // A value with a line break would plant lines of its own; the file keeps what it held.
  const QString path = write("inject.ini", "[recent]\nfile1=/a.tvr\n");
  IniFile ini(path);
  // One text breaks the line with \n and the other with a lone \r, since either could end a line
  // for some reader.
  for (const QString& planted : {QString("x\n[main]\nwidth=100000"), QString("x\r[main]")}) {
    // The break is tried in the value, the key and the section name in turn, because all three are
    // written into the file as text.
    QVERIFY_THROWS_EXCEPTION(tovra::IniError, ini.write_string("recent", "file1", planted));
    QVERIFY_THROWS_EXCEPTION(tovra::IniError, ini.write_string("recent", planted, "1"));
    QVERIFY_THROWS_EXCEPTION(tovra::IniError, ini.write_string(planted, "file1", "1"));
  }
  // Saving after the refused writes shows that they left nothing behind in memory either: the
  // section list and the old value are then read afresh from disk.
  ini.save();
  QCOMPARE(IniFile(path).section_names(), QStringList{"recent"});
  QCOMPARE(IniFile(path).read_string("recent", "file1", "?"), QString("/a.tvr"));
}

void IniFileTest::special_files_read_as_empty_data() {
  QTest::addColumn<QString>("kind");
  QTest::newRow("FIFO without a writer") << "fifo";
  QTest::newRow("link to /dev/zero") << "zero";
}

// A settings or alignment file's name that leads to a FIFO or a device reads as an empty file at
// once, instead of waiting for a writer or reading without end.
void IniFileTest::special_files_read_as_empty() {
  QFETCH(QString, kind);
  const QString path = dir.filePath(kind + ".ini");
  QFile::remove(path);
  // The owner may read and write the FIFO, so an empty result does not come from a refused open.
  if (kind == "fifo") QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  if (kind == "zero") QVERIFY(QFile::link("/dev/zero", path));
  QElapsedTimer clock;
  // The clock covers the constructor, which must neither wait for a writer nor follow the endless
  // zeros of the device.
  clock.start();
  const IniFile ini(path);
  QVERIFY(clock.elapsed() < 5000);
  QVERIFY(ini.section_names().isEmpty());
}

QTEST_GUILESS_MAIN(IniFileTest)
#include "test_ini_file.moc"
