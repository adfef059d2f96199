/*
 * Produces character tables, either computed in code for Windows-1252 text or decoded from the
 * bytes of a table file. Both paths fill the entries and the ligature list first and then derive
 * the 256-slot class and normalized arrays from the entries, so that step has to come last. The
 * computed table is built once and shared by reference, while a decoded one is returned by value.
 * Ligature lookup searches the table's own list, which is a copy of the built-in pairs, the file's
 * pairs or empty, depending on the mode.
 */
#include "fts/char_table.h"

#include <algorithm>

#include "common/byte_cursor.h"
#include "common/cp1252.h"
#include "fts/fts_error.h"

namespace tb::fts {
namespace {

constexpr Ligature kBuiltinLigatures[] = {
    {0xC6, 'a', 'e'}, {0xE6, 'a', 'e'}, {0xDF, 's', 's'}, {0x9C, 'o', 'e'}, {0x8C, 'o', 'e'},
};

// Mac OS Roman 0x80-0xFF as Unicode, to place each Windows-1252 character in that set.
constexpr char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// Goes through Unicode because the upper halves of the two sets are ordered differently: 0xE9
// becomes U+00E9, found at index 14, so the result is 0x8E.
uint8_t MacRomanCode(uint8_t c) {
  if (c < 0x80) return c;  // the two sets share their first half
  char32_t u = Cp1252ToUnicode(c);
  for (int i = 0; i < 128; ++i)
    if (kMacRomanHigh[i] == u) return uint8_t(0x80 + i);
  // A character with no place in the Mac set, such as 0x8A (S with caron), becomes a space.
  return 0x20;
}

// Plain upper-case letter of an upper-case accented letter, else 0.
uint8_t PlainUpper(uint8_t c) {
  switch (c) {
    case 0x8A: return 'S';
    case 0x8E: return 'Z';
    case 0x9F: return 'Y';
    case 0xC7: return 'C';
    case 0xD0: return 'D';
    case 0xD1: return 'N';
    case 0xD8: return 'O';
    case 0xDD: return 'Y';
    default: break;
  }
  if (c >= 0xC0 && c <= 0xC5) return 'A';
  if (c >= 0xC8 && c <= 0xCB) return 'E';
  if (c >= 0xCC && c <= 0xCF) return 'I';
  // The range stops at 0xD6 because 0xD7 is the multiplication sign; 0xD8 is handled in the
  // switch.
  if (c >= 0xD2 && c <= 0xD6) return 'O';
  if (c >= 0xD9 && c <= 0xDC) return 'U';
  return 0;
}

// Works in layers, and later steps overwrite earlier ones: identity values for every code, then
// classes and normalized forms, then weights. The weight pass reads the class and normalized form,
// so it must follow them.
CharTable MakeDefault() {
  CharTable t;
  t.entries.resize(256);
  auto set = [&](unsigned c, uint8_t cls, uint8_t n) {
    t.entries[c].cls = cls;
    t.entries[c].normalized = n;
  };
  for (unsigned c = 0; c < 256; ++c) {
    CharEntry& e = t.entries[c];
    e.normalized = uint8_t(c);
    e.display = uint8_t(c);
    e.weight = uint16_t(c);  // every non-letter, non-digit weighs below 0x0460
    e.extra1 = MacRomanCode(uint8_t(c));
    uint8_t plain = PlainUpper(uint8_t(c));
    // For 0xC9, extra1 is the Mac code 0x83 and extra2 is 'E'; a code without a plain upper-case
    // letter has the same value in both.
    e.extra2 = plain ? plain : e.extra1;
  }
  for (unsigned c = 'a'; c <= 'z'; ++c) set(c, CC_WORD, uint8_t(c));
  set('_', CC_WORD, '_');
  for (unsigned c = '0'; c <= '9'; ++c) set(c, CC_DIGIT, uint8_t(c));
  set(',', CC_NUM_GROUP, ',');
  set('.', CC_NUM_POINT, '.');
  set('\'', CC_WORD_RAW, '\'');
  set(0x01, CC_JOIN, 0x01);
  set('*', CC_WILDCARD, '*');
  set('?', CC_WILDCARD, '?');
  for (unsigned c = 'A'; c <= 'Z'; ++c) set(c, CC_NORMALIZE, uint8_t(c - 'A' + 'a'));
  auto range = [&](unsigned lo, unsigned hi, char n) {
    for (unsigned c = lo; c <= hi; ++c) set(c, CC_NORMALIZE, uint8_t(n));
  };
  // 0xC6 and 0xE6 get 'a' here, which decides their weight; appendNormalized looks for a ligature
  // first and so still writes "ae" for them.
  range(0xC0, 0xC6, 'a');
  range(0xE0, 0xE6, 'a');
  range(0xC7, 0xC7, 'c');
  range(0xE7, 0xE7, 'c');
  range(0xC8, 0xCB, 'e');
  range(0xE8, 0xEB, 'e');
  range(0xCC, 0xCF, 'i');
  range(0xEC, 0xEF, 'i');
  range(0xD0, 0xD0, 'd');
  range(0xD1, 0xD1, 'n');
  range(0xF1, 0xF1, 'n');
  range(0xD2, 0xD6, 'o');
  range(0xD8, 0xD8, 'o');
  range(0xF0, 0xF0, 'o');
  range(0xF2, 0xF6, 'o');
  range(0xF8, 0xF8, 'o');
  range(0xD9, 0xDC, 'u');
  range(0xF9, 0xFC, 'u');
  for (unsigned c : {0xDDu, 0xFDu, 0xFFu, 0x9Fu}) set(c, CC_NORMALIZE, 'y');
  for (unsigned c : {0x8Au, 0x9Au, 0xDFu}) set(c, CC_NORMALIZE, 's');
  for (unsigned c : {0x8Cu, 0x9Cu}) set(c, CC_NORMALIZE, 'o');
  // These two normalize to themselves, outside 'a' to 'z', so the weight-sharing loop below skips
  // them and they need weights of their own.
  for (unsigned c : {0xDEu, 0xFEu}) set(c, CC_NORMALIZE, uint8_t(c));

  // Special codes for the typographic dashes and quotes.
  const uint8_t specials[][2] = {{0x95, 1}, {0x96, 2}, {0x97, 3}, {0x91, 4}, {0x92, 5}, {0x93, 6}, {0x94, 7}};
  for (auto& s : specials) t.entries[s[0]].special = s[1];

  // Collation: letters in steps of 20 from 0x04CE; accented and upper-case forms share the
  // weight of their letter; digits in steps of 10 from 0x0460.
  for (unsigned c = 'a'; c <= 'z'; ++c) t.entries[c].weight = uint16_t(0x04CE + 20 * (c - 'a'));
  // The highest digit weight is 0x0460 + 90 = 0x04BA, below 'a' at 0x04CE, so digits sort before
  // letters.
  for (unsigned c = '0'; c <= '9'; ++c) t.entries[c].weight = uint16_t(0x0460 + 10 * (c - '0'));
  // Needs the letter weights already set. 'E' and 0xC9 both normalize to 'e' and take 0x04CE + 80
  // = 0x051E.
  for (unsigned c = 0; c < 256; ++c) {
    CharEntry& e = t.entries[c];
    if (e.cls == CC_NORMALIZE && e.normalized >= 'a' && e.normalized <= 'z')
      e.weight = t.entries[e.normalized].weight;
  }
  // Both values lie above the single-byte default weights and below the digits.
  t.entries[0xDE].weight = 0x0442;
  t.entries[0xFE].weight = 0x044C;

  t.ligatureMode = 1;
  t.ligatures.assign(std::begin(kBuiltinLigatures), std::end(kBuiltinLigatures));
  t.buildQuickTable();
  return t;
}

}  // namespace

std::span<const Ligature> BuiltinLigatures() { return kBuiltinLigatures; }

// The arrays are copies, so a later change to the entries shows only after another call. With 128
// entries, codes from 0x80 up become separators that normalize to themselves; entries past 256 are
// ignored.
void CharTable::buildQuickTable() {
  for (unsigned c = 0; c < 256; ++c) {
    if (c < entries.size()) {
      cls[c] = entries[c].cls;
      norm[c] = entries[c].normalized;
    } else {
      cls[c] = CC_SEPARATOR;
      norm[c] = uint8_t(c);
    }
  }
}

// The first match wins if a character is listed twice. The pointer refers into the ligature vector
// and is valid only while that vector is unchanged.
const Ligature* CharTable::findLigature(uint8_t c) const {
  for (const Ligature& l : ligatures)
    if (l.ch == c) return &l;
  return nullptr;
}

const CharTable& DefaultCharTable() {
  static const CharTable table = MakeDefault();
  return table;
}

Result<CharTable> LoadCharTable(std::span<const uint8_t> file) {
  ByteCursor c(file);
  uint16_t magic = c.u16();
  uint16_t version = c.u16();
  uint16_t size = c.u16();
  c.u16();
  uint16_t count = c.u16();
  uint16_t ligCount = c.u16();
  uint16_t mode = c.u16();
  if (!c.ok()) return Corrupt(ERR_READ, "|MVCHARTAB header");
  if (magic != 0x5555) return Corrupt(ERR_BAD_FORMAT, "|MVCHARTAB magic");
  if (!c.seek(40)) return Corrupt(ERR_READ, "|MVCHARTAB header");
  auto block = c.bytes(size);
  if (!c.ok()) return Corrupt(ERR_READ, "|MVCHARTAB data block");

  const bool wide = version > 8;
  const size_t entrySize = wide ? 10 : 3;
  // Any mode other than 1 or 2, including 0, takes the pairs stored after the entries.
  const bool ownLigatures = mode != 1 && mode != 2;
  // The declared counts must fit in the declared block.
  size_t needed = size_t(count) * entrySize + (ownLigatures ? size_t(ligCount) * 3 : 0);
  // Tested before anything is allocated from the counts. 256 wide entries and 5 own ligatures need
  // 2560 + 15 = 2575 bytes; a larger block is accepted and its tail ignored.
  if (needed > block.size()) return Corrupt(ERR_BAD_FORMAT, "|MVCHARTAB entries exceed the data block");

  CharTable t;
  t.ligatureMode = mode;
  ByteCursor d(block);
  t.entries.resize(count);
  for (uint16_t i = 0; i < count; ++i) {
    CharEntry& e = t.entries[i];
    if (wide) {
      e.cls = d.u8();
      e.special = d.u8();
      e.weight = d.u16();
      e.normalized = d.u8();
      e.display = d.u8();
      e.extra1 = d.u8();
      e.extra2 = d.u8();
      e.reserved = d.u16();
    } else {
      // Old entries carry only class and normalized character; the rest is derived.
      e.cls = d.u8();
      e.normalized = d.u8();
      d.u8();
      e.weight = e.normalized;
      e.display = e.extra1 = e.extra2 = uint8_t(i);
    }
  }
  // Mode 2 matches neither branch, which leaves the list empty, so every character normalizes to a
  // single one.
  if (mode == 1) {
    t.ligatures.assign(std::begin(kBuiltinLigatures), std::end(kBuiltinLigatures));
  } else if (ownLigatures) {
    t.ligatures.resize(ligCount);
    for (Ligature& l : t.ligatures) {
      l.ch = d.u8();
      l.first = d.u8();
      l.second = d.u8();
    }
  }
  if (!d.ok()) return Corrupt(ERR_BAD_FORMAT, "|MVCHARTAB data block");
  t.buildQuickTable();
  return t;
}

}  // namespace tb::fts
