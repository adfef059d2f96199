/*
 * Checks the failure values that calls hand back: a Status with code, source place and damage
 * mark, and a Result that can hold a value, a Status or both. Because both can be present, ok()
 * and has_value() answer different questions.
 */
#include "common/status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tb {
namespace {

TEST(Status, DamageIsToldApartFromOtherFailuresAndNamesItsSource) {
  // The two statements after this one must stay on the next two lines, since their recorded line
  // numbers are compared with this value.
  const int line = __LINE__ + 1;
  const Status damaged = Corrupt(2022, "|MVINDEX page 3: leaf chain loops");
  const Status refused = Fail(2022, "operator without operands");
  for (const Status* s : {&damaged, &refused}) {
    EXPECT_FALSE(s->ok());
    EXPECT_EQ(s->code, 2022);
    EXPECT_NE(std::string(s->file).find("status_test.cpp"), std::string::npos);
  }
  EXPECT_TRUE(damaged.damaged);
  EXPECT_FALSE(refused.damaged);
  EXPECT_EQ(damaged.line, line);
  EXPECT_EQ(refused.line, line + 1);
  EXPECT_EQ(Fail(2201).at(14).position, 14u);
  EXPECT_TRUE(Status::success().ok());
}

TEST(Result, CarriesAValueAFailureOrBoth) {
  const Result<std::vector<int>> value(std::vector<int>{1, 2});
  EXPECT_TRUE(value.ok());
  EXPECT_TRUE(value.has_value());
  EXPECT_EQ(value.code(), 0);

  const Result<std::vector<int>> failure(Fail(2013, "short read"));
  EXPECT_FALSE(failure.ok());
  EXPECT_FALSE(failure.has_value());
  EXPECT_EQ(failure.status().where, "short read");
  // Asking a failure for its value throws, so callers check has_value() first.
  EXPECT_THROW((void)failure.value(), std::bad_optional_access);

  // A walk that stops half-way hands over what it read with the reason it stopped.
  const Result<std::vector<int>> partial(std::vector<int>{1, 2, 3}, Fail(2008, "hit memory"));
  EXPECT_FALSE(partial.ok());
  ASSERT_TRUE(partial.has_value());
  EXPECT_EQ(partial->size(), 3u);
  EXPECT_EQ(partial.code(), 2008);
}

}  // namespace
}  // namespace tb
