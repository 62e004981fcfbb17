#include "platform/browser.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace tovra {

QString exec_program(const QString& exec_value) {
  const QString text = exec_value.trimmed();
  if (!text.startsWith('"')) return text.section(' ', 0, 0, QString::SectionSkipEmpty);
  QString program;
  for (qsizetype i = 1; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == '"') return program;
    program += (c == '\\' && i + 1 < text.size()) ? text[++i] : c;
  }
  return {};  // no closing quote: not a usable command
}

QString desktop_entry_exec(const QString& desktop_file_text) {
  bool in_entry = false;
  for (const QString& raw : desktop_file_text.split('\n')) {
    const QString line = raw.trimmed();
    if (line.startsWith('[')) {
      in_entry = line == "[Desktop Entry]";
      continue;
    }
    if (!in_entry || !line.startsWith("Exec")) continue;
    const qsizetype equals = line.indexOf('=');
    if (equals < 0 || line.left(equals).trimmed() != "Exec") continue;
    const QString value = line.mid(equals + 1).trimmed();
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
      if (value[i] != '\\' || i + 1 == value.size()) {
        unescaped += value[i];
        continue;
      }
      const QChar next = value[++i];
      if (next == 's')
        unescaped += ' ';
      else if (next == 'n')
        unescaped += '\n';
      else if (next == 't')
        unescaped += '\t';
      else if (next == 'r')
        unescaped += '\r';
      else if (next == '\\')
        unescaped += '\\';
      else
        unescaped += QString('\\') + next;  // left for the Exec quoting rules
    }
    return unescaped;
  }
  return {};
}

QString find_desktop_file(const QString& desktop_id, const QStringList& application_dirs) {
  if (desktop_id.isEmpty() || desktop_id.contains('/')) return {};
  for (const QString& dir : application_dirs) {
    const QString path = dir + "/" + desktop_id;
    if (QFileInfo(path).isFile()) return path;
  }
  return {};
}

namespace {

class DesktopBrowser final : public Browser {
 public:
  QString default_program() override {
    QProcess query;
    query.start("xdg-mime", {"query", "default", "text/html"});
    if (!query.waitForFinished(5000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
      return {};
    const QString desktop_id =
        QString::fromLocal8Bit(query.readAllStandardOutput()).section('\n', 0, 0).trimmed();
    const QString path = find_desktop_file(
        desktop_id, QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return {};
    return exec_program(desktop_entry_exec(QString::fromUtf8(file.readAll())));
  }

  void start(const QString& program, const QString& document) override {
    QProcess::startDetached(program, {document});
  }
};

DesktopBrowser desktop_browser;
Browser* current = &desktop_browser;

}  // namespace

Browser& browser() {
  return *current;
}

void set_browser(Browser* replacement) {
  current = replacement ? replacement : &desktop_browser;
}

}  // namespace tovra
