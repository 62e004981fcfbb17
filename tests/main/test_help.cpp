// The Help menu: the help window on the help document (Contents and F1), and the two web
// documents handed to the default browser, or the message when there is none; with the look-up
// of the browser's program in a desktop entry.

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include "main/globals.h"
#include "main/tovra_form.h"
#include "platform/browser.h"
#include "scripted_dialogs.h"
#include "test_support.h"
#include "widgets/help_viewer.h"

namespace {

// A browser that records what it is asked to start.
class RecordingBrowser : public tovra::Browser {
 public:
  explicit RecordingBrowser(QString program) : program_(std::move(program)) { tovra::set_browser(this); }
  ~RecordingBrowser() override { tovra::set_browser(nullptr); }
  QString default_program() override { return program_; }
  void start(const QString& program, const QString& document) override {
    started << QStringList{program, document};
  }
  QList<QStringList> started;

 private:
  QString program_;
};

}  // namespace

class HelpTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

 private Q_SLOTS:
  void exec_program_table_data();
  void exec_program_table();
  void desktop_entry_exec_is_read_from_its_own_group();
  void desktop_file_is_found_in_the_first_folder_that_holds_it();
  void web_documents_go_to_the_browser_as_one_argument();
  void the_registered_html_handler_is_started();
  void without_a_browser_the_message_is_shown();
  void contents_and_f1_open_the_help_document();
  void missing_help_file_shows_no_message();
  void help_document_links_reach_their_topics();
};

void HelpTest::exec_program_table_data() {
  QTest::addColumn<QString>("exec");
  QTest::addColumn<QString>("program");
  QTest::newRow("quoted path with options and a field code") << R"("/opt/My Browser/browser" --new-window %u)"
                                                             << "/opt/My Browser/browser";
  QTest::newRow("quoted path with escapes") << R"("/opt/a \"b\"/run" %U)"
                                            << R"(/opt/a "b"/run)";
  QTest::newRow("no quotes") << "firefox-esr %u"
                             << "firefox-esr";
  QTest::newRow("no quotes, leading blanks, no arguments") << "  /usr/bin/chromium"
                                                           << "/usr/bin/chromium";
  QTest::newRow("missing") << ""
                           << "";
  QTest::newRow("unterminated quote") << R"("/opt/browser %u)"
                                      << "";
}

void HelpTest::exec_program_table() {
  QFETCH(QString, exec);
  QFETCH(QString, program);
  QCOMPARE(tovra::exec_program(exec), program);
}

void HelpTest::desktop_entry_exec_is_read_from_its_own_group() {
  const QString text =
      "[Desktop Action new-window]\nExec=/usr/bin/other --new-window %u\n"
      "[Desktop Entry]\nName=Web\nTryExec=/usr/bin/web\nExec=\"/opt/web\\sbrowser/web\" "
      "%u\nType=Application\n";
  QCOMPARE(tovra::desktop_entry_exec(text), QString("\"/opt/web browser/web\" %u"));
  QCOMPARE(tovra::exec_program(tovra::desktop_entry_exec(text)), QString("/opt/web browser/web"));
  QCOMPARE(tovra::desktop_entry_exec("[Desktop Entry]\nName=No command\n"), QString());
}

void HelpTest::desktop_file_is_found_in_the_first_folder_that_holds_it() {
  QVERIFY(QDir(dir.path()).mkpath("home/applications"));
  QVERIFY(QDir(dir.path()).mkpath("usr/applications"));
  const QString home = dir.filePath("home/applications"), usr = dir.filePath("usr/applications");
  for (const QString& path : {usr + "/web.desktop", home + "/mine.desktop", usr + "/mine.desktop"}) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  QCOMPARE(tovra::find_desktop_file("web.desktop", {home, usr}), usr + "/web.desktop");
  QCOMPARE(tovra::find_desktop_file("mine.desktop", {home, usr}), home + "/mine.desktop");
  QCOMPARE(tovra::find_desktop_file("none.desktop", {home, usr}), QString());
  QCOMPARE(tovra::find_desktop_file("", {home, usr}), QString());
}

void HelpTest::web_documents_go_to_the_browser_as_one_argument() {
  ScriptedDialogs dialogs;
  RecordingBrowser browser("/opt/web browser/web");
  Ttovra_form form;
  form.places.exe_dir = "/opt/Tovra Comparator/";

  form.morvane_menu_item->trigger();
  form.morvane_website_item->trigger();

  QCOMPARE(browser.started.size(), 2);
  QCOMPARE(browser.started[0],
           (QStringList{"/opt/web browser/web", "/opt/Tovra Comparator/morvane/morvane.htm"}));
  QCOMPARE(browser.started[1][0], QString("/opt/web browser/web"));
  QVERIFY(browser.started[1][1].startsWith("https://www.example.org/"));
  QVERIFY(dialogs.messages.isEmpty());
}

