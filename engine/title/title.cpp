// Opening, sharing and closing titles; the title information queries.

#include <algorithm>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>

#include "common/guard.h"
#include "container/fs_error.h"
#include "title/title_info_registry.h"
#include "title/title_state.h"

namespace tb {
namespace {

// Engine-wide list of open titles, most recent first. Handles are looked up here before
// their stamp is read, so a stale pointer is refused rather than followed.
struct OpenTitles {
  // Held only to find, list or unlist a handle: never while a title is read or destroyed.
  std::mutex mutex;
  std::list<std::unique_ptr<Title>> titles;
};

OpenTitles& Open() {
  static OpenTitles o;
  return o;
}

Title* FindLocked(const Title* title) {
  for (auto& t : Open().titles)
    if (t.get() == title) return t->stamp == TITLE_STAMP_OPEN ? t.get() : nullptr;
  return nullptr;
}

Result<std::vector<uint8_t>> ReadSystemSubfile(fs::Container* container) {
  fs::SubfilePtr sf(fs::SubfileOpen(container, "|SYSTEM", fs::SF_READ_ONLY));
  if (!sf) return Fail(TITLE_ERR_BAD_TITLE, "|SYSTEM missing");
  int32_t size = fs::SubfileSize(sf.get());
  if (size < 0) return Fail(TITLE_ERR_BAD_TITLE, "|SYSTEM unreadable");
  if (size_t(size) > SYSTEM_HEADER_SIZE + SYSTEM_MAX_RECORD_AREA)
    return Corrupt(TITLE_ERR_BAD_TITLE, "|SYSTEM: record area larger than 65533 bytes");
  std::vector<uint8_t> bytes(size_t(size), 0);
  if (fs::SubfileRead(sf.get(), bytes.data(), size) != size) return Fail(TITLE_ERR_BAD_TITLE, "|SYSTEM: short read");
  return bytes;
}

// Everything of an open after the Title is listed; failures leave the caller to unlist it.
Status Load(Title& t) {
  t.container.reset(fs::ContainerOpen(t.path.path, fs::CONTAINER_READ_ONLY));
  if (!t.container) {
    uint16_t code = fs::GetFsError();
    return Fail(code ? code : uint16_t(fs::FS_FAILURE), "cannot open the title container");
  }
  auto bytes = ReadSystemSubfile(t.container.get());
  if (!bytes) return bytes.status();
  auto system = SystemRecords::parse(*bytes);
  if (!system) return system.status();
  t.system = std::move(*system);
  t.compressed = t.system.compressed();
  t.topicCount = t.system.topicCount().value_or(0);

  t.topicFile.reset(fs::SubfileOpen(t.container.get(), "|TOPIC", fs::SF_READ_ONLY));
  if (!t.topicFile) return Fail(TITLE_ERR_BAD_TITLE, "|TOPIC missing");
  return RunTitleOpenSteps(t);
}

intptr_t WindowInfo(Title& t, int32_t p, void* buffer) {
  const SystemRecord* r = t.system.find(SYSREC_WINDOW, uint32_t(p) >> 16);
  if (!r) return 0;
  uint32_t size = uint32_t(p) & 0xFFFF;
  if (buffer && size > 0) {
    std::string_view s;
    if (r->data.size() > 30) {
      std::string_view rest(reinterpret_cast<const char*>(r->data.data()) + 30, r->data.size() - 30);
      s = rest.substr(0, rest.find('\0'));
    }
    size_t n = std::min<size_t>(size - 1, s.size());
    std::memcpy(buffer, s.data(), n);
    static_cast<char*>(buffer)[n] = 0;
  }
  return r->data.size() > 1 ? r->data[1] : 0;
}

intptr_t PathInfo(Title& t, int32_t p, void* buffer) {
  intptr_t length = intptr_t(t.path.path.size()) + 1;
  if (buffer && p >= length) std::memcpy(buffer, t.path.path.c_str(), size_t(length));
  return length;
}

intptr_t RecordInfo(Title& t, int code, int32_t p, void* buffer) {
  if (code <= 0 || code > 0xFFFF) return -1;
  const SystemRecord* r = t.system.find(uint16_t(code), uint32_t(p) >> 16);
  if (!r) return -1;
  if ((code == SYSREC_TEXT_1 || code == SYSREC_TEXT_2) && r->text().empty()) return -1;
  return CopyRecordData(*r, buffer, uint32_t(p) & 0xFFFF);
}

}  // namespace

Title::~Title() {
  // From the last of the module list's parts to the first, so that each closes while the
  // parts it uses are still open. Without a list the members' own destruction order applies
  // (parts, "|TOPIC", the records, the container, the path).
  const std::span<const TitlePartEntry> list = TitlePartList();
  for (auto entry = list.rbegin(); entry != list.rend(); ++entry) close(entry->slot);
  stamp = TITLE_STAMP_CLOSED;
  charMaps.clear();
}

void Title::close(TitleSlot slot) {
  switch (slot) {
    case TitleSlot::TopicFile:
      topicFile.reset();
      break;
    case TitleSlot::Container:
      container.reset();
      break;
    case TitleSlot::PathName:
      path = {};
      break;
    case TitleSlot::SystemRecords:
      system = {};
      break;
    default:
      parts[static_cast<size_t>(slot)].reset();
      break;
  }
  closedSlots |= SlotBit(slot);
}

namespace {

// The title this thread already has open under `path`, with one more reference; null when none.
Title* ShareLocked(const fs::PathName& path, std::thread::id self, Status* refused) {
  for (auto& t : Open().titles) {
    if (t->stamp == TITLE_STAMP_OPEN && t->thread == self && t->path == path) {
      if (t->refCount == UINT16_MAX) {
        *refused = Fail(TITLE_ERR_OUT_OF_MEMORY, "too many references to one title");
        return nullptr;
      }
      ++t->refCount;
      return t.get();
    }
  }
  return nullptr;
}

}  // namespace

Result<Title*> OpenTitle(std::string_view name, TitleIndexCallback callback, uintptr_t value) {
  std::unique_ptr<fs::PathName> path = fs::LocateTitleFile(name);
  if (!path) return Fail(fs::FS_NOT_FOUND, "title file not found");

  const auto self = std::this_thread::get_id();
  {
    std::lock_guard lock(Open().mutex);
    Status refused = Status::success();
    if (Title* shared = ShareLocked(*path, self, &refused)) return shared;
    if (!refused) return refused;
  }
  // Read and decode outside the engine-wide lock ("|Phrases" may take a while, and every title
  // call on every thread takes the lock); the title is listed once it is whole.
  auto title = std::make_unique<Title>();
  title->thread = self;
  title->path = *path;
  title->indexCallback = std::move(callback);
  title->indexCallbackValue = value;
  if (Status s = Load(*title); !s) return s;

  std::lock_guard lock(Open().mutex);
  // An open step of this thread may have opened the same file meanwhile: share that one (ours
  // is destroyed after the lock is released, as `title` outlives `lock`).
  Status refused = Status::success();
  if (Title* shared = ShareLocked(*path, self, &refused)) return shared;
  if (!refused) return refused;
  Open().titles.push_front(std::move(title));
  return Open().titles.front().get();
}

Title* TitleOpenEx(std::string_view name, TitleIndexCallback callback, uintptr_t value) {
  return GuardEntry<Title*>(nullptr, [&] {
    auto r = OpenTitle(name, std::move(callback), value);
    return r ? *r : nullptr;
  });
}

Title* TitleOpenWithReason(std::string_view name, TitleOpenFailure* failure, TitleIndexCallback callback,
                           uintptr_t value) {
  TitleOpenFailure scratch;
  TitleOpenFailure& why = failure ? *failure : scratch;
  why = {};
  return GuardEntry<Title*>(
      nullptr, TITLE_ERR_OUT_OF_MEMORY, [&](uint16_t code) { why = {code, "out of memory"}; }, [&]() -> Title* {
        auto r = OpenTitle(name, std::move(callback), value);
        if (r) return *r;
        why = {r.code(), r.status().where};
        return nullptr;
      });
}

Title* TitleOpen(std::string_view name) { return TitleOpenEx(name, nullptr, 0); }

Title* RetainTitle(Title* title) {
  if (!title) return nullptr;
  std::lock_guard lock(Open().mutex);
  Title* t = FindLocked(title);
  if (!t || t->refCount == UINT16_MAX) return nullptr;
  ++t->refCount;
  return t;
}

Title* CheckTitle(const Title* title) {
  if (!title) return nullptr;
  std::lock_guard lock(Open().mutex);
  return FindLocked(title);
}

bool TitleIsValid(const Title* title) { return CheckTitle(title) != nullptr; }

void TitleClose(Title* title) {
  std::unique_ptr<Title> closing;
  {
    std::lock_guard lock(Open().mutex);
    if (!FindLocked(title)) return;
    if (--title->refCount > 0) return;
    auto& list = Open().titles;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& t) { return t.get() == title; });
    closing = std::move(*it);
    list.erase(it);
  }
  // Destroyed outside the lock: the parts' destructors may call back into the engine.
}

