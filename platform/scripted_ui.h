#pragma once
// A UiServices for tests: records every prompt and answers from a script.
//
//   ScriptedUi ui;
//   ui.answers = {int(MsgAnswer::Yes), kDropIntoFolder};
//   ScopedUi use(ui);
//   ... code under test ...
//   EXPECT_EQ(ui.prompts[0].text, "...");
//
// Answers are taken in order, one per message box or dialog (warnings take none). When the
// script is used up, each prompt gets its safe answer (OK on single-button boxes, Cancel or No
// otherwise, Cancel for dialogs) and is counted in `unscripted`.

#include <deque>
#include <string>
#include <vector>

#include "platform/ui_services.h"

namespace tb::platform {

struct Prompt {
  enum class Kind { MessageBox, Warning, DropPoint };
  Kind kind;
  std::string text;     // empty for dialogs without text
  std::string caption;  // "Warning" for ShowWarning, "Select Drop Point" for dialog 152
  MsgIcon icon = MsgIcon::None;
  MsgButtons buttons = MsgButtons::Ok;
  int answer = 0;  // what was returned (MsgAnswer or dialog result); 1 (OK) for warnings
};

class ScriptedUi final : public UiServices {
 public:
  std::deque<int> answers;
  std::vector<Prompt> prompts;
  int unscripted = 0;
  int waitDepth = 0;     // current nesting of the wait cursor
  int waitCursors = 0;   // how many times it was turned on from the normal cursor

  MsgAnswer messageBox(std::string_view text, std::string_view caption, MsgIcon icon, MsgButtons buttons) override;
  void ShowWarning(std::string_view text) override;
  void beginWaitCursor() override;
  void endWaitCursor() override;
  int askDropPoint() override;

  // The texts of all prompts of one kind, in order (handy for EXPECT_THAT).
  std::vector<std::string> texts(Prompt::Kind kind) const;

 private:
  int next(int safe);
};

}  // namespace tb::platform
