#include "tovra/command_line.h"

#include <QCoreApplication>

namespace tovra {

namespace {

// Qt's own options (-platform xcb, -style fusion...), which the application object takes out of
// the arguments before they are read here.
const QStringList qt_options = {"platform",        "platformpluginpath",
                                "platformtheme",   "plugin",
                                "qwindowgeometry", "geometry",
                                "qwindowtitle",    "title",
                                "qwindowicon",     "icon",
                                "reverse",         "session",
                                "display",         "name",
                                "nograb",          "dograb",
                                "visual",          "style",
                                "stylesheet",      "widgetcount",
                                "qmljsdebugger",   "fontengine",
                                "dialogs"};

}  // namespace

CommandLine::CommandLine()
    : export_option_("export",
                     "Reads the alignment file, cuts its images and writes them as numbered files "
                     "named after <name.ext> (name-1.ext, name-2.ext, ...), as File, Export cropped "
                     "images does. Opens no window and needs no display.",
                     "name.ext"),
      report_option_("report",
                     "Reads the alignment file and writes the marked object's positions to <file> as "
                     "Align, Report observations does: MPC 80-column lines, or ADES PSV for a name "
                     "ending in .psv. The observatory code, observer and designation come from the "
                     "settings file. Opens no window and needs no display.",
                     "file") {
  parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser_.setApplicationDescription(
      "Tovra Comparator: a flicker (blink) comparator for photographs of the sky.");
  parser_.addHelpOption();
  parser_.addVersionOption();
  parser_.addOption(export_option_);
  parser_.addOption(report_option_);
  parser_.addPositionalArgument("file",
                                "An alignment file (.tvr) to open, or pictures to load. With --export, "
                                "the alignment file to export or report.",
                                "[file...]");
}

bool CommandLine::needs_no_window(const QStringList& arguments) {
  parser_.parse(arguments);
  const QStringList found = parser_.optionNames();
  for (const char* name : {"h", "?", "help", "help-all", "v", "version", "export", "report"})
    if (found.contains(name)) return true;
  // A wrong option is reported, and that needs no window either.
  for (const QString& name : parser_.unknownOptionNames())
    if (!qt_options.contains(name)) return true;
  return false;
}

void CommandLine::process(const QCoreApplication& application) {
  parser_.process(application);
}

}  // namespace tovra
