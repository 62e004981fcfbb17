// Plate solving a 3000 x 2000 frame of 2"/pixel rendered from Tycho-2 stars (with the faint stars
// a deep frame shows beyond the catalogue) with its scale known from the header: the program's
// solve (its own FITS copy of the brightness, reduced star finding, our index settings) against
// astrometry.net's solve-field run on the same frame as a user would run it by hand, with the
// same scale hint.  Target: within 10 s on two cores, within 1" of the truth.

#include <sys/resource.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdio>
#include <cstring>

#include "imaging/picture.h"
#include "imaging/sky/plate_solver.h"
#include "tycho_field.h"

namespace {

// Processor seconds that this program and the processes it waited for have used so far: on a
// machine shared with other work it shows what the solving costs, where the wall time also shows
// how long it waited for a processor.
double cpu_seconds() {
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    getrusage(who, &usage);
    total += usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
             (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  return total;
}

// The largest distance between the truth and `cards` over the corners and centre, in arcseconds.
double worst_error(const QStringList& cards, const TanField& field) {
  const QStringList truth = tan_cards(field);
  double worst = 0;
  for (double x : {1.0, (field.width + 1) / 2.0, double(field.width)})
    for (double y : {1.0, (field.height + 1) / 2.0, double(field.height)}) {
      const auto got = sky_at(cards, x, y), want = sky_at(truth, x, y);
      if (!got || !want) return 1e9;
      worst = std::max(worst, separation_arcsec(*got, *want));
    }
  return worst;
}

// The frame as a 16-bit FITS file, rows from the bottom, for solve-field run by hand.
bool write_fits(const tovra::PictureData& data, const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QByteArray header;
  for (const QString& card :
       {QString("SIMPLE  =                    T"), QString("BITPIX  =                   16"),
        QString("NAXIS   =                    2"), QString("NAXIS1  = %1").arg(data.width, 20),
        QString("NAXIS2  = %1").arg(data.height, 20), QString("BZERO   =                32768"),
        QString("END")})
    header += card.leftJustified(80, ' ').toLatin1();
  header += QByteArray((2880 - header.size() % 2880) % 2880, ' ');
  file.write(header);
  QByteArray row(qsizetype(data.width) * 2, '\0');
  for (int y = data.height - 1; y >= 0; --y) {
    for (int x = 0; x < data.width; ++x)
      qToBigEndian(quint16(int(data.value(x, y)) - 32768), row.data() + qsizetype(x) * 2);
    file.write(row);
  }
  const qint64 bytes = qint64(data.width) * data.height * 2;
  file.write(QByteArray((2880 - bytes % 2880) % 2880, '\0'));
  return true;
}

}  // namespace

int main() {
  const auto where = tovra::sky::locate_solver({});
  if (!where.missing.isEmpty()) {
    std::printf("skipped: %s\n", qPrintable(where.missing));
    return 0;
  }
  int failures = 0;
  struct Case {
    const char* name;
    TanField field;
  };
  const Case cases[] = {{"Leo, turned 30 degrees", {150.2, 20.3, 2, 30, false, 3000, 2000}},
                        {"Cygnus (dense)", {305.5, 40.7, 2, -110, false, 3000, 2000}}};
  for (const Case& c : cases) {
    const double radius =
        std::hypot(c.field.width, c.field.height) * c.field.arcsec_per_pixel / 3600 / 2 + 0.1;
    const auto stars = tycho_stars(finest_tycho_index(where.index_folder), c.field.ra, c.field.dec, radius);
    const auto data = render_tycho_frame(c.field, stars, 3, 4000);
    const tovra::Picture picture(tovra::PictureKind::fits, data);
    const double hint = c.field.arcsec_per_pixel * 1.05;

    tovra::sky::SolveRequest request;
    request.arcsec_per_pixel = hint;
    request.time_limit_s = 60;
    // Each solver runs twice and keeps its faster run: the machine is shared with other work.
    tovra::sky::SolveResult ours;
    double ours_s = 1e9, ours_cpu = 1e9;
    for (int run = 0; run < 2; ++run) {
      QElapsedTimer clock;
      clock.start();
      const double cpu = cpu_seconds();
      ours = tovra::sky::solve_plate(picture, request, where);
      ours_s = std::min(ours_s, clock.nsecsElapsed() / 1e9);
      ours_cpu = std::min(ours_cpu, cpu_seconds() - cpu);
    }
    const double ours_error = ours.solved ? worst_error(ours.cards, c.field) : 1e9;

    // The peer: solve-field by hand on the same frame with the same hint and its own defaults.
    QTemporaryDir folder;
    const QString image = folder.filePath("frame.fits");
    write_fits(*data, image);
    double peer_s = 1e9, peer_cpu = 1e9;
    for (int run = 0; run < 2; ++run) {
      QProcess peer;
      QElapsedTimer clock;
      clock.start();
      const double cpu = cpu_seconds();
      peer.start(where.program, {image, "--dir", folder.path(), "--overwrite", "--no-plots", "--scale-units",
                                 "arcsecperpix", "--scale-low", QString::number(hint * 0.85), "--scale-high",
                                 QString::number(hint * 1.15), "--cpulimit", "60"});
      peer.waitForFinished(120000);
      peer_s = std::min(peer_s, clock.nsecsElapsed() / 1e9);
      peer_cpu = std::min(peer_cpu, cpu_seconds() - cpu);
    }
    QFile peer_wcs(folder.filePath("frame.wcs"));
    const bool peer_solved = peer_wcs.open(QIODevice::ReadOnly);
    const double peer_error =
        peer_solved ? worst_error(tovra::sky::wcs_cards(peer_wcs.readAll()), c.field) : 1e9;

    const bool ok = ours.solved && ours_s < 10 && ours_error < 1;
    if (!ok) ++failures;
    std::printf(
        "%-24s %zu catalogue stars + 4000 faint: ours %.2f s wall, %.2f s cpu (%.3f\" worst); solve-field by "
        "hand %.2f s wall, %.2f s cpu (%s, %.3f\"); peer/ours wall %.2f, cpu %.2f; target < 10 s, < 1\": "
        "%s\n",
        c.name, stars.size(), ours_s, ours_cpu, ours_error, peer_s, peer_cpu,
        peer_solved ? "solved" : "not solved", peer_error, peer_s / std::max(ours_s, 1e-3),
        peer_cpu / std::max(ours_cpu, 1e-3), ok ? "met" : "MISSED");
    if (!ours.solved) std::printf("  %s\n", qPrintable(ours.message));
  }
  return failures ? 1 : 0;
}
