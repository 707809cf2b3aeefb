/*
 * Turns `keys.txt` text into a key map and back, and derives from a map the action masks and the
 * on-screen names. Reading starts from the built-in defaults, lets the file's lines displace them,
 * then settles conflicts in action order. A map assembled by other means may still bind one key
 * twice, so `key_lookup` lets several actions share a key. The action's numeric value ties the
 * parts together: it indexes the name table, the map's slots and the mask bits.
 */
#include "ov_app/controls/input_map.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/utf8.hpp"
#include "ov_devices/input/keys.hpp"

#include <fmt/format.h>

#include <cstring>
#include <type_traits>
#include <vector>

namespace ov_app::play::input_map {
namespace {

namespace label = ui::screens::settings;
using ov_platform::input::InputDevice;
using ov_platform::input::keys::Key;

// The order must follow `Action`: `action_name` and `write_keys` index this table, and
// `action_from_name` casts a position back to an action. Changing a word makes file lines that use
// the old one be skipped.
constexpr std::array<std::string_view, kActionCount> kActionNames = {
    "forward", "back",     "left",      "right",     "sprint",   "crouch",   "jump",    "dodge",
    "attack",  "block",    "interact",  "callHorse", "weapon1",  "weapon2",  "weapon3", "weapon4",
    "weapon5", "weapon6",  "weapon7",   "weapon8",   "sheathe",  "inventory", "useItem", "nextItem",
    "chat",    "quickChat", "talk",     "emote",     "map",      "sheet",    "mute",    "thirdPerson",
    "showcase", "pause",
};
static_assert(kActionNames[index(Action::Pause)] == "pause", "one name per action, in action order");

// No key or button is used twice here. `read_keys` clears repeats, so a key given to two actions
// would be lost by the later one even when reading an empty file.
KeyMap make_defaults() {
  KeyMap map;
  const auto both = [&](Action action, KeyBinding first, KeyBinding second = kUnbound) {
    map[action] = {first, second};
  };
  both(Action::Forward, key_binding(Key::KeyW), key_binding(Key::ArrowUp));
  both(Action::Back, key_binding(Key::KeyS), key_binding(Key::ArrowDown));
  both(Action::Left, key_binding(Key::KeyA), key_binding(Key::ArrowLeft));
  both(Action::Right, key_binding(Key::KeyD), key_binding(Key::ArrowRight));
  both(Action::Sprint, key_binding(Key::ShiftLeft), key_binding(Key::ShiftRight));
  both(Action::Crouch, key_binding(Key::KeyC), key_binding(Key::ControlLeft));
  both(Action::Jump, key_binding(Key::Space));
  both(Action::Dodge, key_binding(Key::KeyQ));
  both(Action::Attack, mouse_binding(0));
  both(Action::Block, mouse_binding(2));
  both(Action::Interact, key_binding(Key::KeyE));
  both(Action::CallHorse, key_binding(Key::KeyH));
  for (std::uint8_t k = 0; k < 8; ++k) {
    // Relies on the weapon actions and the digit key codes both being consecutive: k = 2 gives
    // Weapon3 the code two above Digit1.
    map.slots[index(Action::Weapon1) + k][0] = {label::kKeyKind, static_cast<std::uint8_t>(code(Key::Digit1) + k)};
  }
  both(Action::Sheathe, key_binding(Key::KeyX));
  both(Action::Inventory, key_binding(Key::Tab), key_binding(Key::KeyI));
  both(Action::UseItem, key_binding(Key::KeyF));
  both(Action::NextItem, key_binding(Key::KeyR));
  both(Action::Chat, key_binding(Key::Enter), key_binding(Key::KeyT));
  both(Action::QuickChat, key_binding(Key::KeyB));
  both(Action::Talk, key_binding(Key::KeyV));
  both(Action::Emote, key_binding(Key::KeyG));
  both(Action::Map, key_binding(Key::KeyM));
  both(Action::Sheet, key_binding(Key::KeyK));
  both(Action::Mute, key_binding(Key::KeyN));
  both(Action::ThirdPerson, key_binding(Key::KeyP));
  both(Action::Showcase, key_binding(Key::KeyO));
  both(Action::Pause, key_binding(Key::Pause));
  return map;
}

// A binding word of `keys.txt`: a key name, "Mouse0" to "Mouse4", anything else none. A word that starts
// with "Mouse" is never looked up as a key.
KeyBinding parse_word(std::string_view word) {
  if (word.size() >= 5 && word.starts_with("Mouse")) {
    // Exactly one digit may follow, 0 to 4: "Mouse3" gives button 3, while "Mouse7", "Mouse01" and
    // a bare "Mouse" come back unbound.
    if (word.size() == 6 && word[5] >= '0' && word[5] <= '0' + label::kLastMouseButton) {
      return mouse_binding(static_cast<std::uint8_t>(word[5] - '0'));
    }
    return kUnbound;
  }
  // The "-" of an empty slot has no branch of its own: it is no key name, so it falls through to
  // unbound.
  if (const std::optional<std::uint8_t> key = ov_platform::input::keys::key_from_name(word)) {
    return {label::kKeyKind, *key};
  }
  return kUnbound;
}

// Escape opens the menus and F3 the debug view wherever the key map says otherwise; neither can be bound.
KeyBinding bindable(KeyBinding binding) {
  // The kind is tested first because mouse buttons and keys share the same code numbers.
  if (binding.kind == label::kKeyKind &&
      (binding.code == code(Key::Escape) || binding.code == code(Key::F3))) {
    return kUnbound;
  }
  return binding;
}

// A line that named a known action. These are kept one by one, not just per action, because a line
// that a later one overrides still takes its keys from the defaults.
struct FileLine {
  Action action;
  std::array<KeyBinding, 2> words;  // as written, before Escape and F3 are refused
};

// Key and mouse-button identities for "kept already": one bit per key code and per button.
struct Taken {
  std::array<bool, 256 + 8> used{};
  // Buttons sit after the 256 key codes: key 4 is place 4, button 4 is place 260. Callers must
  // skip unbound slots first, since each kind other than key is treated as a button here.
  std::size_t slot(KeyBinding b) const { return b.kind == label::kKeyKind ? b.code : 256u + b.code; }
  bool has(KeyBinding b) const { return used[slot(b)]; }
  void add(KeyBinding b) { used[slot(b)] = true; }
};

}  // namespace

KeyBinding key_binding(Key key) { return {label::kKeyKind, code(key)}; }
// The number is not checked here; `key_lookup` passes over a button above 4 and `key_label` writes
// it as "-".
KeyBinding mouse_binding(std::uint8_t button) { return {label::kMouseKind, button}; }

std::string_view action_name(Action action) { return kActionNames[index(action)]; }

std::optional<Action> action_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kActionCount; ++i) {
    if (kActionNames[i] == name) return static_cast<Action>(i);
  }
  return std::nullopt;
}

