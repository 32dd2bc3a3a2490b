#pragma once
// Colour themes of the wizard-window headers. Colours are Windows colour
// values 0x00BBGGRR; kSysColorButtonFace stands for the system button face.
#include <QtGlobal>

// The colour theme 0..3; start-up sets 1 and nothing changes it.
extern qint32 glngTheme;

inline constexpr qint32 kSysColorButtonFace = qint32(0x8000000F);

struct ThemeLook {
  qint32 TopLeftBackColor = 0;   // picTopLeft
  qint32 TopRightBackColor = 0;  // picTopRight
  qint32 SourceForeColor = 0;    // lblSource, lblServerSource, lblDatabaseSource, lblTableSource
  qint32 TargetForeColor = 0;    // lblTarget, lblServerTarget, lblDatabaseTarget, lblTableTarget
  bool RoundVisible = false;     // picRound
  bool TriangleVisible = false;  // picTrangleJpg
  bool LightBlueVisible = false; // picLightBlueRight
  // Where shown, picRound or picLightBlueRight moves to the left edge of
  // picTrangleJpg and to top -60 twips.
  bool MoveRound = false;
  bool MoveLightBlue = false;
};

// The look of a theme; false (look untouched) for a theme outside 0..3.
bool GetThemeLook(qint32 plngTheme, ThemeLook& pLook);
