#pragma once
// The nineteen settings of the Options dialog: read as the dialog shows them,
// checked, and written all together with the process-wide values they feed.
#include "sqlserver/modOptions.h"

#include <QString>
#include <QtGlobal>

struct OptionsValues {
  bool AutoConnect = true;
  qint32 MaxRowsInDiffTable = 500;
  bool CaseSensitive = false;
  bool DataCaseSensitive = true;
  bool IgnoreWhitespace = true;
  bool IgnoreComments = true;
  bool IgnoreIndexes = false;
  bool CursorServerSide = true;  // CursorConnectionUseServer
  qint32 CacheSize = 5;
  bool IgnoreSysObjects = true;
  bool ShowDataCompOpt = true;
  bool PreserveDbSel = true;
  bool IgnoreColSeq = true;
  bool AutoSelTargetObj = true;
  bool AnalyzeConstraints = false;
  bool AutoSaveSchemas = false;
  bool FilterOfflineDbs = false;
  qint32 Timeout = 30;
  qint32 Provider = 1;  // 0 SQLNCLI11, 1 SQLOLEDB, 2 MSOLEDBSQL (kept as stored)
  // The SQL Server ODBC driver in force; saved as "OdbcDriver" unless the
  // environment variable QVX_ODBC_DRIVER chooses it for the run.
  QString OdbcDriver = QStringLiteral("FreeTDS");
};

// What the dialog shows when it opens: the process-wide values, and the
// registry for the settings read when needed. Re-reads PreserveDbSel into
// gblnPreserveDbSel.
OptionsValues LoadOptionsValues();

// The number a size box holds: its leading digits, 0 when it has none.
qint32 LeadingNumber(const QString& pstrText);

inline constexpr qint32 kMinMaxRows = 10;
inline constexpr qint32 kMinCacheSize = 1;
QString MaxRowsTooSmallMessage();
QString CacheSizeTooSmallMessage();

// The time-out text, trimmed: digits only, fitting a 32-bit number (0 = no limit).
bool ValidateTimeout(const QString& pstrTimeout, qint32& plngTimeout);
QString TimeoutNotValidMessage();  // "Timeout value is not valid and will be not changed."
QString TimeoutNotValidTitle();    // "Changes Not Saved"

// Writes the nineteen values in the dialog's order and sets their process-wide
// values. When a write fails, the values already written are put back and no
// process-wide value changes; pstrError then says why.
bool SaveOptionsValues(const OptionsValues& v, QString& pstrError);
