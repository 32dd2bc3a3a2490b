#pragma once
// Paints the header of a wizard window after glngTheme. The window must own
// the children picTopLeft, picTopRight, picRound, picTrangleJpg,
// picLightBlueRight and the labels lblSource, lblServerSource,
// lblDatabaseSource, lblTableSource, lblTarget, lblServerTarget,
// lblDatabaseTarget, lblTableTarget (found by objectName); a missing one is
// logged through LogError and skipped.
#include <QString>
#include <QtGlobal>

#include <array>

class QLabel;
class QWidget;

void PaintForm(QWidget* frm);
// Text colour (Windows colour value) of the four source or target labels.
void PaintSourceFonts(QWidget* frm, qint32 plngColor);
void PaintTargetFonts(QWidget* frm, qint32 plngColor);

// The header a window hands to PaintForm: picTopLeft and picTopRight side by
// side, each a caption (lblSource, lblTarget) over the side's server,
// database and table labels (named here), and the theme's decorative
// pictures, hidden until a theme shows them.
QWidget* MakeWizardHeader(QWidget* frm, const QString& pstrSourceCaption, const QString& pstrTargetCaption,
                          const std::array<QLabel*, 3>& parrSource, const std::array<QLabel*, 3>& parrTarget);