// Built on the first call and shared afterwards, so a caller that wants to alter the defaults must
// copy them, as `read_keys` does.
const KeyMap& default_key_map() {
  static const KeyMap defaults = make_defaults();
  return defaults;
}

KeyLookup key_lookup(const KeyMap& map) {
  KeyLookup lookup;
  for (std::size_t a = 0; a < kActionCount; ++a) {
    for (const KeyBinding& b : map.slots[a]) {
      if (b.kind == label::kKeyKind) {
        // The 1 has to be 64 bits wide before the shift, since `a` goes up to 33. Masks are OR-ed
        // so that actions sharing a key all show: Jump (6) and Dodge (7) on Space give 64 + 128 =
        // 192.
        lookup.keys[b.code] |= std::uint64_t{1} << a;
      } else if (b.kind == label::kMouseKind && b.code < lookup.buttons.size()) {
        lookup.buttons[b.code] |= std::uint64_t{1} << a;
      }
    }
  }
  return lookup;
}

// The result refers to the cache's own member, so a later call with a different map changes what
// an earlier reference shows.
const KeyLookup& KeyLookupCache::lookup(const KeyMap& map) {
  // Compared byte for byte, which is quicker than binding by binding: maps with equal bytes are equal, and
  // an unbound slot's stray code at worst makes the same lookup again.
  static_assert(std::has_unique_object_representations_v<KeyMap>);
  // No "filled yet" flag is needed: at first `map_` is all unbound and `lookup_` all zero, which
  // already match each other.
  if (std::memcmp(&map, &map_, sizeof(KeyMap)) != 0) {
    map_ = map;
    lookup_ = key_lookup(map);
  }
  return lookup_;
}

// Works in three steps: collect the lines, clear the defaults they displace, then install the
// file's bindings and drop repeats.
KeyMap read_keys(std::string_view text) {
  // The last line for an action wins. An empty entry means that the file never named the action,
  // which is different from naming it with two unbound words.
  std::array<std::optional<std::array<KeyBinding, 2>>, kActionCount> in_file{};
  std::vector<FileLine> lines;
  for (const std::string_view line : ov_base::split_lines(text)) {
    const std::vector<std::string_view> words = ov_base::split_whitespace(line);
    if (words.size() != 3) continue;
    const std::optional<Action> action = action_from_name(words[0]);
    if (!action) continue;
    const FileLine read{*action, {parse_word(words[1]), parse_word(words[2])}};
    in_file[index(*action)] = std::array{bindable(read.words[0]), bindable(read.words[1])};
    lines.push_back(read);
  }

  KeyMap map = default_key_map();
  // A key a line of the file names leaves the defaults of the actions the file does not name.
  for (const FileLine& line : lines) {
    for (const KeyBinding word : line.words) {
      if (word.none()) continue;
      for (std::size_t a = 0; a < kActionCount; ++a) {
        // Named actions are passed over because their slots are replaced whole below. For "dodge
        // Space -" alone, Jump loses Space here; without this step Jump, having the lower value,
        // would win the key back in the next loop.
        if (in_file[a]) continue;
        for (KeyBinding& slot : map.slots[a]) {
          if (slot == word) slot = kUnbound;
        }
      }
    }
  }
  Taken taken;
  for (std::size_t a = 0; a < kActionCount; ++a) {
    // Installing and checking can share one walk, because an action's slots are final once the
    // walk has passed them.
    if (in_file[a]) map.slots[a] = *in_file[a];
    for (KeyBinding& slot : map.slots[a]) {
      if (slot.none()) continue;
      if (taken.has(slot)) {
        // This also covers a repeat within one action: "map KeyM KeyM" keeps only the first slot.
        slot = kUnbound;
      } else {
        taken.add(slot);
      }
    }
  }
  return map;
}

