// Align > Solve sky position: finds where the shown image lies in the sky with astrometry.net's
// solver, in the background behind a progress box with Cancel, and gives the image (and the images
// aligned with it) its world coordinates.

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QMutex>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <cmath>

#include "imaging/sky/plate_solver.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "platform/ini_file.h"
#include "platform/install_paths.h"
#include "sky/sky_geometry.h"
#include "widgets/application.h"
#include "widgets/dialogs.h"

namespace {

const char* const command_name = "Solve sky position";

QString sexagesimal(double value, int decimals, bool sign) {
  const bool negative = value < 0;
  const double scale = std::pow(10.0, decimals);
  const long long total = std::llround(std::abs(value) * 3600 * scale);
  const long long units = total / (3600 * (long long)scale);
  const long long minutes = total / (60 * (long long)scale) % 60;
  const double seconds = double(total % (60 * (long long)scale)) / scale;
  QString text = QString("%1:%2:%3")
                     .arg(units, 2, 10, QChar('0'))
                     .arg(minutes, 2, 10, QChar('0'))
                     .arg(seconds, decimals ? 3 + decimals : 2, 'f', decimals, QChar('0'));
  if (sign) text.prepend(negative ? '-' : '+');
  return text;
}

// What the user reads once a picture is solved: its centre and scale (the solver puts the
// reference point at the centre).
QString solved_message(const QStringList& cards, const QString& name, int given) {
  const auto ra = tovra::sky::card_number(cards, "CRVAL1"), dec = tovra::sky::card_number(cards, "CRVAL2");
  const auto cd11 = tovra::sky::card_number(cards, "CD1_1"), cd12 = tovra::sky::card_number(cards, "CD1_2");
  const auto cd21 = tovra::sky::card_number(cards, "CD2_1"), cd22 = tovra::sky::card_number(cards, "CD2_2");
  QString text = QString("%1 was solved.").arg(name);
  if (ra && dec)
    text +=
        QString("\nCentre: RA %1, Dec %2").arg(sexagesimal(*ra / 15, 2, false), sexagesimal(*dec, 1, true));
  if (cd11 && cd12 && cd21 && cd22)
    text += QString("\nScale: %1\"/pixel")
                .arg(std::sqrt(std::abs(*cd11 * *cd22 - *cd12 * *cd21)) * 3600, 0, 'f', 3);
  if (given > 1)
    text += QString("\nThe %1 other aligned images take their sky positions from it.").arg(given - 1);
  return text;
}

}  // namespace

void Ttovra_form::create_solve_items() {
  solve_sky_item = align_menu->addAction("Solve sky position...");
  connect(solve_sky_item, &QAction::triggered, this,
          [this] { tovra::guarded([&] { solve_sky_itemClick(); }); });
}

void Ttovra_form::solve_sky_itemClick() {
  t_picture* record = record_at(set.current_index);
  if (!record || !record->picture) {
    tovra::dialogs().message(this, "Show the image to solve first.", command_name,
                             tovra::MessageIcon::information);
    return;
  }
  // The solver, its index files and the scale come from the settings when they name them.
  const tovra::IniFile settings_file(tovra::settings_files(places.exe_dir).read);
  tovra::sky::SolverSetup setup;
  setup.solve_field = settings_file.read_string("sky", "solve_field", {});
  setup.index_folder = settings_file.read_string("sky", "index_folder", {});
  const tovra::sky::SolverLocation where = tovra::sky::locate_solver(setup);
  if (!where.missing.isEmpty()) {
    tovra::dialogs().message(this, where.missing, command_name, tovra::MessageIcon::warning);
    return;
  }
  tovra::sky::SolveRequest request;
  request.arcsec_per_pixel = header_arcsec_per_pixel(*record);
  if (!request.arcsec_per_pixel) {
    const double setting = settings_file.read_string("sky", "arcsec_per_pixel", {}).toDouble();
    if (setting > 0) request.arcsec_per_pixel = setting;
  }
  request.time_limit_s = std::clamp(settings_file.read_integer("sky", "time_limit", 120), 5, 3600);

  // The solver works on its own copy of the picture (pictures share their samples).
  const tovra::Picture picture = *record->picture;
  std::atomic<bool> cancel{false};
  QMutex line_lock;
  QString last_line;
  QFuture<tovra::sky::SolveResult> future = QtConcurrent::run([&] {
    return tovra::sky::solve_plate(picture, request, where, &cancel, [&](const QString& line) {
      const QMutexLocker lock(&line_lock);
      last_line = line;
    });
  });
  {
    std::unique_ptr<tovra::Progress> progress =
        tovra::dialogs().progress(this, command_name, request.time_limit_s);
    const QString hint = request.arcsec_per_pixel
                             ? QString("at %1\"/pixel").arg(*request.arcsec_per_pixel, 0, 'g', 4)
                             : QString("at any scale");
    QElapsedTimer clock;
    clock.start();
    while (!future.isFinished()) {
      QString line;
      {
        const QMutexLocker lock(&line_lock);
        line = last_line;
      }
      const QString text = QString("Finding %1 in the sky %2...\n%3").arg(record->name, hint, line.left(100));
      if (!progress->report(int(std::min<qint64>(clock.elapsed() / 1000, request.time_limit_s)), text))
        cancel = true;
      QThread::msleep(50);
    }
  }
  const tovra::sky::SolveResult result = future.result();
  if (result.cancelled) return;
  if (!result.solved) {
    tovra::dialogs().message(this, QString("%1 could not be solved.\n%2").arg(record->name, result.message),
                             command_name, tovra::MessageIcon::warning);
    return;
  }
  // The record may have left the set while the solver ran.
  if (!in_set(record)) return;
  std::vector<t_picture*> chain;
  for (t_picture* r = set.first_aligned; r && int(chain.size()) < set.image_count; r = r->next_aligned)
    chain.push_back(r);
  const std::vector<t_picture*> given =
      give_solved_wcs(record, result.cards, chain, capture.subpixel_registration);
  if (given.empty()) {
    tovra::dialogs().message(this,
                             QString("%1 was solved, but its place in the file it was loaded from cannot be "
                                     "told, so it keeps no sky position.")
                                 .arg(record->name),
                             command_name, tovra::MessageIcon::warning);
    return;
  }
  tovra::dialogs().message(this, solved_message(result.cards, record->name, int(given.size())), command_name,
                           tovra::MessageIcon::information);
}
