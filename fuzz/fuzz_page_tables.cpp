// The printed-page files: "vares.000" (keys) and "vares.001" (records). Input layout: a 16-bit
// little-endian length n, n bytes of key text, then the page-table image. Every key the text
// names is a group, so that the records are reached; then each table is searched.

#include <cstdint>
#include <span>
#include <vector>

#include "titleset/page_table_files.h"
#include "common/text_line.h"
#include "common/byte_cursor.h"
#include "platform/paths.h"
#include "platform/scripted_ui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tb::ByteCursor in(data, size);
  size_t keyLength = in.u16();
  if (!in.ok() || keyLength > in.remaining()) return 0;
  auto keyBytes = in.bytes(keyLength);
  std::vector<uint8_t> keys(keyBytes.begin(), keyBytes.end());
  std::vector<uint8_t> image(in.rest().begin(), in.rest().end());

  tb::platform::ScriptedUi ui;
  tb::platform::ScopedUi use(ui);
  tb::app::GroupTable groups;
  tb::TextStream names{std::vector<uint8_t>(keys)};
  while (auto line = tb::ReadTextLine(names, 64)) {
    tb::app::DatabaseGroup g;
    g.key = tb::platform::AsciiUpper(*line);
    groups.insert_or_assign(g.key, g);
  }
  tb::TextStream stream{std::move(keys)};
  tb::app::AssignPageTables(groups, image, stream);
  for (auto& [key, g] : groups) {
    if (!g.pageTable) continue;
    for (uint32_t address : {0u, 1u, 100u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu})
      (void)tb::app::PageOfTopic(address, *g.pageTable);
  }
  return 0;
}
