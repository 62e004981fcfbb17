#pragma once
// The help window: the program's help document ("tovra.hlp", HTML with one anchor per help
// context) shown in a text browser of its own, owned by the main window.

#include <QWidget>

class QTextBrowser;

namespace tovra {

class HelpViewer : public QWidget {
  Q_OBJECT

 public:
  explicit HelpViewer(QWidget* owner);

  // Shows `help_file` at the anchor of help context `context`, or at its contents for 0, and
  // brings the window to the front.  A missing file shows a note in the window itself.
  void show_topic(const QString& help_file, int context);

  QTextBrowser* text() const { return text_; }

 private:
  QTextBrowser* text_;
};

// The anchor of a help context in the help document: "contents" for 0, else the number.
QString help_anchor(int context);

}  // namespace tovra
