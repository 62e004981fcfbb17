#pragma once
// The application object.  A failure raised inside an event handler ends that handler; the
// application then shows its message in the default error box (caption "Tovra Comparator",
// stop icon, OK) and the program goes on.

#include <QApplication>
#include <exception>

namespace tovra {

inline constexpr const char* application_title = "Tovra Comparator";
// The name of the program's desktop entry, AppStream component and icon.
inline constexpr const char* desktop_id = "org.example.morvane.tovra";

class TovraApplication : public QApplication {
 public:
  TovraApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the default error box for the exception being handled (call inside a catch block).
void show_default_error(const std::exception& failure);

// Runs `handler`; a failure raised by it goes to the default error box instead of further up.
// Used where a handler is reached from a signal, so that the failure never crosses Qt's code.
template <typename Handler>
void guarded(Handler&& handler) {
  try {
    handler();
  } catch (const std::exception& failure) {
    show_default_error(failure);
  }
}

// The program's own message: a modal box with `message`, the caption "Error" and one OK button.
void error(const QString& message);

}  // namespace tovra
