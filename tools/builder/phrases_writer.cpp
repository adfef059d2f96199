/*
 * Validates a phrase list, writes it as a subfile and replaces phrases in text with two-byte
 * tokens. make() checks the limits that the narrowing casts in writeSubfile() and the token
 * arithmetic in compress() rely on.
 */
#include "builder/phrases_writer.h"

#include <algorithm>

#include "builder/lzss_encoder.h"
#include "common/byte_writer.h"
#include "title/phrase_table.h"
#include "title/topic_errors.h"

namespace tb::builder {

Result<PhraseSet> PhraseSet::make(std::vector<std::string> phrases, uint16_t baseToken) {
  // The count is stored as a signed 16-bit value, and each phrase takes two token values, the last
  // of which must not pass 0xFFFF.
  if (phrases.size() > 0x7FFF || uint32_t(baseToken) + 2 * phrases.size() > 0x10000)
    return Fail(TITLE_ERR_BAD_ARGUMENT, "phrases: too many for the base token");
  size_t end = 2 * (phrases.size() + 1);  // offsets count from the start of their own table
  for (const auto& p : phrases) {
    if (p.empty() || p.find('\0') != std::string::npos) return Fail(TITLE_ERR_BAD_ARGUMENT, "phrases: empty or NUL");
    end += p.size();
  }
  if (end > 0xFFFF) return Fail(TITLE_ERR_BAD_ARGUMENT, "phrases: offsets past 16 bits");
  PhraseSet s;
  s.phrases_ = std::move(phrases);
  s.base_ = baseToken;
  return s;
}

std::vector<uint8_t> PhraseSet::writeSubfile() const {
  std::vector<uint8_t> table;  // offsets, then the text they index
  std::string text;
  const size_t tableBytes = 2 * (phrases_.size() + 1);
  ByteWriter offsets;
  for (const auto& p : phrases_) {
    offsets.u16(uint16_t(tableBytes + text.size()));
    text += p;
  }
  // One extra offset marks the end of the last phrase, so each length is the difference of two
  // neighbours: "ab" and "cde" give 6, 8, 11.
  offsets.u16(uint16_t(tableBytes + text.size()));

  ByteWriter w;
  w.u16(kPhraseTableVersion);
  w.i16(int16_t(phrases_.size()));
  w.u16(base_);
  w.u32(uint32_t(text.size()));
  w.zeros(kPhraseHeaderArea - w.size());
  w.bytes(offsets.buffer());
  w.bytes(LzssEncode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
  return w.take();
}

std::vector<uint8_t> PhraseSet::compress(std::span<const uint8_t> text) const {
  std::vector<uint8_t> plain(text.begin(), text.end());
  if (phrases_.empty()) return plain;
  // Range of first bytes a token can have. With base 0x0100 and 200 phrases the tokens run to
  // 0x028F, so a text byte of 1 or 2 rules out compression.
  const unsigned firstHigh = base_ >> 8;
  const unsigned lastHigh = (base_ + 2 * phrases_.size() - 1) >> 8;
  for (uint8_t b : text)
    if (b >= firstHigh && b <= lastHigh) return plain;

  std::vector<uint8_t> out;
  for (size_t pos = 0; pos < text.size();) {
    size_t best = phrases_.size(), bestLen = 0;
    for (size_t i = 0; i < phrases_.size(); ++i) {
      const auto& p = phrases_[i];
      // The strict comparison keeps the earliest of equally long phrases.
      if (p.size() > bestLen && p.size() <= text.size() - pos &&
          std::equal(p.begin(), p.end(), text.begin() + pos, [](char a, uint8_t b) { return uint8_t(a) == b; })) {
        best = i;
        bestLen = p.size();
      }
    }
    // A token is two bytes: only phrases of two or more characters pay off.
    if (best == phrases_.size() || bestLen < 2) {
      out.push_back(text[pos++]);
      continue;
    }
    // Phrase 3 with base 0x0100 becomes 0x0106, or 0x0107 when it also absorbs a space. The high
    // byte goes out first, which is what the check above depends on.
    unsigned token = base_ + 2 * unsigned(best);
    pos += bestLen;
    if (pos < text.size() && text[pos] == ' ') {
      token += 1;
      ++pos;
    }
    out.push_back(uint8_t(token >> 8));
    out.push_back(uint8_t(token));
  }
  return out.size() < plain.size() ? out : plain;
}

}  // namespace tb::builder
