#pragma once
// Flat edits, combo boxes and progress bars: selecting text, filling and
// reading combos, preparing a progress bar.
#include "core/TwoStr.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QLineEdit;
class CodeJockCombo;
class ProgressBar;

void SelectText_FlatEdit(QLineEdit& pFlatEdit);
void SetFocus_FlatEdit(QLineEdit& pFlatEdit);
bool ComboCodeJock_SelectByString(CodeJockCombo& pCombo, const QString& pstrItem, qint32& plngIndex);
bool ComboCodeJock_PopulateFromArray(CodeJockCombo& pCombo, const QList<TwoStr>& parrItems, qint32 plngCount);
bool ComboCodeJock_PopulateFromStringArray(CodeJockCombo& pCombo, const QStringList& parrItems,
                                           qint32 plngCount);
bool ComboCodeJock_PopulateFromCombo(const CodeJockCombo& pSource, CodeJockCombo& pTarget, bool pblnCopySelection);
void ComboCodeJock_GetSelTextAndId(const CodeJockCombo& pCombo, QString& pstrSelText, qint32& plngId);
// plngBackColor 0 stands for the system button-face colour.
void ProgressBarConfigure(ProgressBar& pProgressBar, qint32 plngBackColor);
