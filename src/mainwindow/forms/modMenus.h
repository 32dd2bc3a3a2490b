#pragma once
// The main window's menu bar and key bindings as data: every entry with its
// action id, caption, menu, key and separator. The window builds its bar from
// these tables and dispatches the ids.
#include <QString>
#include <QtGlobal>
#include <span>

struct MenuEntry {
  qint32 id;
  const char* caption;
  qint32 parentId;     // 0: a menu of the bar
  const char* key;     // QKeySequence text, empty for none
  bool separator;      // a separator line above the entry
  bool submenu;        // a title that opens its own entries
};

struct KeyBinding {
  const char* key;     // QKeySequence text
  qint32 keyCode;      // virtual-key code
  qint32 flags;        // 0 none, 8 Ctrl, 4 Shift
  qint32 id;
};

// In display order, each submenu's entries right after its title.
std::span<const MenuEntry> MainMenuEntries();
std::span<const KeyBinding> MainKeyBindings();
// The six menus of the bar in display order.
std::span<const qint32> MainMenuIds();

// The tool tip of a menu entry: the Connect button's tool tip for 101, empty
// for every other id.
QString GetTooltipTextForMenuItem(qint32 plngMenuId);
