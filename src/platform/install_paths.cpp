/*
 * Works out two places from the program's folder: where the documents lie and which settings file
 * to read and to write. The second builds on the first, since finding the documents apart from the
 * program rules out settings beside it. Folders are joined to names as plain text, so `exe_dir`
 * must end in '/'.
 */
#include "platform/install_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef TOVRA_INSTALLED_DOCUMENTS
#define TOVRA_INSTALLED_DOCUMENTS "../share/tovra"
#endif

namespace tovra {

namespace {

constexpr const char* help_document = "tovra.hlp";
constexpr const char* settings_name = "tovra.ini";

QString with_separator(const QString& dir) {
  return dir.endsWith('/') ? dir : dir + '/';
}

}  // namespace

const char* const installed_documents = TOVRA_INSTALLED_DOCUMENTS;

QString documents_dir(const QString& exe_dir, const QString& installed) {
  if (QFileInfo(exe_dir + help_document).isFile()) return exe_dir;
  // cleanPath drops a trailing '/', so it is put back: "/opt/bin/" with "../share/tovra" gives
  // "/opt/share/tovra/".
  const QString share = with_separator(QDir::cleanPath(exe_dir + installed));
  if (!exe_dir.isEmpty() && QFileInfo(share + help_document).isFile()) return share;
  return exe_dir;
}

SettingsFiles settings_files(const QString& exe_dir, bool beside_program, const QString& config_home) {
  const QString beside = exe_dir + settings_name;
  if (beside_program) return {beside, beside};
  const QString own = with_separator(config_home) + "tovra/" + settings_name;
  const bool read_beside = !QFileInfo::exists(own) && QFileInfo(beside).isFile();
  return {read_beside ? beside : own, own};
}

SettingsFiles settings_files(const QString& exe_dir) {
  // Also true when no help document is found at all, as documents_dir then falls back to
  // `exe_dir`.
  const bool portable = documents_dir(exe_dir) == exe_dir;
  const bool writable = !exe_dir.isEmpty() && QFileInfo(exe_dir).isWritable();
  return settings_files(exe_dir, portable && writable,
                        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

}  // namespace tovra
