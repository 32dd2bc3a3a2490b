#pragma once
// Protection of small secrets (stored passwords) for the current user.
// Bytes are sealed with libsodium's secret box under a random key that lives
// in a file of the program's config folder, readable by the user alone. The
// key file is made on the first protection and reused from then on; a blob
// can only be opened with the key it was sealed with.
#include <QByteArray>
#include <QString>

enum class DataProtectError : int {
  None = 0,
  KeyUnavailable = 1,  // key file missing, unreadable, malformed or not creatable
  KeyInsecure = 2,     // key file not ours or open to other users: refused
  BadBlob = 3,         // not a blob of this facility (too short, unknown format)
  NotAuthentic = 4,    // sealed with another key, or altered
  CryptoInit = 5,      // the crypto library could not start
};

// Seals `clear` into `blob`. On failure `blob` is left as it was and the
// reason goes to `error` when given.
bool ProtectBytes(const QByteArray& clear, QByteArray& blob, DataProtectError* error = nullptr);

// Opens a blob made by ProtectBytes. Never creates a key. On failure `clear`
// is left as it was.
bool UnprotectBytes(const QByteArray& blob, QByteArray& clear, DataProtectError* error = nullptr);

// A short English text for the error, for log lines and messages.
QString DataProtectErrorText(DataProtectError error);

// Where the key lives (for tests and diagnostics).
QString DataProtectKeyPath();
