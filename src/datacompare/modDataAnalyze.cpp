#include "datacompare/modDataAnalyze.h"

#include "core/mdlLog.h"
#include "core/mdlMain_Names.h"
#include "datacompare/DiffGrid.h"
#include "core/NumberText.h"
#include "core/mdlMisc_Text.h"
#include "platform/ado/AdoError.h"
#include "platform/ado/AdoRecordset.h"
#include "sqlserver/mdlData.h"

#include <cmath>
#include <utility>

void ColumnValueCounter::Add(const QVariant& pvarValue) {
  const bool isNull = !pvarValue.isValid() || pvarValue.isNull();
  const QString text = DataValueText(pvarValue);
  qint32 at = -1;
  if (isNull) {
    at = m_null;
    if (at < 0) m_null = at = m_values.size();
  } else {
    auto it = m_index.find(text);
    if (it == m_index.end()) it = m_index.insert(text, m_values.size());
    at = *it;
  }
  if (at == m_values.size()) {
    TwoStr entry;
    entry.Str1 = text;
    entry.Lng1 = at;
    if (isNull) entry.Str2 = kNullText;
    m_values.append(entry);
  }
  ++m_values[at].Lng2;
}

bool IsNullValueEntry(const TwoStr& pEntry) { return pEntry.Str2 == kNullText; }

QList<TwoStr> ColumnValueCounter::Take() {
  m_index.clear();
  m_null = -1;
  return std::exchange(m_values, {});
}

QString BuildAnalyzeColumnSql(const QString& pstrColumn, qint64 plngRecords, qint64 plngRecordCount,
                              const QString& pstrExtTableName) {
  const qint64 n = qMax<qint64>(1, plngRecords);
  QString sql = QStringLiteral("SELECT ");
  if (n < plngRecordCount) sql += QStringLiteral("TOP ") + QString::number(n) + QLatin1Char(' ');
  return sql + WrapStringIntoBrackets(pstrColumn) + QStringLiteral(" FROM ") + pstrExtTableName;
}

qint64 ValidateRecordsToAnalyze(const QString& pstrText, qint64 plngRecordCount) {
  const QString text = pstrText.trimmed();
  if (text.isEmpty()) return plngRecordCount;
  bool numeric = false;
  QString(text).remove(QLatin1Char(',')).toDouble(&numeric);
  if (!numeric) return plngRecordCount;
  // As StringToLong reads it (halves to even), but past 32 bits too.
  const double n = std::nearbyint(parseNumber(text).value_or(0.0));
  return n >= 1 && n < double(plngRecordCount) ? qint64(n) : plngRecordCount;
}

AnalyzeStatus AnalyzeColumn(const AdoConnectionPtr& pcn, const QString& pstrColumn, qint64 plngRecords,
                            qint64 plngRecordCount, const QString& pstrExtTableName, AnalyzeProgress* pProgress,
                            QList<TwoStr>& parrValues) {
  parrValues.clear();
  const qint64 n = qMax<qint64>(1, plngRecords);
  const qint64 rows = n >= plngRecordCount ? plngRecordCount : n;
  AdoRecordsetPtr rs;
  if (GetAdoRS_FAST(pcn, 1, BuildAnalyzeColumnSql(pstrColumn, n, plngRecordCount, pstrExtTableName), rs) == -1 ||
      !rs)
    return AnalyzeStatus::Failed;
  ColumnValueCounter counter;
  AnalyzeStatus status = AnalyzeStatus::Done;
  try {
    if (rs->IsBOF() && rs->IsEOF()) return AnalyzeStatus::Done;
    AdoField field = rs->Fields(0);
    for (qint64 r = 1; r <= rows; ++r) {
      if (r == 1) rs->MoveFirst();
      else rs->MoveNext();
      if (rs->IsEOF()) break;
      if (pProgress && !pProgress->Row(r, rows)) {
        status = AnalyzeStatus::Stopped;
        break;
      }
      counter.Add(field.Value());
    }
  } catch (const AdoError& e) {
    LogError(e.number, e.description, QStringLiteral("frmDataAnalyze"), QStringLiteral("AnalyzeColumn"),
             QStringLiteral("pstrColumn = ") + pstrColumn);
    return AnalyzeStatus::Failed;
  }
  parrValues = counter.Take();
  return status;
}
