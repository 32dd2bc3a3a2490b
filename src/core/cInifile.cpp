#include "core/cInifile.h"

#include "platform/profile/Profile.h"

#include "core/NumberText.h"

#include <limits>

namespace {

constexpr qint32 kValueBuffer = 255;
constexpr qint32 kListBuffer = 8192;
constexpr qint32 kWholeList = std::numeric_limits<qint32>::max();

// Splits a '\0'-terminated name list; a trailing piece without its '\0' (a
// name cut by the buffer) is dropped.
void splitNameList(const QString& list, bool keepEmpty, QStringList& names, qint32& count) {
  names.clear();
  count = 0;
  qsizetype start = 0;
  for (qsizetype nul = list.indexOf(QChar(0)); nul >= 0; nul = list.indexOf(QChar(0), start)) {
    const QString name = list.mid(start, nul - start);
    start = nul + 1;
    if (name.isEmpty() && !keepEmpty) continue;
    if (names.isEmpty()) names << QString();
    names << name;
    ++count;
  }
}

}  // namespace

QString cInifile::Value() const {
  QString value;
  GetPrivateProfileString(m_section, m_key, m_default, value, kValueBuffer, m_path);
  return value;
}

void cInifile::setValue(const QString& value) {
  QString text = value;
  text.remove(QChar(0));
  m_lastReturnCode = WritePrivateProfileString(m_section, m_key, text, m_path) ? 1 : 0;
}

void cInifile::DeleteKey() {
  m_lastReturnCode = WritePrivateProfileString(m_section, m_key, std::nullopt, m_path) ? 1 : 0;
}

void cInifile::DeleteSection() {
  m_lastReturnCode = WritePrivateProfileString(m_section, std::nullopt, std::nullopt, m_path) ? 1 : 0;
}

QString cInifile::INISection() const {
  QString list;
  GetPrivateProfileString(m_section, std::nullopt, m_default, list, kListBuffer, m_path);
  return list;
}

void cInifile::setINISection(const QString& value) {
  m_lastReturnCode = WritePrivateProfileString(m_section, std::nullopt, value, m_path) ? 1 : 0;
}

QString cInifile::Sections() const {
  QString list;
  GetPrivateProfileString(std::nullopt, std::nullopt, QString(), list, kListBuffer, m_path);
  return list;
}

// The enumerations read the whole list: a cut list would hide saved
// comparisons beyond the first 8 KB of names, and their ids would be handed
// out again.
void cInifile::EnumerateCurrentSection(QStringList& pastrKey, qint32& plngKeyCount) const {
  QString list;
  GetPrivateProfileString(m_section, std::nullopt, m_default, list, kWholeList, m_path);
  splitNameList(list, true, pastrKey, plngKeyCount);
}

void cInifile::EnumerateAllSections(QStringList& pastrSections, qint32& plngSectionCount) const {
  QString list;
  GetPrivateProfileString(std::nullopt, std::nullopt, QString(), list, kWholeList, m_path);
  splitNameList(list, false, pastrSections, plngSectionCount);
}

qint32 cInifile::CLngDefault(const QString& sString, qint32 lDefault) const {
  const std::optional<double> value = parseNumber(sString);
  const std::optional<qint32> rounded = value ? roundToLong(*value) : std::nullopt;
  return rounded.value_or(lDefault);
}
