#pragma once
// Splitting of a whole command-line text as the Windows program receives it:
// blanks and tabs separate arguments outside double quotes; the quotes stay in
// the argument (the parser strips them where a value needs it).
#include <QString>
#include <QStringList>

QStringList SplitCommandLine(const QString& pstrText);
