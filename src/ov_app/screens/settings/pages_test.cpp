/*
 * Checks what the settings pages show for a given state. Each test fills a `SettingsView`, has the
 * probe build one tab's page from it, then reads the built tree back by row, by label style or by
 * text. The checks after a `page` call read the tree of that call, so the view must be changed
 * before the page is built again. The probe's `screen` lives on between builds: a test can set
 * notices and captures on it, and the page writes its binding and reset keys there. Table-driven
 * tests make a new probe and view for each case, so no setting leaks into the next.
 */
#include "ov_app/screens/settings/pages.hpp"

#include "ov_app/testing/settings_probe.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace ov_app::ui::screens::settings {
namespace {

using kit::SettingsRow;
using testing::SettingsProbe;

// The tab numbers that `page` takes. Display is 0 although it is listed last, so a new or moved
// tab has to be matched here by number, not by place in this line.
constexpr std::uint8_t kSound = 1, kInput = 2, kControls = 3, kAccess = 4, kGameplay = 5, kDisplay = 0;

TEST(SettingsSoundPageTest, ModesDecideTheRowsAndHelp) {
  SettingsProbe p;
  SettingsView v;
  v.proximity = 2;
  // The test is marked as running and a failure status is set on purpose: mode 2 must hide the
  // threshold, the test button, the level and the failure text even then.
  v.mic_testing = true;
  v.mic_status = 3;
  p.page(v, kSound);
  EXPECT_EQ(p.control(SettingsRow::Threshold), nullptr);
  EXPECT_EQ(p.control(SettingsRow::TestMicrophone), nullptr);
  EXPECT_FALSE(p.shows("Level"));
  EXPECT_FALSE(p.shows("No microphone could be opened"));
  const auto texts = p.texts();
  const auto off = std::find(texts.begin(), texts.end(), "You neither speak nor hear the other players");
  ASSERT_NE(off, texts.end());
  // The text straight after the mode's help must be the next heading, which shows that no
  // microphone row was left in between.
  EXPECT_EQ(*(off + 1), "Devices");

  // The same view with only the mode changed: the running test and status 3, hidden a moment ago,
  // now give the stop button and the failure text. The threshold is not set here, so -42 dB is the
  // view's default.
  v.proximity = 1;
  p.page(v, kSound);
  EXPECT_EQ(p.value_text(SettingsRow::Threshold), "-42 dB");
  EXPECT_TRUE(p.shows("Stop the test"));
  EXPECT_TRUE(p.shows("No microphone could be opened"));
  EXPECT_TRUE(p.shows("You are heard while you speak, by the players within 40 m"));

  // Push to talk with only the talk key's second slot bound counts as no key.
  v.proximity = 0;
  v.keys[Action::Talk] = {play::input_map::kUnbound, play::input_map::key_binding(ov_platform::input::keys::Key::KeyZ)};
  // The expected sentence below starts with a space, because the name of an unbound key, which
  // would stand in front of it, is empty.
  v.keys[Action::Mute][0] = play::input_map::kUnbound;
  p.page(v, kSound);
  EXPECT_TRUE(p.shows("Push to talk has no key: bind one in the Input tab"));
  EXPECT_TRUE(p.shows(" mutes and unmutes during play"));
  EXPECT_EQ(p.value_text(SettingsRow::Volume), "80 %");
}

// The bar runs from -70 dB (empty) to -10 dB (full), so the fraction is (level + 70) / 60 held
// within 0 and 1: -40 gives 30 / 60 = 0.5, -80 stays at 0 and 0 dB stays at 1. No level draws an
// empty bar.
TEST(SettingsSoundPageTest, MeterFillsAndColours) {
  struct Case {
    std::optional<float> level;
    std::uint8_t mode;
    float fraction;
    std::uint32_t colour;
  };
  // In mode 1 the colour tells whether the level reaches the threshold of -42: -45 is muted, while
  // -42 itself already counts and is gold. Mode 0 has no threshold, so even -80 is gold there.
  constexpr std::uint32_t gold = tree::kAccentGold, muted = 0xff88a8b8u;
  const Case cases[] = {
      {-40.0f, 0, 0.5f, gold}, {-70.0f, 0, 0.0f, gold}, {-80.0f, 0, 0.0f, gold}, {-10.0f, 0, 1.0f, gold},
      {0.0f, 0, 1.0f, gold},   {std::nullopt, 0, 0.0f, gold}, {-45.0f, 1, 25.0f / 60.0f, muted},
      {-42.0f, 1, 28.0f / 60.0f, gold},
  };
  for (const Case& c : cases) {
    SettingsProbe p;
    SettingsView v;
    v.mic_testing = true;
    v.mic_level = c.level;
    v.proximity = c.mode;
    v.threshold = -42;
    p.page(v, kSound);
    const tree::UiNode* bar = nullptr;
    for (const auto& n : p.tree.nodes) {
      if (n.kind == tree::NodeKind::Bar) bar = &n;
    }
    ASSERT_NE(bar, nullptr);
    // The -999 only labels the case without a level in a failure message; it takes no part in the
    // comparison.
    EXPECT_NEAR(bar->as<tree::BarData>().fraction, c.fraction, 1e-6) << c.level.value_or(-999);
    EXPECT_EQ(bar->as<tree::BarData>().colour, c.colour) << c.level.value_or(-999);
    // The width stays the same whatever the level is, since the fill is carried by the fraction
    // alone.
    EXPECT_EQ(bar->width.value, 330.0f);
  }
}

TEST(SettingsSoundPageTest, DevicesShowTheirNamesOrTheDefault) {
  SettingsProbe p;
  SettingsView v;
  v.devices.inputs = {{"a", "Mic A"}, {"b", "Mic B"}};
  // This id matches neither listed microphone, so the picker falls back to the default's name and
  // a warning explains why. The missing output is reported through its own flag instead.
  v.devices.input = "gone";
  v.devices.output_missing = true;
  p.page(v, kSound, {500, 900});
  EXPECT_TRUE(p.shows("System default"));
  EXPECT_TRUE(p.shows("The microphone chosen isn\xE2\x80\x99t connected: the system default is used"));
  EXPECT_TRUE(p.shows("The output chosen isn\xE2\x80\x99t connected: the system default plays"));
  v.devices.input = "b";
  p.page(v, kSound);
  EXPECT_TRUE(p.shows("Mic B"));

  // Without permission the button that asks for it takes the place of the microphone picker, even
  // though two microphones are listed and one is chosen. The output picker stays; no outputs were
  // filled in, so the default is its only option.
  v.devices.mic_allowed = false;
  v.devices.permission = 2;
  p.page(v, kSound);
  EXPECT_NE(p.control(SettingsRow::AllowMicrophone), nullptr);
  EXPECT_EQ(p.control(SettingsRow::Microphone), nullptr);
  EXPECT_EQ(p.options(SettingsRow::Output), std::vector<std::string>{"System default"});
}

TEST(SettingsPagesTest, ValueTextsOfTheInputAccessAndGameplayPages) {
  struct Case {
    std::uint8_t tab;
    SettingsRow row;
    // A plain function pointer, so the lambdas in the table can't capture anything; each one
    // changes the settings it is handed.
    void (*set)(play::settings::PlaySettings&);
    const char* text;
  };
  using P = play::settings::PlaySettings;
  // Mouse sensitivity is shown as a multiple of 0.0022, so 0.0044 reads 2.00×, while the
  // controller's value is already a multiple. The dead zone and the camera shake are fractions
  // shown as percentages: 0.15 reads 15 %.
  const Case cases[] = {
      {kInput, SettingsRow::MouseSensitivity, [](P& s) { s.mouse_sensitivity = 0.0022; }, "1.00\xC3\x97"},
      {kInput, SettingsRow::MouseSensitivity, [](P& s) { s.mouse_sensitivity = 0.0044; }, "2.00\xC3\x97"},
      {kInput, SettingsRow::PadSensitivity, [](P& s) { s.pad_sensitivity = 1.0; }, "1.00\xC3\x97"},
      {kInput, SettingsRow::DeadZone, [](P& s) { s.pad_deadzone = 0.15; }, "15 %"},
      {kAccess, SettingsRow::CameraShake, [](P& s) { s.camera_shake = 1.5; }, "150 %"},
      {kGameplay, SettingsRow::Distance, [](P& s) { s.camera_distance = 3.0; }, "3.0 m"},
  };
  for (const Case& c : cases) {
    SettingsProbe p;
    SettingsView v;
    c.set(v.play);
    p.page(v, c.tab);
    EXPECT_EQ(p.value_text(c.row), c.text) << kit::row_tag(c.row);
  }
}

TEST(SettingsPagesTest, InterfaceSizeSelectsTheNearestOption) {
  // The sizes are 0.75, 0.9, 1.0, 1.15, 1.3 and 1.5. 1.07 is 0.07 from 1.0 and 0.08 from 1.15, so
  // option 2 wins; 1.075 lies midway and must go to the earlier one. 0.5 and 2.0 lie outside the
  // list and take its ends.
  const std::pair<double, std::uint64_t> cases[] = {{1.07, 2}, {1.2, 3}, {0.5, 0}, {1.075, 2}, {2.0, 5}};
  for (const auto& [scale, option] : cases) {
    SettingsProbe p;
    SettingsView v;
    v.play.hud_scale = scale;
    p.page(v, kAccess);
    EXPECT_EQ(p.selected(SettingsRow::HudSize), option) << scale;
  }
}

TEST(SettingsPagesTest, ShortScreensDropHelpLinesButKeepHeadings) {
  SettingsProbe p;
  SettingsView v;
  // A height of 480 still counts as short and 481, further down, no longer does. Label style 4 is
  // the help lines; on the short page the "Mouse" heading goes with them, while the other three
  // headings stay.
  p.page(v, kInput, {800, 480});
  EXPECT_TRUE(p.labels(4).empty());
  EXPECT_FALSE(p.shows("Mouse"));
  for (const char* heading : {"Controller", "Touch", "Key bindings"}) EXPECT_TRUE(p.shows(heading)) << heading;
  // A key other than 0 means that the page built a reset row.
  EXPECT_NE(p.screen.reset_key, 0u);
  p.page(v, kInput, {800, 481});
  EXPECT_TRUE(p.shows("Mouse"));
  EXPECT_TRUE(p.shows("Esc (menu) and F3 are fixed; so is the controller\xE2\x80\x99s layout"));
}

TEST(SettingsPagesTest, WorldRulesOnTheGameplayPage) {
  SettingsProbe p;
  SettingsView v;
  p.page(v, kGameplay);
  const tree::UiNode* regen = p.control(SettingsRow::HealthRegen);
  ASSERT_NE(regen, nullptr);
  // With no world rule set in the view, the toggle is drawn on but can't be changed, and the help
  // says why. The experience bars are not bound to a world and stay enabled.
  EXPECT_TRUE(regen->as<tree::ToggleData>().value);
  EXPECT_FALSE(regen->enabled());
  EXPECT_TRUE(p.control(SettingsRow::XpBars)->enabled());
  EXPECT_TRUE(p.shows("A world\xE2\x80\x99s own rule: open a world to change it"));
  EXPECT_EQ(p.control(SettingsRow::Pausing), nullptr);
  // 0 is a rule that is set to off, not a missing one, so the toggle must now read off. Setting
  // `pausing` is what brings up its row, with the value as the selected option.
  v.health_regen = 0;
  v.pausing = 1;
  p.page(v, kGameplay);
  EXPECT_FALSE(p.control(SettingsRow::HealthRegen)->as<tree::ToggleData>().value);
  EXPECT_EQ(p.selected(SettingsRow::Pausing), 1u);
  EXPECT_TRUE(p.shows("You host: only your pause stops the world; the others\xE2\x80\x99 Pause key doesn\xE2\x80\x99t"));
}

TEST(SettingsPagesTest, BindingRowsShowTheSlotsAndTheNotice) {
  SettingsProbe p;
  SettingsView v;
  v.keys[Action::Jump][0] = play::input_map::kUnbound;
  p.screen.notice = "swapped with Dodge";
  p.screen.notice_action = static_cast<std::uint8_t>(play::input_map::index(Action::Dodge));
  // A capture is armed for the second slot of Forward while a notice about another action is still
  // set, so the one page must show both.
  p.screen.capture_phase = kCaptureArmed;
  p.screen.capture_action = static_cast<std::uint8_t>(play::input_map::index(Action::Forward));
  p.screen.capture_slot = 1;
  p.page(v, kInput, {1280, 720}, true);
  // Read after the build, because `page` is what fills `slot_keys`.
  const auto jump = p.screen.slot_keys[play::input_map::index(Action::Jump)];
  const auto* first = p.node(jump[0]);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->as<tree::ButtonData>().style, 3);
  EXPECT_EQ(*p.text(*first), "");
  EXPECT_EQ(first->width.value, 124.0f);
  EXPECT_EQ(first->height.value, 44.0f);
  // Forward has index 0 in the key map, so this is the slot armed above; its prompt stands in
  // place of the key's name.
  const auto* capturing = p.node(p.screen.slot_keys[0][1]);
  EXPECT_EQ(*p.text(*capturing), "Press a key\xE2\x80\xA6");
  EXPECT_EQ(p.labels(3), std::vector<std::string>{"swapped with Dodge"});
  // While capturing, no reset row even on a short screen.
  p.page(v, kInput, {800, 480});
  EXPECT_EQ(p.screen.reset_key, 0u);
}

