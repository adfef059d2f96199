/*
 * Decodes block, record and object headers from a byte cursor. Fields are read in stored order, so
 * reordering the reads changes what they mean.
 */
#include "title/topic_format.h"

namespace tb {

// Does not report a short read, so the caller must make sure that 12 bytes are there.
TopicBlockHeader ReadBlockHeader(ByteCursor& c) {
  TopicBlockHeader h;
  h.previous = c.u32();
  h.first = c.u32();
  h.topicHeader = c.u32();
  return h;
}

bool ReadFcHeader(ByteCursor& c, FcHeader* out) {
  out->recordSize = c.u32();
  out->textSize = c.u32();
  out->previous = c.u32();
  out->next = c.u32();
  out->part2Start = c.u32();
  // The upper bound keeps storedTextSize() from wrapping: record size 50 with part 2 at 60 is
  // refused.
  return c.ok() && out->recordSize >= kFcHeaderSize && out->part2Start >= kFcHeaderSize &&
         out->part2Start <= out->recordSize;
}

bool ReadObjectHeader(ByteCursor& c, ObjectHeader* out) {
  out->type = c.u8();
  out->count = 0;
  if (out->type == TOPIC_TYPE_HEADER) {
    out->size = c.i32();
  } else if (out->type == 0x21) {
    out->size = c.i32();
    out->count = c.u16();
  } else {
    out->size = c.compressedSignedLong();
    if (out->type > 0x10) out->count = c.compressedUnsignedShort();
  }
  return c.ok();
}

bool ReadTopicHeaderFields(ByteCursor& c, TopicHeaderRecord* out) {
  for (auto& f : out->field) f = c.u32();
  return c.ok();
}

}  // namespace tb
