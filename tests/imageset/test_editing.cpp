// Editing the image list: moving selected blocks up and down, deleting images with both chains
// and their ends kept right, the right click on the list, and the refusals during playback.

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "form_fixture.h"
#include "imageset/block_moves.h"

namespace {

// `pattern` of letters, a selected entry in upper case, after the moves of one step up (-1) or
// down (+1) are made on it.
QString after_moves(const QString& pattern, int step) {
  // Upper case carries the selection along with each letter, so the result shows both where an
  // entry went and that it is still selected.
  std::vector<bool> selected;
  for (QChar c : pattern) selected.push_back(c.isUpper());
  QString moved = pattern;
  // Each k is swapped with its neighbour k + step, in the order given, and the order matters.
  // Moving "aBCd" up with 1 and then 2 gives "BaCd" and "BCad"; taking 2 first would end in
  // "CaBd". Moving down has to start from the bottom for the same reason. An index whose neighbour
  // lies outside the list must not be among the moves.
  for (int k : step < 0 ? tovra::moves_up(selected) : tovra::moves_down(selected))
    std::swap(moved[k], moved[k + step]);
  return moved;
}

// The point is in the coordinates of the list's viewport, not of the list box or the window, so a
// click has to go to the viewport or be mapped from it.
QPoint centre_of_entry(const FormFixture& f, int row) {
  return f.form.image_list_box->visualItemRect(f.form.image_list_box->item(row)).center();
}

}  // namespace

// Each test works on a fresh fixture whose pictures are lettered a, b, c and so on in load order.
// Three orders are watched side by side: the entries of the list, where upper case marks a
// selected one, the chain in load order, and the chain of aligned pictures. The current index and
// the current record are checked separately because they may point to different pictures.
class EditingTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void block_moves_data();
  void block_moves();
  void moving_the_current_entry_data();
  void moving_the_current_entry();
  void deletion_keeps_both_chains_data();
  void deletion_keeps_both_chains();
  void deletion_fixes_the_current_image_data();
  void deletion_fixes_the_current_image();
  void deleting_after_a_one_sided_link();
  void right_click_chooses_an_entry_and_delete_removes_it();
  void right_click_below_the_entries();
  void commands_refused_during_playback();
};

// The rows give the list after one step up and after one step down, both starting from the same
// pattern.
void EditingTest::block_moves_data() {
  QTest::addColumn<QString>("pattern");
  QTest::addColumn<QString>("up");
  QTest::addColumn<QString>("down");
  QTest::newRow("block in the middle") << "aBCd"
                                       << "BCad"
                                       << "adBC";
  // Up leaves A in place and moves C; down leaves C in place and moves A. A block stuck at one end
  // does not hold back the other.
  QTest::newRow("blocks at both ends") << "AbC"
                                       << "ACb"
                                       << "bAC";
  QTest::newRow("every entry selected") << "ABC"
                                        << "ABC"
                                        << "ABC";
  QTest::newRow("nothing selected") << "abc"
                                    << "abc"
                                    << "abc";
  // B has an entry above it and still stays, because that entry is the stuck A. Letting it climb
  // would swap two selected entries and break their order.
  QTest::newRow("block already at the top") << "ABcd"
                                            << "ABcd"
                                            << "cABd";
  QTest::newRow("block already at the bottom") << "abCD"
                                               << "aCDb"
                                               << "abCD";
  // Up, C goes from 2 to 1 and E from 4 to 3 while A stays. Down, C goes from 2 to 3 and A from 0
  // to 1 while E stays.
  QTest::newRow("two blocks and a top block") << "AbCdE"
                                              << "ACbEd"
                                              << "bAdCE";
  QTest::newRow("separate single entries") << "aBcD"
                                           << "BaDc"
                                           << "acBD";
  // A single entry is both the first and the last, so neither direction has a neighbour to swap
  // with.
  QTest::newRow("one entry") << "A"
                             << "A"
                             << "A";
  QTest::newRow("empty list") << ""
                              << ""
                              << "";
}

void EditingTest::block_moves() {
  QFETCH(QString, pattern);
  QFETCH(QString, up);
  QFETCH(QString, down);
  QCOMPARE(after_moves(pattern, -1), up);
  QCOMPARE(after_moves(pattern, +1), down);
}

