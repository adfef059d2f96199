#pragma once
// The bytes of "|TOPIC": blocks, record headers and object headers.
//
// Block n is "|TOPIC" bytes n * 4096 .. n * 4096 + 4095 (the last may be shorter). In a
// compressed title the bytes after the 12-byte header are LZSS data that decompress to at most
// 16384 bytes; a decompressed block is the header followed by the data.
//
// TopicBlockHeader (12 bytes)
//   0  4  previous record: RecordAddress of the record that begins before the block and
//         continues into it, or -1
//   4  4  first record: RecordAddress of the first record of the block (a stored form may name
//         the crossing record instead; normalisation rewrites it)
//   8  4  topic header: RecordAddress of the topic-header record in force at the block start
//
// FcHeader (20 bytes, at the record's address; a record may continue after the next block's
// header)
//   0  4  record size, this header included
//   4  4  text size: length of part 2 after phrase expansion
//   8  4  previous record
//  12  4  next record, -1 after the last
//  16  4  part-2 start, from the start of the record
// Part 1 (from offset 20) opens with the ObjectHeader; part 2 is the text, phrase-compressed
// exactly when text size >= 1 and text size > record size - part-2 start.
//
// ObjectHeader: type byte, then
//   type 2:     size u32                      (5 bytes, count 0)
//   type 0x21:  size u32, count u16           (7 bytes)
//   otherwise:  size compressed signed long; count compressed unsigned short for types > 0x10
//
// TopicHeaderRecord (type 2): after the ObjectHeader nine u32 fields:
//   0 browse previous (TopicAddress)  1 browse next (TopicAddress)  2 topic number
//   3 non-scrolling region start      4 scrolling region start      5 topic end (RecordAddress)
//   6..8 unused
// and its text is the title and the context string, each zero-terminated.
//
// RecordAddress = block * 16384 + offset in the decompressed block (header counted).
// TopicAddress  = block * 32768 + characters of the records beginning in the block before it.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "common/byte_cursor.h"

namespace tb {

using RecordAddress = uint32_t;
using TopicAddress = uint32_t;
inline constexpr uint32_t kNoAddress = 0xFFFFFFFFu;

inline constexpr uint32_t kTopicBlockSize = 4096;
inline constexpr uint32_t kBlockHeaderSize = 12;
inline constexpr uint32_t kMaxDecompressedData = 16384;
// Writers keep decompressed data this small so that every offset stays below 16384.
inline constexpr uint32_t kMaxBlockDataWritten = 16372;
inline constexpr uint32_t kFcHeaderSize = 20;
inline constexpr uint32_t kMaxObjectHeaderSize = 7;
inline constexpr uint8_t TOPIC_TYPE_HEADER = 2;

inline uint32_t RecordBlock(RecordAddress a) { return a >> 14; }
inline uint32_t RecordOffset(RecordAddress a) { return a & 0x3FFF; }
inline RecordAddress MakeRecordAddress(uint32_t block, uint32_t offset) { return block * 16384u + offset; }
inline uint32_t TopicBlock(TopicAddress t) { return t >> 15; }
inline uint32_t TopicChars(TopicAddress t) { return t & 0x7FFF; }
inline TopicAddress MakeTopicAddress(uint32_t block, uint32_t chars) { return block * 32768u + chars; }

struct TopicBlockHeader {
  RecordAddress previous = kNoAddress;
  RecordAddress first = kNoAddress;
  RecordAddress topicHeader = kNoAddress;
};

struct FcHeader {
  uint32_t recordSize = 0;
  uint32_t textSize = 0;
  RecordAddress previous = kNoAddress;
  RecordAddress next = kNoAddress;
  uint32_t part2Start = 0;

  uint32_t storedTextSize() const { return recordSize - part2Start; }
  bool phraseCompressed() const { return textSize >= 1 && textSize > recordSize - part2Start; }
};

struct ObjectHeader {
  uint8_t type = 0;
  int32_t size = 0;
  uint16_t count = 0;
};

struct TopicHeaderRecord {
  std::array<uint32_t, 9> field{};
  TopicAddress browsePrevious() const { return field[0]; }
  TopicAddress browseNext() const { return field[1]; }
  uint32_t topicNumber() const { return field[2]; }
  RecordAddress nonScrollingStart() const { return field[3]; }
  RecordAddress scrollingStart() const { return field[4]; }
  RecordAddress topicEnd() const { return field[5]; }
};

TopicBlockHeader ReadBlockHeader(ByteCursor& c);
// Reads and checks an FcHeader: a record holds at least its header, and part 2 starts inside
// it. False on damage (the cursor may also have run out).
bool ReadFcHeader(ByteCursor& c, FcHeader* out);
// False when the bytes run out.
bool ReadObjectHeader(ByteCursor& c, ObjectHeader* out);
bool ReadTopicHeaderFields(ByteCursor& c, TopicHeaderRecord* out);

}  // namespace tb
