// This file defines the key map: the player's 34 actions (`Action`), the two bindings each may have
// (`KeyBinding`, `KeyMap`), the default bindings, the `keys.txt` text that keeps them (`read_keys`,
// `write_keys`), the names the player sees for a binding (`key_name`, `action_label`) and the weapon-slot
// stepping that the wheel, the pad and the touch button share (`next_slot`).
//
// How bound keys become presses and held actions each frame is `ov_app::controls::action_input`'s.
#pragma once

#include "ov_app/controls/key_label.hpp"
#include "ov_devices/input.hpp"
#include "ov_devices/input/keys.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ov_app::play::input_map {

// The player's actions. The value is the action's line in `keys.txt`, the order in which binding conflicts
// are settled (the lower value wins) and its bit in the action masks.
enum class Action : std::uint8_t {
  Forward, Back, Left, Right, Sprint, Crouch, Jump, Dodge, Attack, Block, Interact, CallHorse,
  Weapon1, Weapon2, Weapon3, Weapon4, Weapon5, Weapon6, Weapon7, Weapon8,
  Sheathe, Inventory, UseItem, NextItem, Chat, QuickChat, Talk, Emote, Map, Sheet, Mute, ThirdPerson,
  Showcase, Pause,
};
inline constexpr std::size_t kActionCount = 34;

// The action's index, its bit number in the action masks.
constexpr std::size_t index(Action action) { return static_cast<std::size_t>(action); }
// The action's bit in a 64-bit action mask.
constexpr std::uint64_t bit(Action action) { return std::uint64_t{1} << index(action); }

// The word of an action in `keys.txt` ("forward", "callHorse").
std::string_view action_name(Action action);
// The action a `keys.txt` word names, compared exactly.
std::optional<Action> action_from_name(std::string_view name);

// One binding: a keyboard key (its `ov_platform::input::keys` code), a mouse button (0 to 4) or none.
struct KeyBinding {
  std::uint8_t kind = ui::screens::settings::kNoneKind;  // 0 key, 1 mouse button, 2 none
  std::uint8_t code = 0;  // meaningless for none
  bool none() const { return kind == ui::screens::settings::kNoneKind; }
  friend bool operator==(const KeyBinding& a, const KeyBinding& b) {
    return a.kind == b.kind && (a.none() || a.code == b.code);
  }
};
KeyBinding key_binding(ov_platform::input::keys::Key key);
KeyBinding mouse_binding(std::uint8_t button);
inline constexpr KeyBinding kUnbound{};

// Each action's first and second binding, in `Action` order.
struct KeyMap {
  std::array<std::array<KeyBinding, 2>, kActionCount> slots{};
  const std::array<KeyBinding, 2>& operator[](Action action) const { return slots[index(action)]; }
  std::array<KeyBinding, 2>& operator[](Action action) { return slots[index(action)]; }
  friend bool operator==(const KeyMap&, const KeyMap&) = default;
};

// The actions each keyboard key and each mouse button is bound to under a key map (bit n for `Action` n), so
// that a frame's keys are read without walking the map.
struct KeyLookup {
  std::array<std::uint64_t, 256> keys{};  // by key code
  std::array<std::uint64_t, ui::screens::settings::kLastMouseButton + 1> buttons{};
};
KeyLookup key_lookup(const KeyMap& map);

// The lookup of the key map last asked for, made again only when the map differs from the one it was made
// from.
class KeyLookupCache {
 public:
  const KeyLookup& lookup(const KeyMap& map);

 private:
  KeyMap map_;         // every action unbound until first asked
  KeyLookup lookup_;   // of `map_`
};

// The bindings a new game starts with and the reader of `keys.txt` starts from.
const KeyMap& default_key_map();

// The key map a `keys.txt` text holds. Lines of another shape, unknown actions and unknown key names are
// skipped; actions the file does not name keep their defaults except for keys a line of the file took;
// every key or button ends on at most one slot, the earliest action keeping it. Escape and F3 cannot be
// bound.
KeyMap read_keys(std::string_view text);

// The `keys.txt` text of a key map: 34 lines "action first second\n" in action order.
std::string write_keys(const KeyMap& map);

// The name the player sees for a binding: "W", "Left click", "Left Shift", "Num Add", "Space"; "?" for none.
std::string key_name(std::uint8_t kind, std::uint8_t code);

// The label of the key that does `action` on `device`: the pad's and touch's own words for a few actions,
// else the name of the first binding, the second when the first is none, "—" when both are.
std::string action_label(const KeyMap& map, ov_platform::input::InputDevice device, Action action);

// The slot a step of `step` goes to from `current` through the owned `slots` (ascending): with the current
// slot owned, its neighbour `step` places on, wrapping; else the first owned slot above it (forward) or the
// last below it (back), wrapping to the other end. Nothing when nothing is owned.
std::optional<std::uint8_t> next_slot(std::span<const std::uint8_t> slots, std::uint8_t current, int step);

}  // namespace ov_app::play::input_map
