#pragma once
// "|Phrases": the phrase table used to compress topic text.
//
// offset  width  field
//   0      2     version, must be 0x800
//   2      2     phrase count (signed)
//   4      2     base token
//   6      4     decompressed size of the phrase text
//  10     30     (unused; header area is 40 bytes)
//  40      ..    phrase data: count + 1 16-bit offsets, then the phrase text, LZSS-compressed,
//                which decompresses to at most size + 1 bytes. Offsets count from the start of
//                the offset table; phrase i is the bytes from offset[i] to offset[i + 1].
// A subfile of 2 to 39 bytes has no version word: its bytes are {count, base token, size}.
//
// In phrase-compressed text a byte pair t = first * 256 + second with
// base <= t < base + 2 * count stands for phrase (t - base) >> 1, followed by a space when
// (t - base) is odd.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace tb {

inline constexpr uint16_t kPhraseTableVersion = 0x800;
inline constexpr size_t kPhraseHeaderArea = 40;
// ExpandPhrases' failure value.
inline constexpr size_t kExpandFailed = 65535;

struct PhraseTable {
  uint16_t version = kPhraseTableVersion;
  int16_t count = 0;
  uint16_t baseToken = 0;
  uint32_t textSize = 0;
  // The offset table followed by the decompressed phrase text; offsets index into it. Checked
  // when the table is parsed, so expansion can trust them.
  std::vector<uint8_t> data;
  size_t longestPhrase = 0;

  std::span<const uint8_t> phrase(size_t index) const;
};

// Parses the whole "|Phrases" subfile. Damage (bad version, negative count, offsets outside
// the text or going backwards, bad LZSS) fails with TITLE_ERR_BAD_TITLE.
Result<PhraseTable> ParsePhraseTable(std::span<const uint8_t> subfile);

// Expands phrase-compressed text into dest; returns the bytes produced, or kExpandFailed when
// the output would not fit or a token names no phrase. Without a table the source is copied.
size_t ExpandPhrases(std::span<const uint8_t> source, std::span<uint8_t> dest, const PhraseTable* table);

// The most bytes `compressedLength` bytes can expand to with this table.
size_t MaxExpandedSize(size_t compressedLength, const PhraseTable* table);

}  // namespace tb
