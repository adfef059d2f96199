// The topic breaker over arbitrary records: the input is the object-bytes length (2 bytes,
// little-endian), the object bytes (ObjectHeader, paragraph info, command stream), then the
// text block. Every data type the commands may name is tried: words, stemmed words, a stop
// list, and dates, numbers and times.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "builder/index_words.h"
#include "fts/breaker_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const tb::fts::WordBreakerTable* table = [] {
    static tb::fts::WordBreakerTable t;
    static auto stop = tb::fts::CreateStopList();
    stop->add("the");
    t.entries[0] = {tb::fts::FBreakWords, stop.get(), nullptr};
    t.entries[1] = {tb::fts::FBreakAndStemWords, nullptr, nullptr};
    t.entries[2] = {tb::fts::FBreakDate, nullptr, nullptr};
    t.entries[3] = {tb::fts::FBreakNumber, nullptr, nullptr};
    t.entries[4] = {tb::fts::FBreakTime, nullptr, nullptr};
    return &t;
  }();
  if (size < 2) return 0;
  const size_t objectSize = std::min<size_t>(size - 2, size_t(data[0] | data[1] << 8));
  std::span<const uint8_t> rest(data + 2, size - 2);
  const tb::builder::IndexTextRecord records[] = {
      {0x8000, rest.first(objectSize), rest.subspan(objectSize)},
      {0x8100, rest.first(objectSize), rest.subspan(objectSize)},
  };
  (void)tb::builder::TopicIndexWords(records, *table);
  return 0;
}
