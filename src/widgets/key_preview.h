#pragma once
// Lets a window see key presses and releases before the focused control does, without
// consuming them.

#include <QObject>
#include <functional>

class QWidget;

namespace tovra {

class KeyPreviewFilter : public QObject {
 public:
  using KeyHandler = std::function<void(int key)>;
  KeyPreviewFilter(QWidget* window, KeyHandler on_press, KeyHandler on_release);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  KeyHandler on_press_, on_release_;
};

}  // namespace tovra
