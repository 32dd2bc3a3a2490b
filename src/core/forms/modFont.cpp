#include "core/forms/modFont.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTextEdit>
#include <QWidget>

bool gblnSegoeUI = false;

void GetFonts(QStringList& parrFonts) {
  parrFonts = QFontDatabase::families();
  if (parrFonts.isEmpty()) parrFonts << QString();
}

bool FontExists(const QString& pstrFontName) {
  QStringList fonts;
  GetFonts(fonts);
  for (const QString& face : fonts)
    if (face.compare(pstrFontName, Qt::CaseInsensitive) == 0) return true;
  return false;
}

void GetDefaultFonts() { gblnSegoeUI = FontExists(QStringLiteral("Segoe UI")); }

namespace {
bool takesPlainFont(QWidget* w) {
  if (w->property("maintainFont").toBool()) return true;
  return qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
         qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QListWidget*>(w) ||
         qobject_cast<QGroupBox*>(w) || qobject_cast<QProgressBar*>(w) ||
         (qobject_cast<QPlainTextEdit*>(w) && w->metaObject() == &QPlainTextEdit::staticMetaObject) ||
         (qobject_cast<QTextEdit*>(w) && w->metaObject() == &QTextEdit::staticMetaObject);
}
}  // namespace

namespace {
// Plain controls take the font (their inner parts inherit it); every other
// widget keeps the font it has now; containers are searched further, grids and
// editors (scroll areas) are not.
void collect(QWidget* parent, QList<QWidget*>& plain, QList<std::pair<QWidget*, QFont>>& kept) {
  for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (takesPlainFont(w)) {
      plain << w;
      continue;
    }
    kept.append({w, w->font()});
    if (!qobject_cast<QAbstractScrollArea*>(w)) collect(w, plain, kept);
  }
}
}  // namespace

void MaintainFonts_Gen(QWidget* frm) {
  if (!frm) return;
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSize(8);
  font.setBold(false);
  font.setItalic(false);
  QList<QWidget*> plain;
  QList<std::pair<QWidget*, QFont>> kept;
  collect(frm, plain, kept);
  frm->setFont(font);
  for (const auto& [w, own] : kept) w->setFont(own);
  for (QWidget* w : plain) w->setFont(font);
}
