// This file defines `Trails`, the play world's record of the ground and snow trails near the viewer: per
// walker, where it last left a mark. The frame sync fills it and hands the marks to the renderer's trail
// passes; the play world build makes it with its map at full starting room, so play never grows it early.
#pragma once

#include "ov_ecs/world.hpp"

#include <array>
#include <cstdint>
#include <unordered_map>

namespace ov_app::trails {

// One walker's trail: its last mark and when it was last seen.
struct TrailEntry {
  double x = 0.0;  // the last mark, world metres
  double z = 0.0;
  std::uint32_t last_seen = 0;  // frame number
  std::uint8_t foot = 0;        // flipped at every step, 0 or 1
};

// Entries the map takes before it first grows.
inline constexpr std::size_t kTrailRoom = 896;

// Resource of the play world.
struct Trails {
  Trails();
  std::array<std::uint64_t, 2> counters{};                // the frame sync's two counters
  std::unordered_map<std::uint64_t, TrailEntry> walkers;  // walker key → trail
};

// Adds the default `Trails` when the world holds none.
void init_trails(ov_ecs::World& play_world);

}  // namespace ov_app::trails
