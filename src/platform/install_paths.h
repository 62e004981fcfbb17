#pragma once
// Where the program finds its documents and keeps its settings file, whether it runs from its
// build folder or a portable copy (everything beside the program) or installed (the program in
// bin/, its documents in share/tovra/, the settings in the user's configuration folder).

#include <QString>

namespace tovra {

// The installed documents' folder relative to the installed program's folder ("../share/tovra").
extern const char* const installed_documents;

// The folder of the help document and the web page, with its trailing '/': `exe_dir` when the help
// document lies beside the program, else `exe_dir` + `installed` when the help document is there,
// else `exe_dir` (where the program has always looked).
QString documents_dir(const QString& exe_dir, const QString& installed = installed_documents);

// Where the settings are read from and written to.
struct SettingsFiles {
  QString read;
  QString write;
};

// With `beside_program` (a portable copy whose folder can be written) both are "tovra.ini" in
// `exe_dir`.  Otherwise the settings are the user's own, `config_home`/tovra/tovra.ini, and are
// read from beside the program as long as the user has no file of their own.
SettingsFiles settings_files(const QString& exe_dir, bool beside_program, const QString& config_home);

// The same for this machine: beside the program when its folder can be written and its documents
// are not installed apart from it; else under $XDG_CONFIG_HOME (~/.config when unset).
SettingsFiles settings_files(const QString& exe_dir);

}  // namespace tovra
