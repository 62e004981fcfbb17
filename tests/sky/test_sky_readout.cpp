// Sky coordinates in the window, on frames of real Tycho-2 stars with a known TAN WCS: the marks
// of a mover give its RA/Dec through Align (whole-pixel cuts and resampled registrations) and
// into exported FITS cuts, its motion in "/min and PA, the report of its observations from the
// window and from the command line, the status line and the header window; broken WCS keywords
// take the sky coordinates of their image and nothing else.

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <cmath>

#include "codecs/picture_codec.h"
#include "fits_fixtures.h"
#include "imaging/sky/sky_motion.h"
#include "imaging/star_centroid.h"
#include "main/tovra_form.h"
#include "objects/object_marks.h"
#include "pictures/pictures.h"
#include "platform/ini_file.h"
#include "scripted_dialogs.h"
#include "sky/record_sky.h"
#include "sky_field.h"
#include "star_field.h"
#include "widgets/canvas_geometry.h"
#include "widgets/image_canvas.h"

using tovra::Similarity;
using tovra::SkyPosition;

namespace {

constexpr QSize frame_size(900, 600);
constexpr double arcsec_per_pixel = 2.0;
const TanWcs reference_wcs = tan_wcs({150.0, 12.0}, {450.5, 300.5}, arcsec_per_pixel, 0);
// The reference star, in the reference frame's pixels.
const QPointF reference_star(450.3, 300.6);

// The mover: 3"/min at PA 110, exposures of 60 s whose middles are ten minutes apart.
constexpr double mover_rate = 3.0, mover_angle = 110.0;
const SkyPosition mover_start = offset_sky({150.0, 12.0}, -150, 120);
const QDateTime first_mid(QDate(2024, 3, 1), QTime(22, 0, 0), Qt::UTC);

SkyPosition mover_at(int k) {
  const double minutes = 10.0 * k, r = mover_angle * M_PI / 180;
  return offset_sky(mover_start, mover_rate * minutes * std::sin(r), mover_rate * minutes * std::cos(r));
}

// Each frame shows the reference frame's pixels through `reference_to_frame`.
struct Frame {
  const char* name;
  Similarity reference_to_frame;
};
const QPointF centre(450, 300);
const Frame frames[] = {
    {"a.fits", {}},
    {"b.fits", Similarity::shift({20.37, -11.81})},
    {"c.fits", Similarity::about(centre, centre + QPointF(12.3, -7.6), 3, 1)},
    {"d.fits", Similarity::about(centre, centre + QPointF(5.4, 3.2), 180, 1)},  // after the meridian flip
};

TanWcs frame_wcs(int k) {
  return carried_wcs(reference_wcs, frames[k].reference_to_frame.inverted(), frame_size.height(),
                     frame_size.height());
}

// Where the mover stands in frame k as loaded (continuous pixels).
QPointF mover_in_frame(int k) {
  return frame_place(frame_wcs(k), mover_at(k), frame_size.height());
}

QString card(const char* key, const QString& value) {
  return QString("%1= %2").arg(key, -8).arg(value);
}

QString write_frame(const QString& folder, int k, const QStringList& wcs_cards) {
  SkyFrame frame;
  frame.area = QRect(QPoint(0, 0), frame_size);
  frame.seed = unsigned(k + 5);
  frame.noise = 8;
  const Similarity& to_frame = frames[k].reference_to_frame;
  for (FieldStar s : random_stars(QRectF(-150, -150, 1200, 900), 600, 11)) {
    s.centre = to_frame.map(s.centre);
    frame.stars.push_back(s);
  }
  frame.stars.push_back({to_frame.map(reference_star), 20000, 1.5});
  for (const CatalogStar& star : tycho_stars())
    frame.stars.push_back(
        {frame_place(frame_wcs(k), star.sky, frame_size.height()), star_peak(star.magnitude), 1.4});
  frame.stars.push_back({mover_in_frame(k), 9000, 1.4});
  const auto data = render_frame(frame);
  FitsImage image;
  image.bitpix = 16;
  image.bzero = 32768;
  image.width = frame_size.width();
  image.height = frame_size.height();
  image.value = [data](int x, int y) { return double(data->value(x, y)); };
  image.keys = wcs_cards;
  const QDateTime start = first_mid.addSecs(600 * k - 30);
  image.keys << card("DATE-OBS", "'" + start.toString("yyyy-MM-ddThh:mm:ss.zzz") + "'")
             << card("EXPTIME", "60.0");
  return write_fits(QDir(folder).filePath(frames[k].name), image);
}

// The centroid of the star nearest `near` in `picture`.
QPointF centroid_near(const tovra::Picture& picture, QPointF near) {
  const auto found = tovra::star_centroid(picture, QPoint(int(near.x()), int(near.y())), 4);
  return found ? *found : QPointF(-1e6, -1e6);
}

// Loads the frames, clicks the reference star on the first, finds the others and aligns.
void register_set(Ttovra_form& form, ScriptedDialogs& dialogs, const QStringList& files, bool subpixel) {
  dialogs.open_answers << files;
  form.add_buttonClick();
  form.finish_loading();
  if (form.frame.cursor_mode != 1) form.cursor_buttonClick();
  form.set_snap_to_star(true);
  form.set_subpixel_registration(subpixel);
  form.chain_buttonClick();
  const QPointF at = tovra::picture_to_canvas(form.Image_canvas->view(), reference_star);
  form.Image_canvasMouseDown(Qt::LeftButton, at.toPoint());
  form.find_points_item->trigger();
  form.align_images_item->trigger();
}

// Where the reference frame's pixel `p` stands in the cuts (the first frame is cut at whole pixels).
QPointF in_cut(const Ttovra_form& form, QPointF p) {
  const t_picture* first = form.record_at(0);
  return p - QPointF(first->x - first->offset_left - form.crop.crop_left,
                     first->y - first->offset_top - form.crop.crop_top);
}

// Marks the mover in each cut on its centroid, as Snap to star does; returns the centroid error of
// each frame as loaded, in pixels (the centroid's own error, which no WCS can remove).
std::vector<double> mark_mover(Ttovra_form& form, int count) {
  std::vector<double> errors;
  for (int k = 0; k < count; ++k) {
    t_picture* record = form.record_at(k);
    const QPointF expected = in_cut(form, frame_place(reference_wcs, mover_at(k), frame_size.height()));
    set_shown_mark(*record, centroid_near(*record->picture, expected), object_exposure_time(*record));
    // The same centroid on the frame as loaded, against the truth it was drawn at.
    const auto loaded = tovra::load_picture(record->dir + record->name);
    errors.push_back(QLineF(centroid_near(loaded, mover_in_frame(k)), mover_in_frame(k)).length());
  }
  return errors;
}

void keep_details(const QString& folder, const QString& designation) {
  tovra::IniFile settings(QDir(folder).filePath("tovra.ini"));
  settings.write_string("report", "code", "C51");
  settings.write_string("report", "observer", "J. Smith");
  settings.write_string("report", "designation", designation);
  settings.save();
}

QString read_text(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The observation lines of an 80-column report.
QStringList observation_lines(const QString& report) {
  QStringList lines;
  for (const QString& line : report.split('\n', Qt::SkipEmptyParts))
    if (line.size() == 80) lines << line;
  return lines;
}

SkyPosition read_line_sky(const QString& line) {
  const QStringList ra = line.mid(32, 12).split(' '), dec = line.mid(45, 11).split(' ');
  const double d = dec[0].toDouble() + dec[1].toDouble() / 60 + dec[2].toDouble() / 3600;
  return {(ra[0].toDouble() + ra[1].toDouble() / 60 + ra[2].toDouble() / 3600) * 15,
          line[44] == '-' ? -d : d};
}

// The place on the sky at the end of a line of text, as format_sky_position writes it.
SkyPosition read_shown_sky(const QString& text) {
  static const QRegularExpression sky("(\\d+)h (\\d+)m ([\\d.]+)s  ([+-])(\\d+)\u00b0 (\\d+)' ([\\d.]+)\"$");
  const auto m = sky.match(text);
  if (!m.hasMatch()) return {-1, -100};
  const double dec =
      m.captured(5).toDouble() + m.captured(6).toDouble() / 60 + m.captured(7).toDouble() / 3600;
  return {(m.captured(1).toDouble() + m.captured(2).toDouble() / 60 + m.captured(3).toDouble() / 3600) * 15,
          m.captured(4) == "-" ? -dec : dec};
}

}  // namespace

class SkyReadoutTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  QStringList files;

