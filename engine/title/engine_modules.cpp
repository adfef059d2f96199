// The engine modules that answer title information or join the title's open sequence.
// Listed here, and called by name, so that each is linked and registered in a known order.

#include <mutex>

#include "title/title_info_registry.h"

namespace tb {

void RegisterTopicStorage();   // phrase table and topic block cache at open
void RegisterFontTitleInfo();  // TI_CHARMAPS
namespace layout {
void RegisterLayoutModule();  // the layout state of every display object
}
namespace fts {
void RegisterFtsTitleTables();  // TI_BREAKERS, TI_OPERATORS, operator text and count
void RegisterFtsSearchInfo();   // TI_INDEX, TI_INDEX_HANDLE, TI_CATALOG_LOOKUP, TI_TOPIC_TITLE, TI_TITLE_AT
}

void EnsureEngineModules() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterTopicStorage();
    RegisterFontTitleInfo();
    fts::RegisterFtsTitleTables();
    fts::RegisterFtsSearchInfo();
    layout::RegisterLayoutModule();
  });
}

}  // namespace tb
