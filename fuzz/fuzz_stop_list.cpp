// "|MVSTOP" loading; a list that loads must save and load back to the same words.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "fts/stop_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tb::fts::StopList list;
  if (tb::fts::LoadStopList(list, std::span<const uint8_t>(data, size))) return 0;
  const auto saved = tb::fts::SaveStopList(list);
  tb::fts::StopList again;
  if (tb::fts::LoadStopList(again, saved) || again.wordCount() != list.wordCount()) std::abort();
  for (const auto& bucket : list.buckets())
    for (const auto& word : bucket)
      if (!again.contains(word)) std::abort();
  return 0;
}
