// Display-list files (contents lists, bookmark files): reading must never crash, hang or
// allocate without bound, whatever the bytes. The first byte picks the identifier prefix length.

#include <cstdint>
#include <vector>

#include "bookmarks/core/db_disp_list.h"
#include "bookmarks/core/disp_list.h"
#include "platform/scripted_ui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  tb::platform::ScriptedUi ui;
  tb::platform::ScopedUi use(ui);
  size_t prefix = data[0] % 7;
  tb::app::CDBDispList db("fuzz");
  db.OpenDB(tb::TextStream(std::vector<uint8_t>(data + 1, data + size)));
  tb::app::CDispList root;
  root.InputRelDB(db, prefix);
  // Walk what was read in both directions.
  size_t steps = 0;
  for (tb::app::CDispList* leaf = root.FirstLeaf(); leaf; leaf = leaf->NextLeaf()) ++steps;
  for (tb::app::CDispList* leaf = root.LastLeaf(); leaf; leaf = leaf->PrevLeaf()) --steps;
  if (steps != 0) __builtin_trap();
  return 0;
}