// `key_label` gives "-" rather than an empty word, so each line has the three words that
// `read_keys` demands.
std::string write_keys(const KeyMap& map) {
  std::string text;
  for (std::size_t a = 0; a < kActionCount; ++a) {
    const auto& [first, second] = map.slots[a];
    fmt::format_to(std::back_inserter(text), "{} {} {}\n", kActionNames[a], label::key_label(first.kind, first.code),
                   label::key_label(second.kind, second.code));
  }
  return text;
}

std::string key_name(std::uint8_t kind, std::uint8_t code) {
  const std::string word = label::key_label(kind, code);
  if (word == "-") return "?";
  struct Shown {
    std::string_view word, shown;
  };
  // Side buttons are counted from one for the player, so the file's "Mouse3" is shown as "Mouse
  // 4".
  static constexpr Shown kShown[] = {
      {"Mouse0", "Left click"},   {"Mouse1", "Middle click"},  {"Mouse2", "Right click"},
      {"Mouse3", "Mouse 4"},      {"Mouse4", "Mouse 5"},       {"ShiftLeft", "Left Shift"},
      {"ShiftRight", "Right Shift"}, {"ControlLeft", "Left Ctrl"}, {"ControlRight", "Right Ctrl"},
      {"AltLeft", "Left Alt"},    {"AltRight", "Right Alt"},   {"MetaLeft", "Left Meta"},
      {"MetaRight", "Right Meta"}, {"CapsLock", "Caps Lock"},  {"ArrowUp", "Up"},
      {"ArrowDown", "Down"},      {"ArrowLeft", "Left"},       {"ArrowRight", "Right"},
  };
  for (const Shown& s : kShown) {
    if (s.word == word) return std::string(s.shown);
  }
  const std::string_view w = word;
  // "KeyW" becomes "W", "Digit1" becomes "1" and "Numpad7" becomes "Num 7"; words such as "Space"
  // and "F5" pass through as they are.
  if (w.starts_with("Key")) return std::string(w.substr(3));
  if (w.starts_with("Digit")) return std::string(w.substr(5));
  if (w.starts_with("Numpad")) return fmt::format("Num {}", w.substr(6));
  return word;
}

// Pad and touch words are fixed and ignore the map. Other actions leave the switch and get their
// keyboard or mouse name even on those devices, so Map on a pad reads "M" by default.
std::string action_label(const KeyMap& map, InputDevice device, Action action) {
  switch (device) {
    case InputDevice::Gamepad:
      if (action == Action::Interact) return "Y";
      if (action == Action::UseItem) return "RB";
      if (action == Action::Showcase) return "View + LB";
      break;
    case InputDevice::Touch:
      if (action == Action::Interact) return "Use";
      if (action == Action::UseItem) return "";
      break;
    case InputDevice::KeyboardMouse:
      break;
    default:
      ov_base::fatal(fmt::format("unknown input device {}", static_cast<int>(device)));
  }
  for (const KeyBinding& binding : map[action]) {
    if (!binding.none()) return key_name(binding.kind, binding.code);
  }
  return "\u2014";
}

std::optional<std::uint8_t> next_slot(std::span<const std::uint8_t> slots, std::uint8_t current, int step) {
  if (slots.empty()) return std::nullopt;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i] != current) continue;
    const auto n = static_cast<std::int64_t>(slots.size());
    // The remainder of a negative number is negative or zero in C++, so n is added and the
    // remainder taken again. From place 0 of three with step -1: -1, then 2, the last slot.
    const std::int64_t at = ((static_cast<std::int64_t>(i) + step) % n + n) % n;
    return slots[static_cast<std::size_t>(at)];
  }
  // With the current slot not owned, only the direction of `step` counts, not its size; 0 goes the
  // backward way.
  if (step >= 1) {
    for (const std::uint8_t s : slots) {
      if (s > current) return s;
    }
    return slots.front();
  }
  // The test comes before the decrement, so the unsigned index visits 0 and then stops. With slots
  // 0, 2, 5 and current 3 the result is 2.
  for (std::size_t i = slots.size(); i-- > 0;) {
    if (slots[i] < current) return slots[i];
  }
  return slots.back();
}

}  // namespace ov_app::play::input_map
