/*
 * Reads the "|FONT" subfile, has it decoded with a callback that fetches character tables from the
 * same container, and keeps the result in the title's FontTables slot. Later calls for that title
 * return the kept table, and title information requests take the same path. A failed load keeps
 * nothing, so the next call reads again.
 */
#include "title/font_loader.h"

#include <algorithm>
#include <new>
#include <vector>

#include "title/char_map_table.h"
#include "title/title_info_registry.h"

namespace tb {
namespace {

// Far beyond any real "|FONT" (16-bit counts of small records); keeps a damaged size from
// asking for a huge buffer.
constexpr int32_t kMaxFontFileSize = 16 * 1024 * 1024;

void Report(Status* error, Status status) {
  if (error) *error = std::move(status);
}

struct FontTablePart : TitlePart {
  std::unique_ptr<FontTable> table;
};

// The answer is a pointer in integer form, 0 on failure. The title still owns the table, so the
// caller must not free it.
intptr_t CharMapsInfo(Title& title, int32_t, void*) {
  return reinterpret_cast<intptr_t>(TitleFontTable(&title));
}

}  // namespace

void RegisterFontTitleInfo() { RegisterTitleInfoProvider(TI_CHARMAPS, &CharMapsInfo); }

std::unique_ptr<FontTable> LoadFontTable(fs::Container* container, Status* error) {
  try {
    std::string bytes;
    if (!fs::SubfileReadAll(container, "|FONT", bytes, kMaxFontFileSize)) {
      const uint16_t fsError = fs::GetFsError();
      Report(error, Fail(fsError == fs::FS_NOT_FOUND       ? FONT_ERR_MISSING
                         : fsError == fs::FS_OUT_OF_MEMORY ? FONT_ERR_OUT_OF_MEMORY
                                                           : FONT_ERR_SHORT_READ,
                         "|FONT"));
      return nullptr;
    }
    // An empty answer does not fail the load: the decoder puts the built-in map in that table's
    // place.
    auto loader = [container](std::string_view name) -> std::optional<fs::CharMapTable> {
      // A character table is its 40-byte header and a data block of at most 65535 bytes;
      // whatever a subfile holds beyond that is never read.
      constexpr int32_t kMaxCharTableBytes = 40 + 65535;
      fs::SubfilePtr sf(fs::SubfileOpen(container, name, fs::SF_READ_ONLY));
      if (!sf) return std::nullopt;
      // The clamp turns a negative size into 0 and cuts a 70000-byte subfile to 65575, so the read
      // below asks for exactly what the buffer holds.
      std::vector<uint8_t> map(size_t(std::clamp(fs::SubfileSize(sf.get()), 0, kMaxCharTableBytes)));
      if (fs::SubfileRead(sf.get(), map.data(), int32_t(map.size())) != int32_t(map.size())) return std::nullopt;
      auto t = DecodeCharMapTable(map);
      if (!t) return std::nullopt;
      return std::move(*t);
    };
    auto table = DecodeFontTable({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, loader);
    if (!table) {
      Report(error, table.status());
      return nullptr;
    }
    return std::make_unique<FontTable>(std::move(*table));
  } catch (const std::bad_alloc&) {
    Report(error, Fail(FONT_ERR_OUT_OF_MEMORY));
    return nullptr;
  }
}

const FontTable* TitleFontTable(Title* title) {
  if (!CheckTitle(title)) return nullptr;
  if (auto* part = title->part<FontTablePart>(TitleSlot::FontTables)) return part->table.get();
  auto table = LoadFontTable(title->container.get(), &title->error);
  if (!table) return nullptr;
  auto part = std::make_unique<FontTablePart>();
  part->table = std::move(table);
  const FontTable* result = part->table.get();
  // The title's list copies the table's raw pointers. They stay good after setPart because only
  // the unique_ptr moves, not the table it owns.
  title->charMaps.assign(result->tableList.begin(), result->tableList.end());
  title->setPart(TitleSlot::FontTables, std::move(part));
  return result;
}

}  // namespace tb
