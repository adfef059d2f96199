#include "title/group_loader.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/paths.h"
#include "title/title_state.h"

namespace tb {
namespace {

// A group file holds at most its header and the largest bit data we accept.
constexpr int32_t kMaxGroupFile = int32_t(GROUP_DATA_OFFSET + GROUP_MAX_BYTES);

}  // namespace

Result<TopicGroup> LoadTitleGroup(Title* title, std::string_view name) {
  Title* t = CheckTitle(title);
  if (!t) return Fail(TITLE_ERR_BAD_ARGUMENT, "invalid title handle");
  std::string file = platform::AsciiUpper(name) + ".GRP";
  // A group of the title's topics is its header and a bit for each: read with the subfile's
  // header in one go, and nothing past it. A larger file reads the rest below.
  const int32_t expected = int32_t(GROUP_DATA_OFFSET + (uint64_t(t->topicCount) + 7) / 8);
  fs::SubfilePtr sf(fs::SubfileOpenWithHead(t->container.get(), file, fs::SF_READ_ONLY, expected));
  if (!sf) return Fail(TITLE_ERR_BAGGAGE_NOT_FOUND, file + " not found");
  int32_t size = fs::SubfileSize(sf.get());
  if (size < 0) return Fail(TITLE_ERR_BAGGAGE_NOT_FOUND, file + " unreadable");
  if (size > kMaxGroupFile) return Fail(GROUP_ERR_OUT_OF_MEMORY, file + " too large");
  std::vector<uint8_t> bytes(size_t(size), 0);
  if (fs::SubfileRead(sf.get(), bytes.data(), size) != size) return Fail(TITLE_ERR_READ_FAILED, file + ": short read");
  return ParseGroupFile(bytes);
}

Result<TopicGroup> LoadGroupFile(std::string_view path) {
  auto resolved = platform::ResolvePath(path);
  if (!resolved) return Fail(TITLE_ERR_BAGGAGE_NOT_FOUND, std::string(path) + " not found");
  std::ifstream in(*resolved, std::ios::binary);
  if (!in) return Fail(TITLE_ERR_BAGGAGE_NOT_FOUND, std::string(path) + " cannot be opened");
  std::vector<uint8_t> bytes;
  char buf[4096];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    bytes.insert(bytes.end(), buf, buf + in.gcount());
    if (bytes.size() > size_t(kMaxGroupFile)) return Fail(GROUP_ERR_OUT_OF_MEMORY, std::string(path) + " too large");
  }
  return ParseGroupFile(bytes);
}

}  // namespace tb
