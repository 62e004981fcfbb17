#pragma once
// The details of a report of observations kept in the settings file (section "report": code,
// observer, designation, catalog), and the observations of a set's marked images.

#include <QStringList>
#include <vector>

#include "imaging/sky/mpc_report.h"

class t_picture;

namespace tovra {
class IniFile;
}

tovra::ReportDetails read_report_details(const tovra::IniFile& settings);
void write_report_details(tovra::IniFile& settings, const tovra::ReportDetails& details);

// The observation of each marked record in `records`: the sky at its mark and the middle of its
// exposure in UTC.  The names of marked records that give none (no sky coordinates, no time, or a
// camera clock of unknown zone) are added to `passed_by`.
std::vector<tovra::Observation> marked_observations(const std::vector<const t_picture*>& records,
                                                    QStringList& passed_by);

// The report's text for the file `path`: ADES PSV for a name ending in ".psv", else the 80-column
// lines.
QString report_text(const QString& path, const tovra::ReportDetails& details,
                    const std::vector<tovra::Observation>& observations);
