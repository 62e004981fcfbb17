#include "platform/ini_file.h"

#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <cmath>
#include <limits>

namespace tovra {

struct IniFile::Data {
  // Not UTF-8 aware, no multi-keys, no multi-line values: plain Windows INI text.
  CSimpleIniA ini{false, false, false};
};

namespace {

// The largest settings or alignment file that is read: a set of ten thousand pictures takes
// about a megabyte.
constexpr qint64 max_ini_bytes = qint64(64) << 20;

QByteArray bytes(const QString& text) {
  return text.toUtf8();
}

bool is_blank(QChar c) {
  return c == ' ' || c == '\t';
}

bool enclosed_in_quotes(const QString& text) {
  return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

// The value as the file holds it: quoted when reading would otherwise change it.
QString stored_value(const QString& value) {
  if (value.isEmpty()) return value;
  if (is_blank(value.front()) || is_blank(value.back()) || enclosed_in_quotes(value))
    return '"' + value + '"';
  return value;
}

// The value that the file's text stands for: without one pair of enclosing quotes.
QString read_value(const char* text) {
  const QString value = QString::fromUtf8(text);
  return enclosed_in_quotes(value) ? value.mid(1, value.size() - 2) : value;
}

}  // namespace

IniFile::IniFile(QString path, Start start) : path_(std::move(path)), data_(std::make_unique<Data>()) {
  data_->ini.SetSpaces(false);  // key=value, as Windows writes it
  if (start == Start::empty) return;
  // Only a regular file is read, opened without waiting: a FIFO of that name would wait for a
  // writer for ever, and a device such as /dev/zero never ends.  Such a name reads as empty, as an
  // unreadable file does, and so does a file far larger than any settings or alignment file.
  const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat status = {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > max_ini_bytes) {
    ::close(fd);
    return;
  }
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return;
  }
  const QByteArray content = file.readAll();
  data_->ini.LoadData(content.constData(), size_t(content.size()));
}

IniFile::~IniFile() = default;

bool IniFile::value_exists(const QString& section, const QString& key) const {
  return data_->ini.GetValue(bytes(section).constData(), bytes(key).constData(), nullptr) != nullptr;
}

bool IniFile::section_exists(const QString& section) const {
  return data_->ini.GetSection(bytes(section).constData()) != nullptr;
}

QStringList IniFile::section_names() const {
  CSimpleIniA::TNamesDepend sections;
  data_->ini.GetAllSections(sections);
  QStringList names;
  for (const auto& entry : sections) names << QString::fromUtf8(entry.pItem);
  return names;
}

QString IniFile::read_string(const QString& section, const QString& key, const QString& fallback) const {
  const char* value = data_->ini.GetValue(bytes(section).constData(), bytes(key).constData(), nullptr);
  return value ? read_value(value) : fallback;
}

bool ini_can_hold(const QString& text) {
  return !text.contains('\n') && !text.contains('\r') && !text.contains(QChar(0));
}

int ini_integer(const QString& text, int fallback) {
  QString t = text.trimmed();
  bool ok = false;
  qlonglong value = 0;
  if (t.startsWith("0x", Qt::CaseInsensitive) && t.size() > 2)
    value = t.mid(2).toLongLong(&ok, 16);
  else if (t.startsWith('$') && t.size() > 1)
    value = t.mid(1).toLongLong(&ok, 16);
  else
    value = t.toLongLong(&ok, 10);
  if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    return fallback;
  return int(value);
}

int IniFile::read_integer(const QString& section, const QString& key, int fallback) const {
  const char* value = data_->ini.GetValue(bytes(section).constData(), bytes(key).constData(), nullptr);
  return value ? ini_integer(read_value(value), fallback) : fallback;
}

bool IniFile::read_bool(const QString& section, const QString& key, bool fallback) const {
  return read_integer(section, key, fallback ? 1 : 0) != 0;
}

std::optional<double> IniFile::read_number(const QString& section, const QString& key) const {
  bool ok = false;
  const double value = QLocale::c().toDouble(read_string(section, key, {}).trimmed(), &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

void IniFile::write_string(const QString& section, const QString& key, const QString& value) {
  for (const QString* text : {&section, &key, &value}) {
    if (!ini_can_hold(*text)) {
      throw IniError(QString("Unable to write to %1: a line break cannot be stored in it (\"%2\")")
                         .arg(path_, QString(*text).replace('\n', "\\n").replace('\r', "\\r"))
                         .toStdString());
    }
  }
  data_->ini.SetValue(bytes(section).constData(), bytes(key).constData(),
                      bytes(stored_value(value)).constData());
}

void IniFile::write_integer(const QString& section, const QString& key, int value) {
  write_string(section, key, QString::number(value));
}

void IniFile::write_bool(const QString& section, const QString& key, bool value) {
  write_string(section, key, value ? "1" : "0");
}

void IniFile::erase_section(const QString& section) {
  data_->ini.Delete(bytes(section).constData(), nullptr);
}

void IniFile::save() const {
  std::string text;
  if (data_->ini.Save(text, false) < 0) throw IniError(("Unable to write to " + path_).toStdString());
  // Unbuffered, so that a short write (a full disk) shows in write()'s count: a buffered
  // QSaveFile loses the error of its final flush and commits a truncated file.
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
      file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit())
    throw IniError(("Unable to write to " + path_).toStdString());
}

}  // namespace tovra
