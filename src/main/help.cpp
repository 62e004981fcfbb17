// The Help menu: the help document in the program's help window (also F1), and the page about
// the program's maker and the maker's web site in the default web browser.

#include <QKeySequence>
#include <QShortcut>

#include "main/globals.h"
#include "main/tovra_form.h"
#include "platform/browser.h"
#include "widgets/application.h"
#include "widgets/dialogs.h"
#include "widgets/help_viewer.h"

namespace {

constexpr const char* morvane_website = "https://www.example.org/morvane/";
constexpr const char* browser_missing = "The default browser could not be found.";
constexpr int main_help_context = 9999;

}  // namespace

void Ttovra_form::create_help_keys() {
  // Every control of the window leads to the window's own help context.
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(f1, &QShortcut::activated, this, [this] { tovra::guarded([&] { show_help(main_help_context); }); });
}

void Ttovra_form::show_help(int context) {
  if (!help_viewer) help_viewer = new tovra::HelpViewer(this);
  help_viewer->show_topic(help_file, context);
}

void Ttovra_form::contents_itemClick() {
  show_help(0);
}

void Ttovra_form::ViewDocument(const QString& document) {
  tovra::Browser& browser = tovra::browser();
  const QString program = browser.default_program();
  if (program.isEmpty()) {
    tovra::dialogs().message(this, browser_missing, "Error", tovra::MessageIcon::stop);
    return;
  }
  browser.start(program, document);
}

void Ttovra_form::morvane_menu_itemClick() {
  ViewDocument(places.exe_dir + "morvane/morvane.htm");
}

void Ttovra_form::morvane_website_itemClick() {
  ViewDocument(morvane_website);
}
