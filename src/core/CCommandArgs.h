#pragma once
// Splits a text into key/value pairs at a delimiter, e.g. "/a 1 /b" at "/"
// gives a = 1 and b = b. Pairs are numbered from 1.
#include <QString>
#include <QVariant>
#include <QVector>
#include <QtGlobal>

class CCommandArgs {
 public:
  qint16 Count() const { return m_count; }
  QString Delim() const { return m_delim; }
  void SetDelim(const QString& delim) { m_delim = delim; }
  QString TestString() const { return m_testString; }
  void SetTestString(const QString& text) { m_testString = text; }

  // A number from 1 to Count picks that pair; any other text is a key looked
  // up without regard to case. Empty when nothing matches.
  QString Item(const QVariant& index) const;
  QString Key(qint16 index) const;    // out of range: message box, empty result
  QString Value(qint16 index) const;  // out of range: message box, empty result

  // Does nothing while Delim or TestString is empty (earlier pairs stay).
  void Parse();

 private:
  struct Pair {
    QString key;
    QString value;
  };
  QString m_testString;
  QString m_delim;
  qint16 m_count = 0;
  QVector<Pair> m_pairs;
};
