// This file defines `Trails`, the play world's record of the ground and snow trails near the viewer: per
// walker, where it last left a mark, and `step_trail`, which the frame sync calls once a frame for each walker
// it marks: once the walker has gone one step length from its last mark, the next marks are made and handed to
// the renderer's trail list through the caller's sink. The play world build makes `Trails` with its map at full
// starting room, so play never grows it early.
#pragma once

#include "ov_app/present/air/near_frame.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/face/weather.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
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
  std::optional<double> last_time;                        // the game clock of the previous frame
  float last_snow = 0.0f;                                 // the ground's snow cover of the previous frame
  std::uint32_t frame = 0;                                // frames that made stamps
  std::unordered_map<std::uint64_t, TrailEntry> walkers;  // walker key → trail
};

// Adds the default `Trails` when the world holds none.
void init_trails(ov_ecs::World& play_world);

// One mark on the ground, as the renderer's trail list takes it.
struct TrailStamp {
  double x = 0.0;  // world metres
  double z = 0.0;
  float width = 0.0f;  // metres
  float length = 0.0f;
  float dir_x = 0.0f;  // unit direction of the step
  float dir_z = 0.0f;
  float strength = 0.0f;
  friend bool operator==(const TrailStamp&, const TrailStamp&) = default;
};

// Walkers farther than this from the viewer leave no marks, metres.
inline constexpr double kTrailReach = 19.0;
// The most walkers the map remembers; further new walkers are ignored.
inline constexpr std::size_t kMostWalkers = 512;
// A walker that moved farther than this in one frame jumped: its mark moves with it, metres.
inline constexpr double kTrailJump = 6.0;

// What a batch of walkers shares: the viewer, the map (written through, marked changed by the caller's
// handle), the frame number and where the stamps go (the renderer's trail list).
struct TrailContext {
  double viewer_x = 0.0;
  double viewer_z = 0.0;
  Trails& trails;
  std::uint32_t frame = 0;
  const std::function<void(const TrailStamp&)>& push;
};

// The walker key of id `id` in group `group` (1 to 6).
constexpr std::uint64_t walker_key(std::uint64_t group, std::uint32_t id) { return (group << 40) + id; }

// One walker's frame at ground position (x, z): `kind` 0 to 3 picks the step length and the stamps, `size`
// scales kinds 2 and 3 (metres). A kind past 3 stops the program.
void step_trail(TrailContext& context, std::uint64_t key, double x, double z, std::uint32_t kind, float size);

// The stamp type and size of a beast of kind `kind` (none for kinds 5 and 8 and past 13).
struct BeastPrint {
  std::uint32_t type = 0;
  float width = 0.0f;
};
std::optional<BeastPrint> beast_print(std::uint8_t kind);

// Where a farm beast stands at tick `tick` plus `fraction`: along its leg from `from` towards `to` at `speed`
// m/s since tick `start` (30 ticks a second), never past the leg's end; at `from` without speed.
std::array<double, 2> beast_place(std::array<double, 2> from, std::array<double, 2> to, double speed,
                                  std::int64_t start, std::int64_t tick, double fraction);

// How much the trail picture fades this frame: what melted since the last frame (`last_snow` − `snow`, at
// least 0) × 1.5 plus the falling snow's share `rain` × `snow_share` × dt / 150.
float trail_fade(float last_snow, float snow, float rain, float snow_share, double dt);

// The frame sync's step: the trail window follows the focus and, while the clock runs and the ground holds
// snow (or the focus is high enough), the walkers of the simulation near the view stamp their prints.
void sync_trails(ov_ecs::World& play_world, ov_render::TrailWindow& window);
// The same work: the presenter's own step, which `sync_trails` runs.
void step_trails(ov_ecs::World& play_world, ov_render::TrailWindow& window);
// The same over the frame's inputs as the caller found them, with the world's `Trails` (written through; the
// caller's look-up marked it changed).
void step_trails(ov_ecs::World& play_world, ov_render::TrailWindow& window, const NearFrame& frame, Trails& trails);

// On every 64th frame number, forgets the walkers not seen in the last 128.
void prune_walkers(Trails& trails);

}  // namespace ov_app::trails
