#pragma once
// Menus 128 (no document window) and 129 (a document window is active) and accelerator
// table 128, as data from which the main frame builds its menus and shortcuts.

#include <span>

namespace tb::app {

struct MenuItem {
  int id;            // 0: a separator
  const char* text;  // "&New\tCtrl+N": the part after the tab is shown as the shortcut
};

struct MenuPopup {
  const char* title;
  std::span<const MenuItem> items;
};

struct Accelerator {
  const char* keys;  // as QKeySequence reads them
  int id;
};

std::span<const MenuPopup> Menu128();
std::span<const MenuPopup> Menu129();
std::span<const Accelerator> Accelerators128();

// Names of the commands that only accelerators reach.
const char* CommandName(int id);

inline constexpr const char* kHelpPopupTitle = "&Help";           // string 116
inline constexpr const char* kTipItemText = "Ti&p of the Day...";  // string 112

}  // namespace tb::app
