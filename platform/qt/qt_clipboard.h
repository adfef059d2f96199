#pragma once
// The system clipboard: plain text as UTF-8 "text/plain", rich text as "text/rtf" and under
// the name other programs know it by, "Rich Text Format", and an image when there is one.

#include "platform/clipboard.h"

namespace tb::platform {

class QtClipboard : public Clipboard {
 public:
  bool setData(const ClipboardData& data) override;
  std::optional<std::string> text() const override;
};

}  // namespace tb::platform
