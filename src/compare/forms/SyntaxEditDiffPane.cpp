#include "compare/forms/SyntaxEditDiffPane.h"

#include "platform/widgets/SyntaxEditPane.h"

qint32 SyntaxEditDiffPane::lineCount() const { return m_pane.lineCount(); }
QString SyntaxEditDiffPane::lineText(qint32 line) const { return m_pane.lineText(line); }
void SyntaxEditDiffPane::setLineBackColor(qint32 line, qint32 winColor) { m_pane.setLineBackColor(line, winColor); }
QString SyntaxEditDiffPane::text() const { return m_pane.text(); }
