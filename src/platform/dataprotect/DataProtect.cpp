#include "platform/dataprotect/DataProtect.h"

#include "platform/paths/SpecialFolders.h"

#include <QDir>
#include <QFile>

#include <sodium.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned char kBlobFormat = 1;  // first byte of every blob
constexpr size_t kHeaderSize = 1 + crypto_secretbox_NONCEBYTES;
constexpr size_t kKeySize = crypto_secretbox_KEYBYTES;

// Holds the key and wipes it when done.
struct Key {
  unsigned char bytes[kKeySize];
  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() { sodium_memzero(bytes, sizeof bytes); }
};

void SetError(DataProtectError* out, DataProtectError e) {
  if (out) *out = e;
}

bool ReadAll(int fd, unsigned char* buf, size_t len) {
  size_t done = 0;
  while (done < len) {
    const ssize_t n = ::read(fd, buf + done, len - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const unsigned char* buf, size_t len) {
  size_t done = 0;
  while (done < len) {
    const ssize_t n = ::write(fd, buf + done, len - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string NativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Reads an existing key file. A key file must be a regular file of ours that
// nobody else can read or write; anything else is refused rather than used.
DataProtectError ReadKey(const std::string& path, Key& key) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return DataProtectError::KeyUnavailable;
  struct stat st {};
  DataProtectError result = DataProtectError::None;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result = DataProtectError::KeyUnavailable;
  } else if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    result = DataProtectError::KeyInsecure;
  } else if (st.st_size != static_cast<off_t>(kKeySize) || !ReadAll(fd, key.bytes, kKeySize)) {
    result = DataProtectError::KeyUnavailable;
  }
  ::close(fd);
  return result;
}

// Makes a new key file. The key is written to a private temporary file first
// and then hard-linked to its name, so the name never shows a half-written
// key and a concurrent creator's key is never overwritten.
DataProtectError CreateKey(const QString& folder, const std::string& path, Key& key) {
  if (!QDir(folder).exists()) {
    if (!QDir().mkpath(folder)) return DataProtectError::KeyUnavailable;
    ::chmod(NativePath(folder).c_str(), 0700);
  }
  std::string tmp = NativePath(folder + QStringLiteral("/.dataprotect.key.XXXXXX"));
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return DataProtectError::KeyUnavailable;
  randombytes_buf(key.bytes, kKeySize);
  const bool written = ::fchmod(fd, 0600) == 0 && WriteAll(fd, key.bytes, kKeySize) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written) {
    ::unlink(tmp.c_str());
    return DataProtectError::KeyUnavailable;
  }
  const int linked = ::link(tmp.c_str(), path.c_str());
  const int linkErrno = errno;
  ::unlink(tmp.c_str());
  if (linked == 0) return DataProtectError::None;
  if (linkErrno == EEXIST) return ReadKey(path, key);  // another process was first
  return DataProtectError::KeyUnavailable;
}

DataProtectError LoadKey(bool create, Key& key) {
  const QString folder = ProgramConfigFolder();
  if (folder.isEmpty()) return DataProtectError::KeyUnavailable;
  const std::string path = NativePath(DataProtectKeyPath());
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
    return create ? CreateKey(folder, path, key) : DataProtectError::KeyUnavailable;
  }
  return ReadKey(path, key);
}

bool InitSodium() { return sodium_init() >= 0; }

}  // namespace

QString DataProtectKeyPath() {
  return QDir::cleanPath(ProgramConfigFolder() + QStringLiteral("/dataprotect.key"));
}

bool ProtectBytes(const QByteArray& clear, QByteArray& blob, DataProtectError* error) {
  if (!InitSodium()) {
    SetError(error, DataProtectError::CryptoInit);
    return false;
  }
  Key key;
  if (const DataProtectError e = LoadKey(true, key); e != DataProtectError::None) {
    SetError(error, e);
    return false;
  }
  QByteArray out(static_cast<qsizetype>(kHeaderSize + crypto_secretbox_MACBYTES) + clear.size(), '\0');
  auto* p = reinterpret_cast<unsigned char*>(out.data());
  p[0] = kBlobFormat;
  randombytes_buf(p + 1, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(p + kHeaderSize, reinterpret_cast<const unsigned char*>(clear.constData()),
                        static_cast<unsigned long long>(clear.size()), p + 1, key.bytes);
  blob = out;
  SetError(error, DataProtectError::None);
  return true;
}

bool UnprotectBytes(const QByteArray& blob, QByteArray& clear, DataProtectError* error) {
  if (!InitSodium()) {
    SetError(error, DataProtectError::CryptoInit);
    return false;
  }
  const auto minSize = static_cast<qsizetype>(kHeaderSize + crypto_secretbox_MACBYTES);
  if (blob.size() < minSize || static_cast<unsigned char>(blob.at(0)) != kBlobFormat) {
    SetError(error, DataProtectError::BadBlob);
    return false;
  }
  Key key;
  if (const DataProtectError e = LoadKey(false, key); e != DataProtectError::None) {
    SetError(error, e);
    return false;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(blob.constData());
  QByteArray out(blob.size() - minSize, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(out.data()), p + kHeaderSize,
                                 static_cast<unsigned long long>(blob.size()) - kHeaderSize, p + 1,
                                 key.bytes) != 0) {
    SetError(error, DataProtectError::NotAuthentic);
    return false;
  }
  clear = out;
  SetError(error, DataProtectError::None);
  return true;
}

QString DataProtectErrorText(DataProtectError error) {
  switch (error) {
    case DataProtectError::None: return QStringLiteral("no error");
    case DataProtectError::KeyUnavailable: return QStringLiteral("the protection key is missing or cannot be read");
    case DataProtectError::KeyInsecure: return QStringLiteral("the protection key file is open to other users and was not used");
    case DataProtectError::BadBlob: return QStringLiteral("the protected value is malformed");
    case DataProtectError::NotAuthentic: return QStringLiteral("the protected value was made with another key or was altered");
    case DataProtectError::CryptoInit: return QStringLiteral("the crypto library could not start");
  }
  return QString();
}
