#pragma once
// "|Phrases" and phrase-compressed text (layout in engine/title/phrase_table.h).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace tb::builder {

class PhraseSet {
 public:
  // Phrases must be non-empty and free of NUL, and the offset table and phrases together
  // at most 65535 bytes (offsets are 16-bit); base token such that no byte pair of plain
  // text can be mistaken for a token (0x0100 with text that never holds bytes 0x01..0x04).
  static Result<PhraseSet> make(std::vector<std::string> phrases, uint16_t baseToken = 0x0100);

  const std::vector<std::string>& phrases() const { return phrases_; }
  uint16_t baseToken() const { return base_; }

  // The "|Phrases" subfile.
  std::vector<uint8_t> writeSubfile() const;
  // Replaces the longest phrase at each position by its token (the odd token when a space
  // follows, which it then stands for). Text holding a byte that could open a token is
  // returned unchanged, as is text that would not get shorter.
  std::vector<uint8_t> compress(std::span<const uint8_t> text) const;

 private:
  std::vector<std::string> phrases_;
  uint16_t base_ = 0x0100;
};

}  // namespace tb::builder
