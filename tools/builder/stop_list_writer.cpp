/*
 * Adds the words to a stop list and returns its saved bytes; the first refused word ends it with
 * an error.
 */
#include "builder/stop_list_writer.h"

#include "fts/stop_list.h"

namespace tb::builder {

Result<std::vector<uint8_t>> WriteStopList(const std::vector<std::string>& words) {
  fts::StopList list;
  for (const std::string& w : words)
    if (uint16_t rc = list.add(w)) return Fail(rc, "stop word '" + w + "'");
  return fts::SaveStopList(list);
}

}  // namespace tb::builder