void HelpTest::the_registered_html_handler_is_started() {
  // The desktop's own look-up, on a private configuration: xdg-mime names the desktop entry, and
  // its program is started with the document as its one argument.
  if (QStandardPaths::findExecutable("xdg-mime").isEmpty()) QSKIP("xdg-mime is not installed");
  QVERIFY(QDir(dir.path()).mkpath("xdg/config") && QDir(dir.path()).mkpath("xdg/data/applications"));
  const QString root = dir.filePath("xdg");
  const QString recorder = root + "/recorder", record = root + "/record";
  auto write = [](const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
  };
  write(recorder,
        "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" " + record.toUtf8() + "\n");
  QFile(recorder).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  write(root + "/config/mimeapps.list", "[Default Applications]\ntext/html=test-web.desktop\n");
  write(root + "/data/applications/test-web.desktop",
        "[Desktop Entry]\nType=Application\nName=Web\nExec=" + recorder.toUtf8() + " --new-window %u\n");
  const QByteArray saved_config = qgetenv("XDG_CONFIG_HOME"), saved_data = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
  ScriptedDialogs dialogs;
  Ttovra_form form;
  form.places.exe_dir = "/opt/Tovra Comparator/";

  form.morvane_menu_item->trigger();

  qputenv("XDG_CONFIG_HOME", saved_config);
  qputenv("XDG_DATA_HOME", saved_data);
  QVERIFY(dialogs.messages.isEmpty());
  QTRY_VERIFY(QFile::exists(record));
  QFile result(record);
  QVERIFY(result.open(QIODevice::ReadOnly));
  QCOMPARE(result.readAll(), QByteArray("1|/opt/Tovra Comparator/morvane/morvane.htm"));
}

void HelpTest::without_a_browser_the_message_is_shown() {
  ScriptedDialogs dialogs;
  RecordingBrowser browser("");
  Ttovra_form form;

  form.morvane_menu_item->trigger();
  form.morvane_website_item->trigger();

  QVERIFY(browser.started.isEmpty());
  QCOMPARE(dialogs.messages.size(), 2);
  QCOMPARE(dialogs.messages[0].text, QString("The default browser could not be found."));
  QCOMPARE(dialogs.messages[0].caption, QString("Error"));
  QCOMPARE(dialogs.messages[0].icon, tovra::MessageIcon::stop);
}

void HelpTest::contents_and_f1_open_the_help_document() {
  ScriptedDialogs dialogs;
  Ttovra_form form;
  form.help_file = source_path("resources/beside_program/tovra.hlp");
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));

  QTest::keyClick(&form, Qt::Key_F1);

  QVERIFY(form.help_viewer && form.help_viewer->isVisible());
  QTextBrowser* text = form.help_viewer->text();
  QCOMPARE(text->source().toLocalFile(), form.help_file);
  QCOMPARE(text->source().fragment(), QString("9999"));
  QVERIFY(text->toPlainText().contains("Marking the reference star"));
  QVERIFY(text->document()->toHtml().contains("name=\"9999\""));

  form.help_viewer->close();
  form.contents_item->trigger();
  QVERIFY(form.help_viewer->isVisible());
  QCOMPARE(text->source().fragment(), QString("contents"));
  QVERIFY(dialogs.messages.isEmpty());
}

void HelpTest::missing_help_file_shows_no_message() {
  ScriptedDialogs dialogs;
  Ttovra_form form;
  form.help_file = dir.filePath("nothing/tovra.hlp");
  form.contents_item->trigger();
  QVERIFY(form.help_viewer->isVisible());
  QVERIFY(form.help_viewer->text()->toPlainText().contains(form.help_file));
  QVERIFY(dialogs.messages.isEmpty());
}

void HelpTest::help_document_links_reach_their_topics() {
  QFile file(source_path("resources/beside_program/tovra.hlp"));
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(file.readAll());
  QStringList anchors;
  for (const auto& match : QRegularExpression(R"re(name="([^"]+)")re").globalMatch(html))
    anchors << match.captured(1);
  QVERIFY(anchors.contains("9999") && anchors.contains("contents"));
  int links = 0;
  for (const auto& match : QRegularExpression(R"re(href="#([^"]+)")re").globalMatch(html)) {
    QVERIFY2(anchors.contains(match.captured(1)), qPrintable(match.captured(1)));
    ++links;
  }
  QVERIFY(links > 5);
}

QTEST_MAIN(HelpTest)
#include "test_help.moc"
