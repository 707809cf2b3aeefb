/*
 * Turns key bindings into display texts and applies a finished capture to a key map. Captures keep
 * a binding from being held by two slots: whichever slot had the new binding receives the target's
 * old one, which may be empty. The returned notice names the other action involved, using the
 * caption table.
 */
#include "ov_app/screens/settings/bindings.hpp"

#include "ov_app/controls/key_label.hpp"
#include "ov_devices/input/keys.hpp"

#include <fmt/format.h>

namespace ov_app::ui::screens::settings {
namespace {

// Looked up by action number, so the order here must follow that of Action; a text out of place
// would label the wrong action.
constexpr std::array<std::string_view, kActionCount> kCaptions = {
    "Move forward", "Move back", "Move left", "Move right", "Sprint", "Crouch", "Jump", "Dodge", "Attack",
    "Block / parry", "Use (mount, open, talk, revive)", "Call your horse", "Sword", "Bow",
    "Spell 1 (the book\xE2\x80\x99s first page)", "Spell 2", "Spell 3", "Spell 4", "Spell 5", "Spell 6",
    "Draw / sheathe", "Inventory", "Use quick item", "Next quick item", "Chat", "Quick messages (hold)",
    "Push to talk (hold)", "Emotes (hold, point, let go)", "World map", "Character sheet", "Mute sound",
    "First / third person view", "Showcase turn (the camera circles you)", "Pause",
};

std::string display(const KeyBinding& b) {
  return b.none() ? std::string() : play::input_map::key_name(b.kind, b.code);
}

bool fixed(const KeyBinding& b) {
  namespace keys = ov_platform::input::keys;
  // The kind is compared before the codes, so a mouse button whose number equals one of these key
  // codes is not caught here.
  if (b.kind == kKeyKind &&
      (b.code == keys::code(keys::Key::Escape) || b.code == keys::code(keys::Key::F3))) {
    return true;
  }
  return key_label(b.kind, b.code) == "-";
}

}  // namespace

std::string_view action_caption(std::size_t action) { return action < kActionCount ? kCaptions[action] : ""; }

void slot_texts(const KeyMap& map, SlotTexts& out) {
  for (std::size_t a = 0; a < kActionCount; ++a) {
    out[a].first = display(map.slots[a][0]);
    out[a].second = display(map.slots[a][1]);
  }
}

// Actions without a binding add nothing, so the result can be shorter than `actions` and its
// positions need not match.
std::vector<std::string> first_key_labels(std::span<const Action> actions, const KeyMap& map) {
  std::vector<std::string> labels;
  for (const Action action : actions) {
    const auto& slots = map[action];
    if (!slots[0].none()) {
      labels.push_back(display(slots[0]));
    } else if (!slots[1].none()) {
      labels.push_back(display(slots[1]));
    }
  }
  return labels;
}

std::optional<std::string> apply_capture(KeyMap& map, std::size_t action, std::size_t slot,
                                         const CaptureResult& result) {
  if (action >= kActionCount || slot > 1) return std::nullopt;
  KeyBinding& target = map.slots[action][slot];
  switch (result.kind) {
    case CaptureResult::Kind::Cancel:
      return std::nullopt;
    case CaptureResult::Kind::Clear:
      target = play::input_map::kUnbound;
      return std::nullopt;
    case CaptureResult::Kind::Bind:
      break;
  }
  const KeyBinding b = result.binding;
  if (fixed(b)) return fmt::format("{} is fixed", play::input_map::key_name(b.kind, b.code));
  // This early return also means that the loop below cannot meet the target itself.
  if (target == b) return std::nullopt;
  const KeyBinding old = target;
  std::optional<std::size_t> other;
  for (std::size_t a = 0; a < kActionCount; ++a) {
    for (std::size_t s = 0; s < 2; ++s) {
      if (map.slots[a][s] == b) {
        // If Jump holds Space and captures Dodge's Q, Dodge gets Space. If the captured slot was
        // empty, Dodge's slot becomes empty instead.
        map.slots[a][s] = old;
        // A trade between the action's own two slots leaves `other` unset and so gives no notice.
        if (a != action) other = a;
      }
    }
  }
  // Written after the loop; earlier, the search would find the new binding here and put the old
  // one back.
  target = b;
  if (!other) return std::nullopt;
  return fmt::format("{} {}", old.none() ? "taken from" : "swapped with", kCaptions[*other]);
}

}  // namespace ov_app::ui::screens::settings
