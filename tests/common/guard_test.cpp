/*
 * Checks the wrappers that keep allocation failures from leaving a call as exceptions. GuardEntry
 * returns the body's result, or on such a failure passes the given code to the reporter, if there
 * is one, and returns the fallback. GuardResult puts the code into a failed Result instead.
 * Exceptions of other kinds pass through.
 */
#include "common/guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tb {
namespace {

TEST(GuardEntry, PassesTheBodysResultAndReportsNothing) {
  // No uint16_t code can equal -1, so this value still being there proves that the reporter was
  // not called.
  int reported = -1;
  EXPECT_EQ(GuardEntry(-1, 2004, [&](uint16_t c) { reported = c; }, [] { return 7; }), 7);
  EXPECT_EQ(reported, -1);
}

TEST(GuardEntry, TurnsAllocationFailuresIntoTheOutOfMemoryCode) {
  struct Case {
    const char* name;
    void (*body)();
  };
  const Case cases[] = {
      {"bad_alloc", [] { throw std::bad_alloc(); }},
      {"bad_array_new_length", [] { throw std::bad_array_new_length(); }},
      // What a vector asked for more than it can ever hold throws.
      {"length_error", [] { std::vector<int>().reserve(std::vector<int>().max_size() + 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int reported = -1;
    const char* r = GuardEntry<const char*>(nullptr, 2004, [&](uint16_t code) { reported = code; }, [&] {
      c.body();
      return "reached";
    });
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(reported, 2004);
  }
  EXPECT_EQ(GuardEntry(-1, [] () -> int { throw std::bad_alloc(); }), -1);
}

TEST(GuardResult, AllocationFailureBecomesTheResultsFailure) {
  const Result<int> fine = GuardResult<int>(2004, [] { return Result<int>(7); });
  EXPECT_TRUE(fine.ok());
  EXPECT_EQ(*fine, 7);
  // A failure that the body returns itself keeps its own code, 2015; the 2004 is used when an
  // allocation throws.
  const Result<int> refused = GuardResult<int>(2004, [] { return Result<int>(Fail(2015, "argument")); });
  EXPECT_EQ(refused.code(), 2015);
  const Result<int> out = GuardResult<int>(2004, []() -> Result<int> { throw std::bad_alloc(); });
  EXPECT_FALSE(out.has_value());
  EXPECT_EQ(out.code(), 2004);
}

TEST(GuardEntry, LetsOtherExceptionsThrough) {
  // A logic error is a bug to be seen, not an allocation failure to be reported.
  EXPECT_THROW((void)GuardEntry(0, [] () -> int { throw std::out_of_range("bug"); }), std::out_of_range);
}

}  // namespace
}  // namespace tb
