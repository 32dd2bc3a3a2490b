#pragma once
// An INI file opened on one path: set Path once, then Section and Key before
// each read or write (saved comparisons, ignored-column files).
//
// Out arrays of the enumerations are numbered from 1 as in the rest of the
// core: element 0 is an unused empty placeholder, so names[1]..names[count]
// hold the names; an empty list (count 0) is the array without bounds.
#include <QString>
#include <QStringList>
#include <QtGlobal>

class cInifile {
 public:
  qint32 LastReturnCode() const { return m_lastReturnCode; }
  bool Success() const { return m_lastReturnCode != 0; }

  QString Default() const { return m_default; }
  void setDefault(const QString& value) { m_default = value; }
  QString Path() const { return m_path; }
  void setPath(const QString& value) { m_path = value; }
  QString Key() const { return m_key; }
  void setKey(const QString& value) { m_key = value; }
  QString Section() const { return m_section; }
  void setSection(const QString& value) { m_section = value; }

  // The current key's text (at most 254 characters), or Default when missing.
  QString Value() const;
  // Writes the text without any '\0' under the current key; sets the return code.
  void setValue(const QString& value);

  void DeleteKey();
  void DeleteSection();

  // Key names of the current section, each followed by '\0' (at most 8191
  // characters), or Default when the section is missing.
  QString INISection() const;
  // Hands the text to the INI writer with no key name, which removes the
  // current section; nothing uses it.
  void setINISection(const QString& value);
  // Section names of the file, each followed by '\0' (at most 8191 characters).
  QString Sections() const;

  // Key names of the current section in file order; empty names are kept.
  void EnumerateCurrentSection(QStringList& pastrKey, qint32& plngKeyCount) const;
  // Section names of the file in file order; empty names are skipped.
  void EnumerateAllSections(QStringList& pastrSections, qint32& plngSectionCount) const;

  // The text as a 32-bit whole number, halves rounded to even; the default when
  // it is not a number or does not fit.
  qint32 CLngDefault(const QString& sString, qint32 lDefault) const;

 private:
  QString m_path;
  QString m_key;
  QString m_section;
  QString m_default;
  qint32 m_lastReturnCode = 0;
};
