#include "compare/forms/frmColorSchema.h"

#include "compare/LineDiffFlag.h"
#include "compare/modMarkDifferences.h"
#include "core/forms/DialogButtons.h"
#include "platform/widgets/WinUnits.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct LegendRow {
  int descIndex;
  const char* text;
  qint32 flag;
};
// Top to bottom; sample i takes the flag of row i.
const LegendRow kRows[4] = {{5, "Inserted (exists only in target)", ldfOnlyInTarget},
                            {1, "Deleted (exists only in source)", ldfOnlyInSource},
                            {2, "Changed", ldfChanged},
                            {3, "Not Changed", ldfSame}};

}  // namespace

frmColorSchema::frmColorSchema(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmColorSchema"));
  setWindowTitle(QStringLiteral("Color Schema"));
  setFont(QFont(QStringLiteral("Segoe UI"), 9));

  lblGen[0] = new QLabel(this);
  lblGen[0]->setObjectName(QStringLiteral("lblGen_0"));
  lblGen[0]->setWordWrap(true);
  auto* grid = new QGridLayout;
  for (int i = 0; i < 4; ++i) {
    const LegendRow& row = kRows[i];
    lblCol[i] = new QLabel(this);
    lblCol[i]->setObjectName(QStringLiteral("lblCol_%1").arg(i));
    lblCol[i]->setFixedSize(48, 20);
    lblCol[i]->setFrameShape(QFrame::Box);
    lblCol[i]->setAutoFillBackground(true);
    auto* desc = new QLabel(QString::fromLatin1(row.text), this);
    desc->setObjectName(QStringLiteral("lblGen_%1").arg(row.descIndex));
    lblGen[row.descIndex] = desc;
    grid->addWidget(lblCol[i], i, 0);
    grid->addWidget(desc, i, 1);
  }
  grid->setColumnStretch(1, 1);

  picBottom = new QWidget(this);
  picBottom->setObjectName(QStringLiteral("picBottom"));
  cmdCancel = new QPushButton(QStringLiteral("&Close"), picBottom);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setToolTip(QStringLiteral("Close this window (ESC)"));
  LayOutButtonBar(picBottom, {}, {cmdCancel});

  auto* v = new QVBoxLayout(this);
  v->addWidget(lblGen[0]);
  v->addLayout(grid);
  v->addStretch();
  v->addWidget(picBottom);
  resize(360, 220);

  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Esc closes whichever control has the focus.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  Form_Load();
}

void frmColorSchema::Form_Load() {
  for (int i = 0; i < 4; ++i) {
    QPalette p = lblCol[i]->palette();
    p.setColor(QPalette::Window, WinColorToQColor(GetDiffColor(kRows[i].flag)));
    lblCol[i]->setPalette(p);
  }
  lblGen[0]->setText(
      QStringLiteral("Following colors are used to mark differences in the structure of compared objects."));
}

void frmColorSchema::ShowUp() { exec(); }

bool frmColorSchema::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
    hide();
    QApplication::processEvents();
    reject();
    return true;
  }
  return QDialog::eventFilter(watched, e);
}
