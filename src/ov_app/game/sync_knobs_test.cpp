/*
 * Checks the rules that turn settings, screen rate, window size and play state into the values a
 * frame runs with. Table tests walk an array of rows, and the others state single expectations.
 * The render-rate tests share one row type, and one of them asks its rows between two calls of a
 * base row, so that an answer kept from an earlier call would show. Several rows sit on either
 * side of a threshold, such as 170 and 171 Hz.
 */
#include "ov_app/game/sync_knobs.hpp"

#include <gtest/gtest.h>

namespace ov_app::game {
namespace {

using quality::Framegen;
using quality::Preset;

// With no choice made the preset decides: on at High, off at Ultra. An explicit true overrides
// Ultra, but a probe, running or pending from the user, beats even that.
TEST(DynamicResolution, RunsWhenWantedAndNoProbeRunsOrIsPendingFromTheUser) {
  struct Case {
    const char* name;
    std::optional<bool> dynamic;
    Preset preset;
    bool probe_active, user_pending, used;
  };
  const Case cases[] = {
      {"unset, high", std::nullopt, Preset::High, false, false, true},
      {"unset, ultra", std::nullopt, Preset::Ultra, false, false, false},
      {"on, ultra", true, Preset::Ultra, false, false, true},
      {"off", false, Preset::Low, false, false, false},
      {"during an automatic probe", true, Preset::High, true, false, false},
      {"a user's probe pending", true, Preset::High, false, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dynamic_resolution_used(c.dynamic, c.preset, c.probe_active, c.user_pending), c.used) << c.name;
  }
}

// The 4x rows fit one multiple per 57 Hz: 171 / 57 = 3 and 228 / 57 = 4, while 170 Hz falls just
// short and stays at 2. The 3x mode stops at 3 although 240 Hz would allow 4. With the rate
// unknown both fall to 2.
TEST(FramegenMultiplier, FollowsTheRunningModeAndTheRefreshRate) {
  struct Case {
    Framegen mode;
    std::optional<float> hz;
    std::uint32_t g;
  };
  const Case cases[] = {
      {Framegen::Off, 144.0f, 1},        {Framegen::Ombrevel2x, std::nullopt, 2},
      {Framegen::Ombrevel4x, std::nullopt, 2}, {Framegen::Ombrevel4x, 170.0f, 2},
      {Framegen::Ombrevel4x, 171.0f, 3}, {Framegen::Ombrevel4x, 228.0f, 4},
      {Framegen::Ombrevel3x, 240.0f, 3}, {Framegen::Ombrevel3x, std::nullopt, 2},
      {Framegen::Dlss3x, 60.0f, 3},      {Framegen::Dlss6x, 60.0f, 6},
      {Framegen::DlssDynamic, 60.0f, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(framegen_multiplier(c.mode, c.hz), c.g) << int(c.mode) << " at " << c.hz.value_or(-1.0f);
  }
}

// A render-rate question with its answer: the target budget and the throttle.
struct RateCase {
  const char* name;
  std::optional<float> hz;
  std::uint32_t limit, g;
  Throttle throttle;
  float budget_ms, q;
};
// Expected where no throttle applies; it is compared exactly, so the rule must return this very
// value.
constexpr float kMax = std::numeric_limits<float>::max();

// The budget is 1000 ms over the lowest rate that applies: 144 Hz under a limit of 50 gives 1000 /
// 50 = 20 ms. An unknown rate counts as 60 Hz. The cap and the 0.67 throttle are separate answers:
// play state 2 with no flag has the cap of 30 but no throttle.
TEST(RenderRate, TheScreenRateOverTheMultiplierUnderTheCapAndTheLimit) {
  const RateCase cases[] = {
      {"unknown rate", std::nullopt, 0, 1, {}, 1000.0f / 60.0f, kMax},
      {"a limit of 1 is none", 144.0f, 1, 1, {}, 1000.0f / 144.0f, kMax},
      {"a limit of 0 is none", 144.0f, 0, 2, {}, 1000.0f / 72.0f, kMax},
      {"a limit of 50", 144.0f, 50, 1, {}, 20.0f, kMax},
      {"the first throttle", 144.0f, 0, 1, {true, 0, false, false}, 100.0f, 0.67f},
      {"play state 1 caps at 30", 144.0f, 0, 1, {false, 1, false, false}, 1000.0f / 30.0f, 0.67f},
      {"other state, second flag", 144.0f, 0, 1, {false, 2, true, false}, 1000.0f / 30.0f, 0.67f},
      {"other state, third flag: no cap", 144.0f, 0, 1, {false, 2, false, true}, 1000.0f / 144.0f, kMax},
      {"other state, no flag", 144.0f, 0, 1, {false, 2, false, false}, 1000.0f / 30.0f, kMax},
  };
  for (const RateCase& c : cases) {
    const RateTarget target = render_rate(c.hz, c.limit, c.g, c.throttle);
    // The budget is a quotient and may differ by a few rounding steps; the throttle is a picked
    // constant and must match exactly.
    EXPECT_FLOAT_EQ(target.budget_ms, c.budget_ms) << c.name;
    EXPECT_EQ(target.throttle, c.q) << c.name;
  }
}

TEST(RenderRate, EachInputReachesTheTargetOnTheNextCall) {
  // Every case differs from the base in one input and is asked right after it.
  const RateCase base{"base", 120.0f, 0, 1, {false, 2, false, true}, 1000.0f / 120.0f, kMax};
  // The base sets the third flag, which lifts the cap of 30. Under the cap, the rows for 60 Hz and
  // for a multiplier of 2 would read 33.3 ms like the base and prove nothing.
  const RateCase cases[] = {
      {"rate unknown", std::nullopt, 0, 1, {false, 2, false, true}, 1000.0f / 60.0f, kMax},
      {"another rate", 60.0f, 0, 1, {false, 2, false, true}, 1000.0f / 60.0f, kMax},
      {"a limit", 120.0f, 40, 1, {false, 2, false, true}, 25.0f, kMax},
      {"a multiplier", 120.0f, 0, 2, {false, 2, false, true}, 1000.0f / 60.0f, kMax},
      {"the first throttle", 120.0f, 0, 1, {true, 2, false, true}, 100.0f, 0.67f},
      {"play state 1", 120.0f, 0, 1, {false, 1, false, true}, 1000.0f / 30.0f, 0.67f},
      {"the second flag", 120.0f, 0, 1, {false, 2, true, true}, 1000.0f / 30.0f, 0.67f},
      {"no third flag", 120.0f, 0, 1, {false, 2, false, false}, 1000.0f / 30.0f, kMax},
  };
  for (const RateCase& c : cases) {
    // The second base call shows that the case before it left nothing behind.
    for (const RateCase* asked : {&base, &c, &base}) {
      const RateTarget target = render_rate(asked->hz, asked->limit, asked->g, asked->throttle);
      EXPECT_FLOAT_EQ(target.budget_ms, asked->budget_ms) << c.name << ": " << asked->name;
      EXPECT_EQ(target.throttle, asked->q) << c.name << ": " << asked->name;
    }
  }
}

TEST(KnobRules, WakeCellsJitterPeriodAndCascadeVectors) {
  // 128 cells times the scale, rounded to a multiple of 8 and held to at least 32: 0.1 gives 12.8,
  // which the floor lifts to 32.
  EXPECT_EQ(wake_cells(1.0f), 128u);
  EXPECT_EQ(wake_cells(0.5f), 64u);
  EXPECT_EQ(wake_cells(0.1f), 32u);
  EXPECT_EQ(wake_cells(0.75f), 96u);
  EXPECT_EQ(wake_cells(1.03f), 128u);  // 131.84 / 8 = 16.48 rounds to 16
  EXPECT_EQ(wake_cells(1.05f), 136u);  // 134.4 / 8 = 16.8 rounds to 17
  EXPECT_EQ(jitter_period(0.67f, 1.0f), 18u);  // ⌈8 / 0.4489⌉
  EXPECT_EQ(jitter_period(1.0f, 1.0f), 8u);
  // 8 / 0.25² = 128 before the cap; the 0.5 is not multiplied in, which would give 512.
  EXPECT_EQ(jitter_period(0.25f, 0.5f), 72u) << "128 capped at 72";
  EXPECT_EQ(jitter_period(0.05f, 1.0f), 72u) << "m is at least 0.1";
  const auto v = cascade_vectors(2.0f);
  EXPECT_EQ(v[0], (std::array<float, 4>{60.0f, 62.0f, 0.35f, 250.0f}));
  EXPECT_EQ(v[1], (std::array<float, 4>{236.0f, 0.0f, 920.0f, 870.0f}));
}

TEST(TransitionScale, GrowsWithTheWindowOnlyAbove1280By720) {
  // 1.682 is 2 to the power 0.75, for a window twice 1280 by 720; the flag makes it about 1.3
  // times larger.
  EXPECT_NEAR(transition_scale(2560, 1440, 2560, 1.0f, false), 1.682f, 1e-3f);
  EXPECT_NEAR(transition_scale(2560, 1440, 2560, 1.0f, true), 2.186f, 1e-3f);
  EXPECT_NEAR(transition_scale(2560, 1440, 5120, 1.0f, false), 2.0f * 1.682f, 2e-3f) << "times the pixel ratio";
  // At exactly 1280 by 720 the flag adds nothing.
  EXPECT_FLOAT_EQ(transition_scale(1280, 720, 1280, 1.0f, true), 1.0f);
  EXPECT_FLOAT_EQ(transition_scale(800, 600, 800, 1.0f, false), 1.0f);
  EXPECT_FLOAT_EQ(transition_scale(1280, 720, 1280, 0.1f, false), 0.25f);
  EXPECT_FLOAT_EQ(transition_scale(0, 0, 640, 1.0f, false), 1.0f) << "no window: ratio 1";
  EXPECT_FLOAT_EQ(banner_progress(3, 4), 0.75f);
  EXPECT_FLOAT_EQ(banner_progress(9, 4), 1.0f);
  // A total of 0 gives 0 instead of a division by zero.
  EXPECT_FLOAT_EQ(banner_progress(3, 0), 0.0f);
}

}  // namespace
}  // namespace ov_app::game

namespace ov_app::game {
namespace {

TEST(KnobRules, TheUpscalerIsTheChosenOneTheOwnByDefaultAndNoneOnASoftwareGpu) {
  using ov_render::UpscalerKind;
  EXPECT_EQ(renderer_upscaler(std::nullopt, false), UpscalerKind::Ombrevel);
  EXPECT_EQ(renderer_upscaler(UpscalerKind::Xess, false), UpscalerKind::Xess);
  EXPECT_EQ(renderer_upscaler(UpscalerKind::Ombrevel, true), std::nullopt);
  EXPECT_EQ(renderer_upscaler(UpscalerKind::Dlss4, true), std::nullopt);
}

TEST(KnobRules, FrameGenerationRunsTheChosenModeButNotWhileProbingNorOnASoftwareGpu) {
  using quality::Framegen;
  const struct {
    Framegen chosen;
    bool probing, software;
    // 255 stands for no frame generation; 0 is a real mode, so a zero byte must not be read as
    // off.
    std::uint8_t byte;
  } cases[] = {
      {Framegen::Off, false, false, 255},        {Framegen::Ombrevel2x, false, false, 0},
      {Framegen::Ombrevel3x, false, false, 1},   {Framegen::Ombrevel4x, false, false, 2},
      {Framegen::Dlss2x, false, false, 3},       {Framegen::DlssDynamic, false, false, 7},
      {Framegen::Ombrevel2x, true, false, 255},  {Framegen::Ombrevel4x, false, true, 255},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(renderer_framegen(c.chosen, c.probing, c.software), c.byte)
        << static_cast<int>(c.chosen) << " " << c.probing << c.software;
  }
}

}  // namespace
}  // namespace ov_app::game
