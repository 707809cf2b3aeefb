// This file defines the speech bubbles over people's and players' heads: three `Bubble` slots, each a trimmed
// text broken into at most four lines of 16 units (overlay text widths in font 0 at size 1.18), and a
// lifetime that grows with the text's length. `Bubbles::push` shows or refreshes a speaker's bubble; the
// game's frame code ages them (`Bubbles::age`) and the HUD step draws them.
//
// Speaker kind 0 is a simulated person, named by its person index (the index the people's lines carry in the
// simulation events and the bubbles' drawing reads back); kind 1 a player by player id; kind 2 a free slot.
#pragma once

#include <array>
#include <cstdint>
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
  float opacity = 1;   // factor the drawing applies
  bool truncated = false;  // the text did not fit: the last line ends with "…"
  bool gold = false;       // accent gold; stays 0.5 s longer

  Bubble() { text.reserve(256); }
  bool in_use() const { return speaker_kind != kFreeSlot; }
};

struct Bubbles {
  std::array<Bubble, kSlots> slots{};

  // Shows or refreshes the bubble of (`speaker_kind` 0 or 1, `speaker`). A text empty after trimming changes
  // nothing.
  void push(std::uint32_t speaker_kind, std::uint32_t speaker, std::string_view text, bool gold);
  // Ages every bubble in use by `dt` seconds, freeing those that reached their lifetime.
  void age(float dt);
};

}  // namespace ov_app::bubbles
