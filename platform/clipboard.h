#pragma once
// The clipboard: plain text (Windows-1252 here, UTF-8 on the system clipboard), rich text
// (offered as "text/rtf" and "Rich Text Format") and an optional picture.

#include <optional>
#include <string>

#include "platform/bitmap.h"

namespace tb::platform {

struct ClipboardData {
  std::string text;  // Windows-1252
  std::string rtf;   // RTF source (7-bit)
  std::optional<Bitmap> image;
  bool empty() const { return text.empty() && rtf.empty() && !image; }
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Replaces the clipboard's contents; false when the clipboard could not be had.
  virtual bool setData(const ClipboardData& data) = 0;
  // The plain text now on the clipboard (Windows-1252), or nothing.
  virtual std::optional<std::string> text() const = 0;
};

// In-memory clipboard for tests.
class MemoryClipboard : public Clipboard {
 public:
  bool setData(const ClipboardData& data) override {
    if (refuse_) return false;
    data_ = data;
    ++writes_;
    return true;
  }
  std::optional<std::string> text() const override {
    if (data_.text.empty()) return std::nullopt;
    return data_.text;
  }
  const ClipboardData& data() const { return data_; }
  int writes() const { return writes_; }
  void refuse(bool refuse) { refuse_ = refuse; }

 private:
  ClipboardData data_;
  int writes_ = 0;
  bool refuse_ = false;
};

}  // namespace tb::platform
