#pragma once
// Command numbers of the menus, accelerators and the dialog bar, and the interface through
// which a command finds its handler. A command goes to the first target in the routing order
// that handles it: the focused pane of the active document window, that window, the main frame,
// the application. A command that no target handles is disabled.

namespace tb::app {

namespace cmd {
inline constexpr int kDialogBar = 104;
inline constexpr int kTipOfTheDay = 111;
inline constexpr int kBookmarks = 1013;
inline constexpr int kWordPad = 1024;
inline constexpr int kNotePad = 1062;
inline constexpr int kPrintCurrentTopic = 32771;
inline constexpr int kGeneralOptions = 32772;
inline constexpr int kFileNew = 57600;
inline constexpr int kFileOpen = 57601;
inline constexpr int kFileSave = 57603;
inline constexpr int kFilePrintSetup = 57606;
inline constexpr int kFilePrint = 57607;
inline constexpr int kEditCopy = 57634;
inline constexpr int kEditCut = 57635;
inline constexpr int kEditPaste = 57637;
inline constexpr int kEditUndo = 57643;
inline constexpr int kWindowArrange = 57649;
inline constexpr int kWindowCascade = 57650;
inline constexpr int kWindowTile = 57651;
inline constexpr int kAppAbout = 57664;
inline constexpr int kAppExit = 57665;
inline constexpr int kHelpTopics = 57667;
inline constexpr int kNextPane = 57680;
inline constexpr int kPrevPane = 57681;
}  // namespace cmd

class CommandTarget {
 public:
  virtual ~CommandTarget() = default;
  virtual bool handlesCommand(int id) const = 0;
  // Asked only of the target that handles the command.
  virtual bool isCommandEnabled(int /*id*/) const { return true; }
  virtual void onCommand(int id) = 0;
};

}  // namespace tb::app
