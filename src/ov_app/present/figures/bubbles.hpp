// This file defines the speech bubbles over people's and players' heads: three `Bubble` slots, each a trimmed
// text broken into at most four lines of 16 units (overlay text widths in font 0 at size 1.18), and a
// lifetime that grows with the text's length. `Bubbles::push` shows or refreshes a speaker's bubble; the
// game's frame code ages them (`Bubbles::age`) and the HUD step draws them.
//
// Speaker kind 0 is a simulated person, named by its person index (the index the people's lines carry in the
// simulation events and the bubbles' drawing reads back); kind 1 a player by player id; kind 2 a free slot.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/view/people_views.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ov_app::bubbles {

inline constexpr std::uint32_t kPersonSpeaker = 0;
inline constexpr std::uint32_t kPlayerSpeaker = 1;
inline constexpr std::uint32_t kFreeSlot = 2;
inline constexpr std::size_t kSlots = 3;
inline constexpr std::size_t kMaxLines = 4;
// Line breaking: overlay font 0 at this size, lines at most this wide.
inline constexpr float kTextSize = 1.18f;
inline constexpr float kLineLimit = 16.0f;

struct BubbleLine {
  std::uint16_t start = 0, end = 0;  // byte range within the text
  float width = 0;                   // measured width, the ellipsis included on a cut last line
};

struct Bubble {
  std::string text;  // trimmed
  std::uint32_t speaker_kind = kFreeSlot;
  std::uint32_t speaker = 0;
  std::array<BubbleLine, kMaxLines> lines{};
  std::uint64_t line_count = 0;
  float age = 0;       // seconds shown
  float lifetime = 0;  // the slot is free once `age` reaches it
  float visibility = 0;  // the line-of-sight fade, 0 to 1, kept from frame to frame; only the drawing writes it
  bool truncated = false;  // the text did not fit: the last line ends with "…"
  bool gold = false;       // accent gold; stays 0.5 s longer

  Bubble() { text.reserve(256); }
  bool in_use() const { return speaker_kind != kFreeSlot; }
};

struct Bubbles {
  std::array<Bubble, kSlots> slots{};
  std::optional<std::uint64_t> tick;  // the simulation tick whose lines were last shown
  float dt = 0;                       // the frame's time step

  // Shows or refreshes the bubble of (`speaker_kind` 0 or 1, `speaker`). A text empty after trimming changes
  // nothing.
  void push(std::uint32_t speaker_kind, std::uint32_t speaker, std::string_view text, bool gold);
  // Ages every bubble in use by `dt` seconds, freeing those that reached their lifetime.
  void age(float dt);
};

// How far from the camera a line is shown, metres: said aloud (kind 4), and said to the player or to nobody.
inline constexpr double kLoudReach = 36.0;
inline constexpr double kSayReach = 14.0;
// A line said to nobody is shown only when the speaker faces the camera within about 78 degrees.
inline constexpr double kFacing = 0.2;

// Whether a spoken line gets a bubble: `d` is the horizontal distance from the speaker to the camera, `dx`, `dz`
// the camera less the speaker, `heading` the speaker's.
bool shows_line(std::uint8_t kind, std::uint32_t addressee, std::uint32_t player, double dx, double dz,
                double heading);

// The end of the game step's frame for the bubbles: once per simulation tick (`tick`), the spoken lines of
// `events` whose speaker is among `people` and near enough the camera (`camera_x`, `camera_z`) are pushed; then
// every bubble ages by `dt`.
void show_spoken_lines(Bubbles& bubbles, std::span<const ov_sim::events::Event> events,
                       std::span<const ov_sim::view::PersonView> people, std::uint32_t player, double camera_x,
                       double camera_z, std::uint64_t tick, float dt);

// The game step's tail for the bubbles: `show_spoken_lines` over the play world's `SimHost` (its last step's
// events, people views, player and tick) with `Bubbles` taken from the play world. `Bubbles`, `SimHost` and
// the simulation clock must exist.
void update_bubbles(ov_ecs::World& play_world, float dt, double camera_x, double camera_z);

}  // namespace ov_app::bubbles
