/*
 * Checks how the settings screen's events become a `SettingsChanges`. A `SettingsView` is filled
 * in, `build` lays out one tab for it so that its rows have keys, and `run` feeds made-up events
 * carrying those keys to `apply_changes`. The expectations then read `out`, where an empty
 * optional or a marker value (2 for the dynamic and regeneration fields, 255 for the upscaler and
 * pausing) means nothing is to be written. Since changes are measured against the view, many cases
 * first move the view away from the value they expect back.
 */
#include "ov_app/screens/settings/changes.hpp"

#include "ov_app/testing/settings_probe.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ov_app::ui::screens::settings {
namespace {

using kit::SettingsRow;
using tree::EventKind;
using tree::UiEvent;

// The page of `tab` built for `view`, then `events` made on its rows, read as the screen reads them.
struct ChangeRun {
  // Holds the row keys that the event helpers below look up, so `build` has to run before any of
  // them is called.
  testing::SettingsProbe probe;
  SettingsChanges out;
  bool input_reset = false;

  // The last three fields are the toggle state, the slider value and the choice index; each helper
  // fills the one its event kind uses and leaves the others zero.
  UiEvent slider(SettingsRow row, float v) const { return {probe.ctx.key(row), EventKind::SliderChanged, false, v, 0}; }
  UiEvent choice(SettingsRow row, std::uint64_t i) const { return {probe.ctx.key(row), EventKind::ChoiceChanged, false, 0, i}; }
  UiEvent toggle(SettingsRow row, bool on) const { return {probe.ctx.key(row), EventKind::Toggled, on, 0, 0}; }
  UiEvent press(SettingsRow row) const { return {probe.ctx.key(row), EventKind::Activated, false, 0, 0}; }
  UiEvent reset() const { return {probe.screen.reset_key, EventKind::Activated, false, 0, 0}; }