 private Q_SLOTS:
  void initTestCase();
  void marks_give_the_mover_through_align_and_export_data();
  void marks_give_the_mover_through_align_and_export();
  void report_from_the_window_and_the_command_line();
  void report_asks_for_the_details_once();
  void status_line_and_header_tell_the_pixel_under_the_mouse();
  void broken_keywords_take_only_the_sky_coordinates_data();
  void broken_keywords_take_only_the_sky_coordinates();
};

void SkyReadoutTest::initTestCase() {
  for (int k = 0; k < 4; ++k) files << write_frame(dir.path(), k, frame_wcs(k).cards());
}

void SkyReadoutTest::marks_give_the_mover_through_align_and_export_data() {
  QTest::addColumn<bool>("subpixel");
  QTest::newRow("resampled registration") << true;
  QTest::newRow("whole-pixel cut where the registration allows") << false;
}

void SkyReadoutTest::marks_give_the_mover_through_align_and_export() {
  QFETCH(bool, subpixel);
  ScriptedDialogs dialogs;
  Ttovra_form form;
  register_set(form, dialogs, files, subpixel);
  QVERIFY(form.record_at(0)->point_in_cut);
  // b is shifted by a fraction of a pixel: resampled with sub-pixel registration, cut whole without.
  QCOMPARE(bool(form.record_at(1)->resampled_from), subpixel);
  QVERIFY(form.record_at(2)->resampled_from);
  const std::vector<double> centroid_errors = mark_mover(form, 4);

  std::vector<tovra::SkyMark> on_sky;
  for (int k = 0; k < 4; ++k) {
    const t_picture* record = form.record_at(k);
    const std::optional<SkyPosition> sky = mark_sky(*record);
    QVERIFY(sky);
    const double off = tovra::separation_arcsec(*sky, mover_at(k));
    const double allowed = 0.3 + centroid_errors[k] * arcsec_per_pixel;
    qDebug("%s: %.3f\" off (centroid's own error %.3f\")", frames[k].name, off,
           centroid_errors[k] * arcsec_per_pixel);
    QVERIFY2(off <= allowed,
             qPrintable(QString("%1: %2\" > %3\"").arg(frames[k].name).arg(off).arg(allowed)));
    on_sky.push_back({*sky, record->object_time});
  }

  // The canvas writes the shown image's mark on the sky, and the motion is the mover's, in "/min
  // from north through east.
  const QStringList text = form.object_text(form.record_at(0));
  const QStringList at = text.filter("Object at ");
  QVERIFY2(at.size() == 1, qPrintable(text.join(" | ")));
  QVERIFY2(tovra::separation_arcsec(read_shown_sky(at[0]), mover_at(0)) <
               0.3 + centroid_errors[0] * arcsec_per_pixel + 0.1,
           qPrintable(at[0]));
  const QRegularExpression motion("^([0-9.]+)\"/min  PA ([0-9.]+)\u00b0$");
  const QStringList matching = text.filter(motion);
  QVERIFY2(matching.size() == 1, qPrintable(text.join(" | ")));
  const auto m = motion.match(matching[0]);
  QVERIFY2(std::abs(m.captured(1).toDouble() - mover_rate) < 0.02 * mover_rate, qPrintable(matching[0]));
  QVERIFY2(std::abs(m.captured(2).toDouble() - mover_angle) < 0.5, qPrintable(matching[0]));

  // The exported cuts carry the same sky: their own header gives the mover where the window does.
  dialogs.save_answers << dir.filePath(QString("export-%1/cut.fits").arg(subpixel));
  QDir(dir.path()).mkpath(QString("export-%1").arg(subpixel));
  form.export_buttonClick();
  for (int k = 0; k < 4; ++k) {
    const QString exported = dir.filePath(QString("export-%1/cut-%2.fits").arg(subpixel).arg(k + 1));
    const FitsContent content = read_fits(exported);
    QVERIFY2(!content.cards.isEmpty(), qPrintable(exported));
    const auto wcs = tovra::SkyWcs::from_cards(content.cards);
    QVERIFY(wcs);
    const QPointF mark = *shown_mark(*form.record_at(k));
    const auto sky = wcs->sky_at(tovra::fits_pixel(mark, int(content.height)));
    QVERIFY(sky);
    QVERIFY2(tovra::separation_arcsec(*sky, on_sky[size_t(k)].position) < 0.01,
             qPrintable(QString("cut-%1: %2\"")
                            .arg(k + 1)
                            .arg(tovra::separation_arcsec(*sky, on_sky[size_t(k)].position))));
  }
}

