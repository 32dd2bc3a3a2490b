#pragma once
// Stored form of registered servers' passwords: "DPAPI1:" followed by the
// upper-case hexadecimal of the protected UTF-16LE bytes. Memory always holds
// the clear password; only the store holds the protected form.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

inline constexpr const char* kProtectedPrefix = "DPAPI1:";
inline constexpr qint32 kErrCryptProtectFailed = -2147220991;    // 0x80040201
inline constexpr qint32 kErrCryptUnprotectFailed = -2147220990;  // 0x80040202
inline constexpr qint32 kErrTypeMismatch = 13;                   // a non-hex digit in a stored value

// Why a protection or unprotection failed; callers log it with LogError.
struct CryptoFailure {
  qint32 Number = 0;
  QString Source;  // "modPasswordCrypto"
  QString Description;
};

bool IsProtectedString(const QString& text);
QString BytesToHex(const QByteArray& bytes);
// `ok` turns false on a character outside 0-9, A-F, a-f; "" gives one zero byte.
QByteArray HexToBytes(const QString& hex, bool* ok = nullptr);

// The stored form of `clear` ("" for ""). False on failure: `stored` is then
// left as it was and `failure` says why. The machine-scope flag is accepted for
// the callers' sake; protection here is always for the current user.
bool ProtectString(const QString& clear, bool machineScope, QString& stored,
                   CryptoFailure* failure = nullptr);

// The clear password of a stored value: "" for "", an unprefixed value as it
// is. False when a protected value cannot be opened (another user's or
// machine's key, damaged text): `clear` is then left as it was, so callers can
// tell a failure from an empty password and keep the stored value.
bool UnprotectString(const QString& stored, QString& clear, CryptoFailure* failure = nullptr);

// Hands UnprotectString to the registered-server readers of the core; start-up
// calls it once, before the server list is first read.
void InstallPasswordUnprotector();
