/*
 * Checks the parsing of two kinds of text records in a title: breaker definitions and DLL aliases.
 * A definition holds a data type, a second number, a function name and an optional stop list; it
 * is parsed alone first, then as part of a whole set of system records built with SystemWriter.
 * The alias tests feed raw NUL-separated bytes straight to the parser.
 */
#include <gtest/gtest.h>

#include <string>

#include "builder/system_writer.h"
#include "title/breaker_definition.h"
#include "title/system_records.h"
#include "title/dll_alias.h"

namespace tb {
namespace {

TEST(BreakerDefinition, ParsesDefinitions) {
  struct Case {
    std::string text;
    int dataType;
    std::string name;
    BreakerKind kind;
    std::string stopList;
  };
  // The kind follows from the name without regard to case, while the name itself is kept as
  // spelled. An unknown name still parses, with kind Unknown. Two spaces after the name mean an
  // empty stop list.
  const Case cases[] = {
      {"0 0 FBreakWords |MVSTOP ", 0, "FBreakWords", BreakerKind::Words, "|MVSTOP"},
      {"0 0 FBreakWords  ", 0, "FBreakWords", BreakerKind::Words, ""},
      {"2 0 fbreakdate  ", 2, "fbreakdate", BreakerKind::Date, ""},
      {"16 1 FBREAKEPOCH  ", 16, "FBREAKEPOCH", BreakerKind::Epoch, ""},
      {"5 0 FBreakAndStemWords  ", 5, "FBreakAndStemWords", BreakerKind::WordsStemmed, ""},
      {"3 0 FBreakNumber  ", 3, "FBreakNumber", BreakerKind::Number, ""},
      {"4 0 FBreakTime  ", 4, "FBreakTime", BreakerKind::Time, ""},
      {"1 0 FBreakRunes  ", 1, "FBreakRunes", BreakerKind::Unknown, ""},
  };
  for (const Case& c : cases) {
    auto def = ParseBreakerDefinition(c.text);
    ASSERT_TRUE(def.ok()) << c.text;
    EXPECT_EQ(def->dataType, c.dataType) << c.text;
    EXPECT_EQ(def->name, c.name) << c.text;
    EXPECT_EQ(def->kind, c.kind) << c.text;
    EXPECT_EQ(def->stopList, c.stopList) << c.text;
  }
}

TEST(BreakerDefinition, RejectsMalformed) {
  const std::string longText = "0 0 FBreakWords " + std::string(1008, 'S') + " ";  // 1024 bytes
  // Data types 17, 100 and -1 are out of range, whereas 16 is accepted above; a missing or
  // non-numeric type fails with the same code.
  for (const std::string& text : {std::string("17 0 FBreakWords  "), std::string("-1 0 FBreakWords  "),
                                   std::string("x 0 FBreakWords  "), std::string(" 0 FBreakWords  "),
                                   std::string(""), std::string("100 0 FBreakWords  "), longText}) {
    auto def = ParseBreakerDefinition(text);
    EXPECT_FALSE(def.ok()) << text.substr(0, 30);
    EXPECT_EQ(def.code(), 2007) << text.substr(0, 30);
  }
  // 16 bytes up to the stop list, 1006 of stop list and the closing space make 1023, which must
  // still parse.
  const std::string longest = "0 0 FBreakWords " + std::string(1006, 'S') + " ";
  ASSERT_EQ(longest.size(), 1023u);
  EXPECT_TRUE(ParseBreakerDefinition(longest).ok());
}

TEST(BreakerDefinition, AllRecordsOfATitle) {
  builder::SystemWriter w;
  w.addBreaker(0, "FBreakWords", "|MVSTOP");
  w.addString(1, "not a breaker");
  w.addBreaker(2, "FBreakDate", "");
  auto system = SystemRecords::parse(*w.write());
  ASSERT_TRUE(system.ok());
  auto defs = ParseBreakerRecords(*system);
  ASSERT_TRUE(defs.ok());
  ASSERT_EQ(defs->size(), 2u);
  EXPECT_EQ((*defs)[0].stopList, "|MVSTOP");
  EXPECT_EQ((*defs)[1].kind, BreakerKind::Date);

  // Writing the raw text as a record of type 12 gets a bad data type into the set. One malformed
  // definition fails the whole list, though the two before it are good.
  w.addString(12, "99 0 FBreakWords  ");
  system = SystemRecords::parse(*w.write());
  ASSERT_TRUE(system.ok());
  EXPECT_EQ(ParseBreakerRecords(*system).code(), 2007);
}

TEST(DllAlias, TakesFirstAndFourthStringWithinTheBuffer) {
  // The explicit length is needed because a string built from the literal alone would end at the
  // first NUL.
  std::string rec("viewer\0x\0y\0VIEWER32.DLL\0", 25);
  auto a = ParseDllAlias(std::span(reinterpret_cast<const uint8_t*>(rec.data()), rec.size()));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->alias, "viewer");
  EXPECT_EQ(a->fileName, "VIEWER32.DLL");

  // With fewer than four strings the alias still counts and the file name is empty.
  std::string three("a\0b\0c\0", 6);
  a = ParseDllAlias(std::span(reinterpret_cast<const uint8_t*>(three.data()), three.size()));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->fileName, "");

  // The file name straddles the 512-byte buffer: it is cut there.
  std::string longRec = std::string("a\0b\0c\0", 6) + std::string(600, 'F');
  a = ParseDllAlias(std::span(reinterpret_cast<const uint8_t*>(longRec.data()), longRec.size()));
  ASSERT_TRUE(a);
  // The first three strings take 6 bytes and one byte of the 512 goes to the ending NUL, which
  // leaves 505 for the name.
  EXPECT_EQ(a->fileName.size(), 511u - 6u);

  EXPECT_FALSE(ParseDllAlias({}));
}

}  // namespace
}  // namespace tb
