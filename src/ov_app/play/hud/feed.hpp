// This file defines the HUD feed: the at most four recent message lines ("The world is paused", refusals,
// notices, chat echoes) shown above the action bar. A line already on the list is not repeated but moved to
// the bottom with its count raised. Ageing, fading and drawing are the HUD step's; this is the store.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ov_app::play::hud::feed {

// The most lines the feed holds.
inline constexpr std::size_t kMaxLines = 4;

struct FeedLine {
  std::string text;
  std::uint32_t count = 1;  // times pushed while on the list
  float age = 0;            // seconds since last pushed
  std::uint8_t flags = 0;   // the pushers' style bits, merged by OR on a repeat
};

struct Feed {
  std::vector<FeedLine> lines;  // oldest first, at most `kMaxLines`

  // Adds a message line, taking the text over (outside text is cleaned as the interface's texts are).
  void push(std::string text, std::uint8_t flags);
};

}  // namespace ov_app::play::hud::feed
