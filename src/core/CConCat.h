#pragma once
// String builder for long reports: appends into a buffer that grows by at
// least 50,000 characters at a time, so a long text is not copied for every piece.
#include <QString>
#include <QtGlobal>

class CConCat {
 public:
  // The text built so far.
  QString Text() const { return m_buffer.left(m_used); }
  // Replaces the text; the buffer has no spare room afterwards.
  void setText(const QString& value);
  void Append(const QString& pstrText);
  // Drops the last character of the text (nothing when it is empty).
  void CutLastChar();

  qint32 BufferLength() const { return qint32(m_buffer.size()); }

 private:
  QString m_buffer;
  qsizetype m_used = 0;
};