TEST(SettingsControlsTest, TablesFollowTheDeviceAndTheBindings) {
  using ov_platform::input::InputDevice;
  const KeyMap defaults = play::input_map::default_key_map();
  // Takes the first three tables without checking the count, so it relies on `help_tables`
  // returning at least three.
  const auto titles = [](const std::vector<HelpTable>& t) {
    return std::vector<std::string_view>{t[0].title, t[1].title, t[2].title};
  };
  using V = std::vector<std::string_view>;
  // The table of the device in use comes first and the other two keep the order keyboard,
  // controller, touch. The parentheses around `V{...}` are needed: without them the macro would
  // split the list at its commas.
  EXPECT_EQ(titles(help_tables(defaults, InputDevice::Gamepad)), (V{"Controller", "Keyboard and mouse", "Touch"}));
  EXPECT_EQ(titles(help_tables(defaults, InputDevice::KeyboardMouse)), (V{"Keyboard and mouse", "Controller", "Touch"}));
  EXPECT_EQ(titles(help_tables(defaults, InputDevice::Touch)), (V{"Touch", "Keyboard and mouse", "Controller"}));

  const auto tables = help_tables(defaults, InputDevice::KeyboardMouse);
  // These counts are exact, so adding or removing a help row means updating them, and perhaps the
  // row indexes used below.
  EXPECT_EQ(tables[0].rows.size(), 29u);
  EXPECT_EQ(tables[1].rows.size(), 17u);
  EXPECT_EQ(tables[2].rows.size(), 19u);
  EXPECT_EQ(tables[0].rows[0].keys.size(), 4u);

  KeyMap rebound = defaults;
  apply_capture(rebound, play::input_map::index(Action::Jump), 0,
                {CaptureResult::Kind::Bind, play::input_map::key_binding(ov_platform::input::keys::Key::KeyQ)});
  // With both slots unbound the action keeps its row and just lists no keys, so the rows after it
  // don't move up.
  rebound[Action::CallHorse] = {play::input_map::kUnbound, play::input_map::kUnbound};
  // The rows are copied out, because the vector of tables is a temporary that ends with this
  // statement.
  const auto after = help_tables(rebound, InputDevice::KeyboardMouse)[0].rows;
  const std::string q = play::input_map::key_name(0, ov_platform::input::keys::code(ov_platform::input::keys::Key::KeyQ));
  const std::string space = play::input_map::key_name(0, ov_platform::input::keys::code(ov_platform::input::keys::Key::Space));
  EXPECT_EQ(after[4].text, "Jump");
  EXPECT_EQ(after[4].keys, std::vector<std::string>{q});
  EXPECT_EQ(after[5].keys, std::vector<std::string>{space});
  EXPECT_EQ(after[9].text, "Call your horse");
  EXPECT_TRUE(after[9].keys.empty());

  SettingsProbe p;
  SettingsView v;
  p.page(v, kControls);
  EXPECT_TRUE(p.shows("Keyboard and mouse"));
  EXPECT_EQ(p.screen.reset_key, 0u);
}

