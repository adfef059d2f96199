/*
 * Hashes a context string to 32 bits, or reads it as a hexadecimal number.
 */
#include "title/context_hash.h"

namespace tb {

uint32_t ContextHash(std::string_view context) {
  if (context.size() == 10 && context[0] == '0' && context[1] == 'x') {
    uint32_t h = 0;
    for (char ch : context) {
      const auto c = static_cast<uint8_t>(ch);
      // The "0x" needs no skipping: eight more digits shift it out of the 32 bits.
      h = (h << 4) | ((c & 0x10) ? (c & 15u) : ((c + 9u) & 15u));
    }
    return h;
  }
  uint32_t h = 0;
  for (char ch : context) {
    const int c = static_cast<signed char>(ch);
    int v;
    if (c == '!') v = 11;
    else if (c == '.') v = 12;
    else if (c == '_') v = 13;
    else if (c == '0') v = 10;
    else if (c <= 'Z') v = c - 48;
    else v = c - 80;
    // "Ab" gives 17 * 43 + 18 = 749.
    h = h * 43u + static_cast<uint32_t>(v);
  }
  return h == 0 ? 1 : h;
}

}  // namespace tb
