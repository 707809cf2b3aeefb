/*
 * Checks the target table and the per-frame state on the CPU alone, with no device. The first test
 * derives sizes from configurations, the second switches the state on and off, and the third runs
 * three frames in a row. That last one reads the packed block back as floats, so its indices are
 * tied to the block's layout, and each frame's expectations depend on the frames before it.
 */
#include "ov_render/passes/post/temporal/targets.hpp"

#include "ov_render/passes/post/temporal/jitter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace ov_render::temporal {
namespace {

// The result refers into `specs`, so the caller has to keep that vector alive while using it.
const TargetSpec& spec_named(const std::vector<TargetSpec>& specs, std::string_view label) {
  const auto it = std::find_if(specs.begin(), specs.end(), [&](const TargetSpec& s) { return s.label == label; });
  if (it == specs.end()) ADD_FAILURE() << "no target " << label;
  return *it;
}

// Copies the bytes instead of casting the pointer, which avoids alignment and aliasing trouble.
// The 28 floats take up 112 bytes, so a block that grows needs a larger array here.
std::array<float, 28> block_floats(const std::array<std::byte, kTemporalBytes>& bytes) {
  std::array<float, 28> v{};
  std::memcpy(v.data(), bytes.data(), kTemporalBytes);
  return v;
}

TEST(TemporalTargets, RenderSizeTargetsDisplaySizeHistoryAndAHalfSizeChangePyramidOfAtLeastEight) {
  struct Case {
    const char* name;
    Config config;
    std::uint32_t change_w, change_h;
  };
  // The floor of 8 applies to each side separately: 30 × 12 halves to 15 × 6, and only the height
  // is raised, giving 15 × 8.
  const Case cases[] = {
      {"10 x 10 keeps the least 8 x 8", {true, 10, 10, 20, 20}, 8, 8},
      {"half of a large picture", {true, 1280, 720, 2560, 1440}, 640, 360},
      {"each side on its own", {true, 30, 12, 30, 12}, 15, 8},
      {"empty sides count as one", {true, 0, 0, 0, 0}, 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TargetSpec> specs = target_specs(c.config);
    ASSERT_EQ(specs.size(), 9u);
    const TargetSpec& change = spec_named(specs, "temporal shading change");
    EXPECT_EQ(change.width, c.change_w);
    EXPECT_EQ(change.height, c.change_h);
    EXPECT_EQ(change.mips, 3u);
    // Repeats the clamp so that the 0 × 0 case expects 1 × 1 targets and 4 buffer bytes.
    const std::uint32_t rw = std::max(c.config.render_width, 1u), rh = std::max(c.config.render_height, 1u);
    const TargetSpec& history = spec_named(specs, "temporal history");
    EXPECT_EQ(history.width, std::max(c.config.display_width, 1u));
    EXPECT_EQ(history.copies, 2u);
    EXPECT_EQ(spec_named(specs, "temporal previous depth").buffer_bytes, std::uint64_t{rw} * rh * 4);
    EXPECT_EQ(spec_named(specs, "temporal luma").format, ov_gpu::TextureFormat::R32Float);
    EXPECT_EQ(spec_named(specs, "temporal flicker").format, ov_gpu::TextureFormat::Rgba8Unorm);
    EXPECT_EQ(spec_named(specs, "temporal dilated").height, rh);
  }
  // Exactly the four doubled targets that a frame writes and the next reads.
  std::vector<std::string_view> doubled;
  // The labels are views of string literals, so they remain valid after this temporary vector is
  // gone.
  for (const TargetSpec& s : target_specs({true, 64, 64, 128, 128})) {
    if (s.copies == 2) doubled.push_back(s.label);
  }
  EXPECT_EQ(doubled, (std::vector<std::string_view>{"temporal luma", "temporal masks", "temporal luma history",
                                                    "temporal history"}));
}

TEST(TemporalTargets, NewWithoutEnabledReleasesAndEitherWayStartsAFreshHistory) {
  TemporalState state;
  new_temporal(state, {true, 800, 450, 1600, 900});
  EXPECT_TRUE(state.present);
  EXPECT_EQ(state.render, (Size{800, 450}));
  EXPECT_EQ(state.display, (Size{1600, 900}));
  EXPECT_EQ(state.targets.size(), 9u);
  // Running a frame clears the reset flag and sets the previous size; without it the checks after
  // the switch-off would hold even if `new_temporal` left both alone.
  frame_block(state, {.render = {800, 450}, .period = 32});
  EXPECT_FALSE(state.reset);
  EXPECT_TRUE(state.previous.has_value());

  // The sizes are unchanged, so `enabled` alone causes the release.
  new_temporal(state, {false, 800, 450, 1600, 900});
  EXPECT_FALSE(state.present);
  EXPECT_TRUE(state.targets.empty());
  EXPECT_TRUE(state.reset);
  EXPECT_FALSE(state.previous.has_value());
}

TEST(TemporalTargets, EachFrameFlipsTheParityAndHandsItsJitterAndSizeToTheNext) {
  TemporalState state;
  new_temporal(state, {true, 1000, 500, 2000, 1000});
  const std::uint32_t period = jitter_period(0.5f, 1.0f);
  const auto j0 = jitter_pixels(0, period);
  const auto first = block_floats(frame_block(state, {.render = {1000, 500}, .jitter = j0, .period = period}));
  EXPECT_EQ(first[10], 1.0f) << "a reset frame: the current sample alone";
  // Display width over render width: 2000 / 1000.
  EXPECT_EQ(first[11], 2.0f);
  EXPECT_EQ(first[15], 32.0f);
  EXPECT_EQ(first[16], 0.0f) << "no sharpening reduction at 2x";
  EXPECT_EQ(first[24], 1000.0f) << "no previous size: this frame's";
  EXPECT_EQ(state.parity, 1u);

  // A smaller dynamic size: alloc stays, prev is the last frame's.
  const auto j1 = jitter_pixels(1, period);
  // The render size shrinks within the same allocation, which makes the current size (800 × 400)
  // differ from both the allocated and the previous one (1000 × 500).
  const auto second = block_floats(frame_block(state, {.render = {800, 400}, .jitter = j1, .period = period}));
  EXPECT_EQ(second[10], 0.0f);
  EXPECT_EQ(second[0], 800.0f);
  // The jitter handed over is the first frame's `j0`, not the `j1` passed with this frame.
  EXPECT_EQ((std::array<float, 2>{second[12], second[13]}), j0);
  EXPECT_EQ((std::array<float, 2>{second[20], second[21]}), (std::array<float, 2>{1000.0f, 500.0f}));
  EXPECT_EQ((std::array<float, 2>{second[24], second[25]}), (std::array<float, 2>{1000.0f, 500.0f}));
  // Two flips bring the parity back to its starting value.
  EXPECT_EQ(state.parity, 0u);

  // The renderer's history reset takes effect in the frame that asks.
  const auto third = block_floats(frame_block(state, {.render = {800, 400}, .period = period, .history_reset = true}));
  EXPECT_EQ(third[10], 1.0f);
  // The second frame was already 800 wide, so the previous and the current width agree here.
  EXPECT_EQ(third[24], 800.0f);
  // The request lasts one frame: the flag it raised is cleared again once the block is packed.
  EXPECT_FALSE(state.reset);
}

}  // namespace
}  // namespace ov_render::temporal
