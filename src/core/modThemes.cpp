#include "core/modThemes.h"

qint32 glngTheme = 1;

bool GetThemeLook(qint32 plngTheme, ThemeLook& pLook) {
  constexpr qint32 white = 0xFFFFFF;
  constexpr qint32 darkBlue = 0x9D5E2B;
  switch (plngTheme) {
    case 0:
      pLook = {kSysColorButtonFace, darkBlue, 0, white, false, true, false, false, false};
      return true;
    case 1:
      pLook = {white, white, 0, 0, false, false, false, false, false};
      return true;
    case 2:
      pLook = {darkBlue, kSysColorButtonFace, white, 0, true, false, false, true, false};
      return true;
    case 3:
      pLook = {kSysColorButtonFace, 0xF9ECE0, 0, 0, false, false, true, false, true};
      return true;
    default:
      return false;
  }
}
