// The Help menu: the help window on the help document (Contents and F1, also on a menu item),
// and the two web documents handed to the browser, or the message when it cannot be started.
// The desktop's own opener is driven in a real X session (tests/window/browser.sh).

#include <QFile>
#include <QMenu>
#include <QRegularExpression>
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

// A browser that records the documents it is handed.
class RecordingBrowser : public tovra::Browser {
 public:
  // The constructor installs the object as the program's browser and the destructor puts null
  // back, so it has to outlive the menu triggers it is meant to catch. The tests declare it before
  // the form, which makes C++ destroy the form first.
  explicit RecordingBrowser(bool available) : available_(available) { tovra::set_browser(this); }
  ~RecordingBrowser() override { tovra::set_browser(nullptr); }
  bool open(const QString& document) override {
    opened << document;
    // The document is recorded before the answer is given, so a failed start still leaves its
    // entry in `opened`.
    return available_;
  }
  QStringList opened;

 private:
  bool available_;
};

}  // namespace

class HelpTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

 private Q_SLOTS:
  void web_documents_go_to_the_browser();
  void when_the_browser_cannot_be_started_the_message_is_shown();
  void contents_and_f1_open_the_help_document();
  void f1_on_a_highlighted_menu_item_opens_the_help();
  void missing_help_file_shows_no_message();
  void help_document_links_reach_their_topics();
};

void HelpTest::web_documents_go_to_the_browser() {
  ScriptedDialogs dialogs;
  RecordingBrowser browser(true);
  Ttovra_form form;
  // The folder ends in a separator and contains a space; the local document is expected as this
  // text followed by "morvane/morvane.htm", with the space left unescaped.
  form.places.documents_dir = "/opt/Tovra Comparator/";

  form.morvane_menu_item->trigger();
  form.morvane_website_item->trigger();

  QCOMPARE(browser.opened.size(), 2);
  QCOMPARE(browser.opened[0], QString("/opt/Tovra Comparator/morvane/morvane.htm"));
  QVERIFY(browser.opened[1].startsWith("https://www.example.org/"));
  QVERIFY(dialogs.messages.isEmpty());
  // One function serves both kinds of document: a local path must become a file URL that converts
  // back to the same path, space included, while a web address must pass through unchanged.
  QCOMPARE(tovra::document_url(browser.opened[0]).toLocalFile(), browser.opened[0]);
  QCOMPARE(tovra::document_url(browser.opened[1]).toString(), browser.opened[1]);
}

void HelpTest::when_the_browser_cannot_be_started_the_message_is_shown() {
  ScriptedDialogs dialogs;
  RecordingBrowser browser(false);
  Ttovra_form form;

  form.morvane_menu_item->trigger();
  form.morvane_website_item->trigger();

  // Each failed start reports by itself, so two triggers give two messages.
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
  // The source keeps its fragment even when the document has no such anchor, so the anchor itself
  // is looked up too.
  QVERIFY(text->document()->toHtml().contains("name=\"9999\""));

  // `text` was taken before this close and is read again afterwards, so closing may hide the
  // viewer but must not delete it.
  form.help_viewer->close();
  form.contents_item->trigger();
  QVERIFY(form.help_viewer->isVisible());
  QCOMPARE(text->source().fragment(), QString("contents"));
  QVERIFY(dialogs.messages.isEmpty());
}

void HelpTest::f1_on_a_highlighted_menu_item_opens_the_help() {
  ScriptedDialogs dialogs;
  Ttovra_form form;
  form.help_file = source_path("resources/beside_program/tovra.hlp");
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  // popup() returns at once, where exec() would block the test until the menu closed.
  form.help_menu->popup(form.mapToGlobal(QPoint(40, 40)));
  QVERIFY(QTest::qWaitForWindowExposed(form.help_menu));
  // This highlights the item without triggering it.
  form.help_menu->setActiveAction(form.contents_item);

  QTest::keyClick(form.help_menu, Qt::Key_F1);

  QVERIFY(!form.help_menu->isVisible());
  QVERIFY(form.help_viewer && form.help_viewer->isVisible());
  // Contents itself opens at "contents", so the fragment "9999" shows that F1 asked for help and
  // did not activate the highlighted item.
  QCOMPARE(form.help_viewer->text()->source().fragment(), QString("9999"));
}

void HelpTest::missing_help_file_shows_no_message() {
  ScriptedDialogs dialogs;
  Ttovra_form form;
  // The temporary folder exists but its "nothing" subfolder does not, so the file cannot be
  // opened. The viewer still appears and names the path in its own text.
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
  // These two anchors are the ones the program jumps to directly, from F1 and from Contents.
  QVERIFY(anchors.contains("9999") && anchors.contains("contents"));
  int links = 0;
  for (const auto& match : QRegularExpression(R"re(href="#([^"]+)")re").globalMatch(html)) {
    QVERIFY2(anchors.contains(match.captured(1)), qPrintable(match.captured(1)));
    ++links;
  }
  // Without this floor, a document in which the pattern found no links would pass the loop without
  // a single check.
  QVERIFY(links > 5);
}

QTEST_MAIN(HelpTest)
#include "test_help.moc"