// The report written by the window holds one line per marked frame at its mid-exposure time with
// the mover's place; the command line writes the same file with no window.
void SkyReadoutTest::report_from_the_window_and_the_command_line() {
  QTemporaryDir program_dir;
  ScriptedDialogs dialogs;
  Ttovra_form form;
  form.places.exe_dir = program_dir.path() + "/";
  register_set(form, dialogs, files, true);
  const std::vector<double> centroid_errors = mark_mover(form, 4);
  keep_details(program_dir.path(), "2024 AB12");

  const QString window_report = program_dir.filePath("window.txt");
  dialogs.save_answers << window_report;
  const qsizetype messages = dialogs.messages.size();
  form.report_item->trigger();
  QVERIFY2(dialogs.messages.size() == messages, qPrintable(dialogs.messages.last().text));
  const QStringList lines = observation_lines(read_text(window_report));
  QCOMPARE(lines.size(), 4);
  for (int k = 0; k < 4; ++k) {
    QCOMPARE(lines[k].mid(5, 7), QString("K24A12B"));
    QCOMPARE(lines[k].mid(77, 3), QString("C51"));
    const QDateTime mid = first_mid.addSecs(600 * k);
    const double day = double(mid.time().msecsSinceStartOfDay()) / 86400000.0;
    QCOMPARE(lines[k].mid(15, 17), mid.toString("yyyy MM dd") + QString::number(day, 'f', 5).mid(1) + " ");
    const double off = tovra::separation_arcsec(read_line_sky(lines[k]), mover_at(k));
    QVERIFY2(off <= 0.31 + centroid_errors[size_t(k)] * arcsec_per_pixel, qPrintable(lines[k]));
  }

  // The same from the command line, a portable copy of the program keeping its settings beside it.
  dialogs.save_answers << program_dir.filePath("set.tvr");
  form.write_buttonClick();
  const QString program = program_dir.filePath("tovra");
  QVERIFY(QFile::copy(TOVRA_PROGRAM, program));
  QVERIFY(QFile::copy(TOVRA_DECODER, program_dir.filePath("tovra-fits-decoder")));
  const auto run = [&](const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(60000);
    return std::pair{process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
  };
  const QString psv = program_dir.filePath("cli.psv");
  auto [code, err] = run({"--report", program_dir.filePath("cli.txt"), program_dir.filePath("set.tvr")});
  QVERIFY2(code == 0, qPrintable(err));
  // The alignment file keeps marks to a hundredth of a pixel: the same lines within that.
  const QStringList cli = observation_lines(read_text(program_dir.filePath("cli.txt")));
  QCOMPARE(cli.size(), 4);
  for (int k = 0; k < 4; ++k) {
    QCOMPARE(cli[k].left(32), lines[k].left(32));
    QCOMPARE(cli[k].mid(56), lines[k].mid(56));
    QVERIFY2(tovra::separation_arcsec(read_line_sky(cli[k]), read_line_sky(lines[k])) < 0.03,
             qPrintable(cli[k]));
  }
  std::tie(code, err) = run({"--report", psv, program_dir.filePath("set.tvr")});
  QVERIFY2(code == 0, qPrintable(err));
  QVERIFY(read_text(psv).contains("provID") && read_text(psv).count("2024 AB12|") == 4);

  // Without the details there is no report, and the message says where they go.
  QVERIFY(QFile::remove(program_dir.filePath("tovra.ini")));
  std::tie(code, err) = run({"--report", program_dir.filePath("none.txt"), program_dir.filePath("set.tvr")});
  QCOMPARE(code, 1);
  QVERIFY2(err.contains("observatory code") && err.contains(program_dir.filePath("tovra.ini")),
           qPrintable(err));
  QVERIFY(!QFile::exists(program_dir.filePath("none.txt")));
}

// The first report asks for the observer and the object and keeps them; the next asks nothing.
void SkyReadoutTest::report_asks_for_the_details_once() {
  struct Answering : ScriptedDialogs {
    int asked = 0;
    std::optional<QStringList> fields(QWidget*, const tovra::FieldsRequest& request) override {
      ++asked;
      QStringList answer = request.values;
      answer[0] = "c51";
      answer[1] = "J. Smith";
      answer[2] = "433";
      return answer;
    }
  };
  QTemporaryDir program_dir;
  Answering dialogs;
  Ttovra_form form;
  form.places.exe_dir = program_dir.path() + "/";
  register_set(form, dialogs, files.mid(0, 2), true);
  mark_mover(form, 2);
  for (int i = 0; i < 2; ++i) {
    dialogs.save_answers << program_dir.filePath(QString("r%1.txt").arg(i));
    form.report_item->trigger();
  }
  QCOMPARE(dialogs.asked, 1);
  const tovra::IniFile kept(program_dir.filePath("tovra.ini"));
  QCOMPARE(kept.read_string("report", "code", {}), QString("C51"));
  QCOMPARE(kept.read_string("report", "designation", {}), QString("433"));
  QCOMPARE(observation_lines(read_text(program_dir.filePath("r1.txt"))).value(1).left(5), QString("00433"));
}

void SkyReadoutTest::status_line_and_header_tell_the_pixel_under_the_mouse() {
  ScriptedDialogs dialogs;
  Ttovra_form form;
  form.resize(1000, 800);
  form.show();
  register_set(form, dialogs, files, true);
  form.set.current_index = 2;  // the turned frame, resampled
  form.update_current_picture();
  const t_picture* record = form.record_at(2);
  // A Tycho-2 star near the middle: the status line over its pixel tells its place within the pixel.
  const CatalogStar& star = tycho_stars()[10];
  const QPointF place = centroid_near(
      *record->picture, in_cut(form, frame_place(reference_wcs, star.sky, frame_size.height())));
  QVERIFY(QRectF(QPointF(), record->picture->size()).contains(place));
  const QPoint canvas = tovra::picture_to_canvas(form.Image_canvas->view(), place).toPoint();
  form.update_status_line(canvas);
  const QString text = form.sky.status_line->text();
  const QPoint pixel = tovra::picture_pixel_at(form.Image_canvas->view(), canvas);
  QVERIFY(QRect(QPoint(), record->picture->size()).contains(pixel));
  QVERIFY2(text.startsWith(QString("x %1  y %2  value %3  ")
                               .arg(pixel.x())
                               .arg(pixel.y())
                               .arg(record->picture->data()->value(pixel.x(), pixel.y()), 0, 'g', 7)),
           qPrintable(text));
  const SkyPosition shown = read_shown_sky(text);
  QVERIFY2(tovra::separation_arcsec(shown, star.sky) < arcsec_per_pixel, qPrintable(text));

  // Beside the picture the line is empty.
  form.update_status_line(tovra::picture_to_canvas(form.Image_canvas->view(), QPointF(-30, -30)).toPoint());
  QVERIFY(form.sky.status_line->text().isEmpty());

  // Ctrl+I: the FITS header of the image shown, and it follows the image shown.
  QCOMPARE(form.header_item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
  form.header_item->trigger();
  QVERIFY(form.sky.header_window->isVisible());
  QVERIFY(form.sky.header_window->toPlainText().contains("CTYPE1  = 'RA---TAN'"));
  QVERIFY(form.sky.header_window->windowTitle().contains("c.fits"));
  form.picture_right_buttonClick();
  QVERIFY(form.sky.header_window->windowTitle().contains("d.fits"));
}

void SkyReadoutTest::broken_keywords_take_only_the_sky_coordinates_data() {
  QTest::addColumn<QStringList>("cards");
  QStringList singular = frame_wcs(1).cards();
  singular.replaceInStrings(QRegularExpression("^CD2_1 .*"), "CD2_1   =  0.0");
  singular.replaceInStrings(QRegularExpression("^CD2_2 .*"), "CD2_2   =  0.0");
  QTest::newRow("singular CD matrix") << singular;
  QTest::newRow("unknown projection") << frame_wcs(1).cards().replaceInStrings("-TAN", "-QQQ");
}

// The frame with broken keywords is loaded, found, aligned and marked as the others are; it only
// has no sky coordinates: no RA/Dec on the status line, none for its mark, none in the report.
void SkyReadoutTest::broken_keywords_take_only_the_sky_coordinates() {
  QFETCH(QStringList, cards);
  QTemporaryDir broken_dir;
  const QStringList set = {files[0], write_frame(broken_dir.path(), 1, cards), files[2]};
  QTemporaryDir program_dir;
  ScriptedDialogs dialogs;
  Ttovra_form form;
  form.places.exe_dir = program_dir.path() + "/";
  register_set(form, dialogs, set, true);
  QCOMPARE(form.set.image_count, 3);
  for (int k = 0; k < 3; ++k)
    QCOMPARE(form.record_at(k)->picture->size(), form.record_at(0)->picture->size());
  mark_mover(form, 3);
  QVERIFY(mark_sky(*form.record_at(0)) && !mark_sky(*form.record_at(1)) && mark_sky(*form.record_at(2)));

  for (int k = 0; k < 3; ++k) {
    form.set.current_index = k;
    form.update_current_picture();
    form.update_status_line(form.Image_canvas->rect().center());
    QVERIFY(form.sky.status_line->text().startsWith("x "));
    QCOMPARE(form.sky.status_line->text().contains("\u00b0"), k != 1);
  }
  keep_details(program_dir.path(), "TVR0001");
  dialogs.save_answers << program_dir.filePath("report.txt");
  form.report_item->trigger();
  QCOMPARE(observation_lines(read_text(program_dir.filePath("report.txt"))).size(), 2);

  // A solved WCS comes before the file's own: the frame has sky coordinates, and its exported cut
  // carries them in place of the broken cards.
  t_picture* solved = form.record_at(1);
  solved->solved_wcs = frame_wcs(1).cards();
  const std::optional<SkyPosition> sky = mark_sky(*solved);
  QVERIFY(sky && tovra::separation_arcsec(*sky, mover_at(1)) < 0.5);
  dialogs.save_answers << program_dir.filePath("cut.fits");
  form.export_buttonClick();
  const FitsContent content = read_fits(program_dir.filePath("cut-2.fits"));
  QCOMPARE(content.cards.filter(QRegularExpression("^CTYPE1 ")).size(), 1);
  const auto wcs = tovra::SkyWcs::from_cards(content.cards);
  QVERIFY(wcs);
  const auto exported = wcs->sky_at(tovra::fits_pixel(*shown_mark(*solved), int(content.height)));
  QVERIFY(exported && tovra::separation_arcsec(*exported, *sky) < 0.01);
}

QTEST_MAIN(SkyReadoutTest)
#include "test_sky_readout.moc"
