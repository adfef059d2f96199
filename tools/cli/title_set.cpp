/*
 * Finds the title file of a set folder and reads a title's group records for the group loader.
 */
#include "cli/title_set.h"

#include <filesystem>

#include "common/text_line.h"
#include "platform/paths.h"
#include "tomebox/title.h"

namespace tb::cli {

std::optional<std::string> FindTitleFile(const std::string& dir) {
  if (auto contents = platform::ResolvePath(dir + "/contents.lkt")) {
    if (auto in = TextStream::open(*contents)) {
      if (auto line = ReadTextLine(*in, 260); line && !line->empty()) {
        // The name is tried as written first, so a line that already carries its extension does
        // not get a second one.
        if (auto p = platform::ResolvePath(dir + "/" + *line)) return p->string();
        if (auto p = platform::ResolvePath(dir + "/" + *line + ".M14")) return p->string();
      }
    }
  }
  // Also reached when contents.lkt is missing, its first line is empty, or neither form of the
  // name resolves.
  auto folder = platform::ResolvePath(dir);
  if (!folder) return std::nullopt;
  std::optional<std::string> found;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(*folder, ec)) {
    if (!platform::EqualsNoCase(e.path().extension().string(), ".m14")) continue;
    if (found) return std::nullopt;  // ambiguous
    found = e.path().string();
  }
  return found;
}

app::GroupEntrySource GroupEntriesOf(Title* title) {
  return [title](uint16_t n) -> std::optional<std::string> {
    char buf[256];
    // The upper 16 bits carry the record number and the lower 16 the buffer size: record 2 asks
    // with 0x00020100.
    if (TitleGetInfo(title, 13, int32_t((uint32_t(n) << 16) | sizeof buf), buf) == -1) return std::nullopt;
    return std::string(buf);
  };
}

}  // namespace tb::cli
