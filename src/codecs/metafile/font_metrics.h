#pragma once
// The vertical design metrics of the font file that a QFont resolves to.

#include <QFont>

namespace tovra::gdi {

// Ascent and descent per em: the font's horizontal header values (hhea), which Windows' own
// core fonts share with their Windows metrics; Qt's metrics when the file cannot be read.
struct EmMetrics {
  double ascent = 0, descent = 0;
};
EmMetrics em_metrics(const QFont& font);

}  // namespace tovra::gdi
