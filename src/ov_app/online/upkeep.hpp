// This file defines the pieces of the online upkeep that the joining step runs each frame besides the events:
// the party members' name colours (`party_colours`, from each knight's two arms colours, the first free one
// winning by player id, lightened to stay readable on the dark panels), the pause cooldown in whole seconds,
// and the ten-second window of network statistics with its log line.
#pragma once

#include "ov_app/sim_link/party.hpp"
#include "ov_ecs/ecs.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace ov_app::online::game {

// The colour of a player whose knight shows no free colour, by player id modulo 8 (0xRRGGBB).
inline constexpr std::array<std::uint32_t, 8> kFallbackColours = {0x2f5fb8, 0xc8402c, 0x3f9a4a, 0xd8a83a,
                                                                  0x8a4ab8, 0x2aa8a8, 0xd86a2a, 0xe0e0e0};
// The most members whose knights' colours are looked at.
inline constexpr std::size_t kColouredMembers = 16;

std::uint32_t fallback_colour(std::uint32_t player);

// `rgb` (0xRRGGBB) raised towards white until its luminance reaches 0.42, as 0xAARRGGBB with alpha 0xff; a
// colour already that bright only gains the alpha byte.
std::uint32_t lighten(std::uint32_t rgb);

// Sets every member's name colour from the knights in `world` (the simulation host's world).
void party_colours(party::Party& party, const ov_ecs::World& world);

// Whole seconds until `end` from `clock`, rounded up; 0 once passed.
std::uint32_t cooldown_seconds(double end, double clock);

// The statistics window.
struct NetStats {
  double start = 0.0;
  double last_snapshot = 0.0;
  double longest_gap = 0.0;
  double held = 0.0;
  double hold_run = 0.0;
  double longest_hold = 0.0;
  double corrections_sum = 0.0;
  double largest_correction = 0.0;
  std::uint32_t last_counter = 0;
  std::uint32_t snapshots = 0;
  std::uint32_t corrections = 0;
  bool open = false;
};

// What one frame tells the statistics.
struct StatsFrame {
  double clock = 0.0;
  double dt = 0.0;
  std::uint32_t counter = 0;                // the replica's snapshot counter
  std::array<double, 3> correction{};       // the replica's last correction of the player, metres
  bool holds = false;                       // the play-out ran past the newest buffered snapshot
  bool host_held = false;                   // the host holds the world still
};

// Takes one frame; after ten seconds gives the line to log and starts a new window.
std::optional<std::string> update_stats(NetStats& stats, const StatsFrame& frame);

}  // namespace ov_app::online::game
