/*
 * Runs `apply_play_result` on hand-made frame outcomes and checks the settings it leaves. The
 * first test gives each request fresh settings; the second carries one settings object through
 * choices, the write and a measuring request, so its steps depend on their order.
 */
#include "ov_app/game/play_result.hpp"

#include "ov_app/game/flow/controls.hpp"

#include <gtest/gtest.h>

namespace ov_app::game {
namespace {

using quality::Preset;

play::flow::FrameOutcome custom(const quality::QualityKnobs& knobs) {
  play::flow::FrameOutcome o;
  o.request = play::controls::kCustomRequest;
  o.knobs = knobs;
  return o;
}

TEST(PlayResult, TheSettingsScreensGraphicsRequestsChangeTheSettingsInForce) {
  struct Case {
    const char* what;
    play::flow::FrameOutcome outcome;
    Preset preset;
    bool changed;
  };
  quality::QualityKnobs beyond = quality::preset_knobs(Preset::Ultra);
  beyond.render_scale = 100.0f;  // clamped to the ultra column's bound before it is classified
  quality::QualityKnobs odd = quality::preset_knobs(Preset::High);
  // One field away from the high column is enough for Custom, since classification needs every
  // field equal.
  odd.render_scale = 0.8f;
  play::flow::FrameOutcome preset;
  preset.request = play::controls::kPresetRequest;
  preset.level = 0;
  const std::vector<Case> cases = {
      {"knobs equal to the high column", custom(quality::preset_knobs(Preset::High)), Preset::High, true},
      {"knobs of no column", custom(odd), Preset::Custom, true},
      {"a preset chosen", preset, Preset::Low, true},
      {"nothing asked", play::flow::FrameOutcome{}, Preset::Medium, false},
  };
  for (const Case& c : cases) {
    GraphicsSettings g;
    // Starting at Medium with the loss marked lets a request that changes nothing show as both
    // left standing.
    g.current.preset = Preset::Medium;
    g.current.knobs = quality::preset_knobs(Preset::Medium);
    g.current.device_lost = true;
    apply_play_result(g, c.outcome);
    EXPECT_EQ(g.current.preset, c.preset) << c.what;
    EXPECT_EQ(g.current.device_lost, !c.changed) << c.what << ": an applied change clears the loss";
    EXPECT_EQ(g.write_requested, c.changed) << c.what;
  }
  GraphicsSettings clamped;
  apply_play_result(clamped, custom(beyond));
  // The expected value comes from the renderer's own clamp, so the test names no bound itself.
  EXPECT_EQ(clamped.current.knobs.render_scale, ov_render::clamp_quality(beyond).render_scale);
}

TEST(PlayResult, ChoicesAndMeasuringAndTheWrite) {
  GraphicsSettings g;
  play::flow::FrameOutcome o;
  // Zeros are real choices here; the values for "no choice" are 0xff, 0xff and 2.
  o.upscaler = 0;
  o.framegen = 1;
  o.dynamic = 0;
  apply_play_result(g, o);
  EXPECT_EQ(g.current.upscaler, ov_render::UpscalerKind::Ombrevel);
  EXPECT_EQ(g.current.framegen, quality::Framegen::Ombrevel2x);
  EXPECT_EQ(g.current.dynamic, false);
  EXPECT_TRUE(g.write_requested) << "marked, written when the flow says the change stands";
  play::flow::FrameOutcome write;
  // This outcome asks for no change, so the write it triggers saves what the previous call marked.
  write.graphics_changed = 1;
  apply_play_result(g, write);
  EXPECT_FALSE(g.write_requested);
  EXPECT_EQ(g.written, g.current);

  play::flow::FrameOutcome measure;
  measure.request = play::controls::kRedetectRequest;
  apply_play_result(g, measure);
  EXPECT_TRUE(g.probe_requested && g.probe_enabled);
  EXPECT_FALSE(g.write_requested) << "measuring is no change to save";
  GraphicsSettings running;
  // An engaged probe stands for a measuring run already in progress.
  running.probe.emplace();
  apply_play_result(running, measure);
  EXPECT_FALSE(running.probe_requested) << "a run under way is left alone";
}

}  // namespace
}  // namespace ov_app::game
