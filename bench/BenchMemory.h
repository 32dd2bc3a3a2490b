#pragma once
// Resident memory of the benchmark process (Linux /proc), for peak figures
// measured around one step.
#include <QByteArray>
#include <QFile>

inline qint64 StatusKb(const char* field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
  return 0;
}
// Resets the peak to now (Linux: clear_refs 5) and returns the resident size in bytes.
inline qint64 ResetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
  return StatusKb("VmRSS:") * 1024;
}
inline qint64 PeakBytes() { return StatusKb("VmHWM:") * 1024; }