intptr_t TitleGetInfo(Title* title, int code, int32_t p, void* buffer) {
  Title* t = CheckTitle(title);
  if (!t) return code == TI_WINDOW ? 0 : TitleInfoFailureValue(code);
  switch (code) {
    case TI_TOPIC_COUNT:
      return p == 0 ? intptr_t(t->topicCount) : -1;
    case TI_WINDOW:
      return WindowInfo(*t, p, buffer);
    case TI_CONTAINER:
      return reinterpret_cast<intptr_t>(t->container.get());
    case TI_PATH:
      return PathInfo(*t, p, buffer);
    default:
      break;
  }
  if (IsProvidedInfoCode(code)) {
    TitleInfoProvider provider = FindTitleInfoProvider(code);
    return provider ? provider(*t, p, buffer) : TitleInfoFailureValue(code);
  }
  return RecordInfo(*t, code, p, buffer);
}

void* TitleLoadLibrary(Title* title, std::string_view, uint16_t* error) {
  uint16_t code = TitleIsValid(title) ? uint16_t(fs::FS_NOT_FOUND) : TITLE_ERR_BAD_ARGUMENT;
  if (error) *error = code;
  return nullptr;
}

std::optional<uint32_t> ContentsTopicAddress(Title* title) {
  Title* t = CheckTitle(title);
  if (!t) return std::nullopt;
  if (auto a = t->system.contentsAddress()) return a;
  intptr_t entry = TitleGetInfo(t, TI_CATALOG_LOOKUP, 0, nullptr);
  if (entry == -1) return std::nullopt;
  return uint32_t(entry);
}

}  // namespace tb
