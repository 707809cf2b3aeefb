/*
 * Pins the order in which choose_display_mode ranks the listed modes, and the words that to_text
 * gives for the window modes.
 */
#include "ov_platform/input/display.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_platform::input::display {
namespace {

// Builds a mode from whole hertz, storing the rate times 1000 as well, so 144 gives 144000. The
// tag lets two otherwise equal modes be told apart.
DisplayMode mode(std::uint32_t w, std::uint32_t h, std::uint32_t hz, std::uint16_t depth = 32, std::uint32_t tag = 0) {
  return DisplayMode{w, h, depth, hz * 1000, 0, tag, static_cast<int>(hz)};
}

TEST(ChooseDisplayMode, AreaThenRateThenNarrowerThenShallower) {
  // Each row ties on the earlier criteria so that the next one decides. In the first, 2560 x 1440
  // is 3,686,400 pixels against 2,073,600, so it wins at 60 Hz over 144 Hz; 1600 x 900 and 900 x
  // 1600 tie at 1,440,000.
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
