#pragma once
#include <QString>

// The temporary HOME of this test process (created before any Qt object).
QString TestHome();
// Removes every file below the temporary HOME, so a test starts from a fresh user.
void ResetTestHome();

#include <QByteArray>
#include <QtGlobal>

// Whole-file helpers for fixtures; writeBytes fails the current test when the
// file cannot be written.
void writeBytes(const QString& path, const QByteArray& bytes);
QByteArray readBytes(const QString& path);

// While alive, no file of this process can grow past `bytes` (a write beyond
// fails as on a full disk).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(qint64 bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  qint64 m_previous;
};
