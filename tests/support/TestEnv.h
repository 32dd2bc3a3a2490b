#pragma once
#include <QString>

// The temporary HOME of this test process (created before any Qt object).
QString TestHome();
// Removes every file below the temporary HOME, so a test starts from a fresh user.
void ResetTestHome();

#include <QByteArray>

// Whole-file helpers for fixtures; writeBytes fails the current test when the
// file cannot be written.
void writeBytes(const QString& path, const QByteArray& bytes);
QByteArray readBytes(const QString& path);
