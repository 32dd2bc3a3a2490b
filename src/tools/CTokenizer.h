#pragma once
// Cuts a text into tokens by character classes: white space (skipped),
// separators and line ends (reported as the token's delimiter), quotes
// (a quoted run is one token, without its quotes and with its case kept).
// Knows nothing of SQL.
#include <QString>
#include <QtGlobal>

class CTokenizer {
 public:
  // 0 none, 1 upper case, 2 lower case; any other value acts as 0.
  qint32 ConvertCase() const { return m_convertCase; }
  void setConvertCase(qint32 value) { m_convertCase = value; }
  QString EOLChars() const { return m_eolChars; }
  void setEOLChars(const QString& value) { m_eolChars = value; }
  QString QuoteChars() const { return m_quoteChars; }
  void setQuoteChars(const QString& value) { m_quoteChars = value; }
  QString SeparatorChars() const { return m_separatorChars; }
  void setSeparatorChars(const QString& value) { m_separatorChars = value; }
  QString WhiteSpaceChars() const { return m_whiteSpaceChars; }
  void setWhiteSpaceChars(const QString& value) { m_whiteSpaceChars = value; }
  QString Text() const { return m_text; }
  // Rewinds to the first character.
  void setText(const QString& value);

  // The next token; False when no character was left to read. A call that
  // read characters returns True even when the token it built is empty.
  // pblnQuoted: the call met a quote character, also one that only ended
  // the token before it.
  bool GetNextToken(QString& pstrToken, QString& pstrDelimiter, bool& pblnQuoted);

 private:
  enum CharClass { kWhiteSpace = 0, kSeparator = 1, kQuote = 2, kOther = 3, kEndOfLine = 4 };
  enum State { kIdle = 0, kInToken = 1, kInQuote = 2, kClosed = 3 };

  void AppendToken();
  CharClass CharType() const;
  // Each handler returns whether the call goes on reading.
  bool HandleEOF(QString& pstrDelimiter);
  bool HandleQuote(QString& pstrDelimiter);
  bool HandleSeparator(QString& pstrDelimiter);
  bool HandleToken();
  bool HandleWhiteSpace();

  QString m_whiteSpaceChars = QStringLiteral(" \t");
  QString m_separatorChars;
  QString m_quoteChars;
  QString m_eolChars = QStringLiteral("\n\r");
  QString m_text;
  qint32 m_convertCase = 0;
  State m_state = kIdle;
  QChar m_char;
  QString m_token;
  qint32 m_length = 0;
  qint32 m_pos = 1;  // 1-based position of the next character to read
  QChar m_openQuote;
};
