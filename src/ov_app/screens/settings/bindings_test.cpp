/*
 * Checks captures against the default key map, along with the label lists and slot texts. The
 * capture table lists just the slots that should change, and whole maps are compared, so an
 * unwanted change elsewhere fails too. A second test applies many captures to one map to show that
 * no binding ends up held twice.
 */
#include "ov_app/screens/settings/bindings.hpp"

#include "ov_devices/input/keys.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace ov_app::ui::screens::settings {
namespace {

using ov_platform::input::keys::Key;
using play::input_map::default_key_map;
using play::input_map::key_binding;
using play::input_map::mouse_binding;

std::size_t at(Action a) { return play::input_map::index(a); }

CaptureResult bind(KeyBinding b) { return {CaptureResult::Kind::Bind, b}; }

// One capture made on a fresh default map, with the notice and the slot changes it should produce;
// an empty `changed` means that the map must stay as it was.
struct CaptureCase {
  const char* name;
  Action action;
  std::size_t slot;
  CaptureResult result;
  std::optional<std::string> notice;
  // The slots that change, with their new bindings; every other slot keeps its default.
  std::vector<std::tuple<Action, std::size_t, KeyBinding>> changed;
};

// The expectations rest on the defaults: Jump holds Space with an empty second slot, Dodge holds
// Q, Forward holds W and the up arrow, and Attack holds mouse button 0. Changing those defaults
// means changing these cases.
TEST(SettingsBindingsTest, CapturesSwapTakeOverTradeOrStayFixed) {
  const KeyBinding q = key_binding(Key::KeyQ), space = key_binding(Key::Space);
  const KeyBinding w = key_binding(Key::KeyW), up = key_binding(Key::ArrowUp);
  const std::vector<CaptureCase> cases = {
      {"jump takes dodge's key by a swap", Action::Jump, 0, bind(q), "swapped with Dodge",
       {{Action::Jump, 0, q}, {Action::Dodge, 0, space}}},
      {"an empty slot takes the key over", Action::Jump, 1, bind(q), "taken from Dodge",
       {{Action::Jump, 1, q}, {Action::Dodge, 0, play::input_map::kUnbound}}},
      {"the action's own slots trade", Action::Forward, 0, bind(up), std::nullopt,
       {{Action::Forward, 0, up}, {Action::Forward, 1, w}}},
      {"F3 is fixed", Action::Jump, 0, bind(key_binding(Key::F3)), "F3 is fixed", {}},
      {"Escape is fixed when bound directly", Action::Jump, 0, bind(key_binding(Key::Escape)), "Esc is fixed", {}},
      {"a sixth mouse button has no name", Action::Attack, 1, bind(mouse_binding(5)), "? is fixed", {}},
      {"the slot's own key changes nothing", Action::Jump, 0, bind(space), std::nullopt, {}},
      {"clear empties the slot", Action::Jump, 0, {CaptureResult::Kind::Clear, {}}, std::nullopt,
       {{Action::Jump, 0, play::input_map::kUnbound}}},
      {"cancel changes nothing", Action::Jump, 0, {CaptureResult::Kind::Cancel, {}}, std::nullopt, {}},
      {"a mouse button moves like a key", Action::Jump, 0, bind(mouse_binding(0)), "swapped with Attack",
       {{Action::Jump, 0, mouse_binding(0)}, {Action::Attack, 0, space}}},
  };
  for (const CaptureCase& c : cases) {
    // A new map for each case keeps one capture from affecting the next.
    KeyMap map = default_key_map();
    const auto notice = apply_capture(map, at(c.action), c.slot, c.result);
    if (c.notice && c.notice->find("Esc") != std::string::npos) {
      // The display name of Escape is the key map's; only its ending is fixed here.
      ASSERT_TRUE(notice.has_value()) << c.name;
      EXPECT_TRUE(notice->ends_with(" is fixed")) << c.name;
    } else {
      EXPECT_EQ(notice, c.notice) << c.name;
    }
    KeyMap expected = default_key_map();
    // Starts from the defaults and overwrites the listed slots, which gives the full map to
    // compare with.
    for (const auto& [action, slot, binding] : c.changed) expected[action][slot] = binding;
    EXPECT_EQ(map, expected) << c.name;
  }
}

TEST(SettingsBindingsTest, NoBindingEndsOnTwoSlots) {
  // The map is kept across the loop, so each capture works on the result of all earlier swaps.
  KeyMap map = default_key_map();
  // Every key in turn onto one slot: each binding stays held once.
  for (std::uint8_t code = 0; code < ov_platform::input::keys::kKeyCount; ++code) {
    // Even codes go to the first slot and odd codes to the second, so both positions are
    // exercised. Fixed keys are refused and leave the map unchanged.
    apply_capture(map, at(Action::Sheet), code % 2, bind(KeyBinding{0, code}));
    for (std::size_t a = 0; a < kActionCount; ++a) {
      for (std::size_t s = 0; s < 2; ++s) {
        // Empty slots are equal to one another, so they have to be left out of the duplicate
        // check.
        if (map.slots[a][s].none()) continue;
        for (std::size_t b = 0; b < kActionCount; ++b) {
          for (std::size_t t = 0; t < 2; ++t) {
            if (a == b && s == t) continue;
            // The cast makes the failure message print the code as a number, where a std::uint8_t
            // would be printed as a character.
            ASSERT_FALSE(map.slots[a][s] == map.slots[b][t]) << "key " << int(code);
          }
        }
      }
    }
  }
}

TEST(SettingsBindingsTest, FirstKeyLabelsSkipActionsWithoutKeys) {
  const KeyMap map = default_key_map();
  // The order is forward, left, back, right, and the labels must come out as W, A, S, D: the list
  // given decides the order.
  const std::array move = {Action::Forward, Action::Left, Action::Back, Action::Right};
  const auto expected = std::vector<std::string>{
      play::input_map::key_name(0, ov_platform::input::keys::code(Key::KeyW)),
      play::input_map::key_name(0, ov_platform::input::keys::code(Key::KeyA)),
      play::input_map::key_name(0, ov_platform::input::keys::code(Key::KeyS)),
      play::input_map::key_name(0, ov_platform::input::keys::code(Key::KeyD))};
  EXPECT_EQ(first_key_labels(move, map), expected);

  KeyMap no_jump = map;
  // With both Jump slots empty the result has one label, Dodge's, and no empty text in Jump's
  // place.
  no_jump[Action::Jump] = {play::input_map::kUnbound, play::input_map::kUnbound};
  const std::array jump_dodge = {Action::Jump, Action::Dodge};
  EXPECT_EQ(first_key_labels(jump_dodge, no_jump),
            std::vector<std::string>{play::input_map::key_name(0, ov_platform::input::keys::code(Key::KeyQ))});
  // Only the second slot bound: that one is named.
  KeyMap second_only = map;
  // With W removed, the label comes from the second slot, the up arrow.
  second_only[Action::Forward][0] = play::input_map::kUnbound;
  const std::array forward = {Action::Forward};
  EXPECT_EQ(first_key_labels(forward, second_only),
            std::vector<std::string>{play::input_map::key_name(0, ov_platform::input::keys::code(Key::ArrowUp))});
}

TEST(SettingsBindingsTest, SlotTextsAreEmptyForEmptySlots) {
  SlotTexts texts;
  slot_texts(default_key_map(), texts);
  // Jump covers both outcomes: a named first slot and an empty second one.
  EXPECT_EQ(texts[at(Action::Jump)].first, play::input_map::key_name(0, ov_platform::input::keys::code(Key::Space)));
  EXPECT_EQ(texts[at(Action::Jump)].second, "");
  // An action from the middle of the caption table and its last entry would both show a shifted
  // order.
  EXPECT_EQ(action_caption(at(Action::Block)), "Block / parry");
  EXPECT_EQ(action_caption(at(Action::Pause)), "Pause");
}

}  // namespace
}  // namespace ov_app::ui::screens::settings
