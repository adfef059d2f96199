/*
 * Checks phrase compression from both ends: PhraseSet writes a table and compresses text,
 * ParsePhraseTable reads the table back, and ExpandPhrases restores the text. A token is two
 * bytes, high byte first, with value base + 2 * index, plus 1 if a space follows the phrase.
 * Damaged tables must be refused with an error code.
 */
#include "title/phrase_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/phrases_writer.h"
#include "common/byte_writer.h"
#include "title/topic_errors.h"

namespace tb {
namespace {

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Builds a table by writing a subfile and parsing it again, so these tests depend on the writer as
// well as the parser. Phrases keep the given order, which fixes their token numbers.
PhraseTable Table(std::vector<std::string> phrases, uint16_t base = 0x0100) {
  auto set = builder::PhraseSet::make(std::move(phrases), base);
  EXPECT_TRUE(set.ok());
  auto t = ParsePhraseTable(set->writeSubfile());
  EXPECT_TRUE(t.ok()) << t.status().where;
  return std::move(*t);
}

// Turns the failure value into a visible string, so that failed expansions can be compared like
// any other result.
std::string Expand(const std::vector<uint8_t>& src, const PhraseTable* t, size_t room = 200) {
  std::vector<uint8_t> out(room);
  size_t n = ExpandPhrases(src, out, t);
  if (n == kExpandFailed) return "<failed>";
  return std::string(out.begin(), out.begin() + std::ptrdiff_t(n));
}

TEST(ExpandPhrases, TokensLiteralsAndEdges) {
  const PhraseTable t = Table({"the", "regiment", "and"});
  struct Case {
    const char* name;
    std::vector<uint8_t> source;
    std::string expected;
  };
  // With base 0x0100 and three phrases the tokens run from 0x0100 to 0x0105. 0x0102 is index 1,
  // "regiment"; 0x0101 is index 0 plus a space. 0x0106 is the first value outside, so only its
  // 0x01 is copied and the scan goes on at 0x06.
  const Case cases[] = {
      {"even token", {0x01, 0x02}, "regiment"},
      {"odd token adds a space", {0x01, 0x01, 'm'}, "the m"},
      {"pair at base + 2 * count copies its first byte", {0x01, 0x06, 'x'}, "\x01\x06x"},
      {"scan resumes on the second byte of a non-token", {'a', 0x01, 0x04}, "aand"},
      {"lone last byte is copied", {0x01, 0x00, 0x01}, "the\x01"},
      {"below the base", {0x00, 0xFF}, std::string("\0\xFF", 2)},
  };
  for (const auto& c : cases) EXPECT_EQ(Expand(c.source, &t), c.expected) << c.name;
  EXPECT_EQ(Expand({0x01, 0x02}, nullptr), "\x01\x02") << "no table copies";
  // "regiment" needs 8 bytes and only 7 are offered; the expansion fails as a whole instead of
  // giving a shortened text.
  EXPECT_EQ(Expand({0x01, 0x02}, &t, 7), "<failed>") << "output that does not fit";
}

TEST(PhraseSet, CompressionRoundTrips) {
  const std::vector<std::string> phrases = {"the", "regiment", "marched", "and the", "Surgeon"};
  auto set = builder::PhraseSet::make(phrases, 0x0300);
  ASSERT_TRUE(set.ok());
  auto table = ParsePhraseTable(set->writeSubfile());
  ASSERT_TRUE(table.ok());
  EXPECT_EQ(table->count, 5);
  EXPECT_EQ(table->baseToken, 0x0300);
  // The length is given because the text contains a zero byte, at which a plain literal would end.
  const std::string text = std::string("the regiment marched and the Surgeon\0 went theregiment ", 55);
  auto packed = set->compress(Bytes(text));
  EXPECT_LT(packed.size(), text.size());
  EXPECT_EQ(Expand(packed, &*table), text);
  // Text holding a byte that could open a token stays as it is.
  const std::string risky = "the \x03 regiment";
  EXPECT_EQ(set->compress(Bytes(risky)), Bytes(risky));
}

// Offsets are 16-bit and count from the start of their table: the writer takes phrases up to
// the last offset that fits and refuses one byte more, so that what it writes reads back.
TEST(PhraseSet, OffsetsStayWithinSixteenBits) {
  for (size_t extra : {size_t(0), size_t(1)}) {
    SCOPED_TRACE(extra ? "one byte past" : "last offset 65535");
    std::vector<std::string> phrases(100, std::string(600, 'q'));
    // The offset table has one entry more than there are phrases, the last marking the end of the
    // text: 2 * 101 + 60000 = 60202. Adding 5333 letters brings that last offset to exactly 65535;
    // one more would need 65536.
    const size_t used = 2 * (phrases.size() + 1) + 100 * 600;
    phrases.back() += std::string(0xFFFF - used + extra, 'z');
    auto set = builder::PhraseSet::make(phrases);
    if (extra) {
      EXPECT_FALSE(set.ok());
      continue;
    }
    ASSERT_TRUE(set.ok());
    auto t = ParsePhraseTable(set->writeSubfile());
    ASSERT_TRUE(t.ok()) << t.status().where;
    ASSERT_EQ(t->count, 100);
    // The last phrase is the one bounded by the largest offset, so it shows whether that offset
    // survived.
    auto last = t->phrase(99);
    EXPECT_EQ(std::string(last.begin(), last.end()), phrases.back());
  }
}

TEST(ParsePhraseTable, HeaderFormsAndDamage) {
  // Short form: {count, base, size} without a version word.
  ByteWriter shortForm;
  shortForm.i16(0);
  shortForm.u16(0x100);
  shortForm.u32(0);
  auto t = ParsePhraseTable(shortForm.buffer());
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t->version, kPhraseTableVersion);
  EXPECT_EQ(t->baseToken, 0x100);

