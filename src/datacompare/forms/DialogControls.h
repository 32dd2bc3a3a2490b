#pragma once
// Controls the data-comparison dialogs build alike.
#include "core/forms/DialogButtons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <initializer_list>

// The bottom bar picBottom: the left buttons, a gap, the right buttons.
inline QWidget* MakeBottomBar(QWidget* parent, std::initializer_list<QWidget*> left,
                              std::initializer_list<QWidget*> right) {
  auto* bar = new QWidget(parent);
  bar->setObjectName(QStringLiteral("picBottom"));
  LayOutButtonBar(bar, left, right);
  return bar;
}

// "Source Table:" and "Target Table:" with the two descriptions in
// lblTableName index 0 and 1.
inline QGridLayout* MakeTableNameLabels(QWidget* parent, QLabel* lblTableName[2]) {
  auto* g = new QGridLayout;
  const char* sides[2] = {"Source Table:", "Target Table:"};
  for (int i = 0; i < 2; ++i) {
    lblTableName[i] = new QLabel(parent);
    lblTableName[i]->setObjectName(QStringLiteral("lblTableName_%1").arg(i));
    lblTableName[i]->setWordWrap(true);
    g->addWidget(new QLabel(QString::fromLatin1(sides[i]), parent), i, 0, Qt::AlignTop);
    g->addWidget(lblTableName[i], i, 1);
  }
  g->setColumnStretch(1, 1);
  return g;
}
