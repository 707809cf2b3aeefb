/*
 * Checks the key map through its public functions: the file round trip, the rules for a line,
 * conflicts over a key, shown names, the lookup masks with their cache, and slot stepping. Each
 * test makes its own map from the defaults or a short text, so none depends on another having run.
 * Where file text is read, the checks compare both slots of an action or the entire map, so a
 * stray second binding fails too.
 */
#include "ov_app/controls/input_map.hpp"

#include "ov_devices/input/keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_app::play::input_map {
namespace {

using ov_platform::input::InputDevice;
using ov_platform::input::keys::Key;

// Equality ignores the code of an unbound binding, so `kUnbound` matches an empty slot whatever
// code it holds.
std::array<KeyBinding, 2> pair(KeyBinding first, KeyBinding second = kUnbound) { return {first, second}; }

TEST(KeyMapTest, DefaultsWriteTheFileTextAndReadBackUnchanged) {
  const std::string text = write_keys(default_key_map());
  EXPECT_TRUE(text.starts_with("forward KeyW ArrowUp\nback KeyS ArrowDown\n"));
  // The newlines on both sides pin the entire line, not just a part of a longer one.
  EXPECT_NE(text.find("\njump Space -\n"), std::string::npos);
  EXPECT_NE(text.find("\nattack Mouse0 -\nblock Mouse2 -\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\nshowcase KeyO -\npause Pause -\n"));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 34);
  // The round trip holds only while the defaults use no key twice and each default has a file
  // word.
  EXPECT_EQ(read_keys(text), default_key_map());
  EXPECT_EQ(read_keys(""), default_key_map());
  // Both lines have three words but name no action: "hello" is unknown and "Jump" fails the
  // case-sensitive match.
  EXPECT_EQ(read_keys("hello world there\nJump Space -\n\n"), default_key_map());
}

// Only the named action is checked after reading; what the text does to other actions is left to
// the tests below.
struct FileCase {
  const char* name;
  const char* text;
  Action action;
  std::array<KeyBinding, 2> expect;
};

TEST(KeyMapTest, ReadsEachLineByTheFileRules) {
  // A line with the wrong number of words leaves the default, hence Space for "jump KeyJ". A line
  // of the right shape with an unreadable word still replaces the action, so "attack Mouse7 -"
  // ends unbound and not on the default button. The white-space row mixes a tab, a wide U+3000
  // space and a carriage return.
  const FileCase cases[] = {
      {"dashes unbind", "jump - -\n", Action::Jump, pair(kUnbound)},
      {"two words are ignored", "jump KeyJ\n", Action::Jump, pair(key_binding(Key::Space))},
      {"four words are ignored", "jump KeyJ - x\n", Action::Jump, pair(key_binding(Key::Space))},
      {"mouse above 4 is none", "attack Mouse7 -\n", Action::Attack, pair(kUnbound)},
      {"names are case-sensitive", "attack mouse0 -\n", Action::Attack, pair(kUnbound)},
      {"Mouse with a long tail is none", "attack Mouse01 Mouse4\n", Action::Attack, pair(kUnbound, mouse_binding(4))},
      {"Escape cannot be bound", "pause Escape -\n", Action::Pause, pair(kUnbound)},
      {"F3 cannot be bound", "pause F3 Pause\n", Action::Pause, pair(kUnbound, key_binding(Key::Pause))},
      {"carriage returns and any white space", "dodge\tKeyZ\u3000-\r\n", Action::Dodge, pair(key_binding(Key::KeyZ))},
      {"one key twice keeps the first slot", "map KeyM KeyM\n", Action::Map, pair(key_binding(Key::KeyM))},
      {"the later line counts", "talk KeyJ -\ntalk KeyL -\n", Action::Talk, pair(key_binding(Key::KeyL))},
  };
  for (const FileCase& c : cases) {
    // The rows share this one check, so the printed name is what tells which of them failed.
    EXPECT_EQ(read_keys(c.text)[c.action], c.expect) << c.name;
  }
}

