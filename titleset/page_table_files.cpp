/*
 * Loads the page-table image and hands consecutive slices of it to the groups named in the key
 * file. ReadPageTables fills the caller's vector, opens the key file and passes both to
 * AssignPageTables, which walks them in step. The groups must be loaded beforehand, since a key
 * without a group ends the load with an error. The groups receive views into the vector, not
 * copies.
 */
#include "titleset/page_table_files.h"

#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <system_error>

#include "platform/paths.h"

namespace tb::app {
namespace {

constexpr size_t kKeyLineBuffer = 64;
// Kept after the image as the original loader did; nothing reads it.
constexpr size_t kImageSlack = 64;

}  // namespace

PageTableLoad ReadPageTables(const std::string& dir, GroupTable& groups, std::vector<uint8_t>& image,
                             bool* available) {
  namespace fs = std::filesystem;
  *available = false;
  auto pagesPath = platform::ResolvePath(dir + "vares.001");
  std::error_code ec;
  // An absent image gives the default result, code 0; once *available is true, failures carry a
  // code.
  if (!pagesPath || !fs::is_regular_file(*pagesPath, ec)) return {};
  std::ifstream pages(*pagesPath, std::ios::binary);
  if (!pages) return {};
  *available = true;

  uintmax_t length = fs::file_size(*pagesPath, ec);
  if (ec) return {kPageImageRead, "Error reading required file vares.001"};
  try {
    image.reserve(size_t(length) + kImageSlack);
    image.resize(size_t(length));
  } catch (const std::bad_alloc&) {
    return {kPageImageNoMemory, "Unable to load required file vares.001 -- not enough memory"};
  } catch (const std::length_error&) {
    return {kPageImageNoMemory, "Unable to load required file vares.001 -- not enough memory"};
  }
  pages.read(reinterpret_cast<char*>(image.data()), std::streamsize(length));
  if (uintmax_t(pages.gcount()) != length) return {kPageImageRead, "Error reading required file vares.001"};
  pages.close();

  std::optional<TextStream> keys;
  if (auto keysPath = platform::ResolvePath(dir + "vares.000")) keys = TextStream::open(*keysPath);
  if (!keys) return {kPageKeysOpen, "Unable to open required file vares.000"};

  return AssignPageTables(groups, image, *keys);
}

PageTableLoad AssignPageTables(GroupTable& groups, std::span<const uint8_t> image, TextStream& keys) {
  // Each key line consumes one record. If the first has bounds 1 and 3 it takes 20 bytes, so the
  // second starts at 24.
  size_t position = kPageFileHeaderSize;
  while (!keys.atEnd()) {
    std::optional<std::string> line = ReadTextLine(keys, kKeyLineBuffer);
    if (!line || line->empty()) break;
    std::string key = platform::AsciiUpper(*line);
    auto group = groups.find(key);
    if (group == groups.end())
      return {kPageUnknownGroup, "Failed to find database group (" + key + ") read from vares.000"};
    // The position is tested first because subspan must not start past the end; with an image
    // shorter than its header, the first key line ends here.
    std::optional<size_t> recordLength =
        position <= image.size() ? PageRecordLength(image.subspan(position)) : std::nullopt;
    if (!recordLength) return {kPageImageRead, "Error reading required file vares.001"};
    // A key listed twice keeps the later record, but both are stepped over.
    group->second.pageTable = PageTable{image.subspan(position, *recordLength)};
    position += *recordLength;
  }
  return {};
}

}  // namespace tb::app
