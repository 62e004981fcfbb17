#pragma once
// The file dialogs and message boxes that the program shows, behind one interface so that
// tests can answer them.  The program uses the Qt dialogs; a test installs its own answers
// with set_dialogs().

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;

namespace tovra {

// What a file dialog is asked for.  `filter` is the program's own "label|patterns|label|patterns"
// form; the Qt dialog converts it.
struct FileRequest {
  QString title;      // the dialog's caption; empty for the dialog's own
  QString file_name;  // the name proposed in the name field; empty for none
  QString initial_dir;
  QString default_suffix;  // appended to a typed name that has none
  QString filter;
  bool multiple = false;           // open dialogs: more than one file may be chosen
  bool confirm_overwrite = false;  // save dialogs: ask before replacing a file
  bool preview = false;            // show a preview of the picture under the cursor
};

// What a number box is asked for: a whole number from `minimum` to `maximum`, `value` proposed.
struct NumberRequest {
  QString title;
  QString label;  // the question, above the number
  int value = 0;
  int minimum = 0;
  int maximum = 0;
};

// What a form of text fields is asked for: one line of text per label, `values` proposed.
struct FieldsRequest {
  QString title;
  QString text;  // what the fields are for, above them
  QStringList labels;
  QStringList values;
};

enum class MessageIcon { none, stop, warning, information };

// The progress of a long operation: a modal box with a bar, a line of text and a Cancel button,
// shown once the operation has lasted about half a second.  While it lives the window keeps
// painting but takes no input.
class Progress {
 public:
  virtual ~Progress() = default;
  // Reports that `done` steps are finished and that `text` is under way, and lets the window
  // paint; false once the user has asked to cancel.  Called often while the operation waits.
  virtual bool report(int done, const QString& text) = 0;
};

class UserDialogs {
 public:
  virtual ~UserDialogs() = default;
  // The full paths chosen, in the dialog's order; empty when the user cancels.
  virtual QStringList open_files(QWidget* parent, const FileRequest& request) = 0;
  // The full path to save to; empty when the user cancels.
  virtual QString save_file(QWidget* parent, const FileRequest& request) = 0;
  // The number chosen in a small modal box; nullopt when the user cancels.  By default (no
  // window) the proposed value.
  virtual std::optional<int> number(QWidget* parent, const NumberRequest& request);
  // The texts entered in a small modal form of fields; nullopt when the user cancels.  By default
  // (no window) the proposed values.
  virtual std::optional<QStringList> fields(QWidget* parent, const FieldsRequest& request);
  // A modal message box with one OK button.
  virtual void message(QWidget* parent, const QString& text, const QString& caption, MessageIcon icon) = 0;
  // The progress box of an operation of `steps` steps; it goes when the object is destroyed.  By
  // default nothing is shown and the operation is never cancelled (no window, as for an export
  // from the command line).
  virtual std::unique_ptr<Progress> progress(QWidget* parent, const QString& title, int steps);
};

// The dialogs in use: the Qt ones unless a test has installed others.
UserDialogs& dialogs();
// Installs `replacement` (not owned); nullptr restores the Qt dialogs.
void set_dialogs(UserDialogs* replacement);

// The program's "label|patterns|..." filter in Qt's "label (patterns);;..." form.
QString qt_filter(const QString& bar_filter);

}  // namespace tovra
