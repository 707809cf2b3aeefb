/*
 * Drives `settings_screen` one frame at a time and checks the built tree, the kept state and the
 * reported changes. `SettingsRun` holds the input for the next frame; a case fills it, steps, and
 * reads the outcome. Clicks aim at rectangles from the last built tree, so a step must come before
 * the first click. Since a page is built before its events are read, many cases take one more step
 * before looking at the result.
 */
#include "ov_app/screens/settings/screen.hpp"

#include "ov_app/testing/settings_probe.hpp"
#include "ov_base/testing/counting_new.hpp"
#include "ov_devices/input/keys.hpp"

#include <gtest/gtest.h>

namespace ov_app::ui::screens::settings {
namespace {

using ov_platform::input::InputDevice;
using ov_platform::input::keys::code;
using ov_platform::input::keys::Key;
using tree::named_key;

// The screen with its owner: each frame's changes are applied to the next frame's view, as the play flow does.
struct SettingsRun {
  SettingsScreen screen;
  tree::UiTree tree;
  ov_platform::input::InputFrame frame;
  SettingsView view;
  SettingsChanges changes;
  SettingsNav nav;
  // Any height above 480 gives the layout with a title and a footer.
  std::array<float, 2> size{1280, 2600};
  InputDevice device = InputDevice::KeyboardMouse;
  int sound_entered = 0;

