#include "widgets/application.h"

#include "widgets/dialogs.h"

namespace tovra {

TovraApplication::TovraApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(application_title);
  // No display name: the window system would append it to every title (" - Tovra Comparator"),
  // and each window's title is exactly its own.  The desktop entry names the program instead.
  setDesktopFileName(desktop_id);
}

bool TovraApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& failure) {
    show_default_error(failure);
    return false;
  }
}

void show_default_error(const std::exception& failure) {
  dialogs().message(QApplication::activeWindow(), QString::fromUtf8(failure.what()), application_title,
                    MessageIcon::stop);
}

void error(const QString& message) {
  dialogs().message(QApplication::activeWindow(), message, "Error", MessageIcon::none);
}

}  // namespace tovra
