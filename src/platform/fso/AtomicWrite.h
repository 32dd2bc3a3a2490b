#pragma once
// Replacing a whole file so that a failure never leaves a half-written file
// in place of the old one, and changing a shared file under a lock so that two
// running copies of the program do not lose each other's changes.
#include <QByteArray>
#include <QString>

enum class FileAccess {
  Default,   // a new file gets the usual permissions; an existing one keeps its own
  UserOnly,  // a new file is readable and writable by its owner alone; an existing one keeps its own
  Private,   // readable and writable by its owner alone, an existing file tightened to that
};

// A file replaced whole. The new content goes into a temporary file beside
// it, every write checked; commit() forces it to the disk, renames it over
// the file and forces the folder. Until commit() succeeds the old file is
// untouched, whatever failed (a full disk, a size limit) and even when the
// process is killed; an object destroyed uncommitted removes its temporary
// file. A symbolic link is followed: the file it names is replaced. The
// temporary file stays locked while its writer lives: open() removes those
// of the same file left by a writer that died ("<file>.<8 hex digits>.tmp").
class AtomicFile {
 public:
  AtomicFile(const QString& path, FileAccess access);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool open();
  // Buffered; false once any step has failed.
  bool write(const QByteArray& bytes);
  // The whole content on the disk, not yet in place: files that belong
  // together are prepared first and then put in place one after the other.
  bool prepare();
  // prepare() when not done, then the rename.
  bool commit();
  void discard();

  bool failed() const { return !m_error.isEmpty(); }
  // Why it failed, e.g. "No space left on device"; the OS error number in error().
  QString errorString() const { return m_error; }
  int error() const { return m_errno; }
  QString path() const { return m_path; }

 private:
  bool fail(const QString& what, int number);
  bool flushBuffer();

  QString m_path;    // as given
  QString m_target;  // the file replaced (a link followed)
  QString m_temp;
  FileAccess m_access;
  int m_fd = -1;
  QByteArray m_buffer;
  bool m_prepared = false;
  bool m_committed = false;
  QString m_error;
  int m_errno = 0;
};

// Writes the bytes through an AtomicFile. False, with the reason in `why`,
// when any step failed; the old file is then as it was.
bool ReplaceFileAtomically(const QString& path, const QByteArray& bytes, FileAccess access,
                           QString* why = nullptr);

// Holds an exclusive lock on the file `path` + ".lock" while alive. The lock
// belongs to the process: when its owner dies, however it died, the next
// copy takes it at once; a lock file left behind (or half written by an
// earlier build) blocks nobody. Waits up to five seconds for a live owner.
class FileUpdateLock {
 public:
  explicit FileUpdateLock(const QString& path);
  ~FileUpdateLock();
  FileUpdateLock(const FileUpdateLock&) = delete;
  FileUpdateLock& operator=(const FileUpdateLock&) = delete;
  bool locked() const { return m_fd >= 0; }
  QString errorString() const { return m_error; }

 private:
  int m_fd = -1;
  QByteArray m_name;
  QString m_error;
};
