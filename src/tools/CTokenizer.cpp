#include "tools/CTokenizer.h"

void CTokenizer::setText(const QString& value) {
  m_text = value;
  m_length = qint32(value.size());
  m_pos = 1;
}

bool CTokenizer::GetNextToken(QString& pstrToken, QString& pstrDelimiter, bool& pblnQuoted) {
  m_token.clear();
  pstrDelimiter.clear();
  pblnQuoted = false;
  m_state = kIdle;
  bool result = true;
  if (m_pos > m_length) {
    result = false;
  } else {
    bool goOn = true;
    while (goOn && m_pos <= m_length) {
      m_char = m_text.at(m_pos - 1);
      switch (CharType()) {
        case kWhiteSpace: goOn = HandleWhiteSpace(); break;
        case kSeparator: goOn = HandleSeparator(pstrDelimiter); break;
        case kQuote:
          pblnQuoted = true;
          goOn = HandleQuote(pstrDelimiter);
          break;
        case kOther: goOn = HandleToken(); break;
        case kEndOfLine: goOn = HandleEOF(pstrDelimiter); break;
      }
    }
  }
  pstrToken = m_token;
  return result;
}

void CTokenizer::AppendToken() {
  if (m_state == kInQuote || (m_convertCase != 1 && m_convertCase != 2)) {
    m_token += m_char;
  } else {
    m_token += m_convertCase == 1 ? m_char.toUpper() : m_char.toLower();
  }
}

CTokenizer::CharClass CTokenizer::CharType() const {
  // A character in two sets takes the first class in this order.
  if (m_quoteChars.contains(m_char)) return kQuote;
  if (m_separatorChars.contains(m_char)) return kSeparator;
  if (m_whiteSpaceChars.contains(m_char)) return kWhiteSpace;
  if (m_eolChars.contains(m_char)) return kEndOfLine;
  return kOther;
}

bool CTokenizer::HandleEOF(QString& pstrDelimiter) {
  // A run of line ends is consumed at once; a quoted run ends with its line.
  while (m_pos <= m_length && m_eolChars.contains(m_text.at(m_pos - 1))) {
    pstrDelimiter = m_text.at(m_pos - 1);
    ++m_pos;
  }
  return false;
}

bool CTokenizer::HandleQuote(QString& pstrDelimiter) {
  switch (m_state) {
    case kIdle:
      m_state = kInQuote;
      m_openQuote = m_char;
      ++m_pos;
      return true;
    case kInQuote:
      if (m_char == m_openQuote) {
        m_state = kClosed;
        m_openQuote = QChar();
      } else {
        AppendToken();
      }
      ++m_pos;
      return true;
    case kInToken:
    case kClosed:
      // Left for the next call, which opens a quoted run with it.
      pstrDelimiter = m_char;
      return false;
  }
  return false;
}

bool CTokenizer::HandleSeparator(QString& pstrDelimiter) {
  if (m_state == kInQuote) {
    AppendToken();
    ++m_pos;
    return true;
  }
  ++m_pos;
  pstrDelimiter = m_char;
  return false;
}

bool CTokenizer::HandleToken() {
  switch (m_state) {
    case kIdle:
      m_state = kInToken;
      AppendToken();
      ++m_pos;
      return true;
    case kInToken:
    case kInQuote:
      AppendToken();
      ++m_pos;
      return true;
    case kClosed:
      return false;  // starts the next token
  }
  return false;
}

bool CTokenizer::HandleWhiteSpace() {
  switch (m_state) {
    case kInToken: m_state = kClosed; break;
    case kInQuote: AppendToken(); break;
    case kIdle:
    case kClosed: break;
  }
  ++m_pos;
  return true;
}
