#include "codecs/sanitizer_reports.h"

#include <QList>
#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>

namespace tovra {

bool reports_own_fault(const QByteArray& report) {
  static const QRegularExpression frame("^\\s*#\\d+ 0x[0-9a-f]+( in (\\S+))?");
  for (const QByteArray& line : report.split('\n')) {
    // Only the program's own code is built with UndefinedBehaviorSanitizer.
    if (line.contains(": runtime error: ")) return true;
    const QRegularExpressionMatch match = frame.match(QString::fromUtf8(line));
    if (!match.hasMatch()) continue;
    if (match.captured(2).startsWith("tovra::")) return true;
    // A frame in a shared library: the fault lies inside it.  Frames in neither are the
    // sanitizer's own interceptors and inlined library templates, which stand in front of the
    // code that called them.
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
