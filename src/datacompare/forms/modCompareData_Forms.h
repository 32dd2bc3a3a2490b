#pragma once
// The data comparison's entries that open windows of the compare-all family:
// the data comparison of picked tables, and the start-up installation of the
// data comparison into the compare-all dialog and the catalog readers.
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Installs CompareAll_Data as the compare-all dialog's data driver and the
// schema-retrying row count as the catalog readers' counter (start-up).
void InstallDataComparison();

// Compares the data of the picked tables (plngIndex 0, tables) through the
// compare-all dialog and shows the report, unless in JSON-output mode. A
// replayed comparison brings its picks; otherwise the object list asks.
void DataCompareSelective(qint32 plngIndex, const QString& pstrDbName1, const QString& pstrDbName2,
                          bool pblnSelective, bool pblnDetails, bool pblnPlayingSavedComp,
                          const QString& pstrExportFilePath, qint32 plngSelCountSource, qint32 plngSelCountTarget,
                          const QStringList& parrSourceObjects, const QStringList& parrTargetObjects, bool pblnPrint);
