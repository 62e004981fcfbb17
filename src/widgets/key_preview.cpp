#include "widgets/key_preview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace tovra {

KeyPreviewFilter::KeyPreviewFilter(QWidget* window, KeyHandler on_press, KeyHandler on_release)
    : QObject(window), window_(window), on_press_(std::move(on_press)), on_release_(std::move(on_release)) {
  qApp->installEventFilter(this);
}

bool KeyPreviewFilter::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
  // The application delivers a key to the focus widget and then to its parents; the window
  // sees it once, on its first delivery, and only when it is aimed at this window.
  auto* widget = qobject_cast<QWidget*>(watched);
  QWidget* focus = QApplication::focusWidget();
  QWidget* first_receiver = focus ? focus : window_;
  if (widget != first_receiver || widget->window() != window_) return false;
  const auto* key_event = static_cast<QKeyEvent*>(event);
  // A held key repeats its presses only: the releases that the platform interleaves with the
  // repeats would otherwise end every press, as if the key had been let go.
  if (type == QEvent::KeyRelease && key_event->isAutoRepeat()) return false;
  const int key = key_event->key();
  if (type == QEvent::KeyPress) {
    if (on_press_) on_press_(key);
  } else if (on_release_) {
    on_release_(key);
  }
  return false;
}

}  // namespace tovra
