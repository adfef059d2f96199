// FBreakAndStemWords over arbitrary text, in two pieces and a flush.

#include "breaker_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return tb::fts::FuzzBreaker(tb::fts::FBreakAndStemWords, data, size);
}
