/*
 * Shows the splash picture in a borderless window whose role depends on its owner. A window with
 * an owner registers itself in menu_box_, and a click on either kind goes through close_splash to
 * the registered one, so a window without an owner does not close itself on a click. Closing
 * clears about_open, while menu_box_ stays set until the destructor runs.
 */
#include "about/about_box.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "codecs/picture_codec.h"
#include "imaging/picture.h"
#include "platform/resources.h"

TAboutBox::TAboutBox(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setWindowTitle("About");
  setFixedSize(528, 427);
  QFont system_font = font();
  system_font.setPixelSize(16);
  setFont(system_font);

  splash_panel = new QFrame(this);
  splash_panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  splash_panel->setLineWidth(1);
  splash_panel->setGeometry(rect());
  splash_image = new QLabel(splash_panel);
  splash_image->setGeometry(2, 2, 520, 419);
  splash_image->setAlignment(Qt::AlignCenter);
  splash_image->setStyleSheet("background: black");
  try {
    const auto splash = tovra::decode_picture(tovra::PictureKind::jpeg, tovra::splash_jpeg());
    splash_image->setPixmap(QPixmap::fromImage(splash.raster()));
  } catch (const tovra::PictureError&) {
    // A picture that fails to decode leaves the title as text, so the window still opens.
    splash_image->setText("Tovra Comparator");
  }
  // The frame and the label cover the window and get the clicks first, so they are watched here.
  splash_image->installEventFilter(this);
  splash_panel->installEventFilter(this);

  // Centred on the screen of the main window when there is one, else on the primary screen.
  QScreen* screen = QGuiApplication::primaryScreen();
  if (owner && owner->screen()) screen = owner->screen();
  // On a 1920 x 1080 screen at the origin this is (959, 539) - (263, 213), which puts the top left
  // corner at (696, 326).
  if (screen) move(screen->geometry().center() - rect().center());

  if (owner) menu_box_ = this;
  FormCreate();
  show();
}

void TAboutBox::FormCreate() {
  about_open = true;
}

void TAboutBox::FormClose() {
  about_open = false;
}

// The about window opened from the menu is the one with an owner (the main window); the splash
// shown at start-up has none.
TAboutBox* TAboutBox::menu_box_ = nullptr;

TAboutBox::~TAboutBox() {
  // The check keeps the pointer when a newer window with an owner has replaced this one.
  if (menu_box_ == this) menu_box_ = nullptr;
}

TAboutBox* TAboutBox::menu_about_box() {
  return menu_box_;
}

void TAboutBox::close_splash() {
  if (TAboutBox* box = menu_about_box()) box->close();
}

void TAboutBox::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

void TAboutBox::mouseReleaseEvent(QMouseEvent*) {
  close_splash();
}

bool TAboutBox::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) close_splash();
  return false;
}
