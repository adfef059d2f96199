#pragma once
// Text inside the engine is single-byte Windows-1252. These convert at the boundaries only
// (Qt, JSON output, command-line arguments).

#include <string>
#include <string_view>

namespace tb {

// Unicode code point of a Windows-1252 byte (undefined bytes map to themselves, as C1 controls).
char32_t Cp1252ToUnicode(unsigned char c);
// Windows-1252 byte for a code point, or '?' when it has none.
unsigned char UnicodeToCp1252(char32_t cp);

std::string Cp1252ToUtf8(std::string_view text);
// Invalid UTF-8 sequences and unrepresentable characters become '?'.
std::string Utf8ToCp1252(std::string_view text);

}  // namespace tb
