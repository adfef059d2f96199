#pragma once
// The indexed words of one topic, made from its text records exactly as the title's breakers
// break them.
//
// A text record (object type 0x01 or 0x20) is its object bytes and its text block:
//   object bytes  ObjectHeader, paragraph info, then the command stream
//   text block    characters in runs separated by NULs; each NUL stands for the next command
// Every NUL ends the word before it. Per record the field starts at 0 and the data type at 0;
// CMD_VFLD (4-byte field) sets the field of the following words, CMD_DTYPE (2-byte data type)
// switches the breaker of the following text. A word's text address is the record's
// TopicAddress plus the word's character position: one per byte of the text block, except
// that the NUL of an inline or side-object command has none. The text of such a nested object
// (a text object or a table) follows that NUL; a picture or window takes no text and its count
// (at least one) of positions. A table record (type 0x23) is its cells' objects, whose texts
// follow one another in the text block; a type-0x04 table has no addresses and is passed over.
// Commands are followed in text order, nested objects included. A word's length is that of
// the raw word. Word numbers count the terms the breakers emit across all records of the
// topic; stop words emit nothing and take no number.

#include <cstdint>
#include <span>
#include <vector>

#include "builder/index_writer.h"
#include "common/status.h"
#include "fts/breaker_table.h"
#include "title/topic_format.h"

namespace tb {
struct FC;
}

namespace tb::builder {

struct BuiltRecord;

struct IndexTextRecord {
  TopicAddress topicAddress = kNoAddress;  // of the record's first character
  std::span<const uint8_t> object;         // part 1: ObjectHeader and object data
  std::span<const uint8_t> text;           // part 2, phrases expanded
};

// A record as the topic writer built it, or as the engine loaded it from a title; the views
// point into the record.
IndexTextRecord IndexRecordOf(const BuiltRecord& record);
IndexTextRecord IndexRecordOf(const FC& fc);

// The topic's words, records in order (non-scrolling region first). Records that are neither
// text objects nor type-0x23 tables (topic headers, pictures, windows) are passed over.
// Errors: ERR_BAD_FORMAT for a damaged object (its command stream runs out before its text, an
// argument or a table is cut, objects nest more than 8 deep), ERR_FIELD_VALUE_RANGE for a
// CMD_DTYPE naming a data type the table has no breaker for, ERR_NO_BREAKERS for text while
// data type 0 has none, and the breaker's own error (a word too long, a bad typed value).
Result<std::vector<IndexWord>> TopicIndexWords(std::span<const IndexTextRecord> records,
                                               const fts::WordBreakerTable& breakers);

}  // namespace tb::builder
