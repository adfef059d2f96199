/*
 * Orders B-tree keys and measures stored entries, working on raw bytes with no state beyond two
 * constant weight tables. CompareKeys cuts string keys at their first NUL and passes them to
 * CompareStoredKeys, which picks one comparison per key type; the title's character map tables
 * come in as an argument and may be null. The size functions go hand in hand with these:
 * StoredKeySize finds how far a key reaches, StoredRecordSize does the same for the record behind
 * it, and StoredKey turns a measured key into the bytes that are compared.
 */
#include "container/btree_keys.h"

#include <cstring>

#include "common/byte_cursor.h"

namespace tb::fs {

// clang-format off
constexpr std::array<uint8_t, 256> kSortWeightTable = {
  0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0A,0x0B,0x0C,0x0D,0x0E,0x0F,
  0x10,0x11,0x12,0x13,0x14,0x15,0x16,0x17,0x18,0x19,0x1A,0x1B,0x1C,0x1D,0x1E,0x1F,
  0x20,0x21,0x22,0x23,0x24,0x25,0x26,0x27,0x28,0x29,0x2A,0x2B,0x2C,0x2D,0x2E,0x2F,
  0x82,0x83,0x84,0x85,0x86,0x87,0x88,0x89,0x8A,0x8B,0x30,0x31,0x32,0x33,0x34,0x35,
  0x36,0x8D,0x8F,0x91,0x93,0x95,0x97,0x99,0x9B,0x9D,0x9F,0xA1,0xA3,0xA5,0xA7,0xAB,
  0xAD,0xAF,0xB1,0xB3,0xB6,0xB8,0xBA,0xBC,0xBE,0xC1,0xC5,0x37,0x38,0x39,0x3A,0x3B,
  0x3C,0x8D,0x8F,0x91,0x93,0x95,0x97,0x99,0x9B,0x9D,0x9F,0xA1,0xA3,0xA5,0xA7,0xAB,
  0xAD,0xAF,0xB1,0xB3,0xB6,0xB8,0xBA,0xBC,0xBE,0xC1,0xC5,0x3D,0x3E,0x3F,0x40,0x41,
  0x42,0x43,0x44,0x45,0x46,0x47,0x48,0x49,0x4A,0x4B,0xB3,0x4D,0xAB,0x4F,0x50,0x51,
  0x52,0x53,0x54,0x55,0x56,0x57,0x58,0x59,0x5A,0x5B,0xB3,0x5D,0xAB,0x5F,0x60,0xC1,
  0x62,0x63,0x64,0x65,0x66,0x67,0x68,0x69,0x6A,0x6B,0x6C,0x6D,0x6E,0x6F,0x70,0x71,
  0x72,0x73,0x74,0x75,0x76,0x77,0x78,0x79,0x7A,0x7B,0x7C,0x7D,0x7E,0x7F,0x80,0x81,
  0x8D,0x8D,0x8D,0x8D,0x8D,0x8D,0x8D,0x91,0x95,0x95,0x95,0x95,0x9D,0x9D,0x9D,0x9D,
  0x93,0xA7,0xAB,0xAB,0xAB,0xAB,0xAB,0xAA,0xAB,0xB8,0xB8,0xB8,0xB8,0xC1,0xC6,0xB4,
  0x8D,0x8D,0x8D,0x8D,0x8D,0x8D,0x8D,0x91,0x95,0x95,0x95,0x95,0x9D,0x9D,0x9D,0x9D,
  0x93,0xA7,0xAB,0xAB,0xAB,0xAB,0xAB,0xAB,0xAB,0xB8,0xB8,0xB8,0xB8,0xC1,0xC6,0xC1,
};
// clang-format on

namespace {



// Reading past the end yields 0, so a view without its terminator behaves as if the terminator
// were still there.
uint8_t ByteAt(std::string_view s, size_t i) { return i < s.size() ? uint8_t(s[i]) : 0; }

// Slot 0 of the list is unused but is not refused here; a null list or a number past its end gives
// null, which callers take as "no table".
const CharMapTable* TableAt(const CharMapTableList* tables, size_t n) {
  if (!tables || n >= tables->size()) return nullptr;
  return (*tables)[n];
}

const CharMapTable::Ligature* FindLigature(const CharMapTable* t, uint8_t c) {
  if (!t) return nullptr;
  for (const auto& l : t->ligatures)
    if (l.ligature == c) return &l;
  return nullptr;
}

// The values are compared as signed numbers because byte order would be wrong: 256 is stored as 00
// 01 00 00 and would sort before 1, stored as 01 00 00 00. Subtracting instead could overflow for
// keys far apart.
int CompareL(std::string_view a, std::string_view b) {
  ByteCursor ca(reinterpret_cast<const uint8_t*>(a.data()), a.size());
  ByteCursor cb(reinterpret_cast<const uint8_t*>(b.data()), b.size());
  int32_t x = ca.i32(), y = cb.i32();
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Where one key is a proper prefix of the other, the terminator is compared by its weight (0)
// like any other byte, so the shorter sorts first: "ab" before "abc". Stopping with "equal"
// when the first key ends would be the other way to read it (nothing reads type S yet to
// tell); type i orders a prefix first too.
int CompareS(std::string_view a, std::string_view b) {
  // Equal bytes are skipped first, and weights count only from the first difference. "abc" and
  // "aBc" part at index 1, where both letters weigh the same, and then match to the end, so they
  // compare equal.
  size_t i = 0;
  while (ByteAt(a, i) == ByteAt(b, i)) {
    if (ByteAt(a, i) == 0) return 0;
    ++i;
  }
  for (;; ++i) {
    int wa = kAccentSortTable[ByteAt(a, i)], wb = kAccentSortTable[ByteAt(b, i)];
    if (wa != wb) return wa - wb;
    // Only byte 0 has weight 0, so when the weights match and a has ended, b has ended too.
    if (ByteAt(a, i) == 0) return 0;
  }
}

// Walks a string key character by character, expanding ligatures into two characters.
struct LigatureCursor {
  std::string_view s;
  const CharMapTable* table;
  size_t i = 0;
  // Second half of an expanded ligature still to be delivered, or -1 when there is none.
  int pending = -1;
  // A waiting second half counts as a character, or a key ending in a ligature would lose it.
  bool ended() const { return pending < 0 && i >= s.size(); }
  // Must not be called once ended() is true, since it indexes the string unchecked. The two halves
  // of a ligature are returned as they are and not looked up again.
  uint8_t next() {
    if (pending >= 0) {
      uint8_t c = uint8_t(pending);
      pending = -1;
      return c;
    }
    uint8_t c = uint8_t(s[i++]);
    if (const auto* l = FindLigature(table, c)) {
      pending = l->second;
      return l->first;
    }
    return c;
  }
};

int CompareI(const CharMapTableList* tables, std::string_view a, std::string_view b) {
  const CharMapTable* first = TableAt(tables, 1);
  LigatureCursor ca{a, first}, cb{b, first};
  for (;;) {
    // Both ends are tested before either cursor moves, which keeps next() within its precondition.
    // With a ligature that expands to "ae", the one-byte key and the key "ae" run out together and
    // compare equal, so an insert treats them as duplicates.
    bool ea = ca.ended(), eb = cb.ended();
    if (ea && eb) return 0;
    if (ea) return -1;
    if (eb) return 1;
    uint8_t wa = kSortWeightTable[ca.next()], wb = kSortWeightTable[cb.next()];
    if (wa != wb) return wa < wb ? -1 : 1;
  }
}

// One side of a P comparison: the string, where it is, and its current table.
struct PCursor {
  std::string_view s;
  const CharMapTableList* tables;
  const CharMapTable* table;
  size_t i = 0;

  // Without a table the byte is its own sort value. Values stay below 4096, so CompareP can
  // subtract them without overflow.
  uint16_t sortValue(const CharMapTable* t, uint8_t c) const { return t ? uint16_t(t->sortValue[c] & 0x0FFF) : c; }
  // Skips table switches and characters that do not sort; true when a character remains.
  bool settle() {
    while (i < s.size()) {
      uint8_t c = uint8_t(s[i]);
      if (c == 3 && i + 1 < s.size()) {
        // An unknown table number leaves the current table in force, but both bytes of the switch
        // are still skipped. A byte 3 at the very end has no number after it and is handled as an
        // ordinary character.
        if (const CharMapTable* t = TableAt(tables, uint8_t(s[i + 1]))) table = t;
        i += 2;
        continue;
      }
      if (table && (table->sortValue[c] & 0x0FFF) == 0) {
        ++i;
        continue;
      }
      return true;
    }
    return false;
  }
  uint8_t current() const { return ByteAt(s, i); }
};

int CompareP(const CharMapTableList* tables, std::string_view a, std::string_view b) {
  const CharMapTable* start = TableAt(tables, 1);
  PCursor ca{a, tables, start}, cb{b, tables, start};
  for (;;) {
    bool ha = ca.settle(), hb = cb.settle();
    // At least one side has run out here, and current() gives 0 for it. Two finished keys
    // therefore compare equal, and a finished key sorts before one with characters left.
    if (!ha || !hb) return int(ca.current()) - int(cb.current());
    uint8_t ra = uint8_t(a[ca.i++]), rb = uint8_t(b[cb.i++]);
    const auto* la = FindLigature(ca.table, ra);
    const auto* lb = FindLigature(cb.table, rb);
    uint8_t fa = la ? la->first : ra, fb = lb ? lb->first : rb;
    int sa = ca.sortValue(ca.table, fa), sb = cb.sortValue(cb.table, fb);
    if (sa != sb) return sa - sb;
    // With no ligature on either side the pair is settled by one character each, and the loop
    // moves on.
    if (!la && !lb) continue;
    // Only one side expanded: the other side's next character stands as its second.
    int second_a = la ? la->second : (ca.i < a.size() ? uint8_t(a[ca.i++]) : 0);
    int second_b = lb ? lb->second : (cb.i < b.size() ? uint8_t(b[cb.i++]) : 0);
    sa = ca.sortValue(ca.table, uint8_t(second_a));
    sb = cb.sortValue(cb.table, uint8_t(second_b));
    if (sa != sb) return sa - sb;
  }
}

// Gives -1 for '0' as well as for the variable-size fields, so callers test for a result above
// zero.
int32_t FieldSize(char f) {
  if (f >= '1' && f <= '9') return f - '0';
  if (f >= 'a' && f <= 'f') return 10 + (f - 'a');
  if (f >= 'A' && f <= 'F') return 10 + (f - 'A');
  return -1;
}

}  // namespace

namespace {
// Starts from the plain weights and overrides only the listed codes, so a change to
// kSortWeightTable carries over to every other code.
constexpr std::array<uint8_t, 256> MakeAccentSortTable() {
  std::array<uint8_t, 256> table = kSortWeightTable;
  // Accented letters that sort apart from their base letter.
  constexpr uint8_t kDiffs[][2] = {
      {0x8A, 0x4B}, {0x8C, 0x4E}, {0x9A, 0x5C}, {0x9C, 0x5E}, {0x9F, 0x61}, {0xC4, 0xCF}, {0xC5, 0xCD}, {0xC6, 0xC9},
      {0xD1, 0xA9}, {0xD6, 0xD1}, {0xD8, 0xCB}, {0xDD, 0xC2}, {0xDE, 0xC7}, {0xE4, 0xCF}, {0xE5, 0xCD}, {0xE6, 0xC9},
      {0xF1, 0xA9}, {0xF6, 0xD1}, {0xF8, 0xCB}, {0xFD, 0xC2}, {0xFE, 0xC7}, {0xFF, 0xC3}};
  for (const auto& d : kDiffs) table[d[0]] = d[1];
  return table;
}
}  // namespace

// The extern declaration in the header gives this constant external linkage and lets CompareS use
// it above its definition.
constexpr std::array<uint8_t, 256> kAccentSortTable = MakeAccentSortTable();

// A new key type also needs a case in CompareStoredKeys, whose default reports any two keys as
// equal.
bool IsKeyType(char c) { return c == 'z' || c == 'i' || c == 'S' || c == 'P' || c == 'L'; }
bool IsStringKeyType(char c) { return c == 'z' || c == 'i' || c == 'S' || c == 'P'; }

// An empty format is valid and fixed at 0 bytes; "44" gives 8 and "4z" gives -1. On an unknown
// character the output is left untouched.
bool ParseRecordFormat(std::string_view fields, int32_t* fixed) {
  int32_t total = 0;
  bool all_fixed = true;
  for (char f : fields) {
    int32_t n = FieldSize(f);
    if (n > 0) {
      total += n;
    } else if (f == 'z' || f == 't' || f == 'T') {
      all_fixed = false;
    } else {
      return false;
    }
  }
  *fixed = all_fixed ? total : -1;
  return true;
}

// The terminator is counted, so "ab" measures 3 and an empty string key 1.
int32_t StoredKeySize(char key_type, std::span<const uint8_t> page, size_t at, size_t end) {
  if (at > end || end > page.size()) return -1;
  if (key_type == 'L') return end - at >= 4 ? 4 : -1;
  const void* nul = std::memchr(page.data() + at, 0, end - at);
  if (!nul) return -1;
  return int32_t(static_cast<const uint8_t*>(nul) - (page.data() + at)) + 1;
}

int32_t StoredRecordSize(std::string_view fields, std::span<const uint8_t> page, size_t at, size_t end) {
  if (at > end || end > page.size()) return -1;
  size_t pos = at;
  for (char f : fields) {
    // Each field is checked against the bytes left before pos moves, so pos never passes end and
    // this subtraction cannot wrap. A 't' field with length byte 3 takes 4 bytes in all.
    size_t room = end - pos;
    size_t n;
    if (int32_t fixed = FieldSize(f); fixed > 0) {
      n = size_t(fixed);
    } else if (f == 'z') {
      const void* nul = std::memchr(page.data() + pos, 0, room);
      if (!nul) return -1;
      n = size_t(static_cast<const uint8_t*>(nul) - (page.data() + pos)) + 1;
    } else if (f == 't') {
      if (room < 1) return -1;
      n = 1 + size_t(page[pos]);
    } else if (f == 'T') {
      if (room < 2) return -1;
      n = 2 + size_t(page[pos] | (page[pos + 1] << 8));
    } else {
      return -1;
    }
    if (n > room) return -1;
    pos += n;
  }
  return int32_t(pos - at);
}

// The result points into the page bytes and dies with them. For string keys key_size must be at
// least 1, as a successful StoredKeySize guarantees; for L it is ignored.
std::string_view StoredKey(char key_type, std::span<const uint8_t> page, size_t at, int32_t key_size) {
  size_t len = key_type == 'L' ? 4 : size_t(key_size - 1);
  return std::string_view(reinterpret_cast<const char*>(page.data() + at), len);
}

int CompareKeys(char key_type, const CharMapTableList* tables, std::string_view a, std::string_view b) {
  // L keys are left whole because zero bytes are part of the number.
  if (key_type != 'L') {
    // A string key ends at its first NUL, as it would once stored.
    a = a.substr(0, a.find('\0'));
    b = b.substr(0, b.find('\0'));
  }
  return CompareStoredKeys(key_type, tables, a, b);
}

int CompareStoredKeys(char key_type, const CharMapTableList* tables, std::string_view a, std::string_view b) {
  switch (key_type) {
    // Unsigned bytes, a proper prefix first: the order of the stored keys with their terminators.
    case 'z': return a.compare(b);
    case 'L': return CompareL(a, b);
    case 'S': return CompareS(a, b);
    case 'i': return CompareI(tables, a, b);
    case 'P': return CompareP(tables, a, b);
    default: return 0;
  }
}

}  // namespace tb::fs