// The columns current and new_current are places in the list, while shown is a picture's number in
// load order, with a as 0. The two kinds of number part as soon as an entry moves.
void EditingTest::moving_the_current_entry_data() {
  QTest::addColumn<QList<int>>("selection");
  QTest::addColumn<int>("current");
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("list");
  QTest::addColumn<int>("new_current");
  QTest::addColumn<char>("current_record");
  QTest::addColumn<int>("shown");  // the picture the canvas shows
  // Four images a, b, c, d; the current entry was clicked, then the selection made.
  QTest::newRow("current entry moved up") << QList<int>{1, 2} << 2 << "up"
                                          << "BCad" << 1 << 'c' << 2;
  // The index follows the current entry when that entry is itself moved: b goes from 1 to 2 and
  // stays current.
  QTest::newRow("current entry moved down") << QList<int>{1} << 1 << "down"
                                            << "acBd" << 2 << 'b' << 1;
  // Here c is moved up past the current b. The index stays at 1, which is now the entry of c,
  // while the current record and the canvas stay with b.
  QTest::newRow("current entry pushed down") << QList<int>{2} << 1 << "up"
                                             << "aCbd" << 1 << 'b' << 1;
  QTest::newRow("current entry pushed up") << QList<int>{0} << 1 << "down"
                                           << "bAcd" << 1 << 'b' << 1;
  QTest::newRow("every entry selected") << QList<int>{0, 1, 2, 3} << 3 << "up"
                                        << "ABCD" << 3 << 'd' << 3;
  QTest::newRow("block at the bottom") << QList<int>{2, 3} << 3 << "down"
                                       << "abCD" << 3 << 'd' << 3;
}

void EditingTest::moving_the_current_entry() {
  QFETCH(QList<int>, selection);
  QFETCH(int, current);
  QFETCH(QString, button);
  QFETCH(QString, list);
  QFETCH(int, new_current);
  QFETCH(char, current_record);
  QFETCH(int, shown);
  FormFixture f(4);
  f.click_entry(current);
  // The selection is made after the click, so the current entry need not be among those the button
  // moves.
  f.select(selection);

  (button == "up" ? f.form.move_image_up_button : f.form.move_image_down_button)->click();

  QCOMPARE(f.list_letters(), list);
  QCOMPARE(f.form.set.current_index, new_current);
  QCOMPARE(f.form.set.current_picture, f.record(current_record));
  QCOMPARE(f.shown_picture(), shown);
  // Moving entries changes the list alone; the chain in load order keeps its links.
  QCOMPARE(f.load_order(), QString("abcd"));
  // Entry and record agree just when the current entry moved itself or nothing moved. In the two
  // pushed rows both sides are false: the list has C or A at 1 while the record is b.
  QCOMPARE(f.form.record_at(new_current) == f.form.set.current_picture,
           list.at(new_current).toLower() == current_record);
}

void EditingTest::deletion_keeps_both_chains_data() {
  QTest::addColumn<QString>("list");        // the list order before deleting
  QTest::addColumn<QString>("aligned");     // the aligned chain before deleting
  QTest::addColumn<QString>("deleted");     // the letters of the entries selected and deleted
  QTest::addColumn<QString>("load_order");  // what remains, in load order
  QTest::addColumn<QString>("aligned_after");
  QTest::newRow("first of both chains") << "abcde"
                                        << "abe"
                                        << "a"
                                        << "bcde"
                                        << "be";
  // The aligned chain "cae" runs in another order than the load chain, so a record can be in the
  // middle of one and at the end of the other.
  QTest::newRow("last of both chains") << "abcde"
                                       << "cae"
                                       << "e"
                                       << "abcd"
                                       << "ca";
  // Both ends go in one deletion, and b is left as the first and the last of the chain at once.
  QTest::newRow("both aligned ends at once") << "abcde"
                                             << "dbc"
                                             << "dc"
                                             << "abe"
                                             << "b";
  QTest::newRow("only aligned record") << "abcde"
                                       << "c"
                                       << "c"
                                       << "abde"
                                       << "";
  // Here a is first in load order but last in the list, so an end of the chain taken from the row
  // number would be wrong.
  QTest::newRow("first loaded, listed last") << "bcdea"
                                             << "ea"
                                             << "ae"
                                             << "bcd"
                                             << "";
  QTest::newRow("middle of both chains") << "abcde"
                                         << "dcb"
                                         << "c"
                                         << "abde"
                                         << "db";
  QTest::newRow("every image") << "abcde"
                               << "abcde"
                               << "abcde"
                               << ""
                               << "";
}

