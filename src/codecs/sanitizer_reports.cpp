#include "codecs/sanitizer_reports.h"

#include <QList>
#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>

namespace tovra {

namespace {

// The folder of this program's sources, as the compiler saw this file's path.
QByteArray source_folder() {
  const QByteArray file(__FILE__);
  return file.left(file.lastIndexOf("/src/") + 5);
}

}  // namespace

bool reports_own_fault(const QByteArray& report) {
  static const QRegularExpression frame("^\\s*#\\d+ 0x[0-9a-f]+ ");
  const QByteArray ours = source_folder();
  for (const QByteArray& line : report.split('\n')) {
    // UndefinedBehaviorSanitizer names the place of the fault on its first line.
    if (line.contains(": runtime error: ")) return line.contains(ours);
    if (!frame.match(QString::fromUtf8(line)).hasMatch()) continue;
    if (line.contains(ours)) return true;
    // A frame in a shared library: the fault lies inside it.  Frames in neither are the
    // sanitizer's own interceptors, which stand in front of the code that called them.
    if (line.contains(".so")) return false;
  }
  return false;
}

void stop_on_own_fault(const QByteArray& report) {
  if (!sanitizer_build || !reports_own_fault(report)) return;
  std::fprintf(stderr, "A helper process found a fault in the program's own code:\n%s\n", report.constData());
  std::abort();
}

}  // namespace tovra