// ---- Display page ----

struct GraphicsTextCase {
  const char* name;
  // Changes a default view; an empty body means that the case tests the defaults, such as a render
  // scale of 100 % and a floor of 67 %.
  void (*set)(SettingsView&);
  SettingsRow row;
  const char* value;
  const char* help;  // a text the page must show, or empty
};

TEST(SettingsGraphicsPageTest, ValueTextsAndTheirHelp) {
  const GraphicsTextCase cases[] = {
      {"full scale", [](SettingsView&) {}, SettingsRow::RenderScale, "100 %", "The screen's own resolution"},
      {"smaller", [](SettingsView& v) { v.graphics.knobs.render_scale = 0.99f; }, SettingsRow::RenderScale, "99 %",
       "Drawn smaller and brought up by the upscaler: faster, softer"},
      {"larger", [](SettingsView& v) { v.graphics.knobs.render_scale = 1.01f; }, SettingsRow::RenderScale, "101 %",
       "Drawn larger and filtered down: sharper, much slower"},
      {"floor above the scale",
       [](SettingsView& v) {
         // The floor can't exceed the scale: 0.67 against 0.5 is shown as 50 %, and the help says
         // that the scale stays fixed.
         v.graphics.knobs.render_scale = 0.5f;
         v.graphics.knobs.dynamic_floor = 0.67f;
       },
       SettingsRow::DynamicFloor, "50 %", "The render scale stays fixed; lower this to let it fall in heavy scenes"},
      {"floor below the scale", [](SettingsView&) {}, SettingsRow::DynamicFloor, "67 %",
       "In heavy scenes the render scale falls to this to keep the frame rate, and rises again"},
      {"all things", [](SettingsView& v) { v.graphics.knobs.cull_px = 0.4f; }, SettingsRow::SmallThings, "All", ""},
      {"4 px", [](SettingsView& v) { v.graphics.knobs.cull_px = 4; }, SettingsRow::SmallThings, "4 px", ""},
      {"4 rings", [](SettingsView& v) { v.graphics.knobs.view_rings = 4; }, SettingsRow::ViewDistance, "256 m", ""},
      {"12 rings", [](SettingsView& v) { v.graphics.knobs.view_rings = 12; }, SettingsRow::ViewDistance, "768 m", ""},
      {"far land", [](SettingsView& v) { v.graphics.knobs.far_reach = 1.0f; }, SettingsRow::FarLandReach, "1.8 km", ""},
      {"far cliffs", [](SettingsView&) {}, SettingsRow::FarCliffsReach, "2.6 km", ""},
      {"no limit", [](SettingsView&) {}, SettingsRow::FpsLimit, "Off", "No limit: as fast as the screen shows them"},
      {"60 a second", [](SettingsView& v) { v.play.fps_limit = 60; }, SettingsRow::FpsLimit, "60",
       "At most this many frames a second"},
  };
  for (const auto& c : cases) {
    SettingsProbe p;
    SettingsView v;
    c.set(v);
    p.page(v, kDisplay);
    EXPECT_EQ(p.value_text(c.row), c.value) << c.name;
    if (*c.help != '\0') {
      EXPECT_TRUE(p.shows(c.help)) << c.name;
    }
  }
  SettingsProbe p;
  SettingsView v;
  v.graphics.knobs.render_scale = 0.5f;
  v.graphics.knobs.dynamic_floor = 0.67f;
  p.page(v, kDisplay);
  // The slider's upper end follows the render scale too, so the floor can't be dragged above it.
  EXPECT_EQ(p.control(SettingsRow::DynamicFloor)->as<tree::SliderData>().max, 0.5f);
}

