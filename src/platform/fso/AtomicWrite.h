#pragma once
// Replacing a whole file so that a failure never leaves a half-written file
// in place of the old one, and changing a shared file under a lock so that two
// running copies of the program do not lose each other's changes.
#include <QByteArray>
#include <QLockFile>
#include <QString>

enum class FileAccess {
  Default,   // a new file gets the usual permissions
  UserOnly,  // a new file is readable and writable by its owner alone
};

// Writes the bytes into a temporary file beside `path` and renames it over the
// file only when every byte reached the disk. An existing file keeps its
// permissions. False, with the reason in `why`, when any step failed; the old
// file is then as it was.
bool ReplaceFileAtomically(const QString& path, const QByteArray& bytes, FileAccess access,
                           QString* why = nullptr);

// Holds the lock file `path` + ".lock" while alive; a copy that died holding
// it does not block (a stale lock is taken over).
class FileUpdateLock {
 public:
  explicit FileUpdateLock(const QString& path);
  bool locked() const { return m_locked; }

 private:
  QLockFile m_lock;
  bool m_locked = false;
};
