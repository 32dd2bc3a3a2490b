#include "core/forms/modTextBox.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

void SelectText(QLineEdit& pTextBox) { pTextBox.setSelection(0, pTextBox.text().length()); }

qint16 FilterKeyPressNumeric(qint16 pintKeyAscii, bool pblnIntegerOnly) {
  if (pintKeyAscii == 8) return pintKeyAscii;
  if (pintKeyAscii >= 48 && pintKeyAscii <= 57) return pintKeyAscii;
  if (!pblnIntegerOnly && (pintKeyAscii == 46 || pintKeyAscii == 45)) return pintKeyAscii;
  return 0;
}

namespace {

class TextBoxFilter : public QObject {
 public:
  enum Kind { Numeric, SelectOnFocus };
  TextBoxFilter(QLineEdit& box, Kind kind) : QObject(&box), m_box(box), m_kind(kind) {}

  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != &m_box) return false;
    if (m_kind == SelectOnFocus && e->type() == QEvent::FocusIn) {
      // After the click that gave the focus has placed the cursor.
      QTimer::singleShot(0, &m_box, [box = &m_box] { SelectText(*box); });
    } else if (m_kind == Numeric && e->type() == QEvent::KeyPress) {
      const auto* k = static_cast<QKeyEvent*>(e);
      const QString t = k->text();
      // Keys without a character (arrows, Enter, Esc) go on as they are.
      if (t.size() != 1 || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Escape)
        return false;
      const ushort code = t.at(0).unicode();
      if (code == 8) return false;
      return code > 127 || FilterKeyPressNumeric(qint16(code), true) == 0;
    }
    return false;
  }

 private:
  QLineEdit& m_box;
  Kind m_kind;
};

}  // namespace

void InstallNumericKeyFilter(QLineEdit& pTextBox) {
  pTextBox.installEventFilter(new TextBoxFilter(pTextBox, TextBoxFilter::Numeric));
}

void SelectTextOnFocus(QLineEdit& pTextBox) {
  pTextBox.installEventFilter(new TextBoxFilter(pTextBox, TextBoxFilter::SelectOnFocus));
}
