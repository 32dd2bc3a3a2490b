#include "core/CConCat.h"

#include <algorithm>

void CConCat::setText(const QString& value) {
  m_buffer = value;
  m_used = value.size();
}

void CConCat::Append(const QString& pstrText) {
  const qsizetype n = pstrText.size();
  if (m_used + n >= m_buffer.size()) m_buffer.append(QString(std::max<qsizetype>(50000, n), u' '));
  m_buffer.replace(m_used, n, pstrText);
  m_used += n;
}

void CConCat::CutLastChar() {
  if (m_used > 0) m_buffer[--m_used] = u' ';
}