TEST(SettingsGraphicsPageTest, DesktopBrowserAndShortScreens) {
  SettingsProbe p;
  SettingsView v;
  v.graphics.preset = 4;
  v.graphics.on_processor = true;
  v.graphics.adapter_name = "llvmpipe";
  p.page(v, kDisplay, {800, 480});
  EXPECT_TRUE(p.labels(4).empty());
  // This warning must survive on a short screen, where the help lines are dropped.
  EXPECT_TRUE(p.shows("The processor is drawing the game, not a graphics card: it will be slow"));
  EXPECT_NE(p.control(SettingsRow::Vsync), nullptr);
  EXPECT_EQ(p.options(SettingsRow::Window).size(), 3u);
  // On Linux no vendor upscaler works and none has a note: no upscaler row at all.
  EXPECT_EQ(p.control(SettingsRow::Upscaler), nullptr);
  EXPECT_EQ(p.control(SettingsRow::Runtime), nullptr);

  // On the desktop a missing runtime and a vendor note each bring up a row. They are set here to
  // show that a browser ignores them.
  v.native = false;
  v.play.window_mode = ov_platform::input::display::WindowMode::Exclusive;
  v.graphics.framegen_available[1] = true;
  v.graphics.runtime_missing = true;
  v.graphics.vendor_notes[0] = "note";
  p.page(v, kDisplay);
  EXPECT_EQ(p.control(SettingsRow::Vsync), nullptr);
  EXPECT_EQ(p.control(SettingsRow::Upscaler), nullptr);
  EXPECT_EQ(p.control(SettingsRow::Runtime), nullptr);
  EXPECT_EQ(p.options(SettingsRow::Window), (std::vector<std::string>{"Windowed", "Fullscreen"}));
  // The browser's list has only two entries, so the exclusive mode maps to its second,
  // "Fullscreen".
  EXPECT_EQ(p.selected(SettingsRow::Window), 1u);
  EXPECT_EQ(p.labels(2).back(), "Low latency: the browser paces the frames");
}

