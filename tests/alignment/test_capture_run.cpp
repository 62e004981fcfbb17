// Capture runs and Align images through the main window: the points the records receive, the
// aligned chain, right clicks and cancelling, a record that leaves the set during a run, and the
// cut pictures pixel for pixel.

#include <QAction>
#include <QFrame>
#include <QtTest>

#include "alignment_fixture.h"
#include "imaging/picture.h"

class CaptureRunTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

  // Starts a point-cursor run and takes points at `clicks` in turn.
  static void run(Ttovra_form& form, const QList<QPoint>& clicks) {
    form.chain_buttonClick();
    for (const QPoint& at : clicks) form.Image_canvasMouseDown(Qt::LeftButton, at);
  }

 private Q_SLOTS:
  void init() { QCOMPARE(Ttovra_form().image_panel->size(), QSize(529, 425)); }
  void run_offers_each_image_and_stores_its_point();
  void right_click_deletes_the_awaited_image_data();
  void right_click_deletes_the_awaited_image();
  void cancel_keeps_the_chain_and_clears_the_marks();
  void awaited_record_leaving_the_set_data();
  void awaited_record_leaving_the_set();
  void reordered_list_keeps_the_chain_whole();
  void worked_example_cut_pixel_for_pixel();
  void second_align_cuts_the_cuts_again();
  void target_of_no_size_cuts_nothing();
  void cut_with_the_startup_picture_on_the_canvas();
  void zoom_and_centre_are_kept_through_steps_a_run_and_the_cut();
  void a_point_goes_through_the_snap_at_six_screen_pixels_or_more();
  void left_drag_moves_the_view_where_a_left_click_means_nothing_data();
  void left_drag_moves_the_view_where_a_left_click_means_nothing();
};

void CaptureRunTest::run_offers_each_image_and_stores_its_point() {
  Ttovra_form form;
  load_pictures(form, dir, 3, {400, 300});
  form.chain_buttonClick();
  QCOMPARE(form.capture.chain_state, std::uint8_t(4));
  QCOMPARE(form.set.current_index, 0);
  QCOMPARE(form.image_list_box->sel_count(), 1);
  QVERIFY(form.image_list_box->item(0)->isSelected());
  QCOMPARE(form.Image_canvas->picture(), form.record_at(0)->picture->raster());
  QCOMPARE(form.Image_canvas->cursor().shape(), Qt::BitmapCursor);

  form.Image_canvasMouseDown(Qt::LeftButton, {250, 200});
  QCOMPARE(form.record_at(0)->x, 250);
  QCOMPARE(form.record_at(0)->offset_left, 64);
  QCOMPARE(point_of(form.record_at(0)), QPoint(186, 138));
  QCOMPARE(form.set.current_index, 1);
  QCOMPARE(form.set.current_picture, form.record_at(1));
  QVERIFY(form.image_list_box->item(1)->isSelected() && !form.image_list_box->item(0)->isSelected());
  QCOMPARE(form.Image_canvas->picture(), form.record_at(1)->picture->raster());

  form.Image_canvasMouseDown(Qt::LeftButton, {70, 80});
  form.Image_canvasMouseDown(Qt::LeftButton, {600, -5});  // beyond the picture: stored as computed
  QCOMPARE(point_of(form.record_at(2)), QPoint(536, -67));
  QCOMPARE(form.capture.chain_state, std::uint8_t(1));
  QVERIFY(!form.capture.awaiting_point);
  QCOMPARE(form.Image_canvas->cursor().shape(), Qt::ArrowCursor);
  QCOMPARE(aligned_names(form), (QStringList{"a.bmp", "b.bmp", "c.bmp"}));
  QCOMPARE(form.set.last_aligned->name, QString("c.bmp"));
  QCOMPARE(form.set.last_aligned->prev_aligned->prev_aligned, form.set.first_aligned);

  // Another click takes nothing; a second run builds the chain afresh in the new order.
  form.Image_canvasMouseDown(Qt::LeftButton, {1, 1});
  QCOMPARE(point_of(form.record_at(2)), QPoint(536, -67));
  form.chain_buttonClick();
  form.Image_canvasMouseDown(Qt::LeftButton, {100, 100});
  QCOMPARE(aligned_names(form), QStringList{"a.bmp"});
  QCOMPARE(form.set.last_aligned, form.set.first_aligned);
}