void EditingTest::deletion_keeps_both_chains() {
  QFETCH(QString, list);
  QFETCH(QString, aligned);
  QFETCH(QString, deleted);
  QFETCH(QString, load_order);
  QFETCH(QString, aligned_after);
  FormFixture f(5);
  for (int i = 0; i < list.size(); ++i) {  // reorder the list by moving entries up
    // The entries before i are already in place and the one placed last is selected, hence in
    // upper case. The letter looked for is still in lower case and is found at i or below.
    int at = f.list_letters().indexOf(list[i]);
    f.select({at});
    while (at-- > i) f.form.up_buttonClick();
  }
  QCOMPARE(f.list_letters().toLower(), list);
  if (!aligned.isEmpty()) f.align(aligned.toLatin1().constData());
  QList<int> rows;
  // Rows are places in the reordered list, not in load order, so they are looked up in list.
  for (QChar letter : deleted) rows << list.indexOf(letter);
  f.select(rows);
  const QImage canvas_before = f.form.Image_canvas->picture();

  f.form.delete_image_button->click();

  QCOMPARE(f.load_order(), load_order);
  QCOMPARE(f.aligned_order(), aligned_after);
  QCOMPARE(f.form.set.image_count, load_order.size());
  QString listed = list;
  for (QChar letter : deleted) listed.remove(letter);
  // The expected letters are all in lower case, so this also checks that no remaining entry is
  // left selected.
  QCOMPARE(f.list_letters(), listed);
  // This holds for the row that deletes every image too: the canvas keeps the last picture it was
  // given.
  QCOMPARE(f.form.Image_canvas->picture(), canvas_before);  // nothing redrawn
  if (load_order.isEmpty()) {
    QCOMPARE(f.form.set.current_index, -1);
    QVERIFY(f.form.set.current_picture == nullptr);
  }
}

// The index is not shifted when an earlier entry goes; it is just held to the last entry left. The
// record changes when it is itself deleted. In the last row index 2 becomes 0, the one entry left,
// and the record becomes d.
void EditingTest::deletion_fixes_the_current_image_data() {
  QTest::addColumn<int>("current_index");
  QTest::addColumn<char>("current_record");  // '-' for the record of entry current_index
  QTest::addColumn<QList<int>>("deleted");
  QTest::addColumn<int>("index_after");
  QTest::addColumn<char>("record_after");
  // Five images a to e in load order.
  QTest::newRow("last entry, current") << 4 << '-' << QList<int>{4} << 3 << 'd';
  // After a is deleted, index 1 is the entry of c, while the current record is still b.
  QTest::newRow("entry before the current one") << 1 << '-' << QList<int>{0} << 1 << 'b';
  QTest::newRow("entry before, current record elsewhere") << 1 << 'e' << QList<int>{0} << 1 << 'e';
  QTest::newRow("current entry itself") << 2 << '-' << QList<int>{2} << 2 << 'd';
  // An index of -1 stays -1 instead of being moved to an entry, but the deleted record must still
  // be replaced, here by c, the last one left.
  QTest::newRow("no current entry, current record deleted") << -1 << 'e' << QList<int>{3, 4} << -1 << 'c';
  QTest::newRow("no current entry, other record deleted") << -1 << 'e' << QList<int>{0} << -1 << 'e';
  QTest::newRow("all but one") << 2 << '-' << QList<int>{0, 1, 2, 4} << 0 << 'd';
}

void EditingTest::deletion_fixes_the_current_image() {
  QFETCH(int, current_index);
  QFETCH(char, current_record);
  QFETCH(QList<int>, deleted);
  QFETCH(int, index_after);
  QFETCH(char, record_after);
  FormFixture f(5);
  if (current_index >= 0) f.click_entry(current_index);
  f.form.set.current_index = current_index;
  // Index and record are set by hand after the click, to reach pairs that a click does not make,
  // such as index 1 with record e.
  if (current_record != '-') f.form.set.current_picture = f.record(current_record);
  f.select(deleted);

  f.form.delete_buttonClick();

  QCOMPARE(f.form.set.current_index, index_after);
  QCOMPARE(f.form.set.current_picture, f.record(record_after));
}

void EditingTest::deleting_after_a_one_sided_link() {
  // A capture run cancelled part way leaves a record linking to a neighbour that no longer links
  // back: a links to b, but b now starts a new chain b, c.
  FormFixture f(3);
  // Aligning b and c afterwards starts a new chain at b and leaves the link from a to b standing.
  f.align("ab");
  f.align("bc");
  f.select({1});
  f.form.delete_buttonClick();
  // Nothing in b leads back to a, so following the links of b alone would miss this one, and a
  // would go on pointing to a deleted record.
  QVERIFY(f.record('a')->next_aligned == nullptr);
  QCOMPARE(f.aligned_order(), QString("c"));
  // By now a has no link left and is not the start of the chain. Deleting it must not be taken for
  // deleting the first aligned record, or c would be lost.
  f.select({0});
  f.form.delete_buttonClick();
  QCOMPARE(f.load_order(), QString("c"));
  QCOMPARE(f.aligned_order(), QString("c"));
}

