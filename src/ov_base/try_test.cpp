/*
 * Exercises `OV_TRY` and `OV_CHECK` inside small functions that return `std::expected`. Counters
 * beside the macros show which steps ran, so the tests see both the returned value or error and
 * the point where the function stopped.
 */
#include "ov_base/try.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Result = std::expected<int, std::string>;
using Status = std::expected<void, std::string>;

Result ok(int v) { return v; }
Result bad(std::string text) { return std::unexpected(std::move(text)); }

// Adds the values of the steps, counting how many steps ran.
Result sum_of(const std::vector<Result>& steps, int& ran) {
  int total = 0;
  for (const Result& step : steps) {
    // Counted before the step is tried, so the failing step is included: an error in the second of
    // three steps gives 2.
    ++ran;
    // `step` is const, so the macro works on a copy and the caller's list keeps its errors.
    OV_TRY(const int v, step);
    total += v;
  }
  return total;
}

TEST(Try, ReturnsTheFirstErrorAndRunsNoLaterStep) {
  struct Case {
    const char* name;
    std::vector<Result> steps;
    Result expected;
    int ran;
  };
  const Case cases[] = {
      {"all succeed", {ok(1), ok(2), ok(3)}, 6, 3},
      {"first fails", {bad("one"), bad("two"), ok(3)}, bad("one"), 1},
      {"middle fails", {ok(1), bad("two"), bad("three")}, bad("two"), 2},
      {"none", {}, 0, 0},
  };
  for (const Case& c : cases) {
    int ran = 0;
    EXPECT_EQ(sum_of(c.steps, ran), c.expected) << c.name;
    EXPECT_EQ(ran, c.ran) << c.name;
  }
}

TEST(Try, EvaluatesItsExpressionOnce) {
  int calls = 0;
  auto step = [&] {
    ++calls;
    return ok(calls);
  };
  auto read = [&]() -> Result {
    OV_TRY(const int v, step());
    return v;
  };
  // A second evaluation would raise `calls` to 2.
  EXPECT_EQ(read(), 1);
  EXPECT_EQ(calls, 1);
}

TEST(Try, StoresIntoAnExistingLvalueAndMovesMoveOnlyValues) {
  struct Record {
    std::unique_ptr<int> owned;
    int plain = 0;
  };
  auto make = [](int v) -> std::expected<std::unique_ptr<int>, std::string> { return std::make_unique<int>(v); };
  auto read = [&]() -> std::expected<Record, std::string> {
    Record r;
    // A `unique_ptr` cannot be copied, so this compiles only because the macro moves the value out
    // of its result.
    OV_TRY(r.owned, make(7));
    OV_TRY(r.plain, ok(8));
    return r;
  };
  const auto r = read();
  ASSERT_TRUE(r.has_value());
  ASSERT_NE(r->owned, nullptr);
  EXPECT_EQ(*r->owned, 7);
  EXPECT_EQ(r->plain, 8);
}

// Each `OV_TRY` names its hidden result with `__COUNTER__`; names made from the line number would
// collide here.
TEST(Try, TwoOnOneLineDoNotClash) {
  auto read = []() -> Result {
    // clang-format off
    OV_TRY(const int a, ok(2)); OV_TRY(const int b, ok(3));
    // clang-format on
    return a * b;
  };
  EXPECT_EQ(read(), 6);
}

TEST(Check, PassesOnSuccessAndReturnsTheErrorOtherwise) {
  auto step = [](bool good) -> Status {
    if (good) return {};
    return std::unexpected(std::string("broken"));
  };
  int after = 0;
  auto run = [&](bool good) -> Status {
    OV_CHECK(step(good));
    ++after;
    return {};
  };
  EXPECT_EQ(run(true), Status{});
  EXPECT_EQ(after, 1);
  EXPECT_EQ(run(false), Status(std::unexpected(std::string("broken"))));
  // The failing check returned before the increment, so the count stays at 1.
  EXPECT_EQ(after, 1);
}

// The step holds an `int` and the function returns a `double`; only the error has to convert.
TEST(Check, PropagatesFromAValueStepIntoAnotherValueType) {
  auto run = []() -> std::expected<double, std::string> {
    OV_CHECK(bad("no value"));
    return 1.0;
  };
  EXPECT_EQ(run().error(), "no value");
}

}  // namespace