void CaptureRunTest::right_click_deletes_the_awaited_image_data() {
  QTest::addColumn<int>("right_at");
  QTest::addColumn<QStringList>("chain");
  QTest::newRow("index 3: the next image is offered at 3")
      << 3 << QStringList{"a.bmp", "b.bmp", "c.bmp", "e.bmp"};
  QTest::newRow("last index: the run ends") << 4 << QStringList{"a.bmp", "b.bmp", "c.bmp", "d.bmp"};
}

void CaptureRunTest::right_click_deletes_the_awaited_image() {
  QFETCH(int, right_at);
  QFETCH(QStringList, chain);
  Ttovra_form form;
  load_pictures(form, dir, 5, {40, 30});
  form.chain_buttonClick();
  for (int i = 0; i < right_at; ++i) form.Image_canvasMouseDown(Qt::LeftButton, {250 + i, 200});
  form.Image_canvasMouseDown(Qt::RightButton, {5, 5});

  QCOMPARE(form.set.image_count, 4);
  QCOMPARE(form.set.current_index, 3);
  if (right_at == 3) {
    // e, which followed d, is awaited at index 3, alone selected and shown.
    QCOMPARE(form.capture.chain_state, std::uint8_t(4));
    QCOMPARE(form.capture.target_picture->name, QString("e.bmp"));
    QCOMPARE(form.image_list_box->sel_count(), 1);
    QVERIFY(form.image_list_box->item(3)->isSelected());
    QCOMPARE(form.Image_canvas->picture(), form.record_at(3)->picture->raster());
    form.Image_canvasMouseDown(Qt::LeftButton, {260, 210});
    QCOMPARE(form.record_at(3)->x, 260);
  }
  QCOMPARE(form.capture.chain_state, std::uint8_t(1));
  QVERIFY(!form.capture.awaiting_point);
  QCOMPARE(form.Image_canvas->cursor().shape(), Qt::ArrowCursor);
  QCOMPARE(aligned_names(form), chain);
  QCOMPARE(form.record_at(2)->x, 252);  // the points taken stay
}

void CaptureRunTest::cancel_keeps_the_chain_and_clears_the_marks() {
  Ttovra_form form;
  load_pictures(form, dir, 5, {40, 30});
  run(form, {{250, 200}, {251, 201}});
  form.chain_buttonClick();

  QCOMPARE(form.capture.chain_state, std::uint8_t(1));
  QVERIFY(!form.capture.awaiting_point);
  for (const t_picture* r = form.set.first_picture; r; r = r->next) QVERIFY(!r->aligned);
  QCOMPARE(aligned_names(form), (QStringList{"a.bmp", "b.bmp"}));
  QCOMPARE(form.set.last_aligned->name, QString("b.bmp"));
  QCOMPARE(form.Image_canvas->cursor().shape(), Qt::ArrowCursor);
  form.Image_canvasMouseDown(Qt::LeftButton, {100, 100});
  QCOMPARE(form.record_at(2)->x, 0);
  // Align still cuts the two records whose points were taken, and only them.
  form.align_buttonClick();
  QCOMPARE(form.record_at(0)->picture->width(), form.crop.target_rect.right);
  QCOMPARE(form.record_at(2)->picture->raster().size(), QSize(40, 30));
}

