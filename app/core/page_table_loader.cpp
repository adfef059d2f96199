#include "app/core/page_table_loader.h"

#include <fstream>
#include <new>
#include <system_error>

#include "common/text_line.h"
#include "platform/paths.h"
#include "platform/ui_services.h"

namespace tb::app {
namespace {

constexpr size_t kKeyLineBuffer = 64;
// Kept after the image as the original loader did; nothing reads it.
constexpr size_t kImageSlack = 64;

StartupResult Fatal(const std::string& message, int code) {
  platform::ShowWarning(message);
  return {code};
}

}  // namespace

StartupResult LoadPageTables(CtomeboxApp& app) {
  namespace fs = std::filesystem;
  auto pagesPath = platform::ResolvePath(app.TitleSetDir + "vares.001");
  std::error_code ec;
  if (!pagesPath || !fs::is_regular_file(*pagesPath, ec)) {
    app.PagesAvailable = false;
    return {};
  }
  std::ifstream pages(*pagesPath, std::ios::binary);
  if (!pages) {
    app.PagesAvailable = false;
    return {};
  }
  app.PagesAvailable = true;

  uintmax_t length = fs::file_size(*pagesPath, ec);
  if (ec) return Fatal("Error reading required file vares.001", kExitPageImageRead);
  try {
    app.PageTableImage.reserve(size_t(length) + kImageSlack);
    app.PageTableImage.resize(size_t(length));
  } catch (const std::bad_alloc&) {
    return Fatal("Unable to load required file vares.001 -- not enough memory", kExitPageImageNoMemory);
  } catch (const std::length_error&) {
    return Fatal("Unable to load required file vares.001 -- not enough memory", kExitPageImageNoMemory);
  }
  pages.read(reinterpret_cast<char*>(app.PageTableImage.data()), std::streamsize(length));
  if (uintmax_t(pages.gcount()) != length) return Fatal("Error reading required file vares.001", kExitPageImageRead);
  pages.close();

  std::optional<TextStream> keys;
  if (auto keysPath = platform::ResolvePath(app.TitleSetDir + "vares.000")) keys = TextStream::Open(*keysPath);
  if (!keys) return Fatal("Unable to open required file vares.000", kExitPageKeysOpen);

  return AssignPageTables(app.GroupTable, app.PageTableImage, *keys);
}

StartupResult AssignPageTables(GroupTable& groups, std::span<const uint8_t> image, TextStream& keys) {
  size_t position = kPageFileHeaderSize;
  while (!keys.AtEnd()) {
    std::optional<std::string> line = ReadTextLine(keys, kKeyLineBuffer);
    if (!line || line->empty()) break;
    std::string key = platform::AsciiUpper(*line);
    auto group = groups.find(key);
    if (group == groups.end())
      return Fatal("Failed to find database group (" + key + ") read from vares.000", kExitPageUnknownGroup);
    std::optional<size_t> recordLength =
        position <= image.size() ? PageRecordLength(image.subspan(position)) : std::nullopt;
    if (!recordLength) return Fatal("Error reading required file vares.001", kExitPageImageRead);
    group->second.pageTable = PageTable{image.subspan(position, *recordLength)};
    position += *recordLength;
  }
  return {};
}

}  // namespace tb::app
