#pragma once
// The user's default web browser: the program of the desktop entry registered for HTML
// documents (as xdg-mime reports it), started with the document as its one argument and no
// shell, so a path with spaces stays one argument.  Behind an interface so that tests can stand
// in for the desktop.

#include <QString>
#include <QStringList>

namespace tovra {

// The program of a desktop entry's Exec value: its first word, unquoted when it stands in double
// quotes (with the escapes \" \` \$ \\ inside them resolved); the options and field codes after
// it (%u, %f...) are dropped.  Empty when the value holds no program.
QString exec_program(const QString& exec_value);

// The Exec value of the [Desktop Entry] group of a desktop file, with the file's own escapes
// (\s \n \t \r \\) resolved; empty when the group has no Exec key.
QString desktop_entry_exec(const QString& desktop_file_text);

// The path of the desktop file `desktop_id` in the first of `application_dirs` that holds it;
// empty when none does.
QString find_desktop_file(const QString& desktop_id, const QStringList& application_dirs);

class Browser {
 public:
  virtual ~Browser() = default;
  // The program of the handler registered for text/html; empty when none can be found.
  virtual QString default_program() = 0;
  // Starts `program` with `document` as its only argument; the outcome is not examined.
  virtual void start(const QString& program, const QString& document) = 0;
};

// The browser in use: the desktop's unless a test has installed another.
Browser& browser();
// Installs `replacement` (not owned); nullptr restores the desktop's.
void set_browser(Browser* replacement);

}  // namespace tovra
