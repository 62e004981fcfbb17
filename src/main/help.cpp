// The Help menu: the help document in the program's help window (also F1, in the window and in
// its menus), and the page about the program's maker and the maker's web site handed to the
// desktop's opener for the default web browser.

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <functional>
#include <utility>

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

// F1 in an open menu of the window.  A menu takes the keys while it is open, so the window's own
// F1 never sees them; the menus are closed and the help is shown from here.
class MenuHelpKey final : public QObject {
 public:
  MenuHelpKey(QObject* parent, std::function<void()> show_help)
      : QObject(parent), show_help_(std::move(show_help)) {}

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1)
      return false;
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    show_help_();
    return true;
  }

 private:
  std::function<void()> show_help_;
};

}  // namespace

// Every control of the window leads to the window's own help context, and so does every menu
// item: "Contents" has that context, the others none of their own.
void Ttovra_form::create_help_keys() {
  const auto show_main_help = [this] { tovra::guarded([&] { show_help(main_help_context); }); };
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(f1, &QShortcut::activated, this, show_main_help);
  auto* menu_key = new MenuHelpKey(this, show_main_help);
  for (QMenu* menu : findChildren<QMenu*>()) menu->installEventFilter(menu_key);
}

void Ttovra_form::show_help(int context) {
  if (!help_viewer) help_viewer = new tovra::HelpViewer(this);
  help_viewer->show_topic(help_file, context);
}

void Ttovra_form::contents_itemClick() {
  show_help(0);
}

// The desktop's opener finds the browser; the message is shown only when it cannot be started at
// all.  What the browser then does with the document is not examined.
void Ttovra_form::ViewDocument(const QString& document) {
  if (!tovra::browser().open(document))
    tovra::dialogs().message(this, browser_missing, "Error", tovra::MessageIcon::stop);
}

void Ttovra_form::morvane_menu_itemClick() {
  ViewDocument(places.documents_dir + "morvane/morvane.htm");
}

void Ttovra_form::morvane_website_itemClick() {
  ViewDocument(morvane_website);
}
