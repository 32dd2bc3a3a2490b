#include "platform/fso/AtomicWrite.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kBufferSize = 64 * 1024;

QString OsText(int number) { return QString::fromLocal8Bit(std::strerror(number)); }

QByteArray Native(const QString& path) { return QFileInfo(path).absoluteFilePath().toLocal8Bit(); }

bool WriteAll(int fd, const char* data, qsizetype size, int& number) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size_t(size));
    if (n < 0) {
      if (errno == EINTR) continue;
      number = errno;
      return false;
    }
    if (n == 0) {
      number = ENOSPC;
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

// A file system that cannot force a folder (EINVAL) has nothing to force.
void SyncFolder(const QString& file) {
  const int dir = ::open(Native(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  ::fsync(dir);
  ::close(dir);
}

// Our temporary files are named "<file>.<8 hex digits>.tmp".
bool IsTemporaryOf(const QByteArray& name, const QByteArray& prefix) {
  if (name.size() != prefix.size() + 12 || !name.startsWith(prefix) || !name.endsWith(".tmp")) return false;
  for (qsizetype i = prefix.size(); i < prefix.size() + 8; ++i) {
    const char c = name.at(i);
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool SameFile(int fd, const QByteArray& path) {
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && held.st_ino == named.st_ino &&
         held.st_dev == named.st_dev;
}

// A writer holds its temporary file locked from its creation to its rename or
// removal: one that can be locked was left by a writer that died (killed, or
// the machine stopped) and is removed. Only regular files of this user.
void RemoveStaleTemporaries(const QString& target) {
  const QFileInfo info(target);
  const QByteArray folder = Native(info.absolutePath());
  const QByteArray prefix = info.fileName().toLocal8Bit() + '.';
  DIR* dir = ::opendir(folder.constData());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (!IsTemporaryOf(name, prefix)) continue;
    const QByteArray path = folder + '/' + name;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, path))
      ::unlink(path.constData());
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace

AtomicFile::AtomicFile(const QString& path, FileAccess access) : m_path(path), m_access(access) {}

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::fail(const QString& what, int number) {
  if (m_error.isEmpty()) {
    m_errno = number;
    m_error = number ? what + QStringLiteral(": ") + OsText(number) : what;
  }
  // Removed while still locked: no sweeper takes it for a stale one meanwhile.
  if (!m_temp.isEmpty()) {
    ::unlink(Native(m_temp).constData());
    m_temp.clear();
  }
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  return false;
}

bool AtomicFile::open() {
  if (m_path.isEmpty()) return fail(QStringLiteral("No file name"), 0);
  const QFileInfo info(m_path);
  m_target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
  struct stat old {};
  const bool exists = ::stat(Native(m_target).constData(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) return fail(m_path + QStringLiteral(" is not a file"), 0);
  const mode_t mode = m_access == FileAccess::Default ? 0666 : 0600;  // the umask applies
  RemoveStaleTemporaries(m_target);
  for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
    m_temp = m_target + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QByteArray temp = Native(m_temp);
    m_fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (m_fd < 0 && errno != EEXIST) {
      const int number = errno;
      m_temp.clear();
      return fail(QStringLiteral("Cannot create a file beside ") + m_path, number);
    }
    // Locked for its whole life, so that no other copy takes it for a stale
    // one; a sweeper that got to it first removes it, and we take another name.
    if (m_fd >= 0 && (::flock(m_fd, LOCK_EX | LOCK_NB) != 0 || !SameFile(m_fd, temp))) {
      ::close(m_fd);
      m_fd = -1;
    }
  }
  if (m_fd < 0) {
    m_temp.clear();
    return fail(QStringLiteral("Cannot create a file beside ") + m_path, EEXIST);
  }
  if (exists) {
    // The replacement is the same file to everyone who could use the old one.
    if (::fchown(m_fd, old.st_uid, old.st_gid) != 0) {
      // Only root may give a file away; a file of our own is ours already.
    }
    const mode_t keep = m_access == FileAccess::Private ? 0600 : (old.st_mode & 07777);
    if (::fchmod(m_fd, keep) != 0) return fail(QStringLiteral("Cannot set the permissions of ") + m_path, errno);
  }
  m_buffer.reserve(kBufferSize);
  return true;
}

bool AtomicFile::flushBuffer() {
  if (failed()) return false;
  if (m_fd < 0) return fail(QStringLiteral("The file is not open"), 0);
  int number = 0;
  if (!WriteAll(m_fd, m_buffer.constData(), m_buffer.size(), number))
    return fail(QStringLiteral("Cannot write ") + m_path, number);
  m_buffer.clear();
  return true;
}

bool AtomicFile::write(const QByteArray& bytes) {
  if (failed()) return false;
  if (m_fd < 0 || m_prepared) return fail(QStringLiteral("The file is not open"), 0);
  if (m_buffer.size() + bytes.size() <= kBufferSize) {
    m_buffer += bytes;
    return true;
  }
  if (!flushBuffer()) return false;
  if (bytes.size() < kBufferSize) {
    m_buffer += bytes;
    return true;
  }
  int number = 0;
  if (!WriteAll(m_fd, bytes.constData(), bytes.size(), number))
    return fail(QStringLiteral("Cannot write ") + m_path, number);
  return true;
}

bool AtomicFile::prepare() {
  if (m_prepared) return true;
  if (!flushBuffer()) return false;
  if (::fsync(m_fd) != 0) return fail(QStringLiteral("Cannot write ") + m_path, errno);
  // Kept open, and so locked, until it is renamed or removed.
  m_prepared = true;
  return true;
}

bool AtomicFile::commit() {
  if (m_committed) return true;
  if (!prepare()) return false;
  if (::rename(Native(m_temp).constData(), Native(m_target).constData()) != 0)
    return fail(QStringLiteral("Cannot replace ") + m_path, errno);
  m_temp.clear();
  m_committed = true;
  // Every byte reached the disk at prepare(); closing only lets the lock go.
  ::close(m_fd);
  m_fd = -1;
  SyncFolder(m_target);
  return true;
}

void AtomicFile::discard() {
  if (!m_temp.isEmpty() && !m_committed) ::unlink(Native(m_temp).constData());
  m_temp.clear();
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
}

bool ReplaceFileAtomically(const QString& path, const QByteArray& bytes, FileAccess access, QString* why) {
  AtomicFile file(path, access);
  const bool ok = file.open() && file.write(bytes) && file.commit();
  if (!ok && why) *why = file.errorString();
  return ok;
}

// An flock() lock dies with its owner. The lock file is removed on release;
// a copy that locked a file another copy has just removed tries again, so
// two copies never hold two different files.
FileUpdateLock::FileUpdateLock(const QString& path) {
  m_name = Native(path + QStringLiteral(".lock"));
  const QByteArray& name = m_name;
  for (int waited = 0;; waited += 10) {
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      m_error = QStringLiteral("Cannot lock ") + path + QStringLiteral(": ") + OsText(errno);
      return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      struct stat held {}, named {};
      if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0 && held.st_ino == named.st_ino &&
          held.st_dev == named.st_dev) {
        m_fd = fd;
        return;
      }
      ::close(fd);
      continue;
    }
    const int number = errno;
    ::close(fd);
    if (number != EWOULDBLOCK && number != EINTR) {
      m_error = QStringLiteral("Cannot lock ") + path + QStringLiteral(": ") + OsText(number);
      return;
    }
    if (waited >= 5000) {
      m_error = QStringLiteral("Another running copy of the program holds ") + path;
      return;
    }
    QThread::msleep(10);
  }
}

FileUpdateLock::~FileUpdateLock() {
  if (m_fd < 0) return;
  // Removed while still held: whoever opens the name next gets a new file.
  ::unlink(m_name.constData());
  ::close(m_fd);
}
