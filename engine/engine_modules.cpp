// The engine modules that answer title information or join the title's open sequence, and the
// parts they keep in a title, from which a title's close order follows. Listed here, above
// every module, and called by name, so that each is linked and registered in a known order
// while the modules below know nothing of one another.

#include "title/title_info_registry.h"

namespace tb {

void RegisterTopicStorage();   // phrase table and topic block cache at open
void RegisterFontTitleInfo();  // TI_CHARMAPS
namespace layout {
void RegisterLayoutModule();  // the layout state of every display object
}
namespace fts {
void RegisterFtsCharMaps();     // the character maps the title's B-trees sort keys by
void RegisterFtsTitleTables();  // TI_BREAKERS, TI_OPERATORS, operator text and count
void RegisterFtsSearchInfo();   // TI_INDEX, TI_INDEX_HANDLE, TI_CATALOG_LOOKUP, TI_TOPIC_TITLE, TI_TITLE_AT
}

namespace {

using enum TitleSlot;

// What a title holds. Each entry may need the ones above it while it closes, and a title
// closes them from the bottom up: the full-text index first, the block cache last.
constexpr TitlePartEntry kTitleParts[] = {
    {BlockCache, "title (topic storage)"},
    {SystemRecords, "title"},
    {PathName, "title"},
    {Container, "title"},
    {Operators, "fts (title tables)"},
    {WordBreakers, "fts (title tables)"},
    {TitleBtree, "fts (title search)", Uses(Container)},
    {Catalog, "fts (title search)", Uses(Container)},
    {TopicFile, "title", Uses(Container)},
    {ContextBtree, "title (topic storage)", Uses(Container)},
    {PhraseTable, "title (topic storage)"},
    {FontTables, "title (fonts)"},
    {FullTextIndex, "fts (title search)", Uses(Container)},
};

void RegisterEngineModules() {
  fts::RegisterFtsCharMaps();
  RegisterTopicStorage();
  RegisterFontTitleInfo();
  fts::RegisterFtsTitleTables();
  fts::RegisterFtsSearchInfo();
  layout::RegisterLayoutModule();
}

// Runs before main: the title core finds the list when its first lookup asks for it.
[[maybe_unused]] const bool kListed = (SetEngineModuleList(&RegisterEngineModules, kTitleParts), true);

}  // namespace
}  // namespace tb
