// Program entry: the splash window shows while the main window is built, then the message loop
// runs until the main window closes.  Help, the version, an export and a report of observations
// from the command line open no window and run without a display.

#include <cstdio>

#include "about/about_box.h"
#include "main/tovra_form.h"
#include "platform/resources.h"
#include "tovra/command_line.h"
#include "tovra/headless_export.h"
#include "widgets/application.h"

namespace {

QStringList raw_arguments(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

// The offscreen platform: no window is shown, so no display is needed (nor looked for).
int run_without_window(tovra::CommandLine& command_line, int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
  tovra::TovraApplication app(argc, argv);
  app.setApplicationVersion(TOVRA_VERSION);
  command_line.process(app);  // help and the version end here
  const char* option = command_line.reporting() ? "--report" : "--export";
  if (command_line.files().isEmpty()) {
    std::fprintf(stderr, "%s needs the alignment file to %s.\n", option,
                 command_line.reporting() ? "report" : "export");
    return 1;
  }
  if (command_line.reporting() && command_line.exporting()) {
    std::fprintf(stderr, "--report and --export cannot be given together.\n");
    return 1;
  }
  if (command_line.reporting())
    return tovra::report_alignment_file(command_line.report_name(), command_line.files().first());
  return tovra::export_alignment_file(command_line.export_name(), command_line.files().first());
}

}  // namespace

int main(int argc, char** argv) {
  tovra::CommandLine command_line;
  if (command_line.needs_no_window(raw_arguments(argc, argv)))
    return run_without_window(command_line, argc, argv);

  tovra::TovraApplication app(argc, argv);
  app.setApplicationVersion(TOVRA_VERSION);
  command_line.process(app);
  app.setWindowIcon(tovra::application_icon());

  auto* splash = new TAboutBox();
  splash->show();
  splash->repaint();
  QApplication::processEvents();

  Ttovra_form form(command_line.files());

  delete splash;
  form.show();
  return app.exec();
}
