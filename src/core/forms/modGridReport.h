#pragma once
// Setting up report grids from column property arrays, the checkable entity
// list (schemas, owners) and reading cells and check marks back.
#include "core/EntityRecord.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

class QLabel;
class QWidget;
class ReportControl;

// One choice of a column's drop-down list: its data and two captions, of
// which the choice mode picks one.
struct GridRepChoice {
  qint32 lngData = 0;
  QString strCaption1;
  QString strCaption2;
};

// Columns 0..plngColCount-1 from the arrays (widths in pixels, alignment 0
// left / 1 centred, edit kind 0 plain / 1 restricted list / 2 open list), all
// fonts "Tahoma" of the size; pblnAllowEdit lets the user edit cells.
void ScreenInitialize_GridRep(ReportControl& pGrid, qint32 plngColCount, const QStringList& parrCaptions,
                              const QVector<qint32>& parrWidths, const QVector<bool>& parrVisible,
                              const QVector<qint32>& parrAlignment, const QVector<qint32>& parrEditKind,
                              qint32 plngFontSize, bool pblnAllowEdit, const QList<GridRepChoice>& parrChoices,
                              qint32 plngChoiceCount, qint32 plngUnused, qint32 plngChoiceMode);
// The six entity columns: Id, Code, Name, Created By, Creation Date, Creation Time.
void ScreenInitializeEntities_GridRep(ReportControl& pGrid, qint32 plngFontSize, bool pblnShowDetails,
                                      bool pblnShowId, bool pblnShowCode);
// One record per entity; the label reads "Number of " + kind in lower case +
// ": " + count. With pblnEnableButtons, the window's buttons "cmdGen_1" and
// "cmdGen_2" are enabled exactly when there are entities.
void ScreenWriteAllEntities_GridRep(QWidget* pForm, ReportControl& pGrid, QLabel& plblCount,
                                    const QList<EntityRecord>& parrEntities, qint32 plngCount, qint32 plngUnused,
                                    bool pblnEnableButtons, bool pblnKeepRecords, bool pblnCheckBox,
                                    bool pblnUseStoredChecks, const QString& pstrEntityKind = QStringLiteral("entries"));
QString GetRepControlCellText_GridRep(const ReportControl& pGrid, qint32 plngRow, qint32 plngCol);
qint32 GetRowRecordIndex_GridRep(const ReportControl& pGrid);
void SetAllItemsChecked_GridRep(ReportControl& pGrid, qint32 plngCol, bool pblnChecked);
qint32 GetCheckedItemsCount_GridRep(const ReportControl& pGrid, qint32 plngCol);
