// Character table, operator table and stop list: the built-in tables, the file formats written
// by the builder and read back, and damaged files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "builder/char_table_writer.h"
#include "builder/op_table_writer.h"
#include "builder/stop_list_writer.h"
#include "fts/char_table.h"
#include "fts/fts_error.h"
#include "fts/op_table.h"
#include "fts/stop_list.h"

namespace tb::fts {
namespace {

// Checks the per-character lookups cls and norm against the full entries, then the sort weights,
// then the characters that expand to two letters.
TEST(CharTable, BuiltInTable) {
  const CharTable& t = DefaultCharTable();
  ASSERT_EQ(t.entries.size(), 256u);
  struct Row {
    uint8_t c, cls, norm;
  };
  // Each row is a character, its class and its normalized form. Accented and capital letters map
  // to a plain small letter, 0xDE keeps its own code although its class is CC_NORMALIZE, and
  // separators map to themselves.
  const Row rows[] = {
      {'a', CC_WORD, 'a'},         {'_', CC_WORD, '_'},         {'7', CC_DIGIT, '7'},
      {',', CC_NUM_GROUP, ','},    {'.', CC_NUM_POINT, '.'},    {'\'', CC_WORD_RAW, '\''},
      {0x01, CC_JOIN, 0x01},       {'*', CC_WILDCARD, '*'},     {'?', CC_WILDCARD, '?'},
      {'Q', CC_NORMALIZE, 'q'},    {0xC5, CC_NORMALIZE, 'a'},   {0xE7, CC_NORMALIZE, 'c'},
      {0xCB, CC_NORMALIZE, 'e'},   {0xEF, CC_NORMALIZE, 'i'},   {0xD0, CC_NORMALIZE, 'd'},
      {0xF1, CC_NORMALIZE, 'n'},   {0xF0, CC_NORMALIZE, 'o'},   {0xD8, CC_NORMALIZE, 'o'},
      {0xFC, CC_NORMALIZE, 'u'},   {0x9F, CC_NORMALIZE, 'y'},   {0xFF, CC_NORMALIZE, 'y'},
      {0x8A, CC_NORMALIZE, 's'},   {0x9C, CC_NORMALIZE, 'o'},   {0xDE, CC_NORMALIZE, 0xDE},
      {0xD7, CC_SEPARATOR, 0xD7},  {0xF7, CC_SEPARATOR, 0xF7},  {'-', CC_SEPARATOR, '-'},
      {0x8E, CC_SEPARATOR, 0x8E},
  };
  for (const Row& r : rows) {
    // The cast makes a failure print the character's number instead of a raw byte.
    EXPECT_EQ(t.cls[r.c], r.cls) << int(r.c);
    EXPECT_EQ(t.norm[r.c], r.norm) << int(r.c);
  }
  // Letters are 20 apart from 0x04CE (1230), so 'z' weighs 1730. Digits are 10 apart from 0x0460
  // (1120), so '9' weighs 1210 and still sorts before 'a'.
  EXPECT_EQ(t.entries['a'].weight, 0x04CE);
  EXPECT_EQ(t.entries['z'].weight, 0x04CE + 25 * 20);
  // Case and accents do not count in the weight, so 'A' ties with 'a' and 0xE9 with 'e'.
  EXPECT_EQ(t.entries['A'].weight, t.entries['a'].weight);
  EXPECT_EQ(t.entries[0xE9].weight, t.entries['e'].weight);
  EXPECT_EQ(t.entries['0'].weight, 0x0460);
  EXPECT_EQ(t.entries['9'].weight, 0x0460 + 90);
  EXPECT_EQ(t.entries[0xDE].weight, 0x0442);
  EXPECT_EQ(t.entries[0xFE].weight, 0x044C);
  // Characters outside the letters, digits and normalized ones must weigh less than '0', which
  // puts them before all digits and letters.
  for (unsigned c = 0; c < 256; ++c)
    if (t.cls[c] != CC_NORMALIZE && t.cls[c] != CC_DIGIT && !(c >= 'a' && c <= 'z')) {
      EXPECT_LT(t.entries[c].weight, 0x0460) << c;
    }
  EXPECT_EQ(t.entries[0x95].special, 1);
  EXPECT_EQ(t.entries[0x94].special, 7);
  EXPECT_EQ(t.entries[0xE9].display, 0xE9);
  // Mac OS Roman codes: e-acute 0x8E, E-acute 0x83 (plain E in the last column), no x-sign.
  EXPECT_EQ(t.entries[0xE9].extra1, 0x8E);
  EXPECT_EQ(t.entries[0xC9].extra1, 0x83);
  EXPECT_EQ(t.entries[0xC9].extra2, 'E');
  EXPECT_EQ(t.entries[0xD7].extra1, 0x20);
  // norm holds one byte per character, so two-letter expansions need appendNormalized. It adds to
  // the string without clearing it: "ss", "ae" and "oe" build up in call order.
  std::string norm;
  t.appendNormalized(0xDF, norm);
  t.appendNormalized(0xC6, norm);
  t.appendNormalized(0x8C, norm);
  EXPECT_EQ(norm, "ssaeoe");
}

TEST(CharTable, RoundTripsThroughBothLayoutsAndLigatureModes) {
  CharTable custom = DefaultCharTable();
  custom.entries['-'].cls = CC_JOIN;
  custom.entries[0xE9].normalized = 'E';
  custom.ligatureMode = 3;
  custom.ligatures = {{0xE9, 'x', 'y'}};
  // cls and norm are derived from the entries, so they have to be rebuilt after the entries are
  // edited.
  custom.buildQuickTable();

  auto wide = LoadCharTable(builder::WriteCharTable(custom));
  ASSERT_TRUE(wide.ok()) << wide.code();
  EXPECT_EQ(wide->cls['-'], CC_JOIN);
  EXPECT_EQ(wide->entries[0xE9].weight, custom.entries[0xE9].weight);
  std::string n;
  wide->appendNormalized(0xE9, n);
  // The custom ligature wins over the entry's normalized 'E'.
  EXPECT_EQ(n, "xy");

  custom.ligatureMode = 2;
  auto old = LoadCharTable(builder::WriteCharTable(custom, builder::CharTableLayout::Old));
  ASSERT_TRUE(old.ok());
  // The ligature set above is still in custom, but none comes back from this file.
  EXPECT_TRUE(old->ligatures.empty());
  EXPECT_EQ(old->entries[0xE9].normalized, 'E');
  EXPECT_EQ(old->entries[0xE9].weight, 'E');  // old entries weigh their normalized character
  EXPECT_EQ(old->entries[0xE9].display, 0xE9);

  custom.ligatureMode = 1;
  auto builtin = LoadCharTable(builder::WriteCharTable(custom));
  ASSERT_TRUE(builtin.ok());
  // In mode 1 the loaded table has the five built-in ligatures in place of the single custom one.
  EXPECT_EQ(builtin->ligatures.size(), 5u);
}

// Two kinds of damage are told apart: content that contradicts itself gives ERR_BAD_FORMAT, and a
// file that ends too soon gives ERR_READ. Each case starts again from the good bytes so that only
// one fault is present.
TEST(CharTable, DamagedFiles) {
  CharTable small;
  // A table may hold fewer than 256 entries; the small size also keeps the loop over every cut
  // short.
  small.entries.resize(3);
  small.ligatureMode = 0;
  small.ligatures = {{1, 2, 3}};
  const auto good = builder::WriteCharTable(small);
  ASSERT_TRUE(LoadCharTable(good).ok());

  auto bad = good;
  bad[0] = 0x54;
  EXPECT_EQ(LoadCharTable(bad).code(), ERR_BAD_FORMAT);
  // Declared counts that do not fit the declared block.
  bad = good;
  bad[8] = 4;
  EXPECT_EQ(LoadCharTable(bad).code(), ERR_BAD_FORMAT);
  // Every cut of the file fails with a read error, never a partial table.
  for (size_t cut = 0; cut < good.size(); ++cut)
    EXPECT_EQ(LoadCharTable(std::span(good.data(), cut)).code(), ERR_READ) << cut;
}

TEST(OpTable, LoadsAndRejects) {
  // The operators must come back in the order written, and the byte 0xE8 in the third name must
  // survive unchanged.
  OpTable t{{{"UND", 3}, {"ODER", 2}, {"Pr\xE8s", 6}}};
  const auto bytes = builder::WriteOpTable(t);
  auto loaded = LoadOpTable(bytes);
  ASSERT_TRUE(loaded.ok());
  ASSERT_EQ(loaded->ops.size(), 3u);
  EXPECT_EQ(loaded->ops[2].name, "Pr\xE8s");
  EXPECT_EQ(loaded->ops[2].code, 6);
  EXPECT_EQ(DefaultOpTable().ops.size(), 7u);

  auto bad = bytes;
  bad[2] = 7;  // version
  EXPECT_EQ(LoadOpTable(bad).code(), ERR_BAD_FORMAT);
  bad = bytes;
  bad[4] = 4;  // one operator more than the name data holds
  EXPECT_EQ(LoadOpTable(bad).code(), ERR_BAD_FORMAT);
  for (size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_EQ(LoadOpTable(std::span(bytes.data(), cut)).code(), ERR_READ) << cut;
}

TEST(StopList, HashBucketsAndCapacity) {
  EXPECT_EQ(StopList::hash(""), 0u);
  EXPECT_EQ(StopList::hash("a"), 0x61u);
  // Each step shifts the hash left by one and XORs in the next character: 0x61 becomes 0xC2, and
  // 0xC2 ^ 0x62 is 0xA0.
  EXPECT_EQ(StopList::hash("ab"), (0x61u << 1) ^ 0x62u);
  // Long enough for the high bits to fold back in through the shift by 15.
  EXPECT_EQ(StopList::hash("abcdefghijklmnopqrstuvwxyz"), 0x8047C795u);

  StopList list;
  EXPECT_EQ(list.add("the"), 0);
  EXPECT_TRUE(list.contains("the"));
  // Only whole words match: neither a prefix of a stored word nor a longer word that begins with
  // it.
  EXPECT_FALSE(list.contains("th"));
  EXPECT_FALSE(list.contains("thee"));
  // 5,120 bytes of (length + 1): 4 already used by "the".
  const std::string word(99, 'x');
  // Repeats are not merged; every add of the same word takes another 100 bytes. That makes 4 +
  // 5100 = 5104 bytes, and the 15-letter word below takes the last 16.
  for (int i = 0; i < 51; ++i) ASSERT_EQ(list.add(word), 0) << i;
  EXPECT_EQ(list.bytesUsed(), 4u + 51 * 100);
  EXPECT_EQ(list.add(std::string(15, 'y')), 0);  // exactly full
  EXPECT_EQ(list.add("a"), ERR_STOPLIST_FULL);
}

TEST(StopList, SavesLoadsAndRejects) {
  auto bytes = builder::WriteStopList({"the", "of", "and", "a"});
  ASSERT_TRUE(bytes.ok());
  const auto& b = bytes.value();
  EXPECT_EQ(b[4], 4);  // word count
  // Bucket 22 first, bucket 0 last.
  std::vector<size_t> order;
  // The words start at byte 40, each as a length byte followed by its characters, so a step is 1 +
  // b[pos]. For each word the loop records its bucket, the hash modulo 23.
  for (size_t pos = 40; pos < b.size(); pos += 1 + b[pos])
    order.push_back(StopList::hash(std::string(b.begin() + long(pos) + 1, b.begin() + long(pos) + 1 + b[pos])) % 23);
  // Sorted when read backwards means the buckets never rise through the file; words that share a
  // bucket are allowed.
  EXPECT_TRUE(std::is_sorted(order.rbegin(), order.rend()));

  StopList list;
  ASSERT_EQ(LoadStopList(list, b), 0);
  EXPECT_EQ(list.wordCount(), 4u);
  EXPECT_TRUE(list.contains("of"));
  // Loading and saving again must reproduce the file byte for byte, including the order of words
  // within a bucket.
  EXPECT_EQ(SaveStopList(list), b);

  auto bad = b;
  bad[2] = 9;
  StopList untouched;
  EXPECT_EQ(LoadStopList(untouched, bad), ERR_BAD_FORMAT);
  // Only the last byte is missing, so the earlier words are readable, yet none of them may end up
  // in the list.
  EXPECT_EQ(LoadStopList(untouched, std::span(b.data(), b.size() - 1)), ERR_READ);
  EXPECT_EQ(untouched.wordCount(), 0u);

  // A file over the capacity stops at the first failing word and leaves the list unchanged.
  StopList big;
  // 51 words of 99 letters use 5100 of the 5120 bytes, so the list itself is still valid and can
  // be saved.
  for (int i = 0; i < 51; ++i) ASSERT_EQ(big.add(std::string(99, 'q')), 0);
  auto full = SaveStopList(big);
  // Appends a 52nd record by hand, which would need 5200 bytes. The header is left as saved, so
  // the error shows that the loader reads past the words counted there.
  full.push_back(99);
  full.insert(full.end(), 99, 'r');
  StopList target;
  EXPECT_EQ(LoadStopList(target, full), ERR_STOPLIST_FULL);
  EXPECT_EQ(target.wordCount(), 0u);
}

TEST(StopList, LoadsFromText) {
  StopList list;
  // The text mixes CRLF, an empty line, a lone CR and two words on one line, and must still give
  // four words. They are stored as the breaker delivers them: "The" in small letters and
  // "caresses" stemmed to "caress".
  ASSERT_EQ(LoadStopListFromText(list, std::string_view("The\r\n\r\nOf and\rcaresses"), FBreakAndStemWords,
                                 DefaultCharTable()),
            0);
  EXPECT_EQ(list.wordCount(), 4u);
  EXPECT_TRUE(list.contains("the"));
  EXPECT_TRUE(list.contains("and"));
  EXPECT_TRUE(list.contains("caress"));

  const auto dir = std::filesystem::temp_directory_path() / "tomebox_stop_text";
  std::filesystem::create_directories(dir);
  {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before it is loaded.
    std::ofstream(dir / "stop.txt") << "but\nnor\n";
  }
  StopList fromFile;
  EXPECT_EQ(LoadStopListFromText(fromFile, dir / "stop.txt", FBreakWords, DefaultCharTable()), 0);
  EXPECT_TRUE(fromFile.contains("nor"));
  // A missing file is reported as ERR_CANT_OPEN, apart from the read and format errors of a file
  // that does open.
  EXPECT_EQ(LoadStopListFromText(fromFile, dir / "missing.txt", FBreakWords, DefaultCharTable()), ERR_CANT_OPEN);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tb::fts
