#pragma once
// Shared body of the breaker fuzz targets: the input is fed in two pieces (split where the
// first byte says) so that carry-over between calls is exercised, then flushed. Every term
// must fit its length byte.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fts/breaker.h"
#include "fts/stop_list.h"

namespace tb::fts {

inline int FuzzBreaker(BreakerFn fn, const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t control = data[0];
  ++data;
  --size;
  static const StopList stop = [] {
    StopList s;
    s.add("the");
    s.add("of");
    return s;
  }();
  BreakParams p;
  p.charTable = &DefaultCharTable();
  p.stopList = (control & 0x80) ? &stop : nullptr;
  p.flags = (control & 0x40) ? kBreakAllowWildcards : 0;
  p.callback = [](std::string_view raw, std::string_view term, uint32_t) {
    if (raw.size() > kMaxWordLength || term.empty() || term.size() > 255) std::abort();
    return 0;
  };
  BreakerBuffer buffer;
  const size_t split = size ? (control & 0x3F) % (size + 1) : 0;
  if (fn(buffer, data, split, p)) return 0;
  p.baseOffset = uint32_t(split);
  if (fn(buffer, data + split, size - split, p)) return 0;
  fn(buffer, nullptr, 0, p);
  return 0;
}

}  // namespace tb::fts
