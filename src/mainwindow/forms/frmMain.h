#pragma once
// The main window. For now only its life cycle: load, first activation and
// closing; the panels and commands come with the window's own work.
#include <QMainWindow>

class QTimer;

class frmMain : public QMainWindow {
  Q_OBJECT
 public:
  // commandLineMode: loaded hidden, its first activation driven by a 500 ms timer.
  explicit frmMain(bool commandLineMode, QWidget* parent = nullptr);
  ~frmMain() override;

  bool FirstActivationDone() const { return m_activated; }
  const QString& HelpFile() const { return m_helpFile; }

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void Form_Load();
  void Form_Activate();
  void EndCommandLineRun();

  bool m_commandLineMode;
  bool m_activated = false;
  QString m_helpFile;
  QTimer* tmrStart = nullptr;
};

// The one process-wide instance, or nullptr when none is loaded.
frmMain* MainForm();
