#pragma once
// UiServices with Qt dialogs: message boxes, the "Warning" dialog (135), the "Select Drop
// Point" dialog (152), the common file dialogs, the print dialog and the wait cursor.
// Every control carries its numeric id as its objectName, so that tests find it.

#include <QWidget>

#include "platform/ui_services.h"

namespace tb::platform {

class QtUiServices : public UiServices {
 public:
  // Dialogs are centred on `parent` (may be null).
  explicit QtUiServices(QWidget* parent = nullptr) : parent_(parent) {}

  MsgAnswer messageBox(std::string_view text, std::string_view caption, MsgIcon icon,
                       MsgButtons buttons = MsgButtons::Ok) override;
  void ShowWarning(std::string_view text) override;
  void beginWaitCursor() override;
  void endWaitCursor() override;
  int askDropPoint() override;
  std::optional<std::string> askFileName(const FileRequest& request) override;
  std::unique_ptr<Device> askPrinter(std::string_view documentName) override;

 private:
  QWidget* parent_;
  int waitDepth_ = 0;
};

}  // namespace tb::platform
