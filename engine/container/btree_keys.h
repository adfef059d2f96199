#pragma once
// Key types, key comparison and the record format of B-tree entries.
//
// Key types (format character 0):
//   z  zero-terminated string, unsigned byte order
//   i  zero-terminated string, SortWeightTable weights after ligature expansion (case-folded)
//   S  zero-terminated string, AccentSortTable weights from the first differing byte
//   P  zero-terminated string, CharMapTable sort values (low 12 bits), byte 3 + n switches table
//   L  32-bit signed little-endian integer
// Record fields (format characters 1..): '1'-'9' fixed n bytes, 'a'-'f'/'A'-'F' fixed 10-15,
//   'z' zero-terminated string, 't' 1-byte length + bytes, 'T' 2-byte length + bytes.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "container/btree.h"

namespace tb::fs {

extern const std::array<uint8_t, 256> kSortWeightTable;
extern const std::array<uint8_t, 256> kAccentSortTable;

bool IsKeyType(char c);
bool IsStringKeyType(char c);
// Valid record field characters; `fixed` gets the total size when all are fixed, else -1.
bool ParseRecordFormat(std::string_view fields, int32_t* fixed);

// Size of the key stored at `at` (terminator included), or -1 when it runs past `end`.
int32_t StoredKeySize(char key_type, std::span<const uint8_t> page, size_t at, size_t end);
// Size of the record stored at `at` under `fields`, or -1 when it runs past `end`.
int32_t StoredRecordSize(std::string_view fields, std::span<const uint8_t> page, size_t at, size_t end);
// The stored key at `at` as comparison bytes (characters without terminator, or 4 bytes for L).
std::string_view StoredKey(char key_type, std::span<const uint8_t> page, size_t at, int32_t key_size);

// Orders key `a` against key `b` (negative, zero, positive). Keys are characters without the
// terminator (a string key ends at its first NUL), or 4 little-endian bytes for L.
int CompareKeys(char key_type, const CharMapTableList* tables, std::string_view a, std::string_view b);
// CompareKeys for keys that hold no NUL: stored keys, and a caller's key once CallerKey has cut
// it. A page's search and its order check compare dozens of them.
int CompareStoredKeys(char key_type, const CharMapTableList* tables, std::string_view a, std::string_view b);

}  // namespace tb::fs