void CaptureRunTest::awaited_record_leaving_the_set_data() {
  QTest::addColumn<int>("awaited");
  QTest::addColumn<bool>("through_delete_command");
  QTest::addColumn<QString>("offered_next");  // empty: the run ends
  QTest::newRow("Delete command, middle") << 1 << true << "c.bmp";
  QTest::newRow("Delete command, last") << 4 << true << "";
  QTest::newRow("everything deleted") << 2 << false << "";
}

void CaptureRunTest::awaited_record_leaving_the_set() {
  // The awaited record is deleted by the Delete command (or the whole set, as reading an
  // alignment file does): the next click stores no point anywhere, and the run goes on as a
  // right click on the canvas would have left it.
  QFETCH(int, awaited);
  QFETCH(bool, through_delete_command);
  QFETCH(QString, offered_next);
  Ttovra_form form;
  load_pictures(form, dir, 5, {40, 30});
  run(form, {});
  for (int i = 0; i < awaited; ++i) form.Image_canvasMouseDown(Qt::LeftButton, {300 + i, 200});
  if (through_delete_command)
    form.delete_buttonClick();
  else
    form.delete_images(true);
  const QStringList chain_before = aligned_names(form);
  QVERIFY(form.capture.target_picture == nullptr);

  form.Image_canvasMouseDown(Qt::LeftButton, {222, 111});
  for (int i = 0; i < form.set.image_count; ++i) QVERIFY(form.record_at(i)->x != 222);
  QCOMPARE(aligned_names(form), chain_before);
  if (offered_next.isEmpty()) {
    QCOMPARE(form.capture.chain_state, std::uint8_t(1));
    QVERIFY(!form.capture.awaiting_point);
    QCOMPARE(form.Image_canvas->cursor().shape(), Qt::ArrowCursor);
    return;
  }
  QCOMPARE(form.capture.target_picture->name, offered_next);
  QCOMPARE(form.set.current_index, awaited);
  QVERIFY(form.image_list_box->item(awaited)->isSelected());
  form.Image_canvasMouseDown(Qt::LeftButton, {223, 112});
  QCOMPARE(form.capture.target_picture->name, QString("d.bmp"));
  QCOMPARE(aligned_names(form), chain_before + QStringList{offered_next});
}

void CaptureRunTest::reordered_list_keeps_the_chain_whole() {
  // A record pointed earlier in the run comes round again after the list was reordered: it keeps
  // its place, and every record of the chain is reached from its first one.
  Ttovra_form form;
  load_pictures(form, dir, 3, {40, 30});
  run(form, {{250, 200}, {251, 200}});
  // c is awaited at index 2; move a there by hand.
  t_picture* a = form.record_at(0);
  form.image_list_box->insertItem(2, form.image_list_box->takeItem(0));
  QCOMPARE(form.record_at(2), a);
  form.set.current_index = 1;
  form.Image_canvasMouseDown(Qt::LeftButton, {252, 200});  // into c, then a is offered
  form.Image_canvasMouseDown(Qt::LeftButton, {253, 200});  // a again: its point, not a new link
  QCOMPARE(a->x, 253);
  QCOMPARE(aligned_names(form), (QStringList{"a.bmp", "b.bmp", "c.bmp"}));
  QCOMPARE(form.set.last_aligned->name, QString("c.bmp"));
}

