/*
 * Stands in for the user in tests: prompts that need an answer take the next number from the
 * script, and every prompt is recorded with the answer it got.
 */
#include "platform/scripted_ui.h"

namespace tb::platform {

int ScriptedUi::next(int safe) {
  if (answers.empty()) {
    ++unscripted;
    return safe;
  }
  int a = answers.front();
  answers.pop_front();
  return a;
}

MsgAnswer ScriptedUi::messageBox(std::string_view text, std::string_view caption, MsgIcon icon, MsgButtons buttons) {
  int safe = buttons == MsgButtons::Ok ? int(MsgAnswer::Ok)
             : buttons == MsgButtons::YesNo ? int(MsgAnswer::No)
                                            : int(MsgAnswer::Cancel);
  // Taken first so that the record can include it. The number is not checked against the buttons
  // offered.
  int answer = next(safe);
  prompts.push_back({Prompt::Kind::MessageBox, std::string(text), std::string(caption), icon, buttons, answer});
  return MsgAnswer(answer);
}

void ScriptedUi::ShowWarning(std::string_view text) {
  prompts.push_back({Prompt::Kind::Warning, std::string(text), "Warning", MsgIcon::None, MsgButtons::Ok,
                     int(MsgAnswer::Ok)});
}

void ScriptedUi::beginWaitCursor() {
  // Only the step from 0 to 1 counts, so two nested begins add one.
  if (waitDepth++ == 0) ++waitCursors;
}

void ScriptedUi::endWaitCursor() {
  // A surplus end is ignored; at depth -1 the next begin would not be counted.
  if (waitDepth > 0) --waitDepth;
}

int ScriptedUi::askDropPoint() {
  int answer = next(kDialogCancel);
  prompts.push_back({Prompt::Kind::DropPoint, {}, "Select Drop Point", MsgIcon::None, MsgButtons::Ok, answer});
  return answer;
}

std::vector<std::string> ScriptedUi::texts(Prompt::Kind kind) const {
  std::vector<std::string> out;
  for (const Prompt& p : prompts)
    if (p.kind == kind) out.push_back(p.text);
  return out;
}

}  // namespace tb::platform
