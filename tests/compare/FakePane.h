#pragma once
#include "compare/DiffPane.h"

#include <QMap>
#include <QStringList>
#include <stdexcept>

// A pane over a list of lines that remembers every colour painted on it.
class FakePane : public DiffPane {
 public:
  FakePane() = default;
  explicit FakePane(QStringList lines) : m_lines(std::move(lines)) {}
  // Split at CR LF, as an editor shows a text.
  static FakePane fromText(const QString& text) {
    return text.isEmpty() ? FakePane() : FakePane(text.split(QStringLiteral("\r\n")));
  }

  qint32 lineCount() const override { return qint32(m_lines.size()); }
  QString lineText(qint32 line) const override {
    if (failOnRead) throw std::runtime_error("pane unreadable");
    return m_lines.value(line - 1);
  }
  void setLineBackColor(qint32 line, qint32 winColor) override { colors[line] = winColor; }
  // The whole text stays readable when single lines fail.
  QString text() const override { return m_lines.join(QStringLiteral("\r\n")); }

  bool failOnRead = false;
  QMap<qint32, qint32> colors;  // line -> last colour painted

 private:
  QStringList m_lines;
};
