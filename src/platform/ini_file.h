#pragma once
// An INI file with the reading rules the program relies on: a missing value, or one that is not
// an integer where an integer is read, gives the caller's default; booleans are integers and
// any non-zero value is true; a value that is present but empty is empty.  Sections and keys
// match without regard to case, and an existing file keeps its order, its unknown sections and
// keys, and backslashes as they stand (C:\sky\ stays C:\sky\).
//
// A value is one line of text, and reading trims the blanks at its ends.  So that every value that
// can be written reads back as it was, one with a blank or tab at either end, or one that is itself
// enclosed in double quotes, is written between double quotes, and reading takes one pair of
// enclosing double quotes away (as Windows reads INI files); ordinary values are written bare.  A
// line break cannot be kept at all: writing one is refused (IniError), so that a value can never
// plant sections or keys of its own.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tovra {

class IniError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class IniFile {
 public:
  // What a new IniFile starts from: the file's present content, or nothing (so that saving
  // replaces the whole file and leaves nothing of the old one behind).
  enum class Start { from_file, empty };

  // Opens `path`; a missing or unreadable file reads as empty.
  explicit IniFile(QString path, Start start = Start::from_file);
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  const QString& path() const { return path_; }
  bool value_exists(const QString& section, const QString& key) const;
  bool section_exists(const QString& section) const;
  // The names of every section, as the file spells them, in no particular order.
  QStringList section_names() const;

  QString read_string(const QString& section, const QString& key, const QString& fallback) const;
  int read_integer(const QString& section, const QString& key, int fallback) const;
  bool read_bool(const QString& section, const QString& key, bool fallback) const;
  // A decimal number written with a point (as QString::number writes it), or nullopt when the key
  // is missing or its value is not a finite number.
  std::optional<double> read_number(const QString& section, const QString& key) const;

  // Throws IniError when the section, key or value holds a line break (see ini_can_hold).
  void write_string(const QString& section, const QString& key, const QString& value);
  void write_integer(const QString& section, const QString& key, int value);
  void write_bool(const QString& section, const QString& key, bool value);
  void erase_section(const QString& section);

  // Writes the file: to a temporary file beside it, then renamed over the old one, so a failed
  // write leaves the old file whole.  Throws IniError naming the file when it cannot be written.
  void save() const;

 private:
  struct Data;
  QString path_;
  std::unique_ptr<Data> data_;
};

// Whether `text` can be written as a section name, key or value: false when it holds a line break
// (a carriage return or a line feed) or a NUL.
bool ini_can_hold(const QString& text);

// The integer that an INI value spells (decimal with an optional sign, or hexadecimal after "0x"
// or "$"), or `fallback` when it spells none or is out of the 32-bit range.
int ini_integer(const QString& text, int fallback);

}  // namespace tovra
