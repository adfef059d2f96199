/*
 * Holds the one pointer through which the application finds its user interface, with a
 * standard-error fallback while that pointer is null.
 */
#include "platform/ui_services.h"

#include <cstdio>

#include "common/cp1252.h"

namespace tb::platform {
namespace {

class StderrUi final : public UiServices {
 public:
  MsgAnswer messageBox(std::string_view text, std::string_view caption, MsgIcon, MsgButtons buttons) override {
    std::fprintf(stderr, "%s: %s\n", Cp1252ToUtf8(caption).c_str(), Cp1252ToUtf8(text).c_str());
    switch (buttons) {
      case MsgButtons::Ok: return MsgAnswer::Ok;
      case MsgButtons::YesNo: return MsgAnswer::No;
      // The remaining button sets all contain Cancel.
      default: return MsgAnswer::Cancel;
    }
  }
  void ShowWarning(std::string_view text) override {
    std::fprintf(stderr, "Warning: %s\n", Cp1252ToUtf8(text).c_str());
  }
  void beginWaitCursor() override {}
  void endWaitCursor() override {}
  int askDropPoint() override { return kDialogCancel; }
};

StderrUi g_stderr_ui;
UiServices* g_ui = nullptr;

}  // namespace

// The pointer is read on each call, so a reference kept across SetUi() still means the earlier
// services.
UiServices& Ui() { return g_ui ? *g_ui : g_stderr_ui; }

UiServices* SetUi(UiServices* ui) {
  // May be null; passing it back to SetUi() then brings the fallback back.
  UiServices* previous = g_ui;
  g_ui = ui;
  return previous;
}

}  // namespace tb::platform
