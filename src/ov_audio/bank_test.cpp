/*
 * Checks how takes are picked from a bank table and added to a synth context. A helper builds
 * banks of equal takes, a fixture puts one in row 3, and the cases call add_take and read back the
 * chosen take, the length, the seed and the drop counter. The table's own rules, write once and
 * validate on set, are tested last.
 */
#include "ov_audio/bank.hpp"

#include <gtest/gtest.h>

#include <array>

namespace ov_audio::bank {
namespace {

// A bank of `takes` takes of 100 frames each at 24000 Hz.
SoundBank bank_of(std::uint32_t takes, float fill = 0.0f) {
  SoundBank bank;
  bank.rate = 24000.0f;
  bank.samples.assign(100 * takes, fill);
  for (std::uint32_t i = 0; i < takes; ++i) bank.takes.push_back({100 * i, 100});
  return bank;
}

// The context points at the table inside the same object, so a copied Build would still refer to
// the first one's table. The cases make a new one instead.
struct Build {
  BankTable table;
  synth::SynthCtx ctx;
  Build() {
    table.set(3, bank_of(5));
    ctx.bank = &table;
    ctx.seed = 12345;
  }
};

TEST(AddTake, ClampsTheRangeIntoTheBanksTakes) {
  struct Case {
    const char* name;
    std::uint64_t first;
    std::uint64_t span;
    std::uint16_t lowest;
    std::uint16_t highest;
  };
  const Case cases[] = {
      {"first beyond the last take picks the last", 9, 3, 4, 4},
      {"span 0 still picks one", 2, 0, 2, 2},
      {"a long span ends at the last take", 1, 1000, 1, 4},
  };
  // The take is drawn at random, so fifty seeds are tried against the allowed range. Row 3 has
  // takes 0 to 4; a rate of 2 halves the time, so 100 frames last 100 / 48000 s.
  for (const Case& c : cases) {
    for (int i = 0; i < 50; ++i) {
      Build b;
      b.ctx.seed = 1000u + static_cast<std::uint32_t>(i);
      const TakeResult r = add_take(b.ctx, 3, c.first, c.span, 0.5f, 0.8f, 2.0f);
      ASSERT_TRUE(r.added) << c.name;
      EXPECT_GE(b.ctx.takes[0].take, c.lowest) << c.name;
      EXPECT_LE(b.ctx.takes[0].take, c.highest) << c.name;
      EXPECT_FLOAT_EQ(r.length, 100.0f / (2.0f * 24000.0f)) << c.name;
    }
  }
}

TEST(AddTake, DrawsOnceAndTakesTheMiddleWhenDeterministic) {
  Build b;
  std::uint32_t seed = b.ctx.seed;
  add_take(b.ctx, 3, 0, 5, 0.0f, 1.0f, 1.0f);
  seed ^= seed << 13;
  seed ^= seed >> 17;
  seed ^= seed << 5;
  EXPECT_EQ(b.ctx.seed, seed);
  // One xorshift step gives the new seed, and its top 24 bits scaled by the span of 5 pick the
  // take. A deterministic context leaves the seed alone and takes the middle: a span of 4 gives
  // take 2.
  EXPECT_EQ(b.ctx.takes[0].take, static_cast<std::uint16_t>((seed >> 8) * 5.0 / 16777216.0));
  Build d;
  d.ctx.deterministic = true;
  const std::uint32_t before = d.ctx.seed;
  add_take(d.ctx, 3, 0, 4, 0.0f, 1.0f, 1.0f);
  EXPECT_EQ(d.ctx.takes[0].take, 2);
  EXPECT_EQ(d.ctx.seed, before);
}

// A context holds four takes. A fifth raises the drop counter, but a missing row or table does
// not.
TEST(AddTake, AFifthTakeIsRefusedAndCountedAndMissingRowsAreRefusedQuietly) {
  Build b;
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(add_take(b.ctx, 3, 0, 1, 0.0f, 1.0f, 1.0f).added);
  EXPECT_FALSE(add_take(b.ctx, 3, 0, 1, 0.0f, 1.0f, 1.0f).added);
  EXPECT_EQ(b.ctx.dropped, 1u);
  EXPECT_EQ(b.ctx.take_count, 4u);
  Build empty;
  EXPECT_FALSE(add_take(empty.ctx, 4, 0, 1, 0.0f, 1.0f, 1.0f).added);
  empty.ctx.bank = nullptr;
  EXPECT_FALSE(add_take(empty.ctx, 3, 0, 1, 0.0f, 1.0f, 1.0f).added);
  EXPECT_EQ(empty.ctx.dropped, 0u);
}

TEST(BankTable, EachRowIsWrittenOnceAndRowsOutsideTheTableAreEmpty) {
  BankTable table;
  EXPECT_EQ(table.get(0), nullptr);
  table.set(0, bank_of(1, 0.25f));
  table.set(0, bank_of(2, 0.5f));
  ASSERT_NE(table.get(0), nullptr);
  EXPECT_EQ(table.get(0)->takes.size(), 1u);
  EXPECT_EQ(table.get(22), nullptr);
  SoundBank bad = bank_of(1);
  // The take covers 101 frames of a bank that has 100, and set ends the process rather than store
  // it.
  bad.takes[0].len = 101;
  EXPECT_DEATH(table.set(1, bad), "runs past its samples");
}

}  // namespace
}  // namespace ov_audio::bank
