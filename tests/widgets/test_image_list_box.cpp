// The image list: selecting an entry from the program reports no click and brings the entry into
// view; the user's selection changes by click, drag and key are reported and only the left button
// selects; the list scrolls sideways to its longest name.

#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include "widgets/image_list_box.h"

class ImageListBoxTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void program_selection_is_quiet_and_visible();
  void dragging_across_entries_reports_each_change();
  void middle_button_does_not_select();
  void scrolls_to_the_longest_name();
};

namespace {

// A shown list of `count` entries named "m31-<i>.bmp".
void fill(tovra::ImageListBox& list, int count) {
  list.resize(160, 200);
  for (int i = 0; i < count; ++i) list.add_object(QString("m31-%1.bmp").arg(i), nullptr);
  list.show();
  QVERIFY(QTest::qWaitForWindowExposed(&list));
}

QPoint centre_of(const tovra::ImageListBox& list, int row) {
  return list.visualItemRect(list.item(row)).center();
}

}  // namespace

void ImageListBoxTest::program_selection_is_quiet_and_visible() {
  tovra::ImageListBox list;
  list.resize(160, 120);
  for (int i = 0; i < 100; ++i) list.add_object(QString("m31-%1.bmp").arg(i), nullptr);
  list.show();
  QVERIFY(QTest::qWaitForWindowExposed(&list));
  QSignalSpy clicks(&list, &tovra::ImageListBox::user_click);

  list.select_only(97);

  QCOMPARE(clicks.count(), 0);
  QCOMPARE(list.sel_count(), 1);
  QVERIFY(list.item(97)->isSelected());
  QVERIFY(list.viewport()->rect().contains(list.visualItemRect(list.item(97))));
}

// A drag with the left button from entry 1 to entry 3 selects 1 to 3, and every step is a change
// by the user: the focused entry at the end is the last one reached.
void ImageListBoxTest::dragging_across_entries_reports_each_change() {
  tovra::ImageListBox list;
  fill(list, 6);
  QSignalSpy clicks(&list, &tovra::ImageListBox::user_click);
  int focused_at_last_click = -1;
  connect(&list, &tovra::ImageListBox::user_click, &list, [&] { focused_at_last_click = list.item_index(); });

  QTest::mousePress(list.viewport(), Qt::LeftButton, {}, centre_of(list, 1));
  for (int row : {2, 3}) {
    QMouseEvent move(QEvent::MouseMove, centre_of(list, row),
                     list.viewport()->mapToGlobal(centre_of(list, row)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &move);
  }
  QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, centre_of(list, 3));

  QCOMPARE(list.sel_count(), 3);
  QCOMPARE(list.item_index(), 3);
  QCOMPARE(clicks.count(), 3);  // the press on 1, the moves onto 2 and 3
  QCOMPARE(focused_at_last_click, 3);
}

void ImageListBoxTest::middle_button_does_not_select() {
  tovra::ImageListBox list;
  fill(list, 4);
  list.select_only(0);
  QSignalSpy clicks(&list, &tovra::ImageListBox::user_click);
  QSignalSpy presses(&list, &tovra::ImageListBox::mouse_down);

  QTest::mouseClick(list.viewport(), Qt::MiddleButton, {}, centre_of(list, 2));

  QCOMPARE(presses.count(), 1);
  QCOMPARE(clicks.count(), 0);
  QCOMPARE(list.sel_count(), 1);
  QVERIFY(list.item(0)->isSelected());
}

// A long name loaded first and a short one last: the list still scrolls as far as the long name.
void ImageListBoxTest::scrolls_to_the_longest_name() {
  tovra::ImageListBox list;
  list.resize(160, 200);
  const QString long_name = "2003-11-08_M31_field_north_east_exposure_0042_flat_corrected.bmp";
  list.add_object(long_name, nullptr);
  list.add_object("a.bmp", nullptr);
  list.show();
  QVERIFY(QTest::qWaitForWindowExposed(&list));
  QApplication::processEvents();

  const int name_width = list.fontMetrics().horizontalAdvance(long_name);
  QVERIFY(list.horizontalScrollBar()->maximum() > 0);
  QVERIFY2(list.horizontalScrollBar()->maximum() + list.viewport()->width() >= name_width,
           qPrintable(QString("extent %1 + %2 < %3")
                          .arg(list.horizontalScrollBar()->maximum())
                          .arg(list.viewport()->width())
                          .arg(name_width)));
}

QTEST_MAIN(ImageListBoxTest)
#include "test_image_list_box.moc"
