#include "mainwindow/forms/PaneScrollFollow.h"

#include "platform/widgets/SyntaxEditPane.h"

#include <QScrollBar>

PaneScrollFollow::PaneScrollFollow(QObject* parent, SyntaxEditPane& source, SyntaxEditPane& target,
                                   std::function<void()> follow)
    : QObject(parent), m_follow(std::move(follow)) {
  setObjectName(QStringLiteral("tmrScroll"));
  // The scroll bar reports the user's own scrolling at once; the editor's
  // update notice the scrolling it does itself (keys, caret, a new text).
  for (SyntaxEditPane* pane : {&source, &target}) {
    connect(pane->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scrolled(); });
    connect(pane, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
      if (updated & QsciScintillaBase::SC_UPDATE_V_SCROLL) scrolled();
    });
  }
}

void PaneScrollFollow::start() {
  m_on = true;
  scrolled();
}

void PaneScrollFollow::leaderChanged() { scrolled(); }

void PaneScrollFollow::scrolled() {
  if (!m_on || m_inFollow || !m_follow) return;
  m_inFollow = true;
  m_follow();
  m_inFollow = false;
}
