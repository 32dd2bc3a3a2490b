#pragma once
// A definition pane widget as the comparison engine sees it.
#include "compare/DiffPane.h"

class SyntaxEditPane;

class SyntaxEditDiffPane : public DiffPane {
 public:
  explicit SyntaxEditDiffPane(SyntaxEditPane& pane) : m_pane(pane) {}
  qint32 lineCount() const override;
  QString lineText(qint32 line) const override;
  void setLineBackColor(qint32 line, qint32 winColor) override;
  // The editor's own text, line breaks as it holds them.
  QString text() const override;

  SyntaxEditPane& pane() const { return m_pane; }

 private:
  SyntaxEditPane& m_pane;
};