TEST(KeyMapTest, AKeyTakenByTheFileLeavesTheDefaultsOfActionsNotInIt) {
  // Jump has the lower value and would win a tie for Space. It gives the key up because the file
  // names only Dodge.
  const KeyMap dodge = read_keys("dodge Space -\n");
  EXPECT_EQ(dodge[Action::Dodge], pair(key_binding(Key::Space)));
  EXPECT_EQ(dodge[Action::Jump], pair(kUnbound));

  // Only the matching slot is cleared: Forward loses KeyW, and ArrowUp stays second instead of
  // moving up.
  const KeyMap jump = read_keys("jump KeyW -\n");
  EXPECT_EQ(jump[Action::Jump], pair(key_binding(Key::KeyW)));
  EXPECT_EQ(jump[Action::Forward], pair(kUnbound, key_binding(Key::ArrowUp)));

  // Two lines for one action: the second counts, but the first line's key still left its default owner.
  const KeyMap twice = read_keys("dodge KeyE -\ndodge KeyJ -\n");
  EXPECT_EQ(twice[Action::Dodge], pair(key_binding(Key::KeyJ)));
  EXPECT_EQ(twice[Action::Interact], pair(kUnbound));
}

TEST(KeyMapTest, TwoFileLinesForOneKeyLeaveItWithTheLowerAction) {
  // Sheet's line comes first in the text, yet Back keeps KeyJ: ties go by action value, 1 against
  // 29, not by line order.
  const KeyMap map = read_keys("sheet KeyJ -\nback KeyJ KeyS\n");
  EXPECT_EQ(map[Action::Back], pair(key_binding(Key::KeyJ), key_binding(Key::KeyS)));
  EXPECT_EQ(map[Action::Sheet], pair(kUnbound));
}

TEST(KeyMapTest, UnwritableBindingsAreWrittenAsDashes) {
  KeyMap map = default_key_map();
  // Set directly on the map, since no file word parses to button 5. Both bindings have a real
  // kind, so the dashes come from the missing names and not from empty slots.
  map[Action::Jump] = {mouse_binding(5), KeyBinding{0, 200}};
  EXPECT_NE(write_keys(map).find("\njump - -\n"), std::string::npos);
}

TEST(KeyMapTest, DisplayNames) {
  // The rows take each route through `key_name`: the exact table, the Key, Digit and Numpad
  // prefixes, a word passed through unchanged, and "?" for a binding with no word.
  const struct {
    KeyBinding binding;
    const char* shown;
  } cases[] = {
      {key_binding(Key::KeyW), "W"},           {key_binding(Key::Digit1), "1"},
      {key_binding(Key::NumpadAdd), "Num Add"}, {key_binding(Key::Numpad7), "Num 7"},
      {key_binding(Key::ShiftLeft), "Left Shift"}, {key_binding(Key::ControlRight), "Right Ctrl"},
      {key_binding(Key::ArrowUp), "Up"},        {key_binding(Key::CapsLock), "Caps Lock"},
      {key_binding(Key::Space), "Space"},       {key_binding(Key::F5), "F5"},
      {mouse_binding(0), "Left click"},         {mouse_binding(2), "Right click"},
      {mouse_binding(3), "Mouse 4"},            {mouse_binding(4), "Mouse 5"},
      {mouse_binding(6), "?"},                  {kUnbound, "?"},
  };
  for (const auto& c : cases) EXPECT_EQ(key_name(c.binding.kind, c.binding.code), c.shown) << c.shown;
}

TEST(KeyMapTest, ActionLabelsFollowTheDevice) {
  KeyMap map = default_key_map();
  EXPECT_EQ(action_label(map, InputDevice::KeyboardMouse, Action::Interact), "E");
  EXPECT_EQ(action_label(map, InputDevice::Gamepad, Action::Interact), "Y");
  EXPECT_EQ(action_label(map, InputDevice::Gamepad, Action::UseItem), "RB");
  EXPECT_EQ(action_label(map, InputDevice::Gamepad, Action::Showcase), "View + LB");
  // Map has no pad word of its own, so the keyboard name shows.
  EXPECT_EQ(action_label(map, InputDevice::Gamepad, Action::Map), "M");
  EXPECT_EQ(action_label(map, InputDevice::Touch, Action::Interact), "Use");
  EXPECT_EQ(action_label(map, InputDevice::Touch, Action::UseItem), "");
  // With the first slot empty, the label must come from the second.
  map[Action::Chat] = pair(kUnbound, key_binding(Key::KeyT));
  EXPECT_EQ(action_label(map, InputDevice::KeyboardMouse, Action::Chat), "T");
  map[Action::QuickChat] = pair(kUnbound);
  EXPECT_EQ(action_label(map, InputDevice::KeyboardMouse, Action::QuickChat), "\u2014");
}

