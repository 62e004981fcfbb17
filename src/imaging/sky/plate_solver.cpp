#include "imaging/sky/plate_solver.h"

#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstring>
#include <map>
#include <vector>

#include "imaging/brightness.h"
#include "imaging/picture.h"

namespace tovra::sky {

namespace {

const char* const packages_hint =
    "Plate solving needs astrometry.net's solver and its star index files: install the Debian "
    "packages \"astrometry.net\" and \"astrometry-data-tycho2\".";

QString environment_or(const char* name, const QString& fallback) {
  const QString value = qEnvironmentVariable(name);
  return value.isEmpty() ? fallback : value;
}

// The key of an 80-character card (its first eight characters, trimmed).
QString card_key(const QString& card) {
  return card.left(8).trimmed().toUpper();
}

// The text of a card's value: after "= ", up to a comment outside quotes.
QString card_value_text(const QString& card) {
  if (card.mid(8, 2) != "= ") return {};
  const QString rest = card.mid(10);
  bool quoted = false;
  for (qsizetype i = 0; i < rest.size(); ++i) {
    if (rest[i] == '\'') quoted = !quoted;
    if (rest[i] == '/' && !quoted) return rest.left(i).trimmed();
  }
  return rest.trimmed();
}

QString number_card(const QString& key, double value) {
  QString card = QString("%1= %2").arg(key, -8).arg(QString::number(value, 'E', 14), 20);
  return card.leftJustified(80, ' ', true);
}

// A SIP polynomial: coefficient c[i][j] of u^i v^j, i + j <= order.
struct Polynomial {
  int order = 0;
  std::vector<double> c;  // (order + 1)^2, row i, column j
  explicit Polynomial(int n = 0) : order(n), c(size_t((n + 1) * (n + 1)), 0.0) {}
  double& at(int i, int j) { return c[size_t(i * (order + 1) + j)]; }
  double at(int i, int j) const { return c[size_t(i * (order + 1) + j)]; }
};

double binomial(int n, int k) {
  double r = 1;
  for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
  return r;
}

// (a X + b Y)^k as a polynomial of order `order` (k <= order).
Polynomial linear_power(double a, double b, int k, int order) {
  Polynomial p(order);
  for (int l = 0; l <= k; ++l) p.at(l, k - l) = binomial(k, l) * std::pow(a, l) * std::pow(b, k - l);
  return p;
}

Polynomial product(const Polynomial& p, const Polynomial& q) {
  Polynomial r(p.order);
  for (int i = 0; i <= p.order; ++i)
    for (int j = 0; i + j <= p.order; ++j) {
      if (p.at(i, j) == 0) continue;
      for (int k = 0; i + k <= p.order; ++k)
        for (int l = 0; i + j + k + l <= p.order; ++l) r.at(i + k, j + l) += p.at(i, j) * q.at(k, l);
    }
  return r;
}

// P(m11 X + m12 Y, m21 X + m22 Y).
Polynomial substituted(const Polynomial& p, const FitsPixelMap& m) {
  Polynomial r(p.order);
  for (int i = 0; i <= p.order; ++i)
    for (int j = 0; i + j <= p.order; ++j) {
      if (p.at(i, j) == 0) continue;
      const Polynomial term =
          product(linear_power(m.m11, m.m12, i, p.order), linear_power(m.m21, m.m22, j, p.order));
      for (size_t k = 0; k < r.c.size(); ++k) r.c[k] += p.at(i, j) * term.c[k];
    }
  return r;
}

// Replaces the value of `key` in `cards`, or adds the card.
void set_number(QStringList& cards, const QString& key, double value) {
  for (QString& card : cards)
    if (card_key(card) == key) {
      card = number_card(key, value);
      return;
    }
  cards.append(number_card(key, value));
}

const QRegularExpression& sip_coefficient() {
  static const QRegularExpression re("^(A|B|AP|BP)_(\\d+)_(\\d+)$");
  return re;
}

// Writes the picture's brightness as a FITS image of 32-bit floats, row 1 at the bottom.  Places
// with no data take the picture's median, so that their edges are not taken for stars.
bool write_fits_image(const Picture& picture, const QString& path) {
  const QSize size = brightness_size(picture);
  const int w = size.width(), h = size.height();
  std::vector<float> row(size_t(std::max(w, 1)));
  std::vector<float> sample;
  const int step = std::max(1, h / 64);
  for (int y = 0; y < h; y += step) {
    read_brightness(picture, y, 0, w, row.data());
    for (int x = 0; x < w; x += std::max(1, w / 256))
      if (std::isfinite(row[size_t(x)])) sample.push_back(row[size_t(x)]);
  }
  float fill = 0;
  if (!sample.empty()) {
    std::nth_element(sample.begin(), sample.begin() + qsizetype(sample.size() / 2), sample.end());
    fill = sample[sample.size() / 2];
  }
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QByteArray header;
  for (const QString& card :
       {QString("SIMPLE  =                    T"), QString("BITPIX  =                  -32"),
        QString("NAXIS   =                    2"), QString("NAXIS1  = %1").arg(w, 20),
        QString("NAXIS2  = %1").arg(h, 20), QString("END")})
    header += card.leftJustified(80, ' ').toLatin1();
  header += QByteArray((2880 - header.size() % 2880) % 2880, ' ');
  if (file.write(header) != header.size()) return false;
  QByteArray bytes(qsizetype(w) * 4, '\0');
  for (int fits_row = 1; fits_row <= h; ++fits_row) {
    read_brightness(picture, h - fits_row, 0, w, row.data());
    for (int x = 0; x < w; ++x) {
      const float v = std::isfinite(row[size_t(x)]) ? row[size_t(x)] : fill;
      quint32 bits;
      std::memcpy(&bits, &v, 4);
      qToBigEndian(bits, bytes.data() + qsizetype(x) * 4);
    }
    if (file.write(bytes) != bytes.size()) return false;
  }
  const qint64 data_bytes = qint64(w) * h * 4;
  const QByteArray padding((2880 - data_bytes % 2880) % 2880, '\0');
  return file.write(padding) == padding.size() && file.flush();
}

// Stops the solver and everything it started (it runs the search as a process of its own).
void stop_group(QProcess& process) {
  const qint64 pid = process.processId();
  if (pid > 0) ::kill(-pid_t(pid), SIGTERM);
  if (!process.waitForFinished(2000)) {
    if (pid > 0) ::kill(-pid_t(pid), SIGKILL);
    process.kill();
    process.waitForFinished(5000);
  }
}

}  // namespace

SolverLocation locate_solver(const SolverSetup& setup) {
  SolverLocation found;
  const QString program =
      setup.solve_field.isEmpty() ? environment_or("TOVRA_SOLVE_FIELD", "solve-field") : setup.solve_field;
  if (program.contains('/')) {
    const QFileInfo info(program);
    if (info.isFile() && info.isExecutable()) found.program = info.absoluteFilePath();
  } else {
    found.program = QStandardPaths::findExecutable(program);
  }
  const QString folder = setup.index_folder.isEmpty()
                             ? environment_or("TOVRA_ASTROMETRY_INDEX", "/usr/share/astrometry")
                             : setup.index_folder;
  if (!QDir(folder).entryList({"index-*.fits", "index-*.fits.bz2"}, QDir::Files).isEmpty())
    found.index_folder = QDir(folder).absolutePath();
  if (found.program.isEmpty())
    found.missing = QString("The plate solver \"%1\" was not found. %2").arg(program, packages_hint);
  else if (found.index_folder.isEmpty())
    found.missing = QString("No star index files were found in %1. %2").arg(folder, packages_hint);
  return found;
}

SolveResult solve_plate(const Picture& picture, const SolveRequest& request, const SolverLocation& where,
                        const std::atomic<bool>* cancel,
                        const std::function<void(const QString&)>& progress) {
  SolveResult result;
  if (!where.missing.isEmpty() || where.program.isEmpty()) {
    result.message = where.missing.isEmpty() ? QString(packages_hint) : where.missing;
    return result;
  }
  const QSize size = brightness_size(picture);
  if (size.width() < 16 || size.height() < 16) {
    result.message = "The picture is too small to find its place in the sky.";
    return result;
  }
  QTemporaryDir folder(QDir::tempPath() + "/tovra-solve-XXXXXX");
  if (!folder.isValid()) {
    result.message = "Could not make a temporary folder for the plate solver: " + folder.errorString();
    return result;
  }
  const QString image = folder.filePath("field.fits");
  if (!write_fits_image(picture, image)) {
    result.message = "Could not write the picture for the plate solver into " + folder.path();
    return result;
  }
  const int limit = std::max(1, request.time_limit_s);
  // The solver's own settings: our index folder, each index loaded when the field's size calls for
  // it, and the same time limit.
  QFile config(folder.filePath("backend.cfg"));
  if (!config.open(QIODevice::WriteOnly) ||
      config.write(
          QString("cpulimit %1\nadd_path %2\nautoindex\n").arg(limit).arg(where.index_folder).toUtf8()) < 0) {
    result.message = "Could not write the plate solver's settings into " + folder.path();
    return result;
  }
  config.close();

  const QString wcs_file = folder.filePath("field.wcs");
  QStringList arguments{image,
                        "--fits-image",
                        "--dir",
                        folder.path(),
                        "--temp-dir",
                        folder.path(),
                        "--backend-config",
                        config.fileName(),
                        "--overwrite",
                        "--no-plots",
                        "--no-verify",
                        "--cpulimit",
                        QString::number(limit),
                        "--new-fits",
                        "none",
                        "--index-xyls",
                        "none",
                        "--rdls",
                        "none",
                        "--match",
                        "none",
                        "--corr",
                        "none",
                        "--wcs",
                        wcs_file,
                        "--crpix-center"};
  if (request.arcsec_per_pixel && *request.arcsec_per_pixel > 0) {
    const double s = *request.arcsec_per_pixel, t = std::clamp(request.scale_tolerance, 0.01, 0.9);
    arguments << "--scale-units"
              << "arcsecperpix"
              << "--scale-low" << QString::number(s * (1 - t), 'g', 8) << "--scale-high"
              << QString::number(s * (1 + t), 'g', 8);
  }
  // Large frames are reduced before the stars are found: a few million pixels find enough of them.
  const double megapixels = double(size.width()) * size.height() / 1e6;
  const int downsample = megapixels > 12 ? 4 : megapixels > 3 ? 2 : 1;
  if (downsample > 1) arguments << "--downsample" << QString::number(downsample);
  // The solver's clean-ups of the star list run in Python and take longer than the search; the
  // brightness written here has no lines of spurious stars to remove.
  arguments << "--no-remove-lines"
            << "--uniformize"
            << "0";

  QProcess process;
  process.setProgram(where.program);
  process.setArguments(arguments);
  process.setWorkingDirectory(folder.path());
  process.setProcessChannelMode(QProcess::MergedChannels);
  // A session of its own, so that stopping it stops the search it starts too.
  process.setChildProcessModifier([] { ::setsid(); });
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("TMPDIR", folder.path());
  process.setProcessEnvironment(environment);
  process.start();
  if (!process.waitForStarted(10000)) {
    result.message =
        QString("The plate solver %1 could not be started: %2").arg(where.program, process.errorString());
    return result;
  }
  QElapsedTimer clock;
  clock.start();
  QByteArray pending;
  QStringList tail;
  const auto take_output = [&] {
    pending += process.readAll();
    qsizetype end;
    while ((end = pending.indexOf('\n')) >= 0) {
      const QString line = QString::fromLocal8Bit(pending.left(end)).trimmed();
      pending.remove(0, end + 1);
      if (line.isEmpty()) continue;
      tail.append(line);
      if (tail.size() > 6) tail.removeFirst();
      if (progress) progress(line);
    }
  };
  while (!process.waitForFinished(100)) {
    take_output();
    if (process.state() == QProcess::NotRunning) break;
    if (cancel && cancel->load()) {
      stop_group(process);
      result.cancelled = true;
      result.message = "Plate solving was cancelled.";
      return result;
    }
    if (clock.elapsed() > qint64(limit) * 1000 + 2000) {
      stop_group(process);
      result.message = QString("The plate solver found no solution within %1 s.").arg(limit);
      return result;
    }
  }
  take_output();
  QFile wcs(wcs_file);
  if (process.exitStatus() == QProcess::NormalExit && wcs.open(QIODevice::ReadOnly)) {
    result.cards = wcs_cards(wcs.readAll());
    result.solved = card_number(result.cards, "CRVAL1") && card_number(result.cards, "CRVAL2") &&
                    card_number(result.cards, "CRPIX1") && card_number(result.cards, "CRPIX2");
    if (!result.solved) result.message = "The plate solver wrote a WCS without a reference point.";
    return result;
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    result.message =
        QString("The plate solver failed (%1):\n%2").arg(process.exitCode()).arg(tail.join('\n'));
  else
    result.message =
        "The plate solver found no match with the star index files: the picture may hold too few "
        "stars, or its scale may be far from the one given.";
  return result;
}

bool is_wcs_key(const QString& key) {
  static const QStringList exact{"WCSAXES", "CTYPE1",  "CTYPE2",   "CUNIT1",   "CUNIT2",  "CRVAL1",
                                 "CRVAL2",  "CRPIX1",  "CRPIX2",   "CD1_1",    "CD1_2",   "CD2_1",
                                 "CD2_2",   "CDELT1",  "CDELT2",   "PC1_1",    "PC1_2",   "PC2_1",
                                 "PC2_2",   "CROTA2",  "EQUINOX",  "RADESYS",  "LONPOLE", "LATPOLE",
                                 "A_ORDER", "B_ORDER", "AP_ORDER", "BP_ORDER", "RADECSYS"};
  return exact.contains(key) || sip_coefficient().match(key).hasMatch();
}

QStringList wcs_cards(const QByteArray& header) {
  QStringList cards;
  for (qsizetype at = 0; at + 80 <= header.size(); at += 80) {
    const QString card = QString::fromLatin1(header.mid(at, 80));
    const QString key = card_key(card);
    if (key == "END") break;
    if (is_wcs_key(key) && !card_value_text(card).isEmpty()) cards.append(card);
  }
  return cards;
}

std::optional<double> card_number(const QStringList& cards, const QString& key) {
  for (const QString& card : cards) {
    if (card_key(card) != key) continue;
    QString text = card_value_text(card);
    text.replace('D', 'E').replace('d', 'e');
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (ok && std::isfinite(value)) return value;
    return std::nullopt;
  }
  return std::nullopt;
}

QStringList carry_wcs(const QStringList& cards, const FitsPixelMap& m) {
  const double det = m.m11 * m.m22 - m.m12 * m.m21;
  if (!(std::abs(det) > 1e-12) || !std::isfinite(det)) return cards;
  const FitsPixelMap inverse{m.m22 / det, -m.m12 / det, -m.m21 / det, m.m11 / det, 0, 0};
  QStringList out;
  std::map<QString, Polynomial> sip;  // "A", "B", "AP", "BP"
  for (const char* name : {"A", "B", "AP", "BP"})
    if (const auto order = card_number(cards, QString(name) + "_ORDER"); order && *order >= 0 && *order <= 9)
      sip.emplace(name, Polynomial(int(*order)));
  for (const QString& card : cards) {
    const auto match = sip_coefficient().match(card_key(card));
    if (!match.hasMatch()) {
      out.append(card);
      continue;
    }
    const auto poly = sip.find(match.captured(1));
    const int i = match.captured(2).toInt(), j = match.captured(3).toInt();
    const auto value = card_number({card}, card_key(card));
    if (poly != sip.end() && value && i + j <= poly->second.order) poly->second.at(i, j) = *value;
  }
  // The reference pixel: source = A target + t, so target = A^-1 (source - t).
  const auto crpix1 = card_number(cards, "CRPIX1"), crpix2 = card_number(cards, "CRPIX2");
  if (crpix1 && crpix2) {
    const double u = *crpix1 - m.dx, v = *crpix2 - m.dy;
    set_number(out, "CRPIX1", inverse.m11 * u + inverse.m12 * v);
    set_number(out, "CRPIX2", inverse.m21 * u + inverse.m22 * v);
  }
  // The linear matrix M becomes M A.
  const auto times_a = [&](const QString& prefix, const double k[2][2]) {
    const double a[2][2] = {{m.m11, m.m12}, {m.m21, m.m22}};
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j)
        set_number(out, QString("%1%2_%3").arg(prefix).arg(i + 1).arg(j + 1),
                   k[i][0] * a[0][j] + k[i][1] * a[1][j]);
  };
  const auto cd11 = card_number(cards, "CD1_1"), cd12 = card_number(cards, "CD1_2");
  const auto cd21 = card_number(cards, "CD2_1"), cd22 = card_number(cards, "CD2_2");
  if (cd11 || cd12 || cd21 || cd22) {
    const double k[2][2] = {{cd11.value_or(0), cd12.value_or(0)}, {cd21.value_or(0), cd22.value_or(0)}};
    times_a("CD", k);
  } else if (const auto cdelt1 = card_number(cards, "CDELT1"), cdelt2 = card_number(cards, "CDELT2");
             cdelt1 && cdelt2 && *cdelt1 != 0) {
    const auto pc11 = card_number(cards, "PC1_1"), pc12 = card_number(cards, "PC1_2");
    const auto pc21 = card_number(cards, "PC2_1"), pc22 = card_number(cards, "PC2_2");
    double k[2][2] = {{pc11.value_or(1), pc12.value_or(0)}, {pc21.value_or(0), pc22.value_or(1)}};
    if (!(pc11 || pc12 || pc21 || pc22))
      if (const auto crota = card_number(cards, "CROTA2")) {
        const double r = *crota * M_PI / 180, ratio = *cdelt2 / *cdelt1;
        k[0][0] = std::cos(r);
        k[0][1] = -std::sin(r) * ratio;
        k[1][0] = std::sin(r) / ratio;
        k[1][1] = std::cos(r);
        out.removeIf([](const QString& card) { return card_key(card) == "CROTA2"; });
      }
    times_a("PC", k);
  }
  // Distortion: f'(u') = A^-1 f(A u'), for the forward terms (A, B) and the inverse ones (AP, BP).
  for (const auto& [first, second] : {std::pair<QString, QString>{"A", "B"}, {"AP", "BP"}}) {
    const auto p = sip.find(first), q = sip.find(second);
    if (p == sip.end() || q == sip.end()) continue;
    const int order = std::max(p->second.order, q->second.order);
    Polynomial f(order), g(order);
    for (int i = 0; i <= order; ++i)
      for (int j = 0; i + j <= order; ++j) {
        if (i + j <= p->second.order) f.at(i, j) = p->second.at(i, j);
        if (i + j <= q->second.order) g.at(i, j) = q->second.at(i, j);
      }
    const Polynomial fa = substituted(f, m), ga = substituted(g, m);
    for (const QString& key : {first + "_ORDER", second + "_ORDER"}) {
      out.removeIf([&](const QString& card) { return card_key(card) == key; });
      out.append(QString("%1= %2").arg(key, -8).arg(order, 20).leftJustified(80, ' '));
    }
    for (int i = 0; i <= order; ++i)
      for (int j = 0; i + j <= order; ++j) {
        const double nf = inverse.m11 * fa.at(i, j) + inverse.m12 * ga.at(i, j);
        const double ng = inverse.m21 * fa.at(i, j) + inverse.m22 * ga.at(i, j);
        if (nf != 0) out.append(number_card(QString("%1_%2_%3").arg(first).arg(i).arg(j), nf));
        if (ng != 0) out.append(number_card(QString("%1_%2_%3").arg(second).arg(i).arg(j), ng));
      }
  }
  return out;
}

}  // namespace tovra::sky
