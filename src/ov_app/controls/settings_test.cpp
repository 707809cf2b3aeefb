/*
 * Pins what the play settings promise: how text is parsed, how numbers are limited, what text is
 * written, and how the interface scale and frame-rate readout come out. Parsing cases go through
 * `read_settings`, which clamps before it returns, so an expected value may be a range limit
 * rather than the number in the text. Calling `clamp` directly covers NaN and infinity, which the
 * reader skips before they reach it. The readout cases share one object and depend on their order,
 * because each half second starts from the state the last one left.
 */
#include "ov_app/controls/settings.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace ov_app::play::settings {
namespace {

using ov_platform::input::display::WindowMode;

// Each row is read onto fresh defaults and checks one field through a member pointer. "fov inf"
// stays at the default 75 because the reader skips it; had it reached `clamp`, it would be 60.
// "fpsLimit 10" is raised to 30, 59.5 rounds to 60, and -5 is limited to 0, which means no limit.
TEST(PlaySettingsTest, NumbersFromTheFileAreParsedAndLimited) {
  const struct {
    const char* text;
    double PlaySettings::*field;
    double expect;
  } cases[] = {
      {"fov 120", &PlaySettings::fov, 100.0},
      {"fov abc", &PlaySettings::fov, 75.0},
      {"fov inf", &PlaySettings::fov, 75.0},
      {"fov NaN", &PlaySettings::fov, 75.0},
      {"fov 61 x", &PlaySettings::fov, 75.0},  // a line is exactly two words
      {"fov 90 x", &PlaySettings::fov, 75.0},
      {"fov", &PlaySettings::fov, 75.0},
      {"fov 70\nfov 90 x", &PlaySettings::fov, 70.0},
      {"fov +90", &PlaySettings::fov, 90.0},
      {"fov 70\nfov 80", &PlaySettings::fov, 80.0},
      {"fov 70\nfov bad", &PlaySettings::fov, 70.0},
      {"Fov 90", &PlaySettings::fov, 75.0},
      {"fpsLimit 10", &PlaySettings::fps_limit, 30.0},
      {"fpsLimit 12", &PlaySettings::fps_limit, 30.0},
      {"fpsLimit 59.5", &PlaySettings::fps_limit, 60.0},
      {"fpsLimit 500", &PlaySettings::fps_limit, 240.0},
      {"fpsLimit 0", &PlaySettings::fps_limit, 0.0},
      {"fpsLimit -5", &PlaySettings::fps_limit, 0.0},
      {"mouseSensitivity 1", &PlaySettings::mouse_sensitivity, 0.006},
      {"hudScale -inf", &PlaySettings::hud_scale, 1.0},
      {"  cameraDistance\t2.5\r", &PlaySettings::camera_distance, 2.5},
  };
  for (const auto& c : cases) EXPECT_EQ(read_settings(c.text).*c.field, c.expect) << c.text;
}

// `vsync` is true by default, so the first two checks show that "True" and "yes" are skipped, and
// the "false" check shows that the key is read at all. Words must match in case: "Toggle" leaves
// `sprint_mode` at Hold.
TEST(PlaySettingsTest, WordsOutsideAKeysListLeaveIt) {
  EXPECT_TRUE(read_settings("vsync True\n").vsync);
  EXPECT_TRUE(read_settings("vsync yes\n").vsync);
  EXPECT_FALSE(read_settings("vsync false\n").vsync);
  EXPECT_EQ(read_settings("sprintMode Toggle\n").sprint_mode, PressMode::Hold);
  EXPECT_EQ(read_settings("crouchMode toggle\n").crouch_mode, PressMode::Toggle);
  EXPECT_EQ(read_settings("windowMode exclusive\r\n").window_mode, WindowMode::Exclusive);
  EXPECT_EQ(read_settings("windowMode fullscreen\n").window_mode, WindowMode::Windowed);
  EXPECT_EQ(read_settings("touchButtonSize large\n").touch_button_size, TouchButtonSize::Large);
  EXPECT_EQ(read_settings(""), PlaySettings{});
  EXPECT_EQ(read_settings("thirdPerson\nunknown 3\n\n"), PlaySettings{});
}

TEST(PlaySettingsTest, DefaultsWriteTwentyFiveLinesThatReadBack) {
  const std::string text = settings_text(PlaySettings{});
  EXPECT_TRUE(text.starts_with("fov 75\ncameraShake 1\nmouseSensitivity 0.0022\n"));
  EXPECT_NE(text.find("\nfpsLimit 0\nviewBob true\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\ntouchButtonSize medium\nwindowMode windowed\nsprintMode hold\ncrouchMode hold\n"
                             "blockMode hold\n"));
  // Counting newlines also shows that the last line ends with one.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
  EXPECT_EQ(read_settings(text), PlaySettings{});

  // Each field set here differs from its default, so a key lost in writing or in reading would
  // make the records unequal.
  PlaySettings changed;
  changed.camera_distance = 4.5;
  changed.third_person = true;
  changed.window_mode = WindowMode::Borderless;
  changed.block_mode = PressMode::Toggle;
  changed.touch_button_size = TouchButtonSize::Small;
  EXPECT_EQ(read_settings(settings_text(changed)), changed);
}

// Infinity goes to 0.75, the lower end, and not to the upper end 1.5. The limit 239.6 is in range
// and then rounds to 240.
TEST(PlaySettingsTest, ClampSendsNonFiniteNumbersToTheLowerEnd) {
  PlaySettings s;
  s.hud_scale = std::numeric_limits<double>::infinity();
  s.fov = std::numeric_limits<double>::quiet_NaN();
  s.fps_limit = 239.6;
  const PlaySettings c = clamp(s);
  EXPECT_EQ(c.hud_scale, 0.75);
  EXPECT_EQ(c.fov, 60.0);
  EXPECT_EQ(c.fps_limit, 240.0);
  // The defaults must pass `clamp` unchanged, or reading an empty text would not give them back.
  EXPECT_EQ(clamp(PlaySettings{}), PlaySettings{});
}

// At 2560 × 1440 both ratios are 2, and 2 to the power 0.75 is 1.6818. A window below 1280 × 720
// keeps factor 1, so 1024 × 600 does not shrink the interface. Size 0.1 is raised to the floor
// 0.25.
TEST(PlaySettingsTest, InterfaceScale) {
  EXPECT_NEAR(ui_scale(2560, 1440, 1.0), 1.6817928, 1e-6);
  EXPECT_EQ(ui_scale(1024, 600, 1.0), 1.0);
  EXPECT_EQ(ui_scale(640, 360, 0.75), 0.75);
  EXPECT_EQ(ui_scale(1280, 720, 0.1), 0.25);
  EXPECT_NEAR(ui_scale(3840, 1080, 1.0), 1.3554030, 1e-6);  // the smaller ratio, 1.5
}

TEST(FpsReadoutTest, RebuildsEveryHalfSecond) {
  FpsReadout readout;
  // 59 frames of 1/120 s gather about 0.492 s, so the text is still empty; the next frame
  // completes the half second, and 60 frames in 0.5 s read as 120 fps.
  for (int i = 0; i < 59; ++i) readout.frame(0.5 / 60.0, {});
  EXPECT_EQ(readout.text(), "");
  readout.frame(0.5 / 60.0, {});
  EXPECT_EQ(readout.text(), "120 fps \u00b7 8.3 ms");

  for (int i = 0; i < 30; ++i) readout.frame(1.0 / 60.0, {}, 4.0);
  EXPECT_EQ(readout.text(), "60 fps \u00b7 16.7 ms \u00b7 GPU 4.0 ms");

  // Two generated frames for each real one over the next half second.
  for (int i = 0; i < 30; ++i) readout.frame(1.0 / 60.0, {true, 30, 2});
  EXPECT_EQ(readout.text(), "~120 fps (60 real, DLSS \u00d72) \u00b7 8.3 ms");
  for (int i = 0; i < 30; ++i) readout.frame(1.0 / 60.0, {true, 60, 1});
  EXPECT_EQ(readout.text(), "60 fps (60 real) \u00b7 16.7 ms");
  // `presented` is a running total. It grew from 30 to 60 in the window before but stays at 60
  // here, so the text loses its part about real frames although `on` is still true.
  for (int i = 0; i < 30; ++i) readout.frame(1.0 / 60.0, {true, 60, 1});
  EXPECT_EQ(readout.text(), "60 fps \u00b7 16.7 ms");
}

}  // namespace
}  // namespace ov_app::play::settings
