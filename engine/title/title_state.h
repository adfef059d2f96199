#pragma once
// The Title behind a handle: the open container, its system records, the "|TOPIC" subfile and
// the slots other engine modules fill. Engine-internal; the application sees only the opaque
// handle of tomebox/title.h.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/status.h"
#include "container/btree.h"
#include "container/container_file.h"
#include "title/title_part.h"
#include "title/system_records.h"
#include "tomebox/title.h"

namespace tb {

struct Title {
  Title() = default;
  Title(const Title&) = delete;
  Title& operator=(const Title&) = delete;
  ~Title();  // closes in the reverse of the module list's title parts (see title_part.h)

  uint32_t stamp = TITLE_STAMP_OPEN;
  uint16_t refCount = 1;
  std::thread::id thread;
  fs::PathName path;
  fs::ContainerPtr container;
  SystemRecords system;
  uint32_t topicCount = 0;
  bool compressed = false;
  fs::SubfilePtr topicFile;
  std::array<std::unique_ptr<TitlePart>, kTitleSlotCount> parts;
  std::vector<const fs::CharMapTable*> charMaps;
  TitleIndexCallback indexCallback;  // handed to the full-text index when it opens
  uintptr_t indexCallbackValue = 0;
  Status error;  // the full-text layer's error record kept with the title

  // Closes one slot: a part, or one of the members above.
  void close(TitleSlot slot);
  bool closed(TitleSlot slot) const { return (closedSlots & SlotBit(slot)) != 0; }
  uint32_t closedSlots = 0;

  template <typename T>
  T* part(TitleSlot slot) const {
    return dynamic_cast<T*>(parts[static_cast<size_t>(slot)].get());
  }
  void setPart(TitleSlot slot, std::unique_ptr<TitlePart> p) { parts[static_cast<size_t>(slot)] = std::move(p); }
};

// TitleOpenEx with the reason for a failure (for tools and messages): 3 (FS_NOT_FOUND) when
// the file cannot be found, the container's code when it cannot be opened, 1007 when
// "|SYSTEM" is damaged or "|TOPIC" is missing, or an open step's code.
Result<Title*> OpenTitle(std::string_view name, TitleIndexCallback callback = nullptr, uintptr_t value = 0);

// The handle when it is a live, open Title; null otherwise.
Title* CheckTitle(const Title* title);

// Takes one more reference on a live, open Title for an engine object that outlives the
// caller's hold on it (a baggage file, a background read); TitleClose releases it. Null, and
// no reference taken, for anything else.
Title* RetainTitle(Title* title);

// TopicAddress of the contents topic: record 3, else the catalog entry of topic 0.
std::optional<uint32_t> ContentsTopicAddress(Title* title);

}  // namespace tb
