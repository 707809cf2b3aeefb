// This file defines the settings screen's key bindings: the actions' labels as the Input tab shows them,
// the display texts of a key map's slots (`slot_texts`, `first_key_labels`), and the capture that turns the
// next key or button into a binding (`CaptureResult`, `apply_capture`): Escape and F3 stay fixed, a binding
// another action held moves to it as a swap (or leaves its slot empty), and the captured action's own other
// slot trades places with the target.
#pragma once

#include "ov_app/controls/input_map.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_app::ui::screens::settings {

using play::input_map::Action;
using play::input_map::KeyBinding;
using play::input_map::KeyMap;
using play::input_map::kActionCount;

// What the Input tab, the capture prompt and the notices call an action ("Move forward").
std::string_view action_caption(std::size_t action);

// The display texts of both slots of every action, an empty text for an empty slot.
using SlotTexts = std::array<std::pair<std::string, std::string>, kActionCount>;
void slot_texts(const KeyMap& map, SlotTexts& out);

// For each action in order, the display text of its first bound slot (the second when the first is empty);
// an action with both slots empty is skipped.
std::vector<std::string> first_key_labels(std::span<const Action> actions, const KeyMap& map);

// What a capture ended with.
struct CaptureResult {
  enum class Kind : std::uint8_t { Bind, Clear, Cancel };
  Kind kind = Kind::Cancel;
  KeyBinding binding{};
};

// Applies `result` to slot `slot` (0 first, 1 second) of `action` in `map`; the notice it sets, if any.
std::optional<std::string> apply_capture(KeyMap& map, std::size_t action, std::size_t slot,
                                         const CaptureResult& result);

}  // namespace ov_app::ui::screens::settings
