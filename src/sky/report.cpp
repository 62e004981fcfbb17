// Align, Report observations: the marked object's positions written for the Minor Planet Center,
// with the observatory code, the observer and the designation asked once and kept in the settings.

#include "sky/report.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "platform/ini_file.h"
#include "platform/install_paths.h"
#include "sky/record_sky.h"
#include "widgets/dialogs.h"
#include "widgets/image_list_box.h"

namespace {

const QString section = "report";

// The marked records in list order.
std::vector<const t_picture*> listed_records(const Ttovra_form& form) {
  std::vector<const t_picture*> records;
  for (int i = 0; i < form.image_list_box->count(); ++i)
    if (const t_picture* record = form.record_at(i)) records.push_back(record);
  return records;
}

}  // namespace

tovra::ReportDetails read_report_details(const tovra::IniFile& settings) {
  tovra::ReportDetails details;
  details.observatory_code = settings.read_string(section, "code", {});
  details.observer = settings.read_string(section, "observer", {});
  details.designation = settings.read_string(section, "designation", {});
  details.catalog = settings.read_string(section, "catalog", details.catalog);
  return details;
}

void write_report_details(tovra::IniFile& settings, const tovra::ReportDetails& details) {
  settings.write_string(section, "code", details.observatory_code.trimmed().toUpper());
  settings.write_string(section, "observer", details.observer.trimmed());
  settings.write_string(section, "designation", details.designation.trimmed());
  settings.write_string(section, "catalog", details.catalog.trimmed());
}

std::vector<tovra::Observation> marked_observations(const std::vector<const t_picture*>& records,
                                                    QStringList& passed_by) {
  std::vector<tovra::Observation> observations;
  for (const t_picture* record : records) {
    if (!record->object_mark) continue;
    const std::optional<tovra::SkyPosition> sky = mark_sky(*record);
    const bool utc = record->time && record->time->utc && record->object_time.isValid();
    if (!sky || !utc) {
      passed_by << record->name;
      continue;
    }
    observations.push_back({record->object_time.toUTC(), *sky});
  }
  return observations;
}

QString report_text(const QString& path, const tovra::ReportDetails& details,
                    const std::vector<tovra::Observation>& observations) {
  if (path.endsWith(".psv", Qt::CaseInsensitive)) return tovra::ades_report(details, observations);
  return tovra::mpc_report(details, observations);
}

void Ttovra_form::write_report(const QString& path) const {
  const QString settings_path = tovra::settings_files(places.exe_dir).read;
  const tovra::IniFile settings(settings_path);
  const tovra::ReportDetails details = read_report_details(settings);
  if (const QString problem = tovra::details_problem(details); !problem.isEmpty())
    throw std::runtime_error(QString("%1 Set the observatory code, observer and designation with Align, "
                                     "Observer and object, or in section [report] of %2.")
                                 .arg(problem, settings_path)
                                 .toStdString());
  QStringList passed_by;
  const std::vector<tovra::Observation> observations = marked_observations(listed_records(*this), passed_by);
  if (observations.empty()) {
    QString message =
        "No image has an object mark with sky coordinates and a UTC exposure time: mark the "
        "object with Align, Mark moving object on images with a world coordinate system.";
    if (!passed_by.isEmpty()) message += " Marked without them: " + passed_by.join(", ") + ".";
    throw std::runtime_error(message.toStdString());
  }
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(report_text(path, details, observations).toUtf8()) < 0 || !file.flush())
    throw std::runtime_error(QString("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

bool Ttovra_form::report_details_itemClick() {
  const tovra::SettingsFiles files = tovra::settings_files(places.exe_dir);
  tovra::ReportDetails details = read_report_details(tovra::IniFile(files.read));
  const tovra::FieldsRequest request{
      "Observer and object",
      "Kept in the settings for every report of observations.",
      {"Observatory code", "Observer", "Object designation", "Reference catalogue (ADES)"},
      {details.observatory_code, details.observer, details.designation, details.catalog}};
  const std::optional<QStringList> answer = tovra::dialogs().fields(this, request);
  if (!answer) return false;
  details = {answer->value(0), answer->value(1), answer->value(2), answer->value(3)};
  if (const QString problem = tovra::details_problem(details); !problem.isEmpty()) {
    tovra::dialogs().message(this, problem, "Observer and object", tovra::MessageIcon::warning);
    return false;
  }
  QDir().mkpath(QFileInfo(files.write).absolutePath());
  tovra::IniFile kept(files.write);
  write_report_details(kept, details);
  kept.save();
  return true;
}

void Ttovra_form::report_itemClick() {
  if (refuse_while_loading()) return;
  // Asked once, then kept: the first report asks who observed what from where.
  const tovra::IniFile settings(tovra::settings_files(places.exe_dir).read);
  if (!tovra::details_problem(read_report_details(settings)).isEmpty() && !report_details_itemClick()) return;
  tovra::FileRequest request;
  request.title = "Report observations";
  request.initial_dir = places.save_path;
  request.default_suffix = "txt";
  request.filter = "MPC 80-column report (*.txt)|*.txt|ADES PSV report (*.psv)|*.psv";
  request.confirm_overwrite = true;
  const QString path = tovra::dialogs().save_file(this, request);
  if (path.isEmpty()) return;
  write_report(path);
}
