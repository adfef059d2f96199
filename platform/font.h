#pragma once
// Fonts as a device creates and measures them.
//
// LogFont mirrors the logical-font record that title font descriptors carry (height, width,
// escapement, orientation, weight, then eight one-byte fields) plus the face name.
// Height is in logical units: negative asks for that character height (em size), positive for
// that cell height (ascent + descent), 0 for the device's default size.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tb::platform {

struct LogFont {
  int32_t height = 0;
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 400;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charSet = 0;
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
  std::string faceName;  // Windows-1252, at most 31 characters are significant
  bool operator==(const LogFont&) const = default;
};

// Metrics of the selected font, in logical units.
struct TextMetrics {
  int height = 0;
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
  int overhang = 0;
  int weight = 400;
  bool italic = false;
  bool operator==(const TextMetrics&) const = default;
};

struct KerningPair {
  uint8_t first = 0, second = 0;
  int amount = 0;  // logical units added between the two characters
  bool operator==(const KerningPair&) const = default;
};

// A font's kerning asked one pair at a time: the amount added between the two characters.
using KerningLookup = std::function<int(uint8_t first, uint8_t second)>;

// One face family as enumeration reports it; its byte fields fill the matching LogFont fields.
struct FaceInfo {
  std::string faceName;
  uint8_t charSet = 0;
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
};

// A created font. Only the device that made it may select it; it lives as long as anyone
// holds it (a device keeps the selected one alive).
class Font {
 public:
  virtual ~Font() = default;
  const LogFont& logFont() const { return logFont_; }
  // The pixel height it was created at (absolute, at least 1).
  int pixelHeight() const { return pixelHeight_; }

 protected:
  Font(LogFont lf, int pixelHeight) : logFont_(std::move(lf)), pixelHeight_(pixelHeight) {}

 private:
  LogFont logFont_;
  int pixelHeight_;
};
using FontPtr = std::shared_ptr<const Font>;

// Pitch and family byte: low bits pitch, high nibble family.
constexpr uint8_t FF_ROMAN = 0x10;
constexpr uint8_t FF_SWISS = 0x20;
constexpr uint8_t FF_MODERN = 0x30;
constexpr uint8_t FF_SCRIPT = 0x40;
constexpr uint8_t FF_DECORATIVE = 0x50;
constexpr uint8_t FIXED_PITCH = 0x01;
constexpr uint8_t VARIABLE_PITCH = 0x02;

}  // namespace tb::platform
