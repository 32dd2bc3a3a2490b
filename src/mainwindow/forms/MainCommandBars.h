#pragma once
// The command bars of the main window: the menu bar and key bindings built
// from the tables of modMenus, the toolbar strip with its push buttons and the
// object-type list, and the hidden secondary strip. Every menu entry and key
// binding hands its action id to one handler.
#include <QHash>
#include <QtGlobal>
#include <functional>

class CodeJockCombo;
class QAction;
class QMainWindow;
class QMenu;
class QPushButton;
class QShortcut;
class QToolBar;
class QWidget;

class MainMenuBar {
 public:
  using Execute = std::function<void(qint32 actionId)>;
  MainMenuBar(QMainWindow& window, Execute execute);

  // Adds a menu of the bar (a title id of the table) with all its entries and
  // submenus; the menu comes back.
  QMenu* addMenu(qint32 titleId);
  // The eight key bindings, in table order, on the window.
  void addKeyBindings();

  // A menu or submenu by its title id, an entry by its id; nullptr when absent.
  QMenu* menu(qint32 titleId) const { return m_menus.value(titleId); }
  QAction* entry(qint32 id) const { return m_entries.value(id); }
  QShortcut* keyBinding(qint32 id) const { return m_keys.value(id); }

 private:
  void fill(QMenu* menu, qint32 titleId);

  QMainWindow& m_window;
  Execute m_execute;
  QHash<qint32, QMenu*> m_menus;
  QHash<qint32, QAction*> m_entries;
  QHash<qint32, QShortcut*> m_keys;
};

struct MainToolbar {
  QToolBar* picToolbar = nullptr;
  QPushButton* cmdConnect = nullptr;
  QPushButton* cmdCompare = nullptr;
  QPushButton* cmdCompareAll = nullptr;
  QPushButton* cmdCompData = nullptr;
  QPushButton* cmdHelp = nullptr;
  CodeJockCombo* cmbTypeNew = nullptr;
  // Never shown; its owner buttons still follow the enabling of the others.
  QWidget* picSecToolbar = nullptr;
  QPushButton* cmdGetOwner = nullptr;
  QPushButton* cmdGetAllOwners = nullptr;
};

// The toolbar strip under the menu bar (675 twips high) with the captions and
// tool tips of the form definition; the secondary strip is created hidden on
// secParent.
MainToolbar CreateMainToolbar(QMainWindow& window, QWidget* secParent);

// The menu bar's File rectangle (top + bottom) places the toolbar strip; before
// the bar has been laid out (sum below 1) the strip goes to 375.
qint32 ToolbarTopFromMenuRect(qint32 top, qint32 bottom);
