/*
 * Loads breaker tables from titles held in memory and checks which entries, stop lists and
 * character tables come out, and which damaged input fails the load. A test fills a FakeTitle with
 * named files and record strings, turns it into a TitleTableSource, and passes that to
 * LoadBreakerTable or LoadTitleOpTable. Good input mostly comes from the builder's writers, so
 * these tests also need writer and loader to agree on the format; bad input is spelled out as
 * literal text and bytes.
 */
#include "fts/breaker_table.h"

#include <gtest/gtest.h>

#include <map>

#include "builder/breaker_record_writer.h"
#include "builder/char_table_writer.h"
#include "builder/op_table_writer.h"
#include "builder/stop_list_writer.h"
#include "fts/fts_error.h"
#include "fts_test_util.h"

namespace tb::fts {
namespace {

struct FakeTitle {
  std::map<std::string, std::vector<uint8_t>> files;
  std::vector<std::string> records;

  // The readFile callback captures this, so the title must outlive every read through the source.
  // An absent name gives nullopt, which differs from a file that is present but empty.
  TitleTableSource Source() const {
    TitleTableSource s;
    s.breakerRecords = records;
    s.readFile = [this](const std::string& name) -> std::optional<std::vector<uint8_t>> {
      auto it = files.find(name);
      if (it == files.end()) return std::nullopt;
      return it->second;
    };
    return s;
  }
  void AddRecord(builder::BreakerRecord r) {
    auto bytes = builder::WriteBreakerRecord(r);
    records.emplace_back(bytes.begin(), bytes.end());
  }
};

TEST(BreakerTable, BuildsEntriesFromRecords) {
  FakeTitle title;
  title.files["|MVSTOP"] = builder::WriteStopList({"the"}).value();
  title.AddRecord({0, "FBreakWords", "|MVSTOP"});
  // Breaker names match whatever their case.
  title.AddRecord({2, "fbreakdate", ""});
  title.AddRecord({16, "FBREAKANDSTEMWORDS", ""});
  auto table = LoadBreakerTable(title.Source());
  ASSERT_TRUE(table.ok()) << table.status().where;
  const auto& e = table.value()->entries;
  EXPECT_EQ(e[0].breaker, &FBreakWords);
  ASSERT_NE(e[0].stopList, nullptr);
  EXPECT_TRUE(e[0].stopList->contains("the"));
  EXPECT_EQ(e[2].breaker, &FBreakDate);
  EXPECT_EQ(e[2].stopList, nullptr);
  EXPECT_EQ(e[16].breaker, &FBreakAndStemWords);
  // A record's number picks its entry, so a number no record uses keeps a null breaker.
  EXPECT_EQ(e[1].breaker, nullptr);
  // Without "|MVCHARTAB" every entry breaks with the built-in table.
  ASSERT_NE(e[0].charTable, nullptr);
  EXPECT_EQ(e[0].charTable->cls['-'], CC_SEPARATOR);
}

TEST(BreakerTable, UsesTheTitlesCharacterAndOperatorTables) {
  FakeTitle title;
  CharTable chars = DefaultCharTable();
  chars.entries['-'].cls = CC_WORD;
  title.files["|MVCHARTAB"] = builder::WriteCharTable(chars);
  title.files["|MVOPTAB"] = builder::WriteOpTable(OpTable{{{"UND", 3}}});
  title.AddRecord({0, "FBreakWords", ""});
  auto table = LoadBreakerTable(title.Source());
  ASSERT_TRUE(table.ok());
  // With '-' as a word character, co-op stays one term, and x starts at offset 6.
  EXPECT_EQ(testing::BreakAll(FBreakWords, "co-op x", 0, nullptr, table.value()->entries[0].charTable),
            (std::vector<std::string>{"co-op@0", "x@6"}));
  auto ops = LoadTitleOpTable(title.Source());
  ASSERT_TRUE(ops.ok());
  ASSERT_EQ(ops->ops.size(), 1u);
  EXPECT_EQ(ops->ops[0].name, "UND");
  EXPECT_EQ(LoadTitleOpTable(FakeTitle{}.Source())->ops.size(), 7u);
}

TEST(BreakerTable, AnyBadRecordFailsTheWholeTable) {
  // One flaw per set: an unknown breaker after a good record, a number past 16, a number that is
  // not numeric, no breaker name, an overlong stop list name.
  const std::vector<std::string> bad[] = {
      {"0 0 FBreakWords  ", "1 0 FBreakSoundex  "},
      {"17 0 FBreakWords  "},
      {"x 0 FBreakWords  "},
      {"0 0"},
      {"0 0 FBreakWords " + std::string(1020, 'x') + " "},
  };
  for (const auto& records : bad) {
    FakeTitle title;
    title.records = records;
    EXPECT_FALSE(LoadBreakerTable(title.Source()).ok()) << records.back().substr(0, 40);
  }
  // A stop list the title does not hold is simply absent.
  FakeTitle noStop;
  noStop.records = {"0 0 FBreakWords |NOSUCH "};
  auto table = LoadBreakerTable(noStop.Source());
  ASSERT_TRUE(table.ok());
  EXPECT_EQ(table.value()->entries[0].stopList, nullptr);

  FakeTitle damaged;
  damaged.files["|MVCHARTAB"] = {0x55, 0x55};
  damaged.AddRecord({0, "FBreakWords", ""});
  EXPECT_EQ(LoadBreakerTable(damaged.Source()).code(), ERR_READ);
  damaged.files["|MVSTOP"] = {0x22, 0x22, 9, 0};
  // The character table goes, so that its read error cannot hide the stop list's format error.
  damaged.files.erase("|MVCHARTAB");
  damaged.AddRecord({0, "FBreakWords", "|MVSTOP"});
  EXPECT_EQ(LoadBreakerTable(damaged.Source()).code(), ERR_BAD_FORMAT);
}

}  // namespace
}  // namespace tb::fts
