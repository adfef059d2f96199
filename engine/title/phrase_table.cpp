/*
 * Turns the phrase subfile into one buffer, offset table first and decompressed text after it, and
 * uses that buffer to expand topic text. ParsePhraseTable checks the offsets once, so
 * PhraseTable::phrase can slice without repeating the checks. A caller can size its destination
 * with MaxExpandedSize before calling ExpandPhrases, which fails rather than write past the span
 * it gets.
 */
#include "title/phrase_table.h"

#include <algorithm>
#include <cstring>

#include "common/byte_cursor.h"
#include "title/lzss.h"
#include "title/topic_errors.h"

namespace tb {
namespace {

constexpr uint16_t kBadTable = TITLE_ERR_BAD_TITLE;  // the title cannot be used

uint16_t OffsetAt(const std::vector<uint8_t>& data, size_t i) {
  return uint16_t(data[2 * i] | (data[2 * i + 1] << 8));
}

}  // namespace

std::span<const uint8_t> PhraseTable::phrase(size_t index) const {
  // A table parsed from the short form has no data at all, so the count must be tested before an
  // offset is read.
  if (count <= 0 || index >= size_t(count)) return {};
  const size_t a = OffsetAt(data, index), b = OffsetAt(data, index + 1);
  return std::span<const uint8_t>(data).subspan(a, b - a);
}

Result<PhraseTable> ParsePhraseTable(std::span<const uint8_t> subfile) {
  PhraseTable t;
  ByteCursor c(subfile);
  if (subfile.size() < 2) return Corrupt(kBadTable, "|Phrases: too short");
  if (subfile.size() < kPhraseHeaderArea) {
    // The short form has no version word; missing trailing fields read as 0.
    t.count = c.has(2) ? c.i16() : 0;
    t.baseToken = c.has(2) ? c.u16() : 0;
    t.textSize = c.has(4) ? c.u32() : 0;
    if (t.count > 0) return Corrupt(kBadTable, "|Phrases: phrases without phrase data");
    t.count = 0;
    return t;
  }
  t.version = c.u16();
  t.count = c.i16();
  t.baseToken = c.u16();
  t.textSize = c.u32();
  if (t.version != kPhraseTableVersion) return Corrupt(kBadTable, "|Phrases: unknown version");
  if (t.count < 0) return Corrupt(kBadTable, "|Phrases: negative phrase count");

  c.seek(kPhraseHeaderArea);
  // The extra offset marks where the last phrase ends. With three phrases the table takes 8 bytes,
  // so 8 is also the smallest offset accepted below.
  const size_t tableBytes = 2 * (size_t(t.count) + 1);
  auto offsets = c.bytes(tableBytes);
  if (!c.ok()) return Corrupt(kBadTable, "|Phrases: offset table cut short");
  auto packed = c.rest();
  // LZSS cannot expand more than 9 times (18 bytes per 2-byte item plus flag bits); a larger
  // claim is damage, and refusing it keeps a bad size from driving a huge allocation.
  const size_t textCap = size_t(t.textSize) + 1;
  if (textCap > packed.size() * 9 + kLzssMaxMatch) return Corrupt(kBadTable, "|Phrases: text size too large");

  t.data.assign(offsets.begin(), offsets.end());
  // LzssDecode finishes a reference begun below the limit, so the buffer has slack for it; the
  // resize after decoding trims whatever went past textCap.
  t.data.resize(tableBytes + textCap + kLzssMaxMatch);
  auto out = std::span<uint8_t>(t.data).subspan(tableBytes);
  auto produced = LzssDecode(packed, out, textCap);
  if (!produced) return Corrupt(kBadTable, "|Phrases: " + produced.status().where);
  t.data.resize(tableBytes + std::min(*produced, textCap));

  size_t prev = OffsetAt(t.data, 0);
  if (prev < tableBytes) return Corrupt(kBadTable, "|Phrases: offset inside the offset table");
  for (size_t i = 1; i <= size_t(t.count); ++i) {
    const size_t o = OffsetAt(t.data, i);
    // Equal neighbours pass and give an empty phrase; a decreasing pair would make the subtraction
    // in phrase() wrap around.
    if (o < prev || o > t.data.size()) return Corrupt(kBadTable, "|Phrases: bad phrase offset");
    t.longestPhrase = std::max(t.longestPhrase, o - prev);
    prev = o;
  }
  return t;
}

size_t ExpandPhrases(std::span<const uint8_t> source, std::span<uint8_t> dest, const PhraseTable* table) {
  if (!table) {
    if (source.size() > dest.size()) return kExpandFailed;
    if (!source.empty()) std::memcpy(dest.data(), source.data(), source.size());
    return source.size();
  }
  const uint32_t base = table->baseToken;
  // With base 256 and three phrases, tokens run from 256 to 261; 259 is 3 past the base, so it
  // gives phrase 1 and a space.
  const uint32_t end = base + 2u * uint32_t(std::max<int16_t>(table->count, 0));
  size_t in = 0, out = 0;
  while (in < source.size()) {
    if (source.size() - in >= 2) {
      const uint32_t t = uint32_t(source[in]) << 8 | source[in + 1];
      if (t >= base && t < end) {
        const uint32_t index = (t - base) >> 1;
        if (index >= uint32_t(table->count)) return kExpandFailed;
        auto phrase = table->phrase(index);
        const size_t need = phrase.size() + ((t - base) & 1);
        if (need > dest.size() - out) return kExpandFailed;
        std::copy(phrase.begin(), phrase.end(), dest.begin() + out);
        out += phrase.size();
        if ((t - base) & 1) dest[out++] = ' ';
        in += 2;
        continue;
      }
    }
    if (out >= dest.size()) return kExpandFailed;
    // Just one byte is consumed, so the next pair tried starts with the byte after it. A lone last
    // byte also ends up here as a literal.
    dest[out++] = source[in++];
  }
  return out;
}

size_t MaxExpandedSize(size_t compressedLength, const PhraseTable* table) {
  if (!table) return compressedLength;
  // Each two-byte token gives at most the longest phrase and a space.
  const size_t perPair = std::max<size_t>(2, table->longestPhrase + 1);
  // The added pair covers an odd last byte: 5 bytes with a longest phrase of 10 give (2 + 1) * 11
  // = 33.
  return (compressedLength / 2 + 1) * perPair;
}

}  // namespace tb