  const auto good = builder::PhraseSet::make({"alpha", "beta"})->writeSubfile();
  // Each change is made to a fresh copy of the good table, so the cases do not affect one another.
  auto damaged = [&](auto change) {
    auto b = good;
    change(b);
    return ParsePhraseTable(b).code();
  };
  EXPECT_EQ(ParsePhraseTable(good).code(), 0);
  EXPECT_EQ(damaged([](auto& b) { b[1] = 0x07; }), TITLE_ERR_BAD_TITLE) << "version";
  EXPECT_EQ(damaged([](auto& b) { b[3] = 0x80; }), TITLE_ERR_BAD_TITLE) << "negative count";
  EXPECT_EQ(damaged([](auto& b) { b[2] = 0x7F; }), TITLE_ERR_BAD_TITLE) << "count past the offsets";
  // The three offsets start at byte 40 and hold 6, 11 and 15: a 6-byte offset table, then "alpha"
  // and "beta". Setting byte 44 to 0xFF moves the end past the text; setting byte 42 to 5 puts the
  // second offset before the first.
  EXPECT_EQ(damaged([](auto& b) { b[44] = 0xFF; }), TITLE_ERR_BAD_TITLE) << "offset past the text";
  EXPECT_EQ(damaged([](auto& b) { b[42] = 0x05; }), TITLE_ERR_BAD_TITLE) << "offsets going back";
  EXPECT_EQ(damaged([](auto& b) { b[9] = 0x7F; }), TITLE_ERR_BAD_TITLE) << "text size beyond what LZSS can give";
  EXPECT_EQ(damaged([](auto& b) { b.resize(1); }), TITLE_ERR_BAD_TITLE) << "one byte";
  EXPECT_EQ(damaged([](auto& b) { b.resize(10); b[0] = 5; }), TITLE_ERR_BAD_TITLE) << "short form with phrases";
}

}  // namespace
}  // namespace tb