void CaptureRunTest::worked_example_cut_pixel_for_pixel() {
  Ttovra_form form;
  const QList<QImage> rasters = load_pictures(form, dir, 2, {400, 300}, true);
  // Points (186, 138) in a and (190, 135) in the JPEG b.
  run(form, {{250, 200}, {254, 197}});
  QCOMPARE(aligned_names(form), (QStringList{"a.bmp", "b.jpg"}));
  form.set.current_index = 0;
  form.image_list_box->select_only(0);
  form.show_image();

  form.align_buttonClick();

  QCOMPARE(form.crop.crop_left, 186);
  QCOMPARE(form.crop.crop_right, 210);
  QCOMPARE(form.crop.crop_top, 135);
  QCOMPARE(form.crop.crop_base, 162);
  QCOMPARE(form.crop.target_rect, (EdgeRect{0, 0, 396, 297}));
  QCOMPARE(form.crop.source_rect, (EdgeRect{4, 0, 400, 297}));
  const struct {
    const t_picture* record;
    QImage before;
    QPoint at;
  } cuts[] = {{form.record_at(0), rasters[0], {0, 3}}, {form.record_at(1), rasters[1], {4, 0}}};
  for (const auto& c : cuts) {
    const QImage& cut = c.record->picture->raster();
    QCOMPARE(cut.size(), QSize(396, 297));
    QCOMPARE(c.record->picture->kind(), tovra::PictureKind::bitmap);
    QVERIFY(c.record->picture->original().isEmpty());
    for (int j = 0; j < 297; ++j)
      for (int i = 0; i < 396; ++i)
        if (cut.pixel(i, j) != c.before.pixel(c.at.x() + i, c.at.y() + j))
          QFAIL(qPrintable(QString("%1 pixel %2,%3").arg(c.record->name).arg(i).arg(j)));
    QCOMPARE(point_of(c.record), QPoint(186, 135) + c.at);  // the points describe the uncut pictures
  }
  // The canvas shows the cut of the entry the list selects, so that stepping goes on from it.
  QCOMPARE(form.Image_canvas->picture(), form.record_at(0)->picture->raster());
  QCOMPARE(form.set.current_index, 0);
  QVERIFY(form.image_list_box->item(0)->isSelected() && !form.image_list_box->item(1)->isSelected());
}

void CaptureRunTest::second_align_cuts_the_cuts_again() {
  Ttovra_form form;
  load_pictures(form, dir, 2, {400, 300});
  run(form, {{250, 200}, {254, 197}});
  form.align_buttonClick();
  const QImage first_cut_a = form.record_at(0)->picture->raster();
  const QImage first_cut_b = form.record_at(1)->picture->raster();

  form.align_buttonClick();

  // Left and top stay; the target shrinks by the largest point less them.
  QCOMPARE(form.crop.crop_left, 186);
  QCOMPARE(form.crop.crop_top, 135);
  QCOMPARE(form.crop.crop_right, 396 - 190);
  QCOMPARE(form.crop.crop_base, 297 - 138);
  QCOMPARE(form.record_at(0)->picture->raster().size(), QSize(392, 294));
  QCOMPARE(form.record_at(0)->picture->raster(), first_cut_a.copy(0, 3, 392, 294));
  QCOMPARE(form.record_at(1)->picture->raster(), first_cut_b.copy(4, 0, 392, 294));

  // Equal points: a further Align changes nothing.
  Ttovra_form same;
  QTemporaryDir other;
  load_pictures(same, other, 2, {400, 300});
  run(same, {{250, 200}, {250, 200}});
  same.align_buttonClick();
  const QImage once = same.record_at(1)->picture->raster();
  same.align_buttonClick();
  QCOMPARE(same.record_at(1)->picture->raster(), once);
}

void CaptureRunTest::target_of_no_size_cuts_nothing() {
  Ttovra_form form;
  const QList<QImage> rasters = load_pictures(form, dir, 2, {40, 30});
  // The first point lies 60 pixels beyond its picture's right edge: no width is left.
  run(form, {{344, 200}, {254, 200}});
  QCOMPARE(point_of(form.record_at(0)).x(), 100);
  const QImage shown = form.Image_canvas->picture();

  form.align_buttonClick();

  QVERIFY(form.crop.target_rect.right <= 0);
  QCOMPARE(form.record_at(0)->picture->raster(), rasters[0]);
  QCOMPARE(form.record_at(1)->picture->raster(), rasters[1]);
  QCOMPARE(form.Image_canvas->picture(), shown);
  // An empty chain: nothing at all.
  form.set.first_aligned = form.set.last_aligned = nullptr;
  form.crop = CropState{};
  form.align_buttonClick();
  QCOMPARE(form.crop.target_rect, EdgeRect{});
}