  void step() {
    // Both records start empty, so after a step they hold that step's output alone. What must
    // outlast a click's two steps is kept in `view` or `sound_entered`.
    changes = SettingsChanges{};
    nav = SettingsNav{};
    settings_screen(screen, tree, UiInput{frame, 1.0f, 0.016f}, size, device, view, changes, nav);
    if (changes.keys) view.keys = *changes.keys;
    if (changes.play) view.play = *changes.play;
    if (changes.sound_tab_entered) ++sound_entered;
    // Copied without a condition, unlike the optional changes above, so the screen has to repeat
    // the current state in every frame.
    view.mic_testing = changes.mic_test;
    // One-frame input is cleared after use, so a press is seen once. The pointer, the held buttons
    // and the pad itself stay.
    frame.keys_pressed.clear();
    frame.buttons_pressed = 0;
    frame.touches.clear();
    if (frame.pad_state) frame.pad_state->pressed = 0;
  }
  const tree::UiNode& node(std::uint64_t key) const { return tree.node(tree.find(key).value()); }
  void click(std::uint64_t key) {
    const auto& r = node(key).rect;
    // Aims at the centre: a rectangle of {100, 40, 80, 20} gives (140, 50).
    frame.pointer = std::array<float, 2>{r[0] + r[2] / 2, r[1] + r[3] / 2};
    frame.buttons_pressed = ov_platform::input::kLeftButton;
    // The button goes down in one frame and is up in the next, so a click costs two steps.
    frame.buttons_held = ov_platform::input::kLeftButton;
    step();
    frame.buttons_held = 0;
    step();
  }
  void press(Key k) {
    frame.keys_pressed.push_back(code(k));
    step();
  }
  // The tab changes after the frame's page was built: the new page shows from the next frame.
  void choose_tab(std::uint8_t tab) {
    click(tree::index_key(screen.tabs_key, tab));
    step();
  }
  // Returns 0 for a slot that the last built page did not show.
  std::uint64_t slot(Action a, std::size_t s) const { return screen.slot_keys[play::input_map::index(a)][s]; }
};

const std::uint64_t kFrameKey = named_key(tree::kRootKey, "settings");

TEST(SettingsScreenTest, FrameSizesByScreen) {
  struct Case {
    float w, h;
    float width, pad, margin;
    bool title;
  };
  // The heights 480 and 481 sit on either side of the short layout's limit: the first has a margin
  // of 8 and no title, the second 0.08 * 481 = 38.48. The width of 500 falls under the 520 limit,
  // which cuts the padding to 12 although the screen is tall.
  const Case cases[] = {
      {1200, 1000, 960, 24, 80, true}, {600, 600, 568, 24, 48, true}, {500, 900, 468, 12, 72, true},
      {800, 300, 768, 12, 8, false},   {800, 480, 768, 12, 8, false}, {800, 481, 768, 24, 38.48f, true},
      {800, 150, 768, 12, 8, false},
  };
  for (const Case& c : cases) {
    SettingsRun run;
    run.size = {c.w, c.h};
    run.step();
    const tree::UiNode& box = run.node(kFrameKey);
    EXPECT_EQ(box.width.value, c.width) << c.w << "x" << c.h;
    EXPECT_EQ(box.as<tree::UiStyle>().pad_left, c.pad) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(run.tree.nodes[0].as<tree::UiStyle>().pad_top, c.margin) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(box.height.value, c.h <= 480 ? c.h - 16 : c.h - c.margin - 16) << c.w << "x" << c.h;
    const bool has_title = run.tree.find(tree::tag_key(kFrameKey, "title")).has_value();
    EXPECT_EQ(has_title, c.title) << c.w << "x" << c.h;
    EXPECT_EQ(run.tree.find(named_key(kFrameKey, "footer")).has_value(), c.title) << c.w << "x" << c.h;
    // Short: Back sits in the bar and reset at the page's end.
    const std::uint64_t bar = named_key(kFrameKey, "bar");
    EXPECT_EQ(run.tree.find(named_key(bar, "back")).has_value(), !c.title) << c.w << "x" << c.h;
    // Reset must exist in both layouts, wherever it is placed.
    EXPECT_NE(run.screen.reset_key, 0u);
  }
}

TEST(SettingsScreenTest, CaptureIgnoresTheNextFrameThenBinds) {
  SettingsRun run;
  run.step();
  run.choose_tab(2);
  ASSERT_EQ(run.screen.tab, 2);
  run.click(run.slot(Action::Jump, 0));
  // Still starting after both of the click's steps, which shows that the slot reacts to the
  // release. Had it reacted to the press, the second step would have armed it.
  ASSERT_EQ(run.screen.capture_phase, kCaptureStarting);
  run.press(Key::KeyZ);  // the frame after the slot press: ignored
  EXPECT_EQ(run.view.keys[Action::Jump][0], play::input_map::key_binding(Key::Space));
  EXPECT_EQ(run.screen.capture_phase, kCaptureArmed);
  // An armed capture waits through frames without input.
  run.step();
  EXPECT_EQ(run.screen.capture_phase, kCaptureArmed);
  run.press(Key::KeyQ);
  EXPECT_EQ(run.screen.capture_phase, kCaptureIdle);
  EXPECT_EQ(run.view.keys[Action::Jump][0], play::input_map::key_binding(Key::KeyQ));
  // The two actions trade keys: Dodge receives the Space that Jump gave up.
  EXPECT_EQ(run.view.keys[Action::Dodge][0], play::input_map::key_binding(Key::Space));
  EXPECT_EQ(run.screen.notice, "swapped with Dodge");
  // Labels are refreshed at the start of a frame from the view, so the new binding reaches them
  // one step later.
  run.step();
  EXPECT_EQ(run.screen.key_labels[play::input_map::index(Action::Jump)].first,
            play::input_map::key_name(0, code(Key::KeyQ)));
  // The notice lasts three seconds of the screen's clock.
  for (int i = 0; i < 200; ++i) run.step();
  // By now 201 steps of 0.016 s have passed since the notice was set, about 3.2 s.
  EXPECT_FALSE(run.screen.notice.has_value());
}

TEST(SettingsScreenTest, CaptureEndsByDeleteEscapePadAndTouch) {
  struct Case {
    const char* name;
    void (*end)(SettingsRun&);
    bool cleared;
  };
  const Case cases[] = {
      {"Delete clears", [](SettingsRun& r) { r.press(Key::Delete); }, true},
      {"Backspace clears", [](SettingsRun& r) { r.press(Key::Backspace); }, true},
      {"Escape cancels", [](SettingsRun& r) { r.press(Key::Escape); }, false},
      {"pad B cancels",
       [](SettingsRun& r) {
         r.frame.pad_state = ov_platform::input::pads_native::PadState{};
         // Sets bit 1, the one the screen treats as cancel.
         r.frame.pad_state->pressed = 1u << 1;
         r.step();
       },
       false},
      {"a new touch cancels",
       [](SettingsRun& r) {
         r.frame.touches.push_back({7, {5, 5}, {5, 5}, {0, 0}, ov_platform::input::TouchPhase::Started});
         r.step();
       },
       false},
  };
  for (const Case& c : cases) {
    SettingsRun run;
    // Choosing the tab before the first step builds its page at once, with no need to click
    // through the tabs.
    run.screen.tab = 2;
    run.step();
    run.click(run.slot(Action::Forward, 0));
    // Moves the capture from starting to armed. Without this step the ending input would fall in
    // the ignored frame.
    run.step();
    c.end(run);
    EXPECT_EQ(run.screen.capture_phase, kCaptureIdle) << c.name;
    // Forward has a default key in this slot, so an empty binding can only come from clearing.
    EXPECT_EQ(run.view.keys[Action::Forward][0].none(), c.cleared) << c.name;
    EXPECT_FALSE(run.screen.notice.has_value()) << c.name;
  }
}

TEST(SettingsScreenTest, CapturePromptReplacesTheFooter) {
  SettingsRun run;
  run.size = {1280, 2600};
  run.screen.tab = 2;
  run.step();
  run.click(run.slot(Action::Jump, 1));
  // The click's last frame built its tree before the slot event was read, so the prompt first
  // appears here. The same step arms the capture for the button press below.
  run.step();
  const std::uint64_t footer = named_key(kFrameKey, "footer");
  EXPECT_FALSE(run.tree.find(named_key(footer, "back")).has_value());
  testing::SettingsProbe probe;
  probe.tree = run.tree;
  bool prompt = false;
  for (const std::string& t : probe.labels(1)) {
    prompt = prompt || t == "Press a key or mouse button for \xE2\x80\x9CJump\xE2\x80\x9D \xC2\xB7 Esc cancels \xC2\xB7 "
                            "Delete clears";
  }
  EXPECT_TRUE(prompt);
  // A sixth mouse button cannot be bound.
  run.frame.buttons_pressed = 1u << 5;
  // Bit 5 alone reads as mouse button 5. It is refused with a notice, and the slot stays without a
  // binding.
  run.step();
  EXPECT_EQ(run.screen.notice, "? is fixed");
  EXPECT_TRUE(run.view.keys[Action::Jump][1].none());
}

TEST(SettingsScreenTest, ControlsFooterAndSoundTabBookkeeping) {
  SettingsRun run;
  run.size = {1280, 720};
  run.step();
  run.choose_tab(3);
  const std::uint64_t footer = named_key(kFrameKey, "footer");
  EXPECT_TRUE(run.tree.find(named_key(footer, "back")).has_value());
  EXPECT_FALSE(run.tree.find(named_key(footer, "reset")).has_value());
  EXPECT_EQ(run.screen.help_tables.size(), 3u);
  EXPECT_EQ(run.screen.help_tables[0].title, "Keyboard and mouse");
  run.device = InputDevice::Gamepad;
  // The keys are unchanged here, so the new table comes from the device half of the cache check.
  run.step();
  EXPECT_EQ(run.screen.help_tables[0].title, "Controller");

  EXPECT_EQ(run.sound_entered, 0);
  run.choose_tab(1);
  // Choosing a tab takes three steps, yet the entry is counted once.
  EXPECT_EQ(run.sound_entered, 1);
  for (int i = 0; i < 3; ++i) run.step();
  EXPECT_EQ(run.sound_entered, 1);
  run.view.mic_testing = true;
  // Passes the flag through an ordinary frame first, so the false value checked below is the work
  // of Back.
  run.step();
  run.click(run.screen.back_key);
  EXPECT_TRUE(run.nav.back);
  EXPECT_FALSE(run.changes.mic_test);
  EXPECT_EQ(run.sound_entered, 1);
  // The Sound tab is still selected, but closing has marked it as left.
  EXPECT_FALSE(run.screen.was_on_sound);
}

TEST(SettingsScreenTest, TwoPressResetAndDetectingScreen) {
  SettingsRun run;
  run.size = {1280, 720};
  run.screen.tab = 5;
  // Differs from the value that reset restores, so the second press has a visible effect.
  run.view.play.third_person = true;
  run.step();
  run.click(run.screen.reset_key);
  EXPECT_TRUE(run.view.play.third_person);  // armed only
  run.click(run.screen.reset_key);
  EXPECT_FALSE(run.view.play.third_person);

  run.view.graphics.measuring = true;
  // Set by hand to show that a measuring frame drops an armed capture.
  run.screen.capture_phase = kCaptureArmed;
  run.step();
  EXPECT_EQ(run.screen.capture_phase, kCaptureIdle);
  testing::SettingsProbe probe;
  probe.tree = run.tree;
  EXPECT_TRUE(probe.shows("Detecting\xE2\x80\xA6"));
  EXPECT_TRUE(probe.shows("Measuring each graphics preset on this machine"));
}

TEST(SettingsScreenTest, DetectSummaryInBothForms) {
  MeasureResult r;
  r.chosen = quality::Preset::Medium;
  r.refresh_hz = 60;
  // Printed without decimals, so 16.7 appears as 17, while preset times keep one decimal.
  r.aim_ms = 16.7;
  r.measured = {{quality::Preset::Low, 9.2}, {quality::Preset::Medium, 15.8}};
  EXPECT_EQ(detect_summary(r),
            "Found: Medium \xC2\xB7 a 60 Hz screen, aiming at 17 ms a frame \xC2\xB7 Low 9.2 ms, Medium 15.8 ms "
            "(by the frames)");
  r.fixed_aim = true;
  EXPECT_EQ(detect_summary(r),
            "Found: Medium \xC2\xB7 a 60 Hz screen, aiming at 17 ms a frame \xC2\xB7 Low 9.2 ms, Medium 15.8 ms");
  // With no measured presets both the list and the suffix go, even though the aim is not fixed.
  r.measured.clear();
  r.fixed_aim = false;
  EXPECT_EQ(detect_summary(r), "Found: Medium \xC2\xB7 a 60 Hz screen, aiming at 17 ms a frame");

  SettingsRun run;
  run.size = {1280, 720};
  run.view.graphics.last_measuring = r;
  run.step();
  // The first frame has no earlier run to compare with, so it must build the message.
  EXPECT_EQ(run.screen.detect_message, detect_summary(r));
}

TEST(SettingsScreenTest, ASteadyDisplayFrameAllocatesNothing) {
  SettingsRun run;
  run.size = {1280, 720};
  run.view.graphics.framegen_available[1] = true;
  run.view.graphics.framegen = 1;
  run.view.graphics.real_fps = 40.0f;
  run.view.graphics.last_measuring = MeasureResult{};
  run.frame.pointer = std::array<float, 2>{640, 400};
  // The first frames fill the cached texts and let buffers grow to their size; only the frame
  // after them is counted. A text rebuilt without a change in its source could show up here as an
  // allocation.
  for (int i = 0; i < 4; ++i) run.step();
  const std::size_t before = ov_base::testing::allocations();
  run.step();
  EXPECT_EQ(ov_base::testing::allocations() - before, 0u);
}

}  // namespace
}  // namespace ov_app::ui::screens::settings