void EditingTest::right_click_chooses_an_entry_and_delete_removes_it() {
  FormFixture f(3);
  f.form.show();
  // The click below goes to the window handle, so the window has to be on screen first.
  QVERIFY(QTest::qWaitForWindowExposed(&f.form));
  f.click_entry(0);
  // The entry to be clicked is left out of the selection, so the test can tell replacing the
  // selection from adding to it.
  f.select({0, 2});
  // Through the window, as the platform delivers it, so that the popup menu follows the press.
  const QPoint at = f.form.image_list_box->viewport()->mapTo(&f.form, centre_of_entry(f, 1));

  QTest::mouseClick(f.form.windowHandle(), Qt::RightButton, {}, at);

  QCOMPARE(f.selected_rows(), QList<int>{1});
  QCOMPARE(f.form.set.current_index, 1);
  QCOMPARE(f.shown_picture(), 1);
  QCOMPARE(f.form.capture.target_picture, f.record('b'));
  QCOMPARE(f.form.set.current_picture, f.record('a'));  // unchanged by a right click
  // The popup may open after the click has returned, so this waits for it while events are
  // handled.
  QTRY_VERIFY(f.form.item_list_menu->isVisible());

  f.form.delete_item->trigger();
  f.form.item_list_menu->close();
  QCOMPARE(f.list_letters(), QString("ac"));
  QVERIFY(f.form.capture.target_picture == nullptr);  // no point can go to the deleted record
  // The record that was deleted is b, so the current record a survives even though the index was
  // on the deleted entry.
  QCOMPARE(f.form.set.current_picture, f.record('a'));
}

void EditingTest::right_click_below_the_entries() {
  FormFixture f(2);
  f.form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&f.form));
  f.click_entry(0);
  // The target is set by hand so that there is something to clear; the left click first shows that
  // the other button leaves it alone.
  f.form.capture.target_picture = f.record('a');
  const QPoint below = centre_of_entry(f, 1) + QPoint(0, 100);
  QTest::mouseClick(f.form.image_list_box->viewport(), Qt::LeftButton, {}, below);  // not the right button
  QCOMPARE(f.form.capture.target_picture, f.record('a'));
  f.select({0, 1});

  QTest::mouseClick(f.form.image_list_box->viewport(), Qt::RightButton, {}, below);

  QVERIFY(f.selected_rows().isEmpty());
  QVERIFY(f.form.capture.target_picture == nullptr);
  // A right click on empty space clears the selection and the target but does not touch the
  // current entry.
  QCOMPARE(f.form.set.current_index, 0);
  f.form.item_list_menu->close();
}

void EditingTest::commands_refused_during_playback() {
  FormFixture f(3);
  f.form.interval_edit->setText("0");
  f.form.animate_right_button->click();
  // Without playback really running, the refusals below would prove nothing.
  QVERIFY(f.form.playback.slide_show);
  QVERIFY(!f.form.image_list_box->isEnabled());
  // The middle entry has a neighbour on both sides, so a move in either direction would show in
  // the letters.
  f.select({1});
  // An answer is kept ready, so if the open dialog did come up a fourth picture would be loaded
  // and the count would change.
  f.dialogs.open_answers << QStringList{write_picture(f.dir.filePath("x.bmp"), 5, 5)};

  f.form.open_images_button->click();
  // Any loading that had been started is finished here, so that it cannot come in after the
  // checks.
  f.form.finish_loading();
  f.form.delete_image_button->click();
  // The deletion is also called directly, because a disabled button ignores click() and would hide
  // whether the function itself refuses.
  f.form.delete_images(true);
  f.form.move_image_up_button->click();
  f.form.move_image_down_button->click();

  QVERIFY(f.dialogs.requests.isEmpty());
  QCOMPARE(f.list_letters(), QString("aBc"));
  QCOMPARE(f.load_order(), QString("abc"));
  QCOMPARE(f.form.set.image_count, 3);

  f.form.stop_button->click();
  // The same press that did nothing before now moves b, so it was the playback that held it back
  // and not the selection or the button.
  f.form.move_image_up_button->click();
  QCOMPARE(f.list_letters(), QString("Bac"));
}

QTEST_MAIN(EditingTest)
#include "test_editing.moc"