// The vendors' notices end the desktop page, after "Show frame rate", as muted notes that a short screen keeps;
// a browser shows none.
TEST(SettingsGraphicsPageTest, VendorCreditsEndTheDesktopPage) {
  SettingsProbe p;
  SettingsView v;
  for (const std::array<float, 2> size : {std::array<float, 2>{1280, 720}, std::array<float, 2>{800, 480}}) {
    p.page(v, kDisplay, size);
    const std::vector<std::string> texts = p.texts();
    const auto show_fps = std::find(texts.begin(), texts.end(), "Show frame rate");
    ASSERT_NE(show_fps, texts.end());
    // Takes just the texts that directly follow the frame rate row, so a line in between or a
    // changed order fails the comparison.
    const std::vector<std::string> after(show_fps + 1, std::min(show_fps + 1 + kVendorCredits.size(), texts.end()));
    EXPECT_EQ(after, std::vector<std::string>(kVendorCredits.begin(), kVendorCredits.end())) << size[1];
    const std::vector<std::string> muted = p.labels(2);
    for (const std::string_view credit : kVendorCredits) {
      EXPECT_NE(std::find(muted.begin(), muted.end(), credit), muted.end()) << credit;
    }
  }
  v.native = false;
  p.page(v, kDisplay);
  for (const std::string_view credit : kVendorCredits) EXPECT_FALSE(p.shows(credit)) << credit;
}

