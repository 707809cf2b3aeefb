// This file defines what the HUD tells a player who is out of the fight: knocked down and waiting for a
// teammate, fallen and watching the others, everyone fallen, or fallen with the pack left behind. The
// `FallenOverlay` is rebuilt only when something shown in it changes (about once a second while a countdown
// runs); the revive bar is refreshed every frame. `step_fallen` runs once a frame after the notices.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::play::hud::fallen {

// The life states of the player's fight record.
inline constexpr std::uint8_t kDown = 11;
inline constexpr std::uint8_t kFallen = 12;      // fallen while others play on
inline constexpr std::uint8_t kFallenAway = 13;  // fallen, to wake elsewhere with the pack left behind

// The overlay's modes.
inline constexpr std::uint8_t kEveryoneFallen = 0;
inline constexpr std::uint8_t kModeDown = 1;
inline constexpr std::uint8_t kWatching = 2;
inline constexpr std::uint8_t kHidden = 255;

enum class PieceKind : std::uint8_t { Key, Text, Action };

struct OverlayPiece {
  PieceKind kind = PieceKind::Text;
  std::string text;
  friend bool operator==(const OverlayPiece&, const OverlayPiece&) = default;
};

struct FallenOverlay {
  std::string title;
  std::vector<OverlayPiece> pieces;
  std::string use_label;
  std::string attack_label;
  std::uint32_t progress_shown = 0;
  float progress = 0;
  std::uint8_t mode = kHidden;
  std::uint8_t sub = 0;
  std::uint32_t countdown = 0;  // down: bleed-out seconds left; watching: the watched member's id
  std::uint32_t respawn_in = 0;
  bool blocks_view = false;
};

// A party member as the overlay names it.
struct Member {
  std::string_view name;
  std::uint32_t id = 0;
};

// What one frame of the overlay reads; the defaults are those of a game without a party.
struct FallenInput {
  std::optional<std::uint8_t> life_state;  // none without the entity or its fight record
  double state_time = 0.0;                 // seconds in the life state
  double revive = 0.0;                     // a teammate's revive progress
  std::uint8_t outcome = 2;                // 0 the run starts over, 1 the game is over, 2 nothing decided
  std::uint32_t watched = 0;               // the watched member's simulation id; 0 nobody
  std::span<const Member> members;
  std::uint32_t bleed_out = 0;     // whole seconds
  std::uint32_t respawn_wait = 0;  // whole seconds
  bool revives = false;
  bool respawn = true;  // false when respawning is "never"
  std::string_view use_label;
  std::string_view attack_label;
};

// One frame of the overlay.
void step_fallen(FallenOverlay& overlay, const FallenInput& input);

// The pack's words on the fallen screen: "5 gold and 2 things", "1 thing", "nothing".
std::string pack_words(std::uint32_t gold, std::uint32_t things);

}  // namespace ov_app::play::hud::fallen
