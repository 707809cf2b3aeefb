/*
 * Tests the ranking of display modes on made-up lists, the text form of the window modes, and the
 * mode switches on a real SDL window. The first two need no display. The last walks one window
 * through borderless, exclusive and back to windowed, waiting after each request until SDL's flags
 * show the change.
 */
#include "ov_devices/input/display.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_platform::input::display {
namespace {

// The tag goes into the pixel format, which the duplicate check ignores but `==` compares, so a
// test can tell which of two equal listings was kept.
DisplayMode mode(std::uint32_t w, std::uint32_t h, std::uint32_t hz, std::uint16_t depth = 32, std::uint32_t tag = 0) {
  return DisplayMode{w, h, depth, hz * 1000, 0, tag, static_cast<int>(hz)};
}

TEST(ChooseDisplayMode, AreaThenRateThenNarrowerThenShallower) {
  // Each row isolates one rule by keeping the earlier ones equal: 1600x900 and 900x1600 have the
  // same area and rate, so the width decides.
  const struct {
    const char* name;
    std::vector<DisplayMode> listed;
    std::optional<DisplayMode> chosen;
  } cases[] = {
      {"area before rate", {mode(1920, 1080, 144), mode(2560, 1440, 60), mode(1920, 1080, 60)}, mode(2560, 1440, 60)},
      {"rate at equal area", {mode(1920, 1080, 60), mode(1920, 1080, 144)}, mode(1920, 1080, 144)},
      {"narrower at equal area and rate", {mode(1600, 900, 60), mode(900, 1600, 60)}, mode(900, 1600, 60)},
      {"lower depth last", {mode(1920, 1080, 60, 32), mode(1920, 1080, 60, 16)}, mode(1920, 1080, 60, 16)},
      {"the first of equal listings", {mode(800, 600, 60, 32, 1), mode(800, 600, 60, 32, 2)}, mode(800, 600, 60, 32, 1)},
      {"none listed", {}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_display_mode(c.listed), c.chosen) << c.name;
}

TEST(WindowModeText, IsTheSettingsWord) {
  EXPECT_EQ(to_text(WindowMode::Windowed), "windowed");
  EXPECT_EQ(to_text(WindowMode::Borderless), "borderless");
  EXPECT_EQ(to_text(WindowMode::Exclusive), "exclusive");
}

}  // namespace
}  // namespace ov_platform::input::display

// Window modes against real SDL on the test display.
#include "ov_devices/testing/sdl_window.hpp"

#include <SDL.h>

namespace ov_platform::input::display {
namespace {

TEST(WindowModesOnDisplay, WindowedBorderlessExclusiveAndBack) {
  if (!testing::SdlWindow::display_available()) GTEST_SKIP() << "needs an X display (scripts/with-display)";
  testing::SdlWindow window;
  GameWindow game{window.get()};
  const auto flags_become = [&](Uint32 wanted) {
    return window.pump_until(nullptr, [&] {
      // The desktop mask contains the plain fullscreen bit too, so the masked value tells all
      // three states apart.
      return (SDL_GetWindowFlags(window.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) == wanted;
    });
  };
  EXPECT_EQ(effective_window_mode(window.get(), game.mode), WindowMode::Windowed);

  set_window_mode(game, WindowMode::Borderless);
  ASSERT_TRUE(flags_become(SDL_WINDOW_FULLSCREEN_DESKTOP));
  EXPECT_EQ(effective_window_mode(window.get(), game.mode), WindowMode::Borderless);
  // Fullscreen contradicts a last request for windowed, so it is read as borderless.
  EXPECT_EQ(effective_window_mode(window.get(), WindowMode::Windowed), WindowMode::Borderless);

  // Without a listed mode the exclusive request would fall back to borderless, and the wait below
  // would fail.
  ASSERT_TRUE(pick_display_mode(window.get()).has_value());  // Xvfb lists its one screen mode
  set_window_mode(game, WindowMode::Exclusive);
  ASSERT_TRUE(flags_become(SDL_WINDOW_FULLSCREEN));
  EXPECT_EQ(game.mode, WindowMode::Exclusive);
  EXPECT_EQ(effective_window_mode(window.get(), game.mode), WindowMode::Exclusive);

  set_window_mode(game, WindowMode::Windowed);
  ASSERT_TRUE(flags_become(0));
  EXPECT_EQ(effective_window_mode(window.get(), game.mode), WindowMode::Windowed);
  // Checks only that a rate can be read, as its value depends on the display.
  EXPECT_TRUE(monitor_refresh_rate(window.get()).first);
}

}  // namespace
}  // namespace ov_platform::input::display
