#pragma once
// What the application asks of the user: message boxes, the modal warning dialog, the wait
// cursor and the few questions that have their own dialog. The application logic talks only to
// this interface; the Qt windows supply the real one, tests a scripted one (scripted_ui.h).
//
// All texts are Windows-1252 bytes, as everywhere in the application; the Qt side converts.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/device.h"

namespace tb::platform {

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
// The numbers are the platform's dialog answers, so that answers can be stored and compared as
// the dialogs report them.
enum class MsgAnswer { Ok = 1, Cancel = 2, Retry = 4, Yes = 6, No = 7 };

// Dialog 152 "Select Drop Point": the three choices end it with their control numbers.
inline constexpr int kDropIntoFolder = 1023;
inline constexpr int kDropBeforeFolder = 1026;
inline constexpr int kDropAfterFolder = 1028;
inline constexpr int kDialogCancel = 2;

class UiServices {
 public:
  virtual ~UiServices() = default;

  virtual MsgAnswer messageBox(std::string_view text, std::string_view caption, MsgIcon icon,
                               MsgButtons buttons = MsgButtons::Ok) = 0;
  // The modal "Warning" dialog (135) with one text and an OK button.
  virtual void ShowWarning(std::string_view text) = 0;
  // Nested Begin/End pairs are allowed; the cursor returns when the outermost one ends.
  virtual void beginWaitCursor() = 0;
  virtual void endWaitCursor() = 0;
  // Dialog 152: returns kDropIntoFolder, kDropBeforeFolder, kDropAfterFolder, or anything else
  // (kDialogCancel, or a failure to show the dialog) for "nothing chosen".
  virtual int askDropPoint() = 0;

  // The common file dialogs: the chosen path, or nothing when cancelled. `filter` lists
  // patterns as "Bookmark files (*.bmk)"; entries are separated by ";;". Paths (`directory`,
  // `fileName` and the answer) are the file system's bytes, not Windows-1252 text.
  struct FileRequest {
    std::string caption;
    std::string directory;
    std::string filter;
    std::string fileName;  // proposed name
    bool save = false;
  };
  virtual std::optional<std::string> askFileName(const FileRequest& /*request*/) { return std::nullopt; }
  // The print dialog: a printer device ready for pages, or null when cancelled. The device
  // (a Device of platform/device.h) prints when it is destroyed.
  virtual std::unique_ptr<Device> askPrinter(std::string_view /*documentName*/) { return nullptr; }
};

// The services the application reports through. Until something is installed, a
// non-interactive one is used that writes every prompt to standard error and answers as if the
// user had pressed the safe button (OK on single-button boxes, Cancel/No otherwise).
UiServices& Ui();
// Installs `ui` (not owned) and returns what was installed before; nullptr restores the
// standard-error services.
UiServices* SetUi(UiServices* ui);

// Restores the previous services when it goes out of scope.
class ScopedUi {
 public:
  explicit ScopedUi(UiServices& ui) : previous_(SetUi(&ui)) {}
  ~ScopedUi() { SetUi(previous_); }
  ScopedUi(const ScopedUi&) = delete;
  ScopedUi& operator=(const ScopedUi&) = delete;

 private:
  UiServices* previous_;
};

inline void ShowWarning(std::string_view text) { Ui().ShowWarning(text); }

// Wait cursor for the length of a scope.
class WaitCursor {
 public:
  WaitCursor() { Ui().beginWaitCursor(); }
  ~WaitCursor() { Ui().endWaitCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace tb::platform