void CaptureRunTest::cut_with_the_startup_picture_on_the_canvas() {
  // An alignment file read before any image was shown cuts onto the canvas that still holds the
  // start-up picture: the canvas gets a picture of the target's size, the cut itself.
  Ttovra_form form;
  const QSize startup = form.Image_canvas->picture().size();
  const QImage source = gradient_picture(40, 30);
  QVERIFY(source.save(dir.filePath("s.bmp")));
  form.load_image(dir.filePath("s.bmp"));
  QCOMPARE(form.Image_canvas->picture().size(), startup);
  t_picture* record = form.record_at(0);
  record->x = 12, record->y = 10;  // offsets 0: the point in picture pixels
  form.crop.crop_left = 15, form.crop.crop_right = 5, form.crop.crop_top = 4, form.crop.crop_base = 6;
  form.crop.target_rect = {0, 0, 20, 10};

  form.align_image(record);

  QCOMPARE(form.Image_canvas->picture().size(), QSize(20, 10));
  QCOMPARE(form.Image_canvas->picture(), record->picture->raster());
  QCOMPARE(record->picture->raster().pixel(0, 0), qRgb(0, 0, 0));  // left of the picture
  QCOMPARE(record->picture->raster().pixel(3, 0), source.pixel(0, 6));
  QCOMPARE(form.crop.source_rect, (EdgeRect{-3, 6, 17, 16}));
}

void CaptureRunTest::zoom_and_centre_are_kept_through_steps_a_run_and_the_cut() {
  Ttovra_form form;
  load_pictures(form, dir, 3, {1600, 1200});
  form.actual_size_item->trigger();
  form.Image_canvas->pan_by({300, -200});
  const QRect placed = form.Image_canvas->shown_rect();
  const tovra::Zoom actual{false, 1, 1};

  // Stepping and a run on uncut pictures without points keep the view in picture coordinates.
  form.picture_right_buttonClick();
  QCOMPARE(form.Image_canvas->zoom(), actual);
  QCOMPARE(form.Image_canvas->shown_rect(), placed);
  form.chain_buttonClick();
  QCOMPARE(form.Image_canvas->shown_rect(), placed);
  const QList<QPoint> clicks{{200, 150}, {230, 140}, {260, 171}};
  for (const QPoint& at : clicks) {
    form.Image_canvasMouseDown(Qt::LeftButton, at);
    QCOMPARE(form.Image_canvas->zoom(), actual);
    QCOMPARE(form.Image_canvas->shown_rect(), placed);
  }
  // At actual size the stored pixel is the one under the click.
  for (int i = 0; i < 3; ++i) QCOMPARE(point_of(form.record_at(i)), clicks[i] - placed.topLeft());

  // Now each picture has its point: a step keeps the point where the last one stood.
  auto point_on_canvas = [&](int index) {
    return tovra::picture_to_canvas(form.Image_canvas->view(), QPointF(point_of(form.record_at(index))));
  };
  QCOMPARE(point_on_canvas(2), QPointF(clicks[2]));
  form.picture_right_buttonClick();
  QCOMPARE(point_on_canvas(0), QPointF(clicks[2]));
  form.picture_right_buttonClick();
  QCOMPARE(point_on_canvas(1), QPointF(clicks[2]));

  // The cuts: the star at the same pixel of each, and there on the canvas, step after step.
  form.align_buttonClick();
  const QPointF star(form.crop.crop_left, form.crop.crop_top);
  QCOMPARE(tovra::picture_to_canvas(form.Image_canvas->view(), star), QPointF(clicks[2]));
  const QRect cut_placed = form.Image_canvas->shown_rect();
  for (int step = 0; step < 3; ++step) {
    form.picture_right_buttonClick();
    QCOMPARE(form.Image_canvas->shown_rect(), cut_placed);
    QCOMPARE(form.Image_canvas->zoom(), actual);
  }
}

