#include "platform/fso/AtomicWrite.h"

#include <QFileInfo>
#include <QSaveFile>

bool ReplaceFileAtomically(const QString& path, const QByteArray& bytes, FileAccess access, QString* why) {
  const bool isNew = !QFileInfo::exists(path);
  QSaveFile out(path);
  auto fail = [&] {
    if (why) *why = out.errorString();
    out.cancelWriting();
    return false;
  };
  if (!out.open(QIODevice::WriteOnly)) return fail();
  if (isNew && access == FileAccess::UserOnly &&
      !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    return fail();
  if (out.write(bytes) != bytes.size()) return fail();
  if (!out.commit()) {
    if (why) *why = out.errorString();
    return false;
  }
  return true;
}

FileUpdateLock::FileUpdateLock(const QString& path) : m_lock(path + QStringLiteral(".lock")) {
  m_locked = m_lock.tryLock(5000);
}
