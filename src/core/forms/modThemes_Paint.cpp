#include "core/forms/modThemes_Paint.h"

#include "platform/widgets/WinUnits.h"
#include "core/mdlLog.h"
#include "core/modThemes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

namespace {


QWidget* child(QWidget* frm, const char* name, const char* procName) {
  QWidget* w = frm ? frm->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
  if (!w)
    LogError(340, QStringLiteral("Control array element '%1' doesn't exist").arg(QString::fromLatin1(name)),
             QStringLiteral("modThemes"), QString::fromLatin1(procName));
  return w;
}

void setBackColor(QWidget* w, qint32 color) {
  if (!w) return;
  QPalette p = w->palette();
  p.setColor(QPalette::Window, WinColorToQColor(color));
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

void setForeColor(QWidget* w, qint32 color) {
  if (!w) return;
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, WinColorToQColor(color));
  w->setPalette(p);
}

void paintLabels(QWidget* frm, qint32 color, const char* const (&names)[4], const char* procName) {
  for (const char* name : names) setForeColor(child(frm, name, procName), color);
}

}  // namespace

void PaintSourceFonts(QWidget* frm, qint32 plngColor) {
  static const char* const names[4] = {"lblSource", "lblServerSource", "lblDatabaseSource", "lblTableSource"};
  paintLabels(frm, plngColor, names, "PaintSourceFonts");
}

void PaintTargetFonts(QWidget* frm, qint32 plngColor) {
  static const char* const names[4] = {"lblTarget", "lblServerTarget", "lblDatabaseTarget", "lblTableTarget"};
  paintLabels(frm, plngColor, names, "PaintTargetFonts");
}

void PaintForm(QWidget* frm) {
  ThemeLook look;
  if (!GetThemeLook(glngTheme, look)) return;
  setBackColor(child(frm, "picTopLeft", "PaintForm"), look.TopLeftBackColor);
  setBackColor(child(frm, "picTopRight", "PaintForm"), look.TopRightBackColor);
  PaintSourceFonts(frm, look.SourceForeColor);
  PaintTargetFonts(frm, look.TargetForeColor);

  QWidget* round = child(frm, "picRound", "PaintForm");
  QWidget* triangle = child(frm, "picTrangleJpg", "PaintForm");
  QWidget* lightBlue = child(frm, "picLightBlueRight", "PaintForm");
  const int top = TwipsToPixels(-60);
  if (round && triangle && look.MoveRound) round->move(triangle->x(), top);
  if (lightBlue && triangle && look.MoveLightBlue) lightBlue->move(triangle->x(), top);
  if (round) round->setVisible(look.RoundVisible);
  if (triangle) triangle->setVisible(look.TriangleVisible);
  if (lightBlue) lightBlue->setVisible(look.LightBlueVisible);
}

QWidget* MakeWizardHeader(QWidget* frm, const QString& pstrSourceCaption, const QString& pstrTargetCaption,
                          const std::array<QLabel*, 3>& parrSource, const std::array<QLabel*, 3>& parrTarget) {
  auto* header = new QWidget(frm);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  const auto side = [&](const char* box, const char* caption, const QString& text, const std::array<QLabel*, 3>& labels,
                        const char* const (&names)[3]) {
    auto* pic = new QWidget(header);
    pic->setObjectName(QString::fromLatin1(box));
    auto* col = new QVBoxLayout(pic);
    auto* title = new QLabel(text, pic);
    title->setObjectName(QString::fromLatin1(caption));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    col->addWidget(title);
    for (int i = 0; i < 3; ++i) {
      labels[i]->setParent(pic);
      labels[i]->setObjectName(QString::fromLatin1(names[i]));
      col->addWidget(labels[i]);
    }
    row->addWidget(pic, 1);
  };
  static const char* const sourceNames[3] = {"lblServerSource", "lblDatabaseSource", "lblTableSource"};
  static const char* const targetNames[3] = {"lblServerTarget", "lblDatabaseTarget", "lblTableTarget"};
  side("picTopLeft", "lblSource", pstrSourceCaption, parrSource, sourceNames);
  side("picTopRight", "lblTarget", pstrTargetCaption, parrTarget, targetNames);
  for (const char* name : {"picRound", "picTrangleJpg", "picLightBlueRight"}) {
    auto* pic = new QWidget(header);
    pic->setObjectName(QString::fromLatin1(name));
    pic->hide();
  }
  return header;
}
