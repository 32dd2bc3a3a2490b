#pragma once
// Paints the header of a wizard window after glngTheme. The window must own
// the children picTopLeft, picTopRight, picRound, picTrangleJpg,
// picLightBlueRight and the labels lblSource, lblServerSource,
// lblDatabaseSource, lblTableSource, lblTarget, lblServerTarget,
// lblDatabaseTarget, lblTableTarget (found by objectName); a missing one is
// logged through LogError and skipped.
#include <QtGlobal>

class QWidget;

void PaintForm(QWidget* frm);
// Text colour (Windows colour value) of the four source or target labels.
void PaintSourceFonts(QWidget* frm, qint32 plngColor);
void PaintTargetFonts(QWidget* frm, qint32 plngColor);
