/*
 * Holds the menus and accelerators as constant tables that CMainFrame::buildActions turns into
 * actions and popups. The returned spans point at arrays with static lifetime, so callers may keep
 * them. Tables are tied together by command id alone, so an id used in both menus ends up as one
 * action with a text per menu.
 */
#include "app/frames/command_table.h"

#include "app/frames/commands.h"

namespace tb::app {
namespace {

using namespace cmd;

constexpr MenuItem kFile128[] = {{kFileNew, "&New\tCtrl+N"}, {kFilePrintSetup, "P&rint Setup..."}, {kAppExit, "E&xit"}};
constexpr MenuItem kView[] = {{kGeneralOptions, "General Options"}};
constexpr MenuItem kHelp[] = {{kAppAbout, "&About tomebox..."}, {kHelpTopics, "&Help Topics"}};
constexpr MenuPopup k128[] = {{"&File", kFile128}, {"&View", kView}, {kHelpPopupTitle, kHelp}};

constexpr MenuItem kFile129[] = {{kFileNew, "&New database window\tCtrl+N"},
                                 {kPrintCurrentTopic, "Print Current Topic"},
                                 {kFilePrintSetup, "P&rint Setup..."},
                                 {kAppExit, "E&xit"}};
constexpr MenuItem kEdit[] = {{kEditUndo, "&Undo\tCtrl+Z"}, {kEditCopy, "&Copy\tCtrl+C"}, {kEditPaste, "&Paste\tCtrl+V"}};
constexpr MenuItem kWindow[] = {{kWindowCascade, "&Cascade"}, {kWindowTile, "&Tile"}, {kWindowArrange, "&Arrange Icons"}};
constexpr MenuPopup k129[] = {
    {"&File", kFile129}, {"&Edit", kEdit}, {"&View", kView}, {"&Window", kWindow}, {kHelpPopupTitle, kHelp}};

// An id may appear in several rows: Ctrl+Z and Alt+Backspace both give kEditUndo, and buildActions
// gathers them into one shortcut list.
constexpr Accelerator kAccel[] = {
    {"Ctrl+N", kFileNew},     {"Ctrl+O", kFileOpen},      {"Ctrl+S", kFileSave},         {"Ctrl+P", kFilePrint},
    {"Ctrl+Z", kEditUndo},    {"Ctrl+X", kEditCut},       {"Ctrl+C", kEditCopy},         {"Ctrl+V", kEditPaste},
    {"Alt+Backspace", kEditUndo}, {"Shift+Del", kEditCut}, {"Ctrl+Ins", kEditCopy},     {"Shift+Ins", kEditPaste},
    {"F6", kNextPane},        {"Shift+F6", kPrevPane},
};

}  // namespace

std::span<const MenuPopup> Menu128() { return k128; }
std::span<const MenuPopup> Menu129() { return k129; }
std::span<const Accelerator> Accelerators128() { return kAccel; }

const char* CommandName(int id) {
  switch (id) {
    case kFileOpen: return "Open";
    case kFileSave: return "Save";
    case kFilePrint: return "Print";
    case kEditCut: return "Cut";
    case kNextPane: return "Next Pane";
    case kPrevPane: return "Previous Pane";
    // Reached for ids such as kFileNew that a menu already names; buildActions has made their
    // action by then and ignores this text. A new accelerator without a menu item needs a case
    // above.
    default: return "";
  }
}

}  // namespace tb::app
