#pragma once
// One side of the main window (0 source on the left, 1 target on the right):
// server and database lists, owner list, database information, object list
// with its small buttons and filter caption, definition pane and the buttons
// under it. The controls carry the names of the window's control arrays with
// the side as suffix ("cmbServerNew_0"); the captions are lblGen_4 / _5
// (server), lblGen_2 / _3 (database) and lblGen_0 / _1 (owner).
#include <QtGlobal>

class CodeJockCombo;
class MainLayout;
class PVListBox;
class QLabel;
class QPushButton;
class QWidget;
class SyntaxEditPane;

class MainPanel {
 public:
  MainPanel(QWidget* parent, int side);

  int side() const { return m_side; }
  // Puts every control at its place of the layout.
  void bindPlaces(MainLayout& layout) const;

  QLabel* lblServer;    // lblGen(4 + side)
  QLabel* lblDatabase;  // lblGen(2 + side)
  QLabel* lblOwner;     // lblGen(side)
  CodeJockCombo* cmbServerNew;
  PVListBox* pvlDb;
  CodeJockCombo* cmbOwners;
  QPushButton* cmdDbInfo;
  QLabel* lblDbInfo;
  PVListBox* pvlSqlObj;
  QPushButton* srtFiltering;
  QPushButton* cmdFilterBySchema;
  QPushButton* cmdAnalyzeData;
  QPushButton* cmdFind;
  SyntaxEditPane* sedText;
  QPushButton* cmdCopyClip;
  QPushButton* cmdViewData;
  // Hidden at load; no command of the window shows them.
  QPushButton* cmdNonExistent;
  QPushButton* cmdFilterByOwner;
  QPushButton* cmdCopyToFile;

 private:
  int m_side;
};
