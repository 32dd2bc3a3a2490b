#include "core/modIniFile.h"

#include "platform/msgbox/MsgBox.h"
#include "platform/profile/Profile.h"

#include <limits>

qint16 INIGetSettingInteger(const QString& pstrSection, const QString& pstrKey, const QString& pstrIniFile,
                            qint32 pintDefault) {
  const qint32 value = GetPrivateProfileInt(pstrSection, pstrKey, pintDefault, pstrIniFile);
  if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max()) {
    MsgBox(QStringLiteral("Error: 6. Overflow"), vbOKOnly, QStringLiteral("INIGetSettingInteger"));
    return 0;
  }
  return qint16(value);
}

QString INIGetSettingString(const QString& pstrSection, const QString& pstrKey, const QString& pstrIniFile) {
  QString value;
  GetPrivateProfileString(pstrSection, pstrKey, QString(), value, 256, pstrIniFile);
  return value;
}

bool INIWriteSetting(const QString& pstrSection, const QString& pstrKey, const std::optional<QString>& pvarValue,
                     const QString& pstrIniFile) {
  return WritePrivateProfileString(pstrSection, pstrKey, pvarValue, pstrIniFile);
}
