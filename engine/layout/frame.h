#pragma once
// Frames: the positioned rectangles a laid-out FC is made of, and the fixed-room arrays that
// hold them.
//
// Frame types
//   1 FRAME_TEXT            a run of characters in one font on one line
//   3 FRAME_PICTURE         a picture            4 FRAME_PICTURE_HOTSPOT  a hot region of it
//   5 FRAME_BORDER          a paragraph's box    6 FRAME_WINDOW           an embedded window
//   7 FRAME_PICTURE_REGION  a region of kind 0x8A (not hot)
//   51-57                   markers of commands (zero size, positions only)
//   100-106                 extraction frames a copy rebuilds tabs and line ends from
//
// Flags: bit 0 the frame belongs to a hotspot, bit 1 it sits on a line (baseline alignment,
// tab moves and justification move it). Character positions count from 0 at the start of the
// FC: `firstPos` is the first command before the frame's content (or its first character),
// `charPos` its first character, `lastPos` its last one (inclusive).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tb::layout {

enum FrameType : uint8_t {
  FRAME_TEXT = 1,
  FRAME_PICTURE = 3,
  FRAME_PICTURE_HOTSPOT = 4,
  FRAME_BORDER = 5,
  FRAME_WINDOW = 6,
  FRAME_PICTURE_REGION = 7,
  FRAME_MARK_NONE = 50,
  FRAME_MARK_PARA_END = 51,
  FRAME_MARK_LINE_BREAK = 52,
  FRAME_MARK_TAB = 53,
  FRAME_MARK_LINE_END_EXTRA = 54,
  FRAME_MARK_NBSP = 55,
  FRAME_MARK_SOFT_HYPHEN = 56,
  FRAME_MARK_END = 57,
  FRAME_COPY_TAB = 100,
  FRAME_COPY_PARA_END = 101,
  FRAME_COPY_TOPIC_END = 102,
  FRAME_COPY_CELL_END = 103,
  FRAME_COPY_ROW_END = 104,
  FRAME_COPY_LINE_BREAK = 105,
  FRAME_COPY_NBSP = 106,
};

constexpr uint32_t FRAME_FLAG_HOT = 0x1;
constexpr uint32_t FRAME_FLAG_ON_LINE = 0x2;

inline bool IsMarkerFrame(uint8_t type) { return (type >= 50 && type <= 57) || (type >= 100 && type <= 106); }

struct Frame {
  uint8_t type = 0;
  uint32_t flags = 0;
  int32_t x = 0, y = 0, ascent = 0, width = 0, height = 0;
  uint32_t hotspot = 0;     // 1-based through the window; 0 when not in a hotspot
  int32_t hotspotCmd = -1;  // bytes from the hotspot's start command to the FC's text block
  int32_t firstPos = 0, charPos = 0, lastPos = 0;
  // Text: offset of the characters in the FC's text block, their number, the font number.
  // Picture: offset of the picture object in the FC, the font current there.
  uint32_t textOffset = 0;
  uint32_t count = 0;
  int32_t font = -1;
  // Picture: the picture's handle and the index range [regionFirst, regionEnd) of its region
  // frames. Region: the region's index in its picture. Window: the window's handle.
  uint32_t handle = 0;
  uint32_t regionFirst = 0, regionEnd = 0;
  uint8_t kind = 0;      // region: its kind byte
  uint16_t border = 0;   // border box: the border word
  bool side = false;     // laid out as a side object: no line moves it
  bool inserted = false; // from an object the host inserted: its text is not the FC's

  bool marker() const { return IsMarkerFrame(type); }
  int32_t right() const { return x + width; }
  int32_t bottom() const { return y + height; }
};

// Room for elements grows 4 at a time and stops before it would pass 65,280 bytes; an array
// whose room is used up refuses the next element (out of memory to the caller).
constexpr size_t kArrayByteLimit = 65280;
constexpr size_t kArrayStep = 4;
// The room left for elements of `elementBytes` bytes.
constexpr size_t ArrayRoom(size_t elementBytes) {
  return kArrayByteLimit / elementBytes / kArrayStep * kArrayStep;
}
// A frame is 71 bytes as stored, so one FC holds at most 916 frames.
constexpr size_t kFrameBytes = 71;
constexpr size_t kMaxFrames = ArrayRoom(kFrameBytes);
static_assert(kMaxFrames == 916);

// A vector that refuses to pass its room.
template <typename T>
class BoundedArray {
 public:
  explicit BoundedArray(size_t room) : room_(room) {}
  bool push(const T& v) {
    if (items_.size() >= room_) return false;
    items_.push_back(v);
    return true;
  }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  size_t room() const { return room_; }
  T& operator[](size_t i) { return items_[i]; }
  const T& operator[](size_t i) const { return items_[i]; }
  T& back() { return items_.back(); }
  void truncate(size_t n) {
    if (n < items_.size()) items_.resize(n);
  }
  void clear() { items_.clear(); }
  std::vector<T>& items() { return items_; }
  const std::vector<T>& items() const { return items_; }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  size_t room_;
  std::vector<T> items_;
};

using FrameArray = BoundedArray<Frame>;

}  // namespace tb::layout
