// The window's layout: the four areas for a given client size, shown and hidden, the smallest
// size the window accepts, and hiding and showing the controls while playback runs.

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "main/tovra_form.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"

class LayoutTest : public QObject {
  Q_OBJECT

  // Shows `form` with a client area (below the menu bar) of `client`.
  static void show_with_client(Ttovra_form& form, QSize client) {
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const int menu_height = form.height() - form.centralWidget()->height();
    form.resize(client.width(), client.height() + menu_height);
    QTRY_COMPARE(form.centralWidget()->size(), client);
  }
  static QList<QWidget*> playback_controls(const Ttovra_form& form) {
    return {form.animate_left_button,  form.picture_left_button, form.stop_button, form.picture_right_button,
            form.animate_right_button, form.interval_edit,       form.msec_check,  form.hide_button};
  }

 private Q_SLOTS:
  void shown_layout_follows_the_client_size();
  void hidden_layout_fills_the_client_area();
  void window_refuses_to_shrink_below_its_minimum();
  void hide_and_show_while_playback_runs();
  void panels_cover_the_picture_beneath_them();
  void interval_controls_stand_apart_data();
  void interval_controls_stand_apart();
};

void LayoutTest::shown_layout_follows_the_client_size() {
  Ttovra_form form;
  show_with_client(form, QSize(800, 600));

  QCOMPARE(form.upper_panel->geometry(), QRect(0, 0, 800, 25));
  QCOMPARE(form.image_panel->geometry(), QRect(0, 25, 626, 553));
  QCOMPARE(form.image_list_box->geometry(), QRect(633, 32, 160, 561));
  QCOMPARE(form.lower_panel->geometry(), QRect(0, 560, 626, 40));
  QCOMPARE(form.Image_canvas->geometry(), QRect(1, 1, 624, 551));
  // The lower panel covers the bottom of the image panel.
  QVERIFY(form.lower_panel->isVisible() && form.upper_panel->isVisible() && form.image_list_box->isVisible());
}

void LayoutTest::hidden_layout_fills_the_client_area() {
  Ttovra_form form;
  show_with_client(form, QSize(800, 600));
  QTest::mouseClick(form.hide_button, Qt::LeftButton);

  QVERIFY(form.controls_hidden);
  QCOMPARE(form.image_panel->geometry(), QRect(0, 0, 800, 600));
  QCOMPARE(form.Image_canvas->geometry(), QRect(1, 1, 798, 598));
  for (QWidget* area : {static_cast<QWidget*>(form.upper_panel), static_cast<QWidget*>(form.lower_panel)}) {
    QVERIFY(!area->isVisible());
    QVERIFY(!area->isEnabled());
  }
  QVERIFY(!form.image_list_box->isVisible());
  for (QWidget* control : playback_controls(form)) QVERIFY(!control->isEnabled());

  // A new size keeps the hidden layout and fills the new client area.
  show_with_client(form, QSize(900, 650));
  QCOMPARE(form.image_panel->geometry(), QRect(0, 0, 900, 650));
  QVERIFY(!form.upper_panel->isVisible());

  // A click on the canvas brings the shown layout back at the present size.
  QTest::mouseClick(form.Image_canvas, Qt::LeftButton);
  QVERIFY(!form.controls_hidden);
  QCOMPARE(form.image_panel->geometry(), QRect(0, 25, 726, 603));
  QCOMPARE(form.image_list_box->geometry(), QRect(733, 32, 160, 611));
  QVERIFY(form.upper_panel->isVisible() && form.lower_panel->isVisible() && form.image_list_box->isVisible());

  // A click while the controls are shown does not hide them.
  QTest::mouseClick(form.Image_canvas, Qt::LeftButton);
  QVERIFY(!form.controls_hidden);
  QVERIFY(form.upper_panel->isVisible());
}

void LayoutTest::window_refuses_to_shrink_below_its_minimum() {
  Ttovra_form form;
  show_with_client(form, QSize(700, 500));
  form.resize(300, 40);
  QTRY_COMPARE(form.frameGeometry().width(), 605);
  QCOMPARE(form.centralWidget()->height(), 101);
  const int W = form.centralWidget()->width();
  QCOMPARE(form.image_panel->geometry(), QRect(0, 25, W - 174, 101 - 47));
}

void LayoutTest::hide_and_show_while_playback_runs() {
  Ttovra_form form;
  show_with_client(form, QSize(800, 600));
  // Timed playback as it runs: the list disabled while the playback controls stay usable; one
  // tool button disabled by its own subsystem.
  form.playback.slide_show = true;
  form.image_list_box->setEnabled(false);
  form.delete_image_button->setEnabled(false);

  QTest::mouseClick(form.hide_button, Qt::LeftButton);
  QVERIFY(form.playback.slide_show);
  QTest::mouseClick(form.Image_canvas, Qt::LeftButton);

  QVERIFY(form.playback.slide_show);
  for (QWidget* control : playback_controls(form)) QVERIFY(control->isEnabled());
  QVERIFY(form.upper_panel->isEnabled() && form.lower_panel->isEnabled());
  // The list stays unusable until playback stops; the tool buttons keep their own states.
  QVERIFY(form.image_list_box->isVisible());
  QVERIFY(!form.image_list_box->isEnabled());
  QVERIFY(!form.delete_image_button->isEnabled());
  QVERIFY(form.align_images_button->isEnabled());
}

// A tall green picture fills the canvas down to the image panel's bottom, which the lower panel
// covers: nothing of the picture shows on the lower panel, between its buttons or elsewhere.
void LayoutTest::panels_cover_the_picture_beneath_them() {
  Ttovra_form form;
  show_with_client(form, QSize(800, 600));
  QImage tall(600, 3000, QImage::Format_RGB32);
  tall.fill(QColor(0, 255, 0));
  form.Image_canvas->set_picture(tall);

  const QImage shot = form.centralWidget()->grab().toImage();
  auto green_pixels = [&](QRect area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) count += shot.pixel(x, y) == qRgb(0, 255, 0);
    return count;
  };
  QVERIFY(green_pixels(QRect(300, 100, 20, 20)) > 0);  // the picture shows in the image panel
  QCOMPARE(green_pixels(form.lower_panel->geometry()), 0);
}

// The label, the unit box and the field stand side by side without touching, before the playback
// buttons, in the fonts of several desktops.
void LayoutTest::interval_controls_stand_apart_data() {
  QTest::addColumn<int>("point_size");
  QTest::newRow("small") << 8;
  QTest::newRow("usual") << 10;
  QTest::newRow("large") << 12;
}

void LayoutTest::interval_controls_stand_apart() {
  QFETCH(int, point_size);
  const QFont before = QApplication::font();
  QFont font = before;
  font.setPointSize(point_size);
  QApplication::setFont(font);
  Ttovra_form form;
  QApplication::setFont(before);
  const QLabel* label = form.interval_label;
  const int text_right = label->x() + label->fontMetrics().horizontalAdvance(label->text());
  QVERIFY2(text_right <= label->geometry().right() + 1, qPrintable(QString::number(text_right)));
  QVERIFY2(label->geometry().right() < form.msec_check->x(),
           qPrintable(
               QString("label to %1, box from %2").arg(label->geometry().right()).arg(form.msec_check->x())));
  QVERIFY(form.msec_check->width() >= form.msec_check->sizeHint().width());
  QVERIFY(form.msec_check->geometry().right() < form.interval_edit->x());
  QVERIFY(form.interval_edit->geometry().right() < form.animate_left_button->x());
  QVERIFY(form.interval_edit->width() >= 32);
}

QTEST_MAIN(LayoutTest)
#include "test_layout.moc"
