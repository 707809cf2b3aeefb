/*
 * Checks the quality names, the preset columns, the settings built from a preset, the effective
 * frame generation, the probe's steps and the reading of adapter names. The tests fill plain
 * records by hand and compare the answers with figures written out here. Instants are passed in
 * instead of read from a clock, so the probe's durations come out exact. In the probe tests the
 * test itself plays the driver and moves the search bounds between calls.
 */
#include "ov_app/frame/quality.hpp"

#include "ov_app/frame/graphics.hpp"
#include "ov_app/frame/quality_probe.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string_view>

namespace ov_app::quality {
namespace {

TEST(QualityNames, PresetsAndModesReadBackAndUnknownNamesAreNone) {
  // Reading each name back to its enum value ties the parser, the name table and the numbers of
  // the enum together; a reordered table fails here.
  for (const Preset p : {Preset::Low, Preset::Medium, Preset::High, Preset::Ultra, Preset::Custom}) {
    EXPECT_EQ(preset_by_name(preset_name(p)), static_cast<std::uint8_t>(p));
  }
  EXPECT_EQ(preset_display_name(Preset::Medium), "Medium");
  // The bound 8 is `DlssDynamic`, the last mode; a mode added after it is not covered until the
  // bound grows.
  for (std::uint8_t m = 0; m <= 8; ++m) EXPECT_EQ(framegen_by_name(framegen_name(static_cast<Framegen>(m))), m);
  EXPECT_EQ(framegen_by_name("dlssdynamic"), 8);
  // These texts are unknown to both parsers: case and a trailing space count, and "none" is no
  // other word for "off".
  for (const std::string_view other : {"", "High", "high ", "none", "ombrevel5x"}) {
    EXPECT_EQ(preset_by_name(other), kNone) << other;
    EXPECT_EQ(framegen_by_name(other), kNone) << other;
  }
}

TEST(QualityPresets, EveryColumnIsInsideTheClampAndHighIsTheStartingRecord) {
  // `Custom` is left out because asking for its column ends the process, which the death test
  // below covers.
  for (const Preset p : {Preset::Low, Preset::Medium, Preset::High, Preset::Ultra}) {
    // A column that the clamp leaves unchanged has each of its knobs in range already.
    EXPECT_TRUE(same_knobs(ov_render::clamp_quality(preset_knobs(p)), preset_knobs(p))) << preset_name(p);
  }
  // `kHighKnobs` is a default-built record, so this ties the "high" column to the renderer's own
  // default values: changing one without the other fails.
  EXPECT_TRUE(same_knobs(preset_knobs(Preset::High), kHighKnobs));
  const QualityKnobs low = preset_knobs(Preset::Low);
  EXPECT_EQ(low.shadow_size, 1024u);
  EXPECT_EQ(low.view_rings, 5);
  EXPECT_FALSE(low.shadow_far);
  const QualityKnobs medium = preset_knobs(Preset::Medium);
  // The comparison is exact, so the column must hold the float nearest to the quotient; a rounded
  // 0.667f would fail.
  EXPECT_EQ(medium.render_scale, 2.0f / 3.0f);
  EXPECT_EQ(medium.mirror_scale, 1.0f / 3.0f);
  const QualityKnobs ultra = preset_knobs(Preset::Ultra);
  EXPECT_EQ(ultra.shadow_taps, 24u);
  EXPECT_EQ(ultra.wake_window, 1.5f);
  // Even a record compared with itself differs once it holds a NaN, so code that looks for changed
  // knobs would see a change each time.
  QualityKnobs nan = kHighKnobs;
  nan.lod_bias = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(same_knobs(nan, nan)) << "a NaN knob equals nothing";
}

TEST(PresetSettings, CustomKnobsAreClampedAndFixedPresetsIgnoreThem) {
  // Each changed knob breaks a different rule: the scale lies above its upper limit, the rings
  // below their lower one, and the shadow size and taps between allowed values. 1500 is 476 away
  // from 1024 but 548 from 2048; 10 is 2 away from both 8 and 12.
  QualityKnobs wild = kHighKnobs;
  wild.render_scale = 3.0f;
  wild.shadow_size = 1500;
  wild.shadow_taps = 10;
  wild.view_rings = 2;
  const GraphicsChoice custom = preset_knobs(Preset::Custom, wild, "Mesa llvmpipe");
  EXPECT_EQ(custom.knobs.render_scale, 1.5f);
  EXPECT_EQ(custom.knobs.shadow_size, 1024u) << "1500 is nearer 1024 than 2048";
  EXPECT_EQ(custom.knobs.shadow_taps, 8u) << "a tie between 8 and 12 goes to the smaller";
  EXPECT_EQ(custom.knobs.view_rings, 4);
  EXPECT_EQ(custom.adapter, "Mesa llvmpipe");
  EXPECT_EQ(custom.preset, Preset::Custom);

  // The same out-of-range knobs go in again; equality with the column shows that a fixed preset
  // takes nothing from them.
  const GraphicsChoice low = preset_knobs(Preset::Low, wild, "");
  EXPECT_EQ(low.knobs, preset_knobs(Preset::Low));
  EXPECT_FALSE(low.knobs.shadow_far);
  const GraphicsChoice ultra = preset_knobs(Preset::Ultra, wild, "");
  EXPECT_EQ(ultra.knobs.shadow_size, 3072u);
  EXPECT_EQ(ultra.knobs.shadow_taps, 24u);
  EXPECT_EQ(ultra.knobs.ao_slices, 4u);
  EXPECT_EQ(ultra.knobs.view_rings, 10);
}

// `Custom` is in this list, unlike in the column test, because the overload with three arguments
// accepts it.
TEST(PresetSettings, NeverCarryAnUpscalerAProbeVerdictOrFrameGeneration) {
  for (const Preset preset : {Preset::Low, Preset::Medium, Preset::High, Preset::Ultra, Preset::Custom}) {
    const GraphicsChoice choice = preset_knobs(preset, kHighKnobs, "gpu");
    EXPECT_FALSE(choice.upscaler.has_value());
    EXPECT_FALSE(choice.device_lost);
    EXPECT_FALSE(choice.dynamic.has_value());
    EXPECT_FALSE(choice.detected.has_value());
    EXPECT_EQ(choice.framegen, Framegen::Off);
    EXPECT_EQ(choice.preset, preset);
  }
}

TEST(QualityPresetsDeathTest, TheCustomPresetHasNoColumn) {
  // The one-argument overload must end the process. The statement runs in a child process, whose
  // error output has to match the text.
  EXPECT_DEATH(preset_knobs(Preset::Custom), "the custom preset has no knob column");
}

TEST(EffectiveFramegen, OwnModesFallBackByRefreshRateAndOnlyWhileGenerationIsPossible) {
  struct Case {
    Framegen chosen;
    std::optional<float> hz;
    Framegen expect;
  };
  // Divided by the mode's factor, the rates close in on the limits: 228 / 4 = 57 keeps 4x while
  // 200 / 4 = 50 does not, and 200 / 3 ≈ 66.7 allows 3x while 170 / 3 ≈ 56.7 does not. 2x has no
  // lower limit here: it stays at 30 Hz and is also the answer for an unknown rate.
  const Case cases[] = {
      {Framegen::Ombrevel4x, 240.0f, Framegen::Ombrevel4x}, {Framegen::Ombrevel4x, 228.0f, Framegen::Ombrevel4x},
      {Framegen::Ombrevel4x, 200.0f, Framegen::Ombrevel3x}, {Framegen::Ombrevel4x, 144.0f, Framegen::Ombrevel2x},
      {Framegen::Ombrevel4x, std::nullopt, Framegen::Ombrevel2x},
      {Framegen::Ombrevel3x, 240.0f, Framegen::Ombrevel3x}, {Framegen::Ombrevel3x, 170.0f, Framegen::Ombrevel2x},
      {Framegen::Ombrevel2x, 30.0f, Framegen::Ombrevel2x},   {Framegen::Off, 240.0f, Framegen::Off},
      {Framegen::Dlss3x, 240.0f, Framegen::Off},  // no vendor generation on this platform
  };
  for (const Case& c : cases) {
    GraphicsSettings settings;
    settings.current.framegen = c.chosen;
    settings.refresh_hz = c.hz;
    settings.framegen_possible = true;
    EXPECT_EQ(effective_framegen(settings), c.expect) << framegen_name(c.chosen) << " at " << c.hz.value_or(-1);
    // Only this flag changes between the two checks, so for the rows that gave a mode before, the
    // flag alone turns it off.
    settings.framegen_possible = false;
    EXPECT_EQ(effective_framegen(settings), Framegen::Off) << "a copied mode the renderer cannot generate";
  }
}

TEST(EffectiveFramegen, IsOffWhileAProbeIsRequestedOrRunningWithProbingEnabled) {
  GraphicsSettings settings;
  settings.current.framegen = Framegen::Ombrevel4x;
  settings.refresh_hz = 240.0f;
  settings.framegen_possible = true;
  // A request by itself changes nothing; it counts only once probing is enabled.
  settings.probe_requested = true;
  EXPECT_EQ(effective_framegen(settings), Framegen::Ombrevel4x) << "probing not enabled";
  settings.probe_enabled = true;
  EXPECT_EQ(effective_framegen(settings), Framegen::Off);
  // Taking the request back before the probe is created shows that a running probe alone is enough
  // to switch generation off.
  settings.probe_requested = false;
  settings.probe.emplace();
  EXPECT_EQ(effective_framegen(settings), Framegen::Off);
}

using Clock = std::chrono::steady_clock;

TEST(ProbeStep, BudgetsFollowTheRefreshRateTheTargetAndGpuTiming) {
  struct Case {
    double hz;
    bool target30, gpu;
    double expect;
  };
  // The rows cover a display faster than the target, one slower, the 30 fps target, a rate of 0
  // raised to 1, and GPU timing, where the refresh rate plays no part.
  for (const Case c : {Case{144, false, false, 1000.0 / 60 * 1.05}, Case{50, false, false, 1000.0 / 50 * 1.05},
                       Case{60, true, false, 1000.0 / 30 * 1.05}, Case{0, false, false, 1050.0},
                       Case{60, false, true, 13.0}, Case{60, true, true, 33.333333333333336}}) {
    GraphicsProbe probe;
    probe.refresh_hz = c.hz;
    probe.target30 = c.target30;
    probe.gpu_timed = c.gpu;
    EXPECT_DOUBLE_EQ(probe_budget_ms(probe), c.expect) << c.hz;
  }
  GraphicsProbe at144;
  at144.refresh_hz = 144;
  // 1.05 has no exact binary form, so the round figure is compared with a tolerance.
  EXPECT_NEAR(probe_budget_ms(at144), 17.5, 1e-12);
}

TEST(ProbeStep, HandsOutTheCurrentPresetThenFinishesAtLoWithTheResultsTakenOut) {
  const Clock::time_point t0{};
  GraphicsProbe probe;
  probe.presets = {Preset::Low, Preset::Medium, Preset::High, Preset::Ultra};
  probe.hi = 3;
  probe.cur = 2;
  probe.started = t0;
  // `lo` 0 is below `hi` 3, so the step hands out index 2, which is High, and stamps the instant.
  const ProbeAnswer first = probe_step(probe, t0 + std::chrono::seconds(1));
  ASSERT_TRUE(std::holds_alternative<Preset>(first));
  EXPECT_EQ(std::get<Preset>(first), Preset::High);
  EXPECT_EQ(probe.handed_out, t0 + std::chrono::seconds(1));
  // The driver's part: two measurements are stored and the bounds meet at index 2, so the next
  // step must finish.
  probe.results = {{Preset::High, 12.0}, {Preset::Ultra, 30.0}};
  probe.lo = 2;
  probe.hi = 2;
  const ProbeAnswer done = probe_step(probe, t0 + std::chrono::milliseconds(4500));
  ASSERT_TRUE(std::holds_alternative<ProbeFinished>(done));
  const ProbeFinished& verdict = std::get<ProbeFinished>(done);
  EXPECT_EQ(verdict.detected, Preset::High);
  EXPECT_EQ(verdict.results.size(), 2u);
  EXPECT_DOUBLE_EQ(verdict.seconds, 4.5);
  // The step before moved the results out, and `t0` equals the start, so this verdict has neither
  // results nor a duration.
  const ProbeAnswer again = probe_step(probe, t0);
  ASSERT_TRUE(std::holds_alternative<ProbeFinished>(again));
  EXPECT_TRUE(std::get<ProbeFinished>(again).results.empty()) << "a second verdict has no results";
  EXPECT_EQ(std::get<ProbeFinished>(again).seconds, 0.0) << "an instant not after the start";
}

TEST(ProbeStep, AOnePresetLadderFinishesAtOnce) {
  GraphicsProbe probe;
  // Both bounds keep their default 0, so the search is over before anything is measured and the
  // sole preset wins.
  probe.presets = {Preset::Medium};
  const ProbeAnswer answer = probe_step(probe, Clock::time_point{});
  ASSERT_TRUE(std::holds_alternative<ProbeFinished>(answer));
  EXPECT_EQ(std::get<ProbeFinished>(answer).detected, Preset::Medium);
  EXPECT_TRUE(std::get<ProbeFinished>(answer).results.empty());
}

TEST(RtxGeneration, ReadsTheGenerationFromTheAdapterName) {
  struct Case {
    std::string_view name;
    std::optional<std::uint32_t> expect;
  };
  // The rows mix plain model numbers with names where another word decides: "Ada" makes 2000 a 4
  // and "Turing" makes 8000 a 2, although it stands before "RTX". The rows without an answer lack
  // the word "rtx", have nothing after it, or carry a number of the wrong length or range.
  const Case cases[] = {
      {"NVIDIA GeForce RTX 4090", 4},
      {"NVIDIA GeForce RTX 3060 Laptop GPU", 3},
      {"Quadro RTX 5000", 2},
      {"NVIDIA RTX A4000", 3},
      {"NVIDIA RTX PRO 6000 Blackwell", 5},
      {"NVIDIA RTX 2000 Ada Generation", 4},
      {"nvidia geforce rtx 2080", 2},
      {"NVIDIA  GeForce\tRTX   4070 ", 4},
      {"NVIDIA RTX Pro pro 5000", 5},
      {"Turing RTX 8000", 2},
      {"NVIDIA GeForce GTX 1080", std::nullopt},
      {"NVIDIA TITAN RTX", std::nullopt},
      {"NVIDIA RTX 1000", std::nullopt},
      {"NVIDIA RTX 30", 3},
      {"NVIDIA RTX 10", std::nullopt},
      {"NVIDIA RTX 306", std::nullopt},
      {"NVIDIA RTX A", std::nullopt},
      {"NVIDIA RTX 99999999999", std::nullopt},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(rtx_generation(c.name), c.expect) << c.name;
  const std::string_view words[] = {"NVIDIA", "QuAdRo"};
  EXPECT_TRUE(has_quadro_word(words));
}

}  // namespace
}  // namespace ov_app::quality
