/*
 * Turns one frame's fight state into the overlay a player sees when down, fallen or defeated. The
 * step first picks a mode and its numbers, then compares them and the key labels with what the
 * overlay already holds, and rewrites title and pieces only on a difference. The overlay is thus
 * both the output and the memory of the last rebuild, so the same object must be passed in on each
 * frame.
 */
#include "ov_app/hud/fallen.hpp"

#include "ov_rules/talk/words.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ov_app::play::hud::fallen {
namespace {

// Whole seconds left of `limit` after `spent`, rounded up, within 0..2^32-1.
std::uint32_t seconds_left(std::uint32_t limit, double spent) {
  // Rounding up keeps a started second on show: limit 60 with 48.8 spent leaves 11.2, given as 12.
  const double left = std::ceil(static_cast<double>(limit) - spent);
  // The negated test also catches a not-a-number, which must not reach the integer cast below.
  if (!(left > 0.0)) return 0;
  if (left >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(left);
}

std::string_view member_name(std::span<const Member> members, std::uint32_t id) {
  const auto it = std::find_if(members.begin(), members.end(), [&](const Member& m) { return m.id == id; });
  // An id that is not in the list still gets a name, so the title never ends in a blank.
  return it != members.end() ? it->name : std::string_view("Knight");
}

}  // namespace

void step_fallen(FallenOverlay& o, const FallenInput& in) {
  std::uint8_t mode = kHidden;
  std::uint8_t sub = 0;
  std::uint32_t countdown = 0;
  std::uint32_t respawn_in = 0;
  // The bar is reset ahead of the early returns below, so it follows the input even on frames that
  // rebuild nothing.
  o.progress_shown = 0;
  o.progress = 0.0f;
  // A decided outcome goes before the life state, so even a player still standing sees the defeat
  // screen.
  if (in.outcome != 2) {
    mode = kEveryoneFallen;
    sub = in.outcome;
  } else if (in.life_state == kDown) {
    mode = kModeDown;
    countdown = seconds_left(in.bleed_out, in.state_time);
    if (in.revive > 0.0) {
      sub = 1;
      o.progress_shown = 1;
      o.progress = static_cast<float>(std::min(in.revive, 1.0));
    }
  } else if (in.life_state == kFallen) {
    mode = kWatching;
    sub = 2;
    // While watching, this holds a member's id and not seconds, so a change of watched player
    // forces a rebuild through the same comparison.
    countdown = in.watched;
    respawn_in = seconds_left(in.respawn_wait, in.state_time);
  }
  // The overlay keeps its own copies of the labels, as the input only lends views; a rebound key
  // shows up here as a difference.
  const bool labels_same = o.use_label == in.use_label && o.attack_label == in.attack_label;
  if (labels_same && mode == o.mode) {
    if (mode == kHidden) return;
    if (mode == kEveryoneFallen && sub == o.sub) return;
    if (mode == kModeDown && sub == o.sub && countdown == o.countdown) return;
    if (mode == kWatching && respawn_in == o.respawn_in && countdown == o.countdown) return;
  }
  o.mode = mode;
  o.sub = sub;
  o.countdown = countdown;
  o.respawn_in = respawn_in;
  if (!labels_same) {
    o.use_label.assign(in.use_label);
    o.attack_label.assign(in.attack_label);
  }
  o.title.clear();
  o.pieces.clear();
  o.blocks_view = mode == kEveryoneFallen || mode == kModeDown;
  switch (mode) {
    case kEveryoneFallen:
      o.title = "Defeated";
      o.pieces.push_back({PieceKind::Text, sub == 1 ? "Everyone has fallen. The game is over."
                                                    : "Everyone has fallen. The run starts over in a moment\u2026"});
      return;
    case kModeDown: {
      o.title = "You\u2019re down";
      std::string text = sub == 1       ? std::string("Being revived\u2026")
                         : in.revives ? fmt::format("A teammate can revive you \u00b7 {}s", countdown)
                                      : fmt::format("No revives in this game \u00b7 {}s", countdown);
      o.pieces.push_back({PieceKind::Text, std::move(text)});
      return;
    }
    case kWatching:
      // Id 0 means nobody is watched, which also drops the "next player" pieces below.
      o.title = countdown != 0 ? fmt::format("Watching {}", member_name(in.members, countdown)) : "Spectating";
      if (!in.respawn) {
        o.pieces.push_back({PieceKind::Text, "No respawns in this game"});
      } else if (respawn_in > 0) {
        o.pieces.push_back({PieceKind::Action, fmt::format("Respawn at the shrine in {}s", respawn_in)});
      } else {
        o.pieces.push_back({PieceKind::Key, o.use_label});
        o.pieces.push_back({PieceKind::Action, "Respawn at the shrine"});
      }
      if (countdown != 0) {
        o.pieces.push_back({PieceKind::Text, " \u00b7 "});
        o.pieces.push_back({PieceKind::Key, o.attack_label});
        o.pieces.push_back({PieceKind::Text, "next player"});
      }
      return;
    default: return;  // hidden: title and pieces stay empty
  }
}

std::string pack_words(std::uint32_t gold, std::uint32_t things) {
  return ov_rules::talk::words::list_and(gold, things);
}

}  // namespace ov_app::play::hud::fallen
