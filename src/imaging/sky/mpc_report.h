#pragma once
// Reports of a moving object's positions for the Minor Planet Center: the 80-column observation
// lines with their header, and the same observations in the ADES pipe-separated form (PSV).
//
// An 80-column line, columns counted from 1: 1-5 the packed number of a numbered minor planet,
// 6-12 its packed provisional designation or the observer's temporary one, 15 "C" (a CCD
// observation), 16-32 the UTC date with the day's fraction ("2024 03 01.92396 "), 33-44 the right
// ascension ("HH MM SS.sss"), 45-56 the declination ("sDD MM SS.ss"), 78-80 the observatory code;
// the other columns blank.

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "imaging/sky/sky_wcs.h"

namespace tovra {

// One observation: the object's place and the middle of the exposure (UTC).
struct Observation {
  QDateTime time;
  SkyPosition position;
};

// Who observed what from where: kept in the settings, asked once.
struct ReportDetails {
  QString observatory_code;   // three letters or digits, such as "568" or "C51"
  QString observer;           // the observer's name, as "J. Smith"
  QString designation;        // a number ("433"), a provisional designation ("2024 AB12") or a temporary one
                              // ("TVR0001")
  QString catalog = "Gaia2";  // the reference catalogue of the astrometry, as ADES names it (astCat)
};

// How the designation is written: in the 80-column lines' columns 1-5 or 6-12, and in ADES.
struct Designation {
  QString packed_number;       // columns 1-5, empty unless numbered
  QString packed_provisional;  // columns 6-12 (provisional or temporary), empty when numbered
  QString ades_field;          // "permID", "provID" or "trkSub"
  QString ades_value;          // the unpacked form
};

// The designation in its packed and ADES forms; nullopt when `text` is none of the three kinds.
std::optional<Designation> parse_designation(const QString& text);

// What is wrong with `details` for a report, in a sentence; empty when nothing is.
QString details_problem(const ReportDetails& details);

// One 80-column observation line.  `details` must have no problem.
QString mpc_line(const ReportDetails& details, const Observation& observation);

// The 80-column report: the header lines (COD, OBS, MEA, ACK, NUM), then one line per
// observation in time order, each line ending with a line feed.
QString mpc_report(const ReportDetails& details, std::vector<Observation> observations);

// The ADES PSV report of the same observations: the header blocks, the column names, one row each.
QString ades_report(const ReportDetails& details, std::vector<Observation> observations);

}  // namespace tovra