void CaptureRunTest::a_point_goes_through_the_snap_at_six_screen_pixels_or_more() {
  Ttovra_form form;
  load_pictures(form, dir, 4, {1600, 1200});
  QVERIFY(!form.snap_to_star_item->isChecked());
  form.snap_to_star_item->trigger();  // Align, Snap to star
  QVERIFY(form.capture.snap_to_star);
  struct Call {
    const tovra::Picture* picture;
    QPoint clicked;
    double radius;
  };
  QList<Call> calls;
  form.capture.snap = [&](const tovra::Picture& picture, QPoint clicked, double radius) {
    calls << Call{&picture, clicked, radius};
    return clicked + QPoint(3, -2);  // where the star's centroid is
  };

  form.chain_buttonClick();
  form.Image_canvasMouseDown(Qt::LeftButton, {264, 212});  // fitted: pixel (803, 600)
  QCOMPARE(calls.size(), 1);
  QCOMPARE(calls[0].picture, form.record_at(0)->picture.get());
  QCOMPARE(calls[0].clicked, QPoint(803, 600));
  QCOMPARE(calls[0].radius, 6 * 1600.0 / 527);  // six screen pixels
  QCOMPARE(point_of(form.record_at(0)), QPoint(806, 598));

  form.actual_size_item->trigger();
  form.Image_canvasMouseDown(Qt::LeftButton, {100, 100});
  QCOMPARE(calls.size(), 2);
  QCOMPARE(calls[1].radius, 6.0);
  for (int i = 0; i < 2; ++i) form.zoom_in_item->trigger();  // 3:1
  form.Image_canvasMouseDown(Qt::LeftButton, {100, 100});
  QCOMPARE(calls[2].radius, 5.0);  // a few picture pixels at least

  // Off: the clicked pixel is stored.
  form.snap_to_star_item->trigger();
  const QPoint pixel = tovra::picture_pixel_at(form.Image_canvas->view(), {120, 90});
  form.Image_canvasMouseDown(Qt::LeftButton, {120, 90});
  QCOMPARE(calls.size(), 3);
  QCOMPARE(point_of(form.record_at(3)), pixel);
}

void CaptureRunTest::left_drag_moves_the_view_where_a_left_click_means_nothing_data() {
  QTest::addColumn<QString>("state");
  QTest::addColumn<bool>("pans");
  QTest::newRow("nothing going on") << "idle" << true;
  QTest::newRow("a capture run: the click takes a point") << "run" << false;
  QTest::newRow("frame editing: the click grabs an edge") << "frame" << false;
  QTest::newRow("controls hidden: the click shows them") << "hidden" << false;
}

void CaptureRunTest::left_drag_moves_the_view_where_a_left_click_means_nothing() {
  QFETCH(QString, state);
  QFETCH(bool, pans);
  Ttovra_form form;
  load_pictures(form, dir, 2, {1600, 1200});
  form.actual_size_item->trigger();
  if (state == "run") form.chain_buttonClick();
  if (state == "frame") {
    form.cursor_buttonClick();
    form.chain_buttonClick();
  }
  if (state == "hidden") form.hide_buttonClick();
  const QRect before = form.Image_canvas->shown_rect();
  tovra::ImageCanvas* canvas = form.Image_canvas;
  auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), canvas->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &event);
  };
  send(QEvent::MouseButtonPress, {200, 200}, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, {230, 180}, Qt::NoButton, Qt::LeftButton);
  const QRect after = form.Image_canvas->shown_rect();
  send(QEvent::MouseButtonRelease, {230, 180}, Qt::LeftButton, Qt::NoButton);
  QCOMPARE(after != before, pans);
  if (pans) QCOMPARE(after, before.translated(30, -20));
}

QTEST_MAIN(CaptureRunTest)
#include "test_capture_run.moc"