TEST(SettingsGraphicsPageTest, UpscalerRowWithVendorNotes) {
  SettingsProbe p;
  SettingsView v;
  v.graphics.upscaler_available = {true, true, false, false};
  // Upscaler 3 is chosen but not available, so it isn't among the options and the first one is
  // marked. The help still follows the chosen id: a starting text until the vendor side is ready,
  // then the text for XeSS.
  v.graphics.upscaler = 3;
  p.page(v, kDisplay);
  EXPECT_EQ(p.options(SettingsRow::Upscaler), (std::vector<std::string>{"Ombrevel", "DLSS 4"}));
  EXPECT_EQ(p.selected(SettingsRow::Upscaler), 0u);
  EXPECT_TRUE(p.shows("Starting\xE2\x80\xA6"));
  v.graphics.vendor_ready = true;
  p.page(v, kDisplay);
  EXPECT_TRUE(p.shows("Intel XeSS: its learned upscaler (fastest on Intel Arc)"));

  // No upscaler but a note: the row with no options, its help and the note.
  v.graphics.upscaler_available = {false, false, false, false};
  v.graphics.vendor_notes[1] = "vendor note";
  v.graphics.runtime_missing = true;
  p.page(v, kDisplay);
  EXPECT_TRUE(p.options(SettingsRow::Upscaler).empty());
  EXPECT_TRUE(p.shows("vendor note"));
  EXPECT_NE(p.control(SettingsRow::Runtime), nullptr);
}

