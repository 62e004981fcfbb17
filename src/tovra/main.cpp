// Program entry: the splash window shows while the main window is built, then the message loop
// runs until the main window closes.

#include "about/about_box.h"
#include "main/tovra_form.h"
#include "platform/resources.h"
#include "widgets/application.h"

int main(int argc, char** argv) {
  tovra::TovraApplication app(argc, argv);
  app.setWindowIcon(tovra::application_icon());

  auto* splash = new TAboutBox();
  splash->show();
  splash->repaint();
  QApplication::processEvents();

  QStringList arguments = QCoreApplication::arguments();
  arguments.removeFirst();
  Ttovra_form form(arguments);

  delete splash;
  form.show();
  return app.exec();
}
