#include "widgets/application.h"

#include "widgets/dialogs.h"

namespace tovra {

TovraApplication::TovraApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(application_title);
  setApplicationDisplayName(application_title);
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
