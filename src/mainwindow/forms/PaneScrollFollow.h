#pragma once
// Keeps the passive definition pane on the leading pane's top row while it is
// switched on (a pane has the focus or took a wheel turn). It reacts to the
// panes' vertical scroll bars, so nothing runs while they rest.
#include <QObject>
#include <functional>

class SyntaxEditPane;

class PaneScrollFollow : public QObject {
 public:
  // follow runs whenever either pane scrolls while switched on.
  PaneScrollFollow(QObject* parent, SyntaxEditPane& source, SyntaxEditPane& target, std::function<void()> follow);

  // Switches on and brings the passive pane in step at once.
  void start();
  void stop() { m_on = false; }
  bool isActive() const { return m_on; }
  // The leading pane changed: brings the other in step when switched on.
  void leaderChanged();

 private:
  void scrolled();

  std::function<void()> m_follow;
  bool m_on = false;
  bool m_inFollow = false;  // moving the passive pane scrolls it too
};