TEST(KeyLookupTest, GivesEachKeyAndButtonTheActionsBoundToIt) {
  KeyMap map = default_key_map();
  // Space is also Jump's default, so two actions now share it, which a map from `read_keys` could
  // not hold. Replacing the pair also drops KeyQ, so that key's mask must be empty.
  map[Action::Dodge] = pair(key_binding(Key::Space), mouse_binding(4));
  map[Action::Map] = pair(mouse_binding(5));  // no such button: never pressed
  const KeyLookup lookup = key_lookup(map);
  EXPECT_EQ(lookup.keys[code(Key::Space)], bit(Action::Jump) | bit(Action::Dodge));
  EXPECT_EQ(lookup.keys[code(Key::KeyW)], bit(Action::Forward));
  EXPECT_EQ(lookup.keys[code(Key::ArrowUp)], bit(Action::Forward));
  EXPECT_EQ(lookup.keys[code(Key::KeyQ)], 0u);
  EXPECT_EQ(lookup.keys[code(Key::KeyM)], 0u);
  // Unbound slots hold code 0 by default, so a lookup that ignored the kind would set their bits
  // in this entry.
  EXPECT_EQ(lookup.keys[0], 0u) << "an unbound slot names no key";
  EXPECT_EQ(lookup.buttons[0], bit(Action::Attack));
  EXPECT_EQ(lookup.buttons[4], bit(Action::Dodge));
  EXPECT_EQ(lookup.buttons[2], bit(Action::Block));

  KeyLookupCache cache;
  // Each result is read in the same expression as its call, because the next lookup may overwrite
  // the object it refers to.
  EXPECT_EQ(cache.lookup(default_key_map()).keys[code(Key::KeyQ)], bit(Action::Dodge));
  EXPECT_EQ(cache.lookup(map).keys[code(Key::KeyQ)], 0u) << "a changed map is looked up afresh";
  // The map is the same as in the call before, so this answer comes from the stored lookup.
  EXPECT_EQ(cache.lookup(map).buttons[4], bit(Action::Dodge));
  // An all-unbound map equals the cache's starting state, but the cache holds another map by now
  // and must build again.
  EXPECT_EQ(cache.lookup(KeyMap{}).keys[code(Key::Space)], 0u);
}

TEST(NextSlotTest, StepsThroughOwnedSlots) {
  const std::vector<std::uint8_t> owned = {0, 2, 5};
  // Slot 3 is not owned, so the step goes to the nearest owned slot on the side it points to.
  EXPECT_EQ(next_slot(owned, 3, 1), 5);
  EXPECT_EQ(next_slot(owned, 3, -1), 2);
  EXPECT_EQ(next_slot(owned, 5, 1), 0);
  EXPECT_EQ(next_slot(owned, 0, -1), 5);
  // A step may pass the end by more than one place: from place 1, 1 + 4 = 5 and 5 % 3 = 2, which
  // holds slot 5.
  EXPECT_EQ(next_slot(owned, 2, 4), 5);
  EXPECT_EQ(next_slot(owned, 7, 1), 0);
  EXPECT_EQ(next_slot(owned, 7, -1), 5);
  // Slot 1 is below both owned slots, so a backward step finds nothing lower and wraps to the
  // last.
  EXPECT_EQ(next_slot(std::vector<std::uint8_t>{3, 4}, 1, -1), 4);
  EXPECT_EQ(next_slot({}, 0, 1), std::nullopt);
}

}  // namespace
}  // namespace ov_app::play::input_map
