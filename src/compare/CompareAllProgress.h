#pragma once
// What a compare-all run (structure or data of many objects) sees of the
// dialog it runs in. The dialogs implement it on their controls; tests and
// command-line runs can use PlainCompareAllProgress, so the drivers never
// touch a widget.
#include "automation/modSavedProcess.h"
#include "compare/DiffPane.h"

#include <QMap>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <functional>

// The ticked object types are the chkObjType(0..7) values of ObjTypeCheckBoxes
// (EncObjTypes order), so GetEncObjTypesFromForm works on the dialog itself.
class CompareAllProgress : public ObjTypeCheckBoxes {
 public:
  // The progress display replaces the type selection and the status timer
  // (busy indicator, elapsed time, live Cancel) starts.
  virtual void beginProgress() = 0;
  // Progress line k (0..6, one per type compared so far): caption, shown.
  virtual void setTypeCaption(int k, const QString& caption) = 0;
  virtual QString typeCaption(int k) const = 0;
  // The object being compared (lblCurProcName); empty clears it.
  virtual void setCurrentObject(const QString& text) = 0;
  virtual void setProgress(qint32 value, qint32 max) = 0;
  // Elapsed time "hh:mm:ss" (lblTime).
  virtual void setElapsedTime(const QString& hhmmss) = 0;
  // The scratch definition panes, 0 source and 1 target, for the
  // column-order comparison.
  virtual void setDefinitionText(int side, const QString& text) = 0;
  virtual DiffPane& definitionPane(int side) = 0;
  // Lets pending events run once (the Cancel button gets through) and reports
  // whether the run is to stop.
  virtual bool pollCancel() = 0;
  // The run is over: the status timer stops and the dialog closes.
  virtual void unload() = 0;
};

// The inputs of a run after the dialog itself, in the drivers' order.
struct CompareAllRunArgs {
  QString sourceDb;
  QString targetDb;
  bool selective = false;
  qint32 selCountSource = 0;
  qint32 selCountTarget = 0;
  QStringList selSource;  // from 0
  QStringList selTarget;
  bool details = false;
  // Each side's catalog read whole, in a few statements, rather than object
  // by object; the texts are the same either way.
  bool catalogInBulk = true;
};

// The structure driver: true only when the run reached its end; encObjTypes
// then holds the types that were ticked.
using CompareAllStructureDriver =
    std::function<bool(CompareAllProgress& dialog, QString& encObjTypes, const CompareAllRunArgs& args)>;
// The data comparison of many tables: true only when the run reached its end.
using CompareAllDataDriver = std::function<bool(CompareAllProgress& dialog, const CompareAllRunArgs& args)>;

// A pane over plain lines (CR LF separated), remembering the colours painted.
class TextDiffPane : public DiffPane {
 public:
  void setText(const QString& text) {
    m_lines = text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
    colors.clear();
  }
  qint32 lineCount() const override { return qint32(m_lines.size()); }
  QString lineText(qint32 line) const override { return m_lines.value(line - 1); }
  void setLineBackColor(qint32 line, qint32 winColor) override { colors[line] = winColor; }

  QMap<qint32, qint32> colors;

 private:
  QStringList m_lines;
};

// No window: state kept in fields; cancel asked through a callback.
class PlainCompareAllProgress : public CompareAllProgress {
 public:
  std::array<int, 8> ticks{};
  QStringList captions = QStringList(7);
  QString currentObject;
  qint32 progressValue = 0;
  qint32 progressMax = 0;
  QString elapsed;
  bool progressShown = false;
  bool unloaded = false;
  std::function<bool()> cancelRequested;  // unset: never cancelled
  TextDiffPane panes[2];

  int chkObjTypeValue(int index) const override { return ticks.at(index); }
  void setChkObjTypeValue(int index, int value) override { ticks.at(index) = value; }
  void beginProgress() override { progressShown = true; }
  void setTypeCaption(int k, const QString& caption) override {
    if (k >= 0 && k < captions.size()) captions[k] = caption;
  }
  QString typeCaption(int k) const override { return captions.value(k); }
  void setCurrentObject(const QString& text) override { currentObject = text; }
  void setProgress(qint32 value, qint32 max) override {
    progressValue = value;
    progressMax = max;
  }
  void setElapsedTime(const QString& hhmmss) override { elapsed = hhmmss; }
  void setDefinitionText(int side, const QString& text) override { panes[side ? 1 : 0].setText(text); }
  DiffPane& definitionPane(int side) override { return panes[side ? 1 : 0]; }
  bool pollCancel() override { return cancelRequested && cancelRequested(); }
  void unload() override { unloaded = true; }
};
