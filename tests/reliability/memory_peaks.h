#pragma once
// The peaks of this process's memory so far, from /proc/self/status: resident memory (VmHWM) and
// address space (VmPeak).  The address space also counts what a library reserves and never
// touches, such as a 2 GB buffer for a chunk that the file does not hold.

#include <QFile>
#include <QString>

struct MemoryPeaks {
  qint64 resident_mib = 0;
  qint64 address_space_mib = 0;
};

inline MemoryPeaks memory_peaks() {
  MemoryPeaks peaks;
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return peaks;
  for (const QByteArray& line : status.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 2) continue;
    if (fields[0] == "VmHWM:") peaks.resident_mib = fields[1].toLongLong() / 1024;
    if (fields[0] == "VmPeak:") peaks.address_space_mib = fields[1].toLongLong() / 1024;
  }
  return peaks;
}

// What one bad input may cost the process: a few hundred megabytes.
constexpr qint64 resident_limit_mib = 300;
constexpr qint64 address_space_growth_limit_mib = 256;

// An empty text when the peaks after a step stay within the limits, else what went beyond them.
inline QString memory_overrun(const MemoryPeaks& before, const MemoryPeaks& after) {
  if (after.resident_mib <= 0) return "no memory figures in /proc/self/status";
  if (after.resident_mib > resident_limit_mib)
    return QString("resident memory peaked at %1 MiB").arg(after.resident_mib);
  if (after.address_space_mib - before.address_space_mib > address_space_growth_limit_mib)
    return QString("the address space grew by %1 MiB")
        .arg(after.address_space_mib - before.address_space_mib);
  return {};
}