  // The page is built first because that fills `ctx.row_keys`; copying them earlier would give the
  // screen keys from a previous page. The reset key is made here and put in last, so the tests can
  // press reset whatever the page itself contains.
  void build(const SettingsView& view, std::uint8_t tab) {
    probe.page(view, tab);
    probe.screen.row_keys = probe.ctx.row_keys;
    probe.screen.reset_key = tree::named_key(1234, "reset");
  }
  // Clears `out` first, so that runs on the same `ChangeRun` don't see each other's changes. The
  // view is not updated: a test that wants a change to stick has to write it into `v` itself.
  void run(const SettingsView& view, std::vector<UiEvent> events) {
    out = SettingsChanges{};
    input_reset = apply_changes(view, probe.screen, events, out);
  }
};

quality::QualityKnobs knobs_of(quality::Preset p) { return quality::preset_knobs(p); }

// Goes away from a preset and back: 0.95 alone differs from High, so a `Set` request carries the
// whole record, and moving the slider to 1.0 from that state must give High's exact knobs.
TEST(SettingsChangesTest, RenderScaleSetsAndSnapsBackToThePreset) {
  SettingsView v;
  v.graphics.knobs = knobs_of(quality::Preset::High);
  ChangeRun r;
  r.build(v, 0);
  r.run(v, {r.slider(SettingsRow::RenderScale, 0.95f)});
  ASSERT_TRUE(r.out.graphics.has_value());
  EXPECT_EQ(r.out.graphics->kind, GraphicsRequest::Kind::Set);
  quality::QualityKnobs wanted = knobs_of(quality::Preset::High);
  wanted.render_scale = 0.95f;
  EXPECT_EQ(r.out.graphics->knobs, wanted);

  v.graphics.knobs = wanted;
  v.graphics.preset = 4;
  r.build(v, 0);
  r.run(v, {r.slider(SettingsRow::RenderScale, 1.0f)});
  ASSERT_TRUE(r.out.graphics.has_value());
  EXPECT_EQ(r.out.graphics->knobs, knobs_of(quality::Preset::High));
  // Nothing moved: no request.
  r.run(v, {});
  EXPECT_FALSE(r.out.graphics.has_value());
}

TEST(SettingsChangesTest, MatchPresetSnapsWithinATenthOfAPercentOnly) {
  const quality::QualityKnobs medium = knobs_of(quality::Preset::Medium);
  quality::QualityKnobs close = medium;
  close.render_scale += 0.0005f;
  close.lod_bias -= 0.0005f;
  close.wake_window += 0.0005f;
  EXPECT_EQ(match_preset(close), medium);
  quality::QualityKnobs apart = medium;
  // The nearest float at least 0.001 above the column's value.
  apart.render_scale = std::nextafter(medium.render_scale + 0.001f, 0.0f);
  // The difference is taken in double because a float subtraction of 0.001 could round to the
  // wrong side of the limit; the loop climbs one float at a time until the gap is really reached.
  while (static_cast<double>(apart.render_scale) - static_cast<double>(medium.render_scale) < 0.001) {
    apart.render_scale = std::nextafter(apart.render_scale, 2.0f);
  }
  EXPECT_EQ(match_preset(apart), apart);
  // Starts from `close`, so the small offsets are still in it: one whole-number knob off must
  // return the record untouched, not partly snapped.
  quality::QualityKnobs whole = close;
  whole.ao_slices += 1;
  EXPECT_EQ(match_preset(whole), whole);
  // Each column must find itself, which also shows that no earlier preset in the search order
  // catches it.
  for (const auto p : {quality::Preset::Low, quality::Preset::High, quality::Preset::Ultra}) {
    EXPECT_EQ(match_preset(knobs_of(p)), knobs_of(p));
  }
}

// Pins the order in which the reset picks a level: `prefer_low` beats a measured High, a measured
// preset beats the adapter kind, and without either a discrete card gets 2, a processor 0 and an
// integrated or unknown adapter 1.
TEST(SettingsChangesTest, DisplayResetByMeasuredPresetOrAdapter) {
  struct Case {
    const char* name;
    std::optional<quality::Preset> measured;
    std::optional<ov_render::DeviceType> kind;
    bool prefer_low;
    std::uint8_t level;
    // 0 turns dynamic resolution off, expected here just for level 3; 2 leaves it unwritten.
    std::uint8_t dynamic;
  };
  const Case cases[] = {
      {"measured ultra", quality::Preset::Ultra, ov_render::DeviceType::DiscreteGpu, false, 3, 0},
      {"discrete card", std::nullopt, ov_render::DeviceType::DiscreteGpu, false, 2, 2},
      {"processor", std::nullopt, ov_render::DeviceType::Cpu, false, 0, 2},
      {"integrated", std::nullopt, ov_render::DeviceType::IntegratedGpu, false, 1, 2},
      {"unknown", std::nullopt, std::nullopt, false, 1, 2},
      {"prefer low", quality::Preset::High, ov_render::DeviceType::DiscreteGpu, true, 0, 2},
  };
  for (const Case& c : cases) {
    SettingsView v;
    v.graphics.measured = c.measured;
    v.graphics.adapter_kind = c.kind;
    v.prefer_low = c.prefer_low;
    v.play.fov = 90;
    ChangeRun r;
    r.build(v, 0);
    r.run(v, {r.reset()});
    ASSERT_TRUE(r.out.graphics.has_value()) << c.name;
    EXPECT_EQ(r.out.graphics->kind, GraphicsRequest::Kind::ChoosePreset) << c.name;
    EXPECT_EQ(r.out.graphics->level, c.level) << c.name;
    EXPECT_EQ(r.out.dynamic, c.dynamic) << c.name;
    ASSERT_TRUE(r.out.play.has_value()) << c.name;
    EXPECT_EQ(r.out.play->fov, 75.0) << c.name;
  }
}

// The choice depends on both the adapter's name and what is available: the 4070 gets 2, but falls
// back to 1 when 2 is missing, while the 3080 stays at 1 even with 2 on offer. An adapter name
// that doesn't match keeps its upscaler although all four are available.
TEST(SettingsChangesTest, DisplayResetPicksDlssByGeneration) {
  struct Case {
    const char* adapter;
    std::array<bool, 4> available;
    std::uint8_t upscaler;  // 255: unchanged
  };
  const Case cases[] = {
      {"NVIDIA GeForce RTX 3080", {true, true, true, false}, 1},
      {"NVIDIA GeForce RTX 4070", {true, true, true, false}, 2},
      {"NVIDIA GeForce RTX 4070", {true, true, false, false}, 1},
      {"NVIDIA GeForce RTX 3080", {true, false, false, false}, 255},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", {true, true, true, true}, 255},
  };
  for (const Case& c : cases) {
    SettingsView v;
    v.graphics.adapter_name = c.adapter;
    v.graphics.upscaler_available = c.available;
    ChangeRun r;
    r.build(v, 0);
    r.run(v, {r.reset()});
    EXPECT_EQ(r.out.upscaler, c.upscaler) << c.adapter;
  }
}

TEST(SettingsChangesTest, ResetsThatChangeNothingWriteNothing) {
  // Tab 0 is left out because its reset asks for a preset even from a default view, as the display
  // cases above show.
  for (std::uint8_t tab : {1, 2, 4, 5}) {
    SettingsView v;
    ChangeRun r;
    r.build(v, tab);
    r.run(v, {r.reset()});
    EXPECT_FALSE(r.out.play.has_value()) << int(tab);
    EXPECT_FALSE(r.out.levels.has_value()) << int(tab);
    EXPECT_FALSE(r.out.voice_mode.has_value()) << int(tab);
    EXPECT_FALSE(r.out.devices.has_value()) << int(tab);
    EXPECT_FALSE(r.out.keys.has_value()) << int(tab);
    EXPECT_EQ(r.input_reset, tab == 2);
  }
  // One view with both sound and input settings moved, so that each tab's reset has something to
  // restore.
  SettingsView v;
  v.master = 0.3f;
  v.proximity = 1;
  v.devices.input = "mic";
  v.keys[Action::Jump][1] = play::input_map::key_binding(ov_platform::input::keys::Key::KeyJ);
  v.play.mouse_sensitivity = 0.004;
  ChangeRun sound;
  sound.build(v, 1);
  sound.run(v, {sound.reset()});
  ASSERT_TRUE(sound.out.levels.has_value());
  EXPECT_EQ(sound.out.levels->volumes[0], 0.8f);
  EXPECT_EQ(sound.out.voice_mode, (VoiceMode{-42, 0}));
  EXPECT_EQ(sound.out.devices, ChosenDevices{});
  ChangeRun input;
  input.build(v, 2);
  input.run(v, {input.reset()});
  EXPECT_EQ(input.out.keys, play::input_map::default_key_map());
  ASSERT_TRUE(input.out.play.has_value());
  EXPECT_EQ(input.out.play->mouse_sensitivity, 0.0022);
}

// Goes through rows tab by tab, with out-of-range choice indexes to show that they are held to the
// last option.
TEST(SettingsChangesTest, RowsChangeTheirSetting) {
  SettingsView v;
  v.pausing = 0;
  v.health_regen = 1;
  v.devices.inputs = {{"a", "A"}, {"b", "B"}};
  {
    ChangeRun r;
    r.build(v, 0);
    r.run(v, {r.slider(SettingsRow::FpsLimit, 240)});
    EXPECT_EQ(r.out.play->fps_limit, 240.0);
    // With 60 in the view, the slider's end at 245 has to be written as 0, meaning no limit; had
    // the view held 0 already, there would be no difference and `play` would be empty.
    v.play.fps_limit = 60;
    r.run(v, {r.slider(SettingsRow::FpsLimit, 245)});
    EXPECT_EQ(r.out.play->fps_limit, 0.0);
    v.play.fps_limit = 0;
    // Dynamic resolution: "On" is already in effect under High.
    r.run(v, {r.choice(SettingsRow::DynamicResolution, 1)});
    EXPECT_EQ(r.out.dynamic, 2);
    r.run(v, {r.choice(SettingsRow::DynamicResolution, 0)});
    EXPECT_EQ(r.out.dynamic, 0);
    r.run(v, {r.choice(SettingsRow::ShadowSize, 9)});
    EXPECT_EQ(r.out.graphics->knobs.shadow_size, 4096u);
    // Both events arrive in one frame, and the detect request wins although the preset choice
    // comes after it.
    r.run(v, {r.press(SettingsRow::Detect), r.choice(SettingsRow::Preset, 1)});
    EXPECT_EQ(r.out.graphics->kind, GraphicsRequest::Kind::Detect);
    r.run(v, {r.choice(SettingsRow::Preset, 7)});
    EXPECT_EQ(r.out.graphics->level, 4);
  }
  {
    ChangeRun r;
    r.build(v, 1);
    r.run(v, {r.choice(SettingsRow::ProximityChat, 3)});
    EXPECT_EQ(r.out.voice_mode, (VoiceMode{-42, 2}));
    r.run(v, {r.press(SettingsRow::TestMicrophone)});
    EXPECT_TRUE(r.out.mic_test);
    // `mic_test` is the wanted state, not a difference: with the test running, a press gives false
    // and a frame without events still gives true.
    v.mic_testing = true;
    r.build(v, 1);
    r.run(v, {r.press(SettingsRow::TestMicrophone)});
    EXPECT_FALSE(r.out.mic_test);
    r.run(v, {});
    EXPECT_TRUE(r.out.mic_test);
    v.mic_testing = false;
    // The microphone stepper wraps through the default and the two devices.
    const std::pair<std::optional<std::string>, std::pair<std::uint64_t, std::optional<std::string>>> steps[] = {
        {std::nullopt, {2, "a"}}, {"a", {2, "b"}}, {"b", {2, std::nullopt}}, {std::nullopt, {0, "b"}},
        {"gone", {2, "a"}}};
    // In a stepper event 2 means next and 0 means previous. The ring is default, a, b: next from b
    // returns to the default, previous from the default gives b, and an id no longer listed steps
    // as if from the default.
    for (const auto& [from, step] : steps) {
      v.devices.input = from;
      r.build(v, 1);
      r.run(v, {r.choice(SettingsRow::Microphone, step.first)});
      ASSERT_TRUE(r.out.devices.has_value()) << from.value_or("default");
      EXPECT_EQ(r.out.devices->input, step.second) << from.value_or("default");
    }
    // With no devices the ring has just the default in it, so a step lands where it began and
    // nothing is written.
    v.devices.inputs.clear();
    v.devices.input.reset();
    r.build(v, 1);
    r.run(v, {r.choice(SettingsRow::Microphone, 2)});
    EXPECT_FALSE(r.out.devices.has_value());
  }
  {
    ChangeRun r;
    r.build(v, 5);
    r.run(v, {r.toggle(SettingsRow::HealthRegen, false), r.choice(SettingsRow::Pausing, 5)});
    EXPECT_EQ(r.out.health_regen, 0);
    EXPECT_EQ(r.out.pausing, 2);
    r.run(v, {r.toggle(SettingsRow::HealthRegen, true), r.choice(SettingsRow::Pausing, 0)});
    EXPECT_EQ(r.out.health_regen, 2);
    EXPECT_EQ(r.out.pausing, 255);
    // 2 in the view makes the row inert: the toggle event is ignored and 2, for no change, comes
    // back.
    v.health_regen = 2;
    r.build(v, 5);
    r.run(v, {r.toggle(SettingsRow::HealthRegen, false)});
    EXPECT_EQ(r.out.health_regen, 2);
  }
  {
    ChangeRun r;
    r.build(v, 4);
    r.run(v, {r.choice(SettingsRow::HudSize, 9), r.choice(SettingsRow::BlockMode, 1)});
    EXPECT_EQ(r.out.play->hud_scale, 1.5);
    EXPECT_EQ(r.out.play->block_mode, play::settings::PressMode::Toggle);
  }
}

}  // namespace
}  // namespace ov_app::ui::screens::settings
