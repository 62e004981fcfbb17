#pragma once
// The splash and about window: a borderless window that stays on top and shows the splash
// picture.  A click on the picture or its border closes the about window opened from the menu.

#include <QWidget>

class QFrame;
class QLabel;

class TAboutBox : public QWidget {
  Q_OBJECT

 public:
  explicit TAboutBox(QWidget* owner = nullptr);
  ~TAboutBox() override;

  QFrame* splash_panel = nullptr;
  QLabel* splash_image = nullptr;
  bool about_open = false;

  void FormCreate();
  void FormClose();
  void close_splash();
  // The about window that a click closes: the one opened from the menu, held by the main window.
  static TAboutBox* menu_about_box();

 private:
  static TAboutBox* menu_box_;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};
