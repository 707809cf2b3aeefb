/*
 * Answers three independent questions about a cue number from constant tables: its priority class,
 * its gain and its bank recipe. Nothing here changes at run time, so the lookups can be called in
 * any order. Each accepts the full range of an 8-bit number and has a fallback for cues its table
 * does not cover: class 2, gain 1.0 or no recipe. The gains are indexed directly by cue, while the
 * other two tables are scanned from the top and the first match wins.
 */
#include "ov_audio/cue_table.hpp"

#include <array>

namespace ov_audio::cue_table {
namespace {

// Position is the cue number, so inserting or removing a value shifts the gain of every later cue.
// Too many values fail to compile, but a missing one at the end compiles and reads as 0.0, not
// 1.0.
constexpr std::array<float, kCues> kGains{
    2.6f, 2.6f, 3.0f, 2.8f, 1.6f, 1.0f, 0.9f, 0.8f, 1.1f, 0.8f,          // 0-9
    0.85f, 0.72f, 0.9f, 0.85f, 0.55f, 0.65f, 1.0f, 1.0f, 1.3f, 0.85f,    // 10-19
    1.0f, 1.1f, 1.6f, 1.4f, 1.3f, 1.1f, 1.0f, 2.2f, 1.0f, 1.5f,          // 20-29
    3.0f, 5.0f, 5.0f, 3.0f, 1.0f, 4.5f, 3.0f, 1.6f, 1.0f, 0.9f,          // 30-39
    1.2f, 1.4f, 0.9f, 1.6f, 1.2f, 1.2f, 1.0f, 1.0f, 1.3f, 1.2f,          // 40-49
    1.0f, 1.2f, 1.1f, 1.5f, 1.1f, 1.0f, 1.4f, 1.1f, 1.6f, 1.8f,          // 50-59
    0.8f, 1.2f, 1.0f, 0.9f, 0.7f, 0.8f, 0.7f, 2.0f, 2.0f, 0.55f,         // 60-69
    3.0f, 6.0f, 1.0f, 0.9f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,          // 70-79
    2.4f, 0.9f, 0.8f, 1.3f, 0.7f, 0.9f, 0.8f, 0.6f, 0.35f, 1.1f,         // 80-89
    1.0f, 0.5f, 0.8f, 0.9f, 0.8f, 1.6f, 1.5f, 1.4f, 0.9f, 1.6f,          // 90-99
    1.5f, 1.2f, 0.7f, 0.35f, 0.8f, 0.8f, 0.6f, 0.4f, 0.5f, 1.0f,         // 100-109
    1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,          // 110-119
    1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,          // 120-129
    1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,          // 130-139
    0.7f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.1f,          // 140-149
};

// Both ends are inclusive; a single cue is written with first equal to last, as in {16, 16}.
struct Range {
  std::uint8_t first;
  std::uint8_t last;
};

// Class 2 is every number the rows below leave out.
struct ClassRows {
  std::uint8_t klass;
  std::array<Range, 12> ranges;
  // Number of leading entries of `ranges` in use. The remaining slots are {0, 0}, which would
  // match cue 0, so the scan has to stop here. Raise it with each added range: one left beyond the
  // count is ignored and its cues fall through to class 2.
  std::size_t count;
};
// No cue appears in two ranges, so the order of the rows does not affect the result. Keep it that
// way when extending a range, since an overlap would silently go to the earlier row. Cue 61, for
// example, is class 0 and is therefore cut out of class 1 between 58-60 and 62-67.
constexpr std::array<ClassRows, 4> kClasses{{
    {3, {{{0, 5}, {16, 16}, {22, 27}, {56, 56}, {68, 68}, {77, 80}, {149, 149}}}, 7},
    {4, {{{17, 17}, {28, 28}, {90, 90}, {109, 112}}}, 4},
    {1, {{{18, 21}, {30, 31}, {58, 60}, {62, 67}, {113, 117}}}, 5},
    {0, {{{61, 61}, {70, 71}, {81, 89}, {91, 92}, {102, 108}, {118, 126}, {129, 147}}}, 7},
}};

// Settings belong to the cue, not to the bank row, so cues may share a row: 59 and 60 both use row
// 10, with gains 0.173 and 0.625 and rates 1.0 and 0.75.
struct RecipeRow {
  std::uint8_t cue;
  BankRecipe recipe;
};

// Rows: bank row, first, count, gain, rate, spread, intensity weight, low-pass, also, second layer.
constexpr std::array<RecipeRow, 49> kRecipes{{
    {6, {15, 1, 3, 0.3f, 1.0f, 0.1f, 0, 0, true, 0}},
    {19, {6, 0, kAll, 0.285f, 1.0f, 0.07f, 0, 0, false, 0}},
    {20, {8, 0, kAll, 0.267f, 0.95f, 0.07f, 0, 0, false, 0}},
    {21, {7, 0, kAll, 0.094f, 1.0f, 0.07f, 0, 0, false, 0}},
    {22, {21, 0, 1, 0.04f, 1.0f, 0.08f, 0, 0, true, 0}},
    {26, {21, 2, 2, 0.2f, 1.0f, 0.08f, 0.6f, 0, true, 0}},
    {27, {21, 1, 1, 0.07f, 1.0f, 0.08f, 0, 0, true, 0}},
    {30, {15, 1, 3, 0.025f, 0.85f, 0.08f, 0, 0, false, 0}},
    {34, {15, 4, 3, 0.356f, 1.0f, 0.08f, 0, 0, false, 0}},
    {37, {16, 0, 2, 0.69f, 1.0f, 0.06f, 0, 0, false, 0}},
    {44, {20, 4, 5, 0.9f, 1.0f, 0.08f, 0, 0, false, 0}},
    {54, {20, 0, 1, 0.335f, 1.0f, 0.08f, 0, 0, false, 0.112f}},
    {57, {9, 0, 2, 1.1f, 1.0f, 0.08f, 0, 0, false, 0}},
    {58, {9, 0, 2, 0.2f, 1.5f, 0.12f, 0, 0, false, 0}},
    {59, {10, 0, kAll, 0.173f, 1.0f, 0.07f, 0, 0, false, 0}},
    {60, {10, 0, kAll, 0.625f, 0.75f, 0.08f, 0, 0, false, 0}},
    {61, {9, 0, 1, 0.2f, 0.6f, 0.15f, 0, 0, false, 0}},
    {62, {11, 2, kAll, 0.75f, 0.95f, 0.08f, 0, 0, false, 0}},
    {63, {12, 4, 2, 0.138f, 0.9f, 0.08f, 0.5f, 0, false, 0}},
    {64, {11, 0, 2, 0.15f, 1.2f, 0.08f, 0, 0, true, 0}},
    {65, {11, 0, kAll, 0.7f, 1.1f, 0.08f, 0, 0, false, 0}},
    {66, {11, 2, kAll, 0.15f, 0.8f, 0.08f, 0, 0, true, 0}},
    {67, {12, 0, 4, 0.141f, 1.0f, 0.08f, 0, 0, false, 0}},
    {69, {11, 0, 2, 1.5f, 0.7f, 0.08f, 0, 0, false, 0}},
    {70, {19, 11, 3, 0.252f, 1.0f, 0.08f, 0.5f, 0, false, 0}},
    {72, {15, 0, 1, 0.372f, 1.0f, 0.1f, 0, 0, false, 0}},
    {75, {17, 0, 1, 0.428f, 1.0f, 0.08f, 0, 0, false, 0.428f}},
    {77, {17, 2, 4, 0.4f, 1.0f, 0.1f, 0, 0, false, 0}},
    {80, {17, 7, 3, 0.265f, 1.0f, 0.08f, 0, 0, false, 0}},
    {81, {18, 0, 2, 0.321f, 1.0f, 0.08f, 0, 0, false, 0}},
    {82, {18, 2, 1, 0.45f, 1.0f, 0.08f, 0, 0, false, 0}},
    {83, {18, 3, 5, 0.427f, 0.95f, 0.08f, 0, 0, false, 0}},
    {84, {18, 0, 2, 0.25f, 1.45f, 0.1f, 0, 0, false, 0}},
    {85, {18, 3, 1, 0.5f, 1.35f, 0.1f, 0, 0, false, 0}},
    {87, {18, 8, 5, 0.281f, 1.0f, 0.1f, 0, 0, false, 0}},
    {99, {13, 1, 2, 0.538f, 1.0f, 0.08f, 0, 0, false, 0}},
    {100, {13, 0, 1, 0.263f, 1.0f, 0.08f, 0, 0, false, 0}},
    {102, {19, 7, 1, 0.3f, 1.0f, 0.25f, 0, 0, false, 0}},
    {103, {19, 6, 1, 0.6f, 1.0f, 0.06f, 0, 0, false, 0}},
    {104, {19, 8, 3, 0.129f, 1.0f, 0.08f, 0, 0, false, 0}},
    {118, {19, 14, 4, 0.106f, 1.0f, 0.04f, 0, 0, false, 0}},
    {120, {19, 6, 1, 0.1f, 1.0f, 0.06f, 0, 0, false, 0}},
    {127, {14, 0, 2, 0.539f, 1.0f, 0.12f, 0.8f, 0, false, 0}},
    {128, {14, 2, 4, 0.476f, 1.0f, 0.1f, 0.65f, 0, false, 0}},
    {130, {19, 3, 3, 0.396f, 0.9f, 0.08f, 0, 1300, false, 0}},
    {133, {19, 0, 3, 0.8f, 1.0f, 0.04f, 0, 2200, false, 0}},
    {136, {19, 3, 3, 0.425f, 1.0f, 0.08f, 0, 2600, false, 0}},
    {141, {20, 4, 5, 0.9f, 1.0f, 0.08f, 0, 0, false, 0}},
    {142, {20, 3, 1, 1.0f, 0.8f, 0.08f, 0, 0, false, 0}},
}};

// Evaluated at compile time by the assertion below. Comparing with >= rejects equal neighbours as
// well as falling ones, so a duplicate cue cannot hide behind the first match in bank_recipe. It
// also catches an array size larger than the rows written, because the filler rows have cue 0
// after 142.
constexpr bool recipes_ascend() {
  for (std::size_t i = 1; i < kRecipes.size(); ++i) {
    if (kRecipes[i - 1].cue >= kRecipes[i].cue) return false;
  }
  return true;
}
static_assert(recipes_ascend(), "the bank recipes are kept in cue order, each cue once");

}  // namespace

// Cue 61 misses every range of classes 3, 4 and 1, then matches the first range of class 0. Cue 29
// matches none and gets 2, as does any number above 149.
std::uint8_t priority_class(std::uint8_t cue) {
  for (const ClassRows& rows : kClasses) {
    for (std::size_t i = 0; i < rows.count; ++i) {
      if (cue >= rows.ranges[i].first && cue <= rows.ranges[i].last) return rows.klass;
    }
  }
  return 2;
}

// The bound is tested before indexing because an 8-bit cue can reach 255 and std::array's
// operator[] is not required to check.
float cue_gain(std::uint8_t cue) { return cue < kCues ? kGains[cue] : 1.0f; }

// Compares every row until one matches, without relying on the ascending order to stop early. Cue
// 7, which lies between the rows for 6 and 19, runs through the whole table and yields nullopt.
std::optional<BankRecipe> bank_recipe(std::uint8_t cue) {
  for (const RecipeRow& row : kRecipes) {
    if (row.cue == cue) return row.recipe;
  }
  return std::nullopt;
}

}  // namespace ov_audio::cue_table
