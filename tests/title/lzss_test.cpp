/*
 * Holds the LZSS decoder to hand-made streams and to a plain reference decoder fed with random
 * ones, then uses the decoder to check the encoder. A flag byte governs the next eight items,
 * lowest bit first: a clear bit means a literal byte, a set bit a two-byte reference whose low 12
 * bits are distance minus 1 and whose high 4 bits are length minus 3. Random data comes from fixed
 * seeds, so a failing round can be repeated.
 */
#include "title/lzss.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "builder/lzss_encoder.h"
#include "title/topic_errors.h"
#include "topic_fixture.h"

namespace tb {
namespace {

// The buffer has room for one longest match beyond the limit, because a reference begun below the
// limit is written out in full. A decoding error is reported as a test failure and yields an empty
// vector.
std::vector<uint8_t> Decode(const std::vector<uint8_t>& src, size_t limit) {
  std::vector<uint8_t> out(limit + kLzssMaxMatch);
  auto n = LzssDecode(src, out, limit);
  EXPECT_TRUE(n.ok()) << n.status().where;
  out.resize(n.ok() ? *n : 0);
  return out;
}

TEST(LzssDecode, LiteralsReferencesAndStreamEnds) {
  struct Case {
    const char* name;
    std::vector<uint8_t> source;
    std::string expected;
  };
  // In the second case flag byte 0x02 makes 'X' a literal and the next item a reference; the word
  // 0x0000 means distance 1 and length 3, so X is copied onto itself three times. In the third,
  // 0xF000 means length 15 + 3 = 18, which with the literal gives 19 bytes.
  const Case cases[] = {
      {"eight literals", {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, "abcdefgh"},
      {"overlapping reference repeats a byte", {0x02, 'X', 0x00, 0x00}, "XXXX"},
      {"longest reference", {0x02, 'a', 0x00, 0xF0}, std::string(19, 'a')},
      {"distance two", {0x04, 'a', 'b', 0x01, 0x00}, "ababa"},
      {"lone flag byte ends the stream", {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x00}, "abcdefgh"},
      {"reference cut short ends the stream", {0x02, 'a', 0x00}, "a"},
      {"empty", {}, ""},
  };
  for (const auto& c : cases) {
    auto out = Decode(c.source, 100);
    EXPECT_EQ(std::string(out.begin(), out.end()), c.expected) << c.name;
  }
}

TEST(LzssDecode, StopsAtTheLimitButFinishesAReference) {
  std::vector<uint8_t> out(2 + kLzssMaxMatch);
  // After 'a' one byte is out, still below the limit of 2, so the 18-byte reference is taken whole
  // and 19 bytes result. The limit is then passed and 'z' is not read.
  auto n = LzssDecode(std::vector<uint8_t>{0x02, 'a', 0x00, 0xF0, 'z'}, out, 2);
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(*n, 19u);
  // Never past the buffer, even when the caller gave no slack.
  std::vector<uint8_t> tight(4);
  n = LzssDecode(std::vector<uint8_t>{0x02, 'a', 0x00, 0xF0}, tight, 4);
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(*n, 4u);
}

TEST(LzssDecode, ReferenceBeforeTheOutputIsCorrupt) {
  std::vector<uint8_t> out(64);
  // The first stream refers back 1 byte with nothing written; the second refers back 2 bytes with
  // only 'a' written.
  for (const auto& src : {std::vector<uint8_t>{0x01, 0x00, 0x00}, std::vector<uint8_t>{0x02, 'a', 0x01, 0x00}}) {
    auto n = LzssDecode(src, out, 40);
    EXPECT_EQ(n.code(), TITLE_ERR_READ_FAILED);
  }
}

// The item-at-a-time reading of the format, against which the decoder's bulk paths are held.
Result<size_t> ReferenceDecode(std::span<const uint8_t> src, std::span<uint8_t> dest, size_t limit) {
  limit = std::min(limit, dest.size());
  size_t in = 0, out = 0;
  unsigned flags = 0;
  int bitsLeft = 0;
  while (in < src.size() && out < limit) {
    if (bitsLeft == 0) {
      flags = src[in++];
      bitsLeft = 8;
      // A flag byte with nothing after it ends the stream normally. Without this test the next
      // step would read past the source.
      if (in == src.size()) break;
    }
    if ((flags & 1) == 0) {
      dest[out++] = src[in++];
    } else {
      if (src.size() - in < 2) break;
      const unsigned w = src[in] | src[in + 1] << 8;
      in += 2;
      const size_t distance = (w & 0xFFF) + 1;
      if (distance > out) return Corrupt(TITLE_ERR_READ_FAILED, "before the output");
      // Copies one byte at a time, so a reference may read bytes it has just written. It is
      // bounded by the buffer and not by the limit, which is how output can exceed the limit.
      for (size_t i = 0; i < (w >> 12) + 3 && out < dest.size(); ++i, ++out) dest[out] = dest[out - distance];
    }
    flags >>= 1;
    --bitsLeft;
  }
  return out;
}

TEST(LzssDecode, AgreesWithTheItemByItemReading) {
  // Streams that open with literals and then mix literals and references of every distance and
  // length, cut at every kind of place, decoded against limits near and far from their ends.
  std::mt19937 rng(5);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> src;
    size_t produced = 0;
    // At 0 the draw below always gives a literal; at 8 it always gives a reference, apart from the
    // first item, which has nothing to refer to.
    const unsigned referenceShare = rng() % 9;  // of 8: from all literals to all references
    const unsigned shortShare = rng() % 9;      // references with distances below 8
    const size_t items = rng() % 2500;
    for (size_t i = 0; i < items; i += 8) {
      const size_t flagAt = src.size();
      src.push_back(0);
      for (int bit = 0; bit < 8; ++bit) {
        if (produced == 0 || rng() % 8 >= referenceShare) {
          src.push_back(uint8_t(rng()));
          ++produced;
          continue;
        }
        src[flagAt] = uint8_t(src[flagAt] | 1 << bit);
        const size_t reach = std::min<size_t>(produced, kLzssMaxDistance);
        size_t distance = rng() % 8 < shortShare ? 1 + rng() % std::min<size_t>(reach, 7) : 1 + rng() % reach;
        // About one reference in 4000 points one byte before the output, which both decoders must
        // refuse. Once produced has reached kLzssMaxDistance, the cap turns it into a valid
        // distance.
        if (rng() % 4000 == 0) distance = std::min<size_t>(produced + 1, kLzssMaxDistance);  // too far back
        const unsigned length = 3 + rng() % 16;
        // Distance 5 and length 10 give 4 | 7 << 12 = 0x7004, stored low byte first as 04 70.
        const unsigned w = unsigned(distance - 1) | (length - 3) << 12;
        src.push_back(uint8_t(w));
        src.push_back(uint8_t(w >> 8));
        produced += length;
      }
    }
    // The + 1 allows the full length to be drawn and avoids a remainder by zero when the stream is
    // empty.
    if (round % 2) src.resize(rng() % (src.size() + 1));  // cut anywhere, even inside an item
    const size_t limit = round % 3 == 0 ? 16384 : rng() % 6000;
    // Every fifth round leaves no slack after the limit, so a long match there is clipped by the
    // buffer.
    const size_t room = limit + (round % 5 == 0 ? 0 : kLzssMaxMatch);
    std::vector<uint8_t> expected(room, 0xAA), actual(room, 0xAA);
    auto e = ReferenceDecode(src, expected, limit);
    auto a = LzssDecode(src, actual, limit);
    // Error codes are compared first; when both decoders refuse a stream there is no count or
    // output left to compare.
    ASSERT_EQ(a.code(), e.code()) << "round " << round;
    if (!e.ok()) continue;
    ASSERT_EQ(*a, *e) << "round " << round;
    ASSERT_TRUE(std::equal(expected.begin(), expected.begin() + std::ptrdiff_t(*e), actual.begin())) << "round " << round;
  }
}

TEST(LzssEncoder, RoundTripsAndFindsReferences) {
  std::mt19937 rng(7);
  // Four kinds of input: prose, a single repeated byte, noise that offers little to refer to, and
  // nothing at all.
  std::vector<std::vector<uint8_t>> inputs;
  const std::string prose = testing::Prose(3, 3000);
  inputs.emplace_back(prose.begin(), prose.end());
  inputs.emplace_back(5000, 'q');
  std::vector<uint8_t> noise(9000);
  for (auto& b : noise) b = uint8_t(rng());
  inputs.push_back(noise);
  inputs.emplace_back();
  for (const auto& in : inputs) {
    auto packed = builder::LzssEncode(in);
    EXPECT_EQ(Decode(packed, in.size()), in);
  }
  // Real back-references: text shrinks well below its size plus flag bytes.
  EXPECT_LT(builder::LzssEncode(inputs[0]).size(), inputs[0].size() * 2 / 3);
}

TEST(LzssEncoder, BlocksFillTheirPackedSizeExactly) {
  std::mt19937 rng(11);
  const std::string prose = testing::Prose(5, 8000);
  std::vector<uint8_t> repetitive(40000);
  // A five-byte pattern whose letters shift by 0, 1 or 2, changing every 977 bytes: position 977
  // has 'c' + 1 = 'd'. Long matches exist but break off regularly.
  for (size_t i = 0; i < repetitive.size(); ++i) repetitive[i] = uint8_t("abcab"[i % 5] + (i / 977) % 3);
  std::vector<uint8_t> noise(20000);
  for (auto& b : noise) b = uint8_t(rng());
  for (const std::vector<uint8_t>& data :
       {std::vector<uint8_t>(prose.begin(), prose.end()), repetitive, noise}) {
    for (size_t packedSize : {4084u, 4083u, 1000u, 37u}) {
      size_t pos = 0;
      while (pos < data.size()) {
        auto rest = std::span<const uint8_t>(data).subspan(pos);
        auto block = builder::LzssEncodeBlock(rest, 16372, packedSize);
        // Without progress in each block the loop would never end.
        ASSERT_GT(block.consumed, 0u);
        const bool last = block.consumed == rest.size();
        // Only the block that takes the last of the data may be shorter than the packed size.
        if (!last) {
          ASSERT_EQ(block.packed.size(), packedSize);
        }
        // The limit lies above the 16372 bytes a block may consume, so decoding ends with the
        // packed bytes and not at the limit. Anything added to fill the block must therefore
        // decode to nothing.
        auto decoded = Decode(block.packed, 16384);
        ASSERT_EQ(decoded.size(), block.consumed);
        ASSERT_TRUE(std::equal(decoded.begin(), decoded.end(), rest.begin()));
        EXPECT_LE(block.consumed, 16372u);
        pos += block.consumed;
      }
    }
  }
}

}  // namespace
}  // namespace tb
