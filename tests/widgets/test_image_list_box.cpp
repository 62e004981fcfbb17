// The image list as the program drives it: selecting an entry from the program reports no click
// and brings the entry into view.

#include <QSignalSpy>
#include <QtTest>

#include "widgets/image_list_box.h"

class ImageListBoxTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void program_selection_is_quiet_and_visible();
};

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

QTEST_MAIN(ImageListBoxTest)
#include "test_image_list_box.moc"
