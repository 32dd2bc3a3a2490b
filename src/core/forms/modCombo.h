#pragma once
// Selecting in combo boxes by item data or by text. All three leave the
// combos alone (and give -1) while the main window is closing.
#include <QString>
#include <QtGlobal>

class QComboBox;
class CodeJockCombo;

// An id below 1 clears the selection; an id no item carries keeps it.
void SelectItemInCombo_CodeJock(CodeJockCombo& pCombo, qint32 plngItemId, qint32& plngIndex);
// Empty text or no match clears the selection and gives -1.
qint32 SelectItemInComboByText(QComboBox& pCombo, const QString& pstrText);
qint32 SelectItemInComboByString_CodeJock(CodeJockCombo& pCombo, const QString& pstrItem);
