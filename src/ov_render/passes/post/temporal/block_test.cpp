/*
 * Checks the sharpening reduction at several width ratios, then reads the packed block back
 * through `floats` and compares rows of it, so the positions are checked as well as the values.
 */
#include "ov_render/passes/post/temporal/block.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace ov_render::temporal {
namespace {

std::array<float, 28> floats(const BlockInputs& in) {
  // 112 bytes are 28 floats, and column c of row r is at index 4 × r + c; v[20] thus starts row 5,
  // the allocated size.
  std::array<float, 28> v{};
  std::memcpy(v.data(), temporal_bytes(in).data(), kTemporalBytes);
  return v;
}

TEST(TemporalBlock, SharpeningEasesFromHalfAtEqualSizesToNoneAtTwice) {
  EXPECT_EQ(sharpening_reduction(1920, 1920), 0.5f);
  EXPECT_EQ(sharpening_reduction(960, 1920), 0.0f);
  // 1920 / 1280 is 1.5, and (2 − 1.5) × 0.5 is 0.25.
  EXPECT_EQ(sharpening_reduction(1280, 1920), 0.25f);
  EXPECT_EQ(sharpening_reduction(480, 1920), 0.0f);   // beyond twice: held at 0
  EXPECT_EQ(sharpening_reduction(2400, 1920), 0.5f);  // above the display: held at 0.5
}

TEST(TemporalBlock, ASmallerDynamicSizeKeepsTheAllocationAndReadsThePreviousSize) {
  BlockInputs in;
  in.render = {800, 450};
  in.display = {1600, 900};
  in.allocated = {1000, 500};
  in.jitter = {0.0f, -1.0f / 6.0f};
  in.last_jitter = {0.25f, 0.125f};
  in.reset = true;
  // Zero here brings out the floor of 0.0001 that the block puts under `near`, expected in v[14].
  in.near = 0.0f;
  in.period = 32;
  in.previous = Size{1000, 500};
  const auto v = floats(in);
  EXPECT_EQ((std::array<float, 4>{v[0], v[1], v[2], v[3]}), (std::array<float, 4>{800, 450, 1.0f / 800, 1.0f / 450}));
  EXPECT_EQ((std::array<float, 4>{v[8], v[9], v[10], v[11]}), (std::array<float, 4>{0.0f, -1.0f / 6.0f, 1.0f, 2.0f}));
  EXPECT_EQ((std::array<float, 4>{v[12], v[13], v[14], v[15]}), (std::array<float, 4>{0.25f, 0.125f, 0.0001f, 32.0f}));
  EXPECT_EQ(v[16], 0.0f);
  EXPECT_EQ((std::array<float, 4>{v[20], v[21], v[22], v[23]}), (std::array<float, 4>{1000, 500, 0.001f, 0.002f}));
  EXPECT_EQ((std::array<float, 4>{v[24], v[25], v[26], v[27]}), (std::array<float, 4>{1000, 500, 0.001f, 0.002f}));
  in.previous.reset();  // after the targets were made: this frame's size
  in.reset = false;
  const auto fresh = floats(in);
  EXPECT_EQ(fresh[24], 800.0f);
  EXPECT_EQ(fresh[25], 450.0f);
  EXPECT_EQ(fresh[10], 0.0f);
}

}  // namespace
}  // namespace ov_render::temporal
