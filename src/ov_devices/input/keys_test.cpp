/*
 * Checks the key tables in both directions: codes to names and back, scancodes to names, and the
 * values at and beyond the edges that must give no key.
 */
#include "ov_devices/input/keys.hpp"

#include <SDL.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace ov_platform::input::keys {
namespace {

TEST(Keys, EveryCodeHasADistinctNameThatReadsBackToIt) {
  std::set<std::string_view> seen;
  for (int c = 0; c < kKeyCount; ++c) {
    const auto name = key_name(static_cast<std::uint8_t>(c));
    ASSERT_FALSE(name.empty()) << c;
    // `second` is false when the set already held the name, which is how a duplicate shows up.
    EXPECT_TRUE(seen.insert(name).second) << name;
    EXPECT_EQ(key_from_name(name), c) << name;
  }
}

TEST(Keys, TheNeverAKeyByteAndWordsOutsideTheListNameNoKey) {
  EXPECT_EQ(key_name(kNotAKey), "");
  // 106 is the first byte after the last code, so this pins the upper bound of the range check.
  EXPECT_EQ(key_name(kKeyCount), "");
  for (const char* word : {"keyw", "Mouse0", "F13", "NumpadEqual", "", "Shift"}) {
    EXPECT_EQ(key_from_name(word), std::nullopt) << word;
  }
}

// Many of these pairs have different words in SDL and W3C, such as GRAVE and Backquote, so a
// mixed-up row shows here.
TEST(Keys, ScancodesGiveTheKeyOfTheSameName) {
  const struct {
    SDL_Scancode scancode;
    std::string_view name;
  } cases[] = {
      {SDL_SCANCODE_W, "KeyW"},           {SDL_SCANCODE_0, "Digit0"},         {SDL_SCANCODE_9, "Digit9"},
      {SDL_SCANCODE_GRAVE, "Backquote"},  {SDL_SCANCODE_APOSTROPHE, "Quote"}, {SDL_SCANCODE_RETURN, "Enter"},
      {SDL_SCANCODE_KP_ENTER, "NumpadEnter"}, {SDL_SCANCODE_KP_MINUS, "NumpadSubtract"},
      {SDL_SCANCODE_KP_PERIOD, "NumpadDecimal"}, {SDL_SCANCODE_LGUI, "MetaLeft"},
      {SDL_SCANCODE_APPLICATION, "ContextMenu"}, {SDL_SCANCODE_NUMLOCKCLEAR, "NumLock"},
      {SDL_SCANCODE_NONUSBACKSLASH, "IntlBackslash"}, {SDL_SCANCODE_NONUSHASH, "Backslash"},
      {SDL_SCANCODE_INTERNATIONAL1, "IntlRo"}, {SDL_SCANCODE_INTERNATIONAL3, "IntlYen"},
      {SDL_SCANCODE_F12, "F12"},          {SDL_SCANCODE_UP, "ArrowUp"},
  };
  for (const auto& c : cases) {
    const auto key = key_from_scancode(c.scancode);
    // An assertion rather than an expectation, since the next line dereferences the optional.
    ASSERT_TRUE(key.has_value()) << c.name;
    EXPECT_EQ(key_name(*key), c.name);
  }
}

TEST(Keys, ScancodesOutsideTheTableAreNoKey) {
  // SDL_SCANCODE_UNKNOWN is 0, a valid index whose slot holds `kNotAKey`; SDL_NUM_SCANCODES is the
  // first index past the table.
  for (int scancode : {int{SDL_SCANCODE_UNKNOWN}, int{SDL_SCANCODE_F13}, int{SDL_SCANCODE_MUTE}, -1,
                       int{SDL_NUM_SCANCODES}, 100000}) {
    EXPECT_EQ(key_from_scancode(scancode), std::nullopt) << scancode;
  }
}

}  // namespace
}  // namespace ov_platform::input::keys