struct FramegenCase {
  const char* name;
  std::uint8_t framegen;
  // An empty refresh or real rate means that it isn't known.
  std::optional<float> refresh, real;
  std::uint64_t selected;
  const char* line;
};

TEST(SettingsGraphicsPageTest, FrameGenerationLines) {
  // An own mode steps down until the screen can show it: 4x needs about 240 Hz and 3x about 180,
  // so 200 Hz gives 3x, and 144 Hz or an unknown rate gives 2x. The slow-frames warning speaks of
  // 60 but starts below 57: 56.9 still shows it, rounded to 57. With generation off, even 30 real
  // frames bring no warning.
  const FramegenCase cases[] = {
      {"4x on 200 Hz", 3, 200.0f, std::nullopt, 2, "Ombrevel 4x needs a screen of about 240 Hz: Ombrevel 3x on this one"},
      {"3x on 144 Hz", 2, 144.0f, std::nullopt, 1, "Ombrevel 3x needs a screen of about 180 Hz: Ombrevel 2x on this one"},
      {"3x, no rate", 2, std::nullopt, std::nullopt, 1,
       "Ombrevel 3x needs a screen of about 180 Hz: Ombrevel 2x on this one"},
      {"off", 0, 144.0f, 30.0f, 0, "Every frame drawn"},
      {"50 real", 1, std::nullopt, 50.0f, 1,
       "Under 60 real frames a second (50 now): made frames feel slower; a lighter quality helps"},
      {"56.9 real", 1, std::nullopt, 56.9f, 1,
       "Under 60 real frames a second (57 now): made frames feel slower; a lighter quality helps"},
      {"57 real", 1, std::nullopt, 57.0f, 1, "A frame made between each two: smoother, a little later"},
      {"76 real on 144", 1, 144.0f, 76.0f, 1,
       "The screen shows 144 frames a second: it can\xE2\x80\x99t show the extra ones (frame generation helps when "
       "real frames are well under it)"},
      {"75 real on 144", 1, 144.0f, 75.0f, 1, "A frame made between each two: smoother, a little later"},
  };
  for (const auto& c : cases) {
    SettingsProbe p;
    SettingsView v;
    // Modes 0 to 3 are available, so an option's index equals its mode here, and `selected` is the
    // mode shown, which can be lower than the one stored in the view.
    v.graphics.framegen_available = {true, true, true, true, false, false, false, false, false};
    v.graphics.framegen = c.framegen;
    v.graphics.refresh_hz = c.refresh;
    v.graphics.real_fps = c.real;
    p.page(v, kDisplay);
    EXPECT_EQ(p.selected(SettingsRow::FrameGeneration), c.selected) << c.name;
    EXPECT_TRUE(p.shows(c.line)) << c.name;
  }
  // Only "Off" works (the renderer reports no own mode): the row still shows.
  SettingsProbe p;
  SettingsView v;
  p.page(v, kDisplay);
  EXPECT_EQ(p.options(SettingsRow::FrameGeneration), std::vector<std::string>{"Off"});
  // Clears "Off" as well, which leaves no option at all, and only then does the row go.
  v.graphics.framegen_available = {};
  p.page(v, kDisplay);
  EXPECT_EQ(p.control(SettingsRow::FrameGeneration), nullptr);
}

// The view sets no choice of its own, so the preset decides: only preset 3 selects option 0 and
// hides the status text.
TEST(SettingsGraphicsPageTest, DynamicResolutionDefaultsByPreset) {
  for (std::uint8_t preset = 0; preset < 5; ++preset) {
    SettingsProbe p;
    SettingsView v;
    v.graphics.preset = preset;
    v.graphics.dynamic_status = "status";
    p.page(v, kDisplay);
    // The cast makes the message print a number; a `std::uint8_t` would be printed as a character.
    EXPECT_EQ(p.selected(SettingsRow::DynamicResolution), preset == 3 ? 0u : 1u) << int(preset);
    EXPECT_EQ(p.shows("status"), preset != 3);
  }
}

}  // namespace
}  // namespace ov_app::ui::screens::settings
