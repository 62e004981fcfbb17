#pragma once
// The program's command line: --help, --version, --export NAME FILE, --report FILE SET, and the
// files to open (the first an alignment file, or pictures).

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

class QCoreApplication;

namespace tovra {

class CommandLine {
 public:
  CommandLine();

  // Whether `arguments` (the program's path first) ask for something that needs no window: help,
  // the version, an export, a report of observations, or the report of a wrong option.  Decided before the
  // application object is made, since that chooses the window system; Qt's own options (-platform, -style...)
  // leave the decision to the others.
  bool needs_no_window(const QStringList& arguments);

  // Reads the application's arguments, Qt's own options taken out.  Help, the version and a wrong
  // option are printed here and end the program.
  void process(const QCoreApplication& application);

  bool exporting() const { return parser_.isSet(export_option_); }
  QString export_name() const { return parser_.value(export_option_); }
  bool reporting() const { return parser_.isSet(report_option_); }
  QString report_name() const { return parser_.value(report_option_); }
  QStringList files() const { return parser_.positionalArguments(); }

 private:
  QCommandLineParser parser_;
  QCommandLineOption export_option_;
  QCommandLineOption report_option_;
};

}  // namespace tovra
