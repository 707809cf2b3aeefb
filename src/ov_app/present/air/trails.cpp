/*
 * Turns the positions of the simulation's walkers into marks on the ground near the focus. Per
 * frame, `step_trails` works out how much the old marks fade, moves the trail window, and then
 * lets `each_walker` hand one position per walker to `step_trail`. That compares the position with
 * the walker's last mark in `Trails` and pushes stamps once a step length is covered. `Trails`
 * carries the clock, snow cover, frame number and marks between frames, so clock and cover are
 * stored ahead of the early return for a paused or snowless frame.
 */
#include "ov_app/present/air/trails.hpp"

#include "ov_app/sim_link/sim_host.hpp"
#include "ov_base/fatal.hpp"
#include "ov_render/face/sky.hpp"
#include "ov_sim/records/teams.hpp"
#include "ov_sim/tick.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/sky.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

namespace ov_app::trails {

Trails::Trails() {
  // 1024 buckets filled to seven eighths: the room for the first trails of a game, allocated once here.
  walkers.max_load_factor(0.875f);
  // `rehash` takes buckets, not entries: 1024 × 0.875 = 896, which is `kTrailRoom`. `step_trail`
  // stops adding at 512 walkers, so it never makes the map grow.
  walkers.rehash(1024);
}

void init_trails(ov_ecs::World& play_world) { play_world.init_resource<Trails>(); }

namespace {

double step_length(std::uint32_t kind, float size) {
  switch (kind) {
    case 0:
      return 0.72;
    case 1:
      return 0.8;
    case 2:
      // Bigger animals stride longer: size 0.4 gives 0.45 m, size 2 gives 0.85 m.
      return 0.25 * static_cast<double>(size) + 0.35;
    case 3:
      return 0.25;
    default:
      ov_base::fatal("trail kind {} (0 to 3)", kind);
  }
}

}  // namespace

void step_trail(TrailContext& context, std::uint64_t key, double x, double z, std::uint32_t kind, float size) {
  // Looked up ahead of the reach test, so an unknown kind stops the program even for a distant
  // walker.
  const double length = step_length(kind, size);
  // An entry out of reach keeps its old `last_seen` and ages towards pruning. If the walker
  // returns before that, its old mark still counts, and the jump test below decides whether it is
  // near enough to go on from.
  if (std::hypot(x - context.viewer_x, z - context.viewer_z) > kTrailReach) return;
  auto& walkers = context.trails.walkers;
  auto it = walkers.find(key);
  if (it == walkers.end()) {
    if (walkers.size() >= kMostWalkers) return;
    // The first mark is the walker's present place, so the distance below is 0 and a first
    // sighting makes no stamps.
    it = walkers.emplace(key, TrailEntry{x, z, context.frame, 0}).first;
  }
  TrailEntry& entry = it->second;
  entry.last_seen = context.frame;
  double dx = x - entry.x;
  double dz = z - entry.z;
  const double distance = std::hypot(dx, dz);
  // Without this, a moved walker would lay a line of prints, one step a frame, across ground it
  // never walked.
  if (distance > kTrailJump) {
    entry.x = x;
    entry.z = z;
    return;
  }
  // Step lengths are positive for the sizes used here, so this also keeps the division below from
  // a zero distance.
  if (distance < length) return;
  dx /= distance;
  dz /= distance;
  // One step along the way, not to the walker: a walker two steps ahead catches up one step a frame.
  entry.x += length * dx;
  entry.z += length * dz;
  const std::uint8_t foot = entry.foot;
  entry.foot ^= 1;
  const double px = entry.x;
  const double pz = entry.z;
  const auto fx = static_cast<float>(dx);
  const auto fz = static_cast<float>(dz);
  // p + s × d⊥ with d⊥ = (d.z, −d.x).
  const auto stamp = [&](double along, double across, float width, float len, float strength) {
    context.push(TrailStamp{px + along * dx + across * dz, pz + along * dz - across * dx, width, len, fx, fz, strength});
  };
  const auto l = static_cast<double>(size);
  switch (kind) {
    case 0: {
      // The faint wide mark lies halfway back to the previous mark, 0.36 m behind the foot.
      stamp(-length / 2.0, 0.0, 0.5f, 0.17f, 0.45f);
      const double side = foot == 0 ? 0.11 : -0.11;
      stamp(0.0, -side, 0.16f, 0.075f, 1.0f);
      break;
    }
    case 1:
      stamp(-0.4, 0.0, 0.55f, 0.26f, 0.4f);
      stamp(0.0, 0.17, 0.09f, 0.085f, 1.0f);
      stamp(0.0, -0.17, 0.09f, 0.085f, 1.0f);
      break;
    case 2: {
      // Size 2 gives prints 0.13 m wide and 0.11 m long, 0.14 m to either side of the way.
      const auto width = static_cast<float>(0.05 * l + 0.03);
      const auto len = static_cast<float>(0.04 * l + 0.03);
      stamp(0.0, 0.07 * l, width, len, 0.8f);
      stamp(0.0, -0.07 * l, width, len, 0.8f);
      break;
    }
    // Only kind 3 gets here, since `step_length` has stopped on anything higher. Its `size` is the
    // distance of each mark from the middle line.
    default:
      stamp(0.0, l, 0.2f, 0.06f, 0.75f);
      stamp(0.0, -l, 0.2f, 0.06f, 0.75f);
      break;
  }
}

std::optional<BeastPrint> beast_print(std::uint8_t kind) {
  // Types by kind 0 to 13: paws (2) of 0.8 m or 0.5 m beasts, or hooves (1); kinds 5 and 8 leave none.
  static constexpr std::array<std::int8_t, 14> kTypes{2, 1, 2, 2, 1, -1, 2, 1, -1, 2, 1, 2, 2, 1};
  static constexpr std::array<float, 14> kWidths{0.8f, 0.0f, 0.8f, 0.8f, 0.0f, 0.0f, 0.8f,
                                                 0.0f, 0.0f, 0.5f, 0.0f, 0.5f, 0.5f, 0.0f};
  // The range test must come first, as it guards the table look-up after it.
  if (kind >= kTypes.size() || kTypes[kind] < 0) return std::nullopt;
  return BeastPrint{static_cast<std::uint32_t>(kTypes[kind]), kWidths[kind]};
}

std::array<double, 2> beast_place(std::array<double, 2> from, std::array<double, 2> to, double speed,
                                  std::int64_t start, std::int64_t tick, double fraction) {
  // Written as a negation so that a NaN speed also leaves the beast at `from`; the leg test below
  // does the same and prevents dividing by zero.
  if (!(speed > 0.0)) return from;
  const double dx = to[0] - from[0];
  const double dz = to[1] - from[1];
  const double leg = std::hypot(dx, dz);
  if (!(leg > 0.0)) return from;
  // Fraction 0 stands for the previous tick and 1 for `tick` itself, hence the − 1. Before `start`
  // the result is negative, and the clamp holds the beast at `from`.
  const double elapsed =
      (static_cast<double>(tick) - 1.0 + fraction - static_cast<double>(start)) / ov_sim::kTicksPerSecond;
  const double along = std::clamp(speed * elapsed, 0.0, leg);
  return {from[0] + dx / leg * along, from[1] + dz / leg * along};
}

float trail_fade(float last_snow, float snow, float rain, float snow_share, double dt) {
  // Growing snow counts as no melt rather than as a negative fade.
  const float melt = std::max(last_snow - snow, 0.0f);
  return melt * 1.5f + rain * snow_share * static_cast<float>(dt / 150.0);
}

namespace {

// Every walker of the simulation's views, as (key, x, z, type, width).
template <class Stamp>
void each_walker(const play::sim_host::SimHost& host, Stamp&& stamp) {
  namespace components = ov_sim::components;
  for (const ov_sim::view::EntityView& view : host.views) {
    // Aboard a boat or swimming: no prints; a rider's feet are on its horse.
    if (view.aboard != 0 || view.footing_b2 != 0) continue;
    // The group sits above the 32 bits of the id, so equal ids from different lists keep separate
    // trails.
    const std::uint64_t key = walker_key(1, view.id);
    switch (view.kind) {
      case components::kKindPlayer:
      case components::kKindSkeleton:
      case components::kKindFighter:
        if (view.partner == 0) stamp(key, view.pos[0], view.pos[2], 0, 0.0f);
        break;
      // A horse is stamped with or without a rider, which is why the rider's case above can skip
      // itself.
      case components::kKindHorse:
        stamp(key, view.pos[0], view.pos[2], 1, 0.0f);
        break;
      case components::kKindWolf:
        stamp(key, view.pos[0], view.pos[2], 2, 1.0f);
        break;
      case components::kKindBear:
        stamp(key, view.pos[0], view.pos[2], 2, 2.0f);
        break;
      default:
        break;
    }
  }
  // The townspeople walking their ways.
  for (const ov_sim::view::PersonView& person : host.current.people) {
    if (person.walk != 0.0) stamp(walker_key(2, person.realm_index), person.x, person.z, 0, 0.0f);
  }
  // The small wild animals.
  for (const ov_sim::view::WildView& wild : host.current.wildlife) {
    if (wild.species == 0 || wild.species == 7) stamp(walker_key(3, wild.id), wild.pos[0], wild.pos[2], 2, 0.4f);
    if (wild.species == 1) stamp(walker_key(3, wild.id), wild.pos[0], wild.pos[2], 2, 1.0f);
  }
  for (const ov_sim::view::BeastView& beast : host.current.beasts) {
    const std::optional<BeastPrint> print = beast_print(beast.species);
    if (!print) continue;
    // `reach` is passed as the speed and `value` as the start tick of the leg.
    const std::array<double, 2> at = beast_place(beast.pos_a, beast.pos_b, beast.reach,
                                                 static_cast<std::int64_t>(beast.value), host.current.tick, host.alpha);
    stamp(walker_key(4, beast.id), at[0], at[1], print->type, print->width);
  }
  using ov_sim::systems::people::team::Teams;
  if (const Teams* teams = host.sim.world.get_resource<Teams>()) {
    for (const auto& team : teams->list) {
      // Beast and cart have a key each because they step separately, every 0.8 m and every 0.25 m.
      stamp(walker_key(5, team.key), team.pose.beast.x, team.pose.beast.z, 1, 0.0f);
      stamp(walker_key(6, team.key), team.pose.cart.x, team.pose.cart.z, 3, 0.62f);
    }
  }
}

}  // namespace

void sync_trails(ov_ecs::World& play_world, ov_render::TrailWindow& window) {
  step_trails(play_world, window);
}

void step_trails(ov_ecs::World& play_world, ov_render::TrailWindow& window) {
  const NearFrame frame = near_frame(play_world);
  step_trails(play_world, window, frame, play_world.resource_mut<Trails>());
}

void step_trails(ov_ecs::World& play_world, ov_render::TrailWindow& window, const NearFrame& frame, Trails& trails) {
  using ov_render::View;
  const ov_render::sky::Air& air = frame.air;
  const std::array<double, 3>& origin = frame.origin;
  const double t = frame.seconds;
  const std::optional<ov_world::WorldPos>& focus = frame.focus;
  // Leaves `last_time` alone, so the first frame with a focus again spans the whole gap, cut to
  // one second below.
  if (!focus) return;
  // The ground's snow cover and the snow height are the air's (the view's `snow` row), the fall its `weather`.
  const ov_render::Vec4& snow = air.sky[ov_render::sky::row(offsetof(View, snow))];
  const ov_render::Vec4& fall = air.sky[ov_render::sky::row(offsetof(View, weather))];
  // Zero on the first frame and when the clock stands still or runs back.
  const double dt = trails.last_time ? std::clamp(t - *trails.last_time, 0.0, 1.0) : 0.0;
  trails.last_time = t;
  const float cover = snow[0];
  const float fade = trail_fade(trails.last_snow, cover, fall[0], fall[3], dt);
  trails.last_snow = cover;
  // The origin's height is added so that both sides are world heights. Without cover, the ground
  // counts as snowy from 250 m below the snow height.
  const bool active = cover > 0.01f || focus->y > static_cast<double>(snow[1]) + origin[1] - 250.0;
  // Comes before the pause test so that the window still follows the focus and takes the melt
  // while the clock stands.
  window.follow(focus->x, focus->z, fade, active);
  if (dt == 0.0 || !active) return;
  // Paused and snowless frames are not counted, so walkers do not age towards pruning during them.
  ++trails.frame;
  const play::sim_host::SimHost* host = play_world.get_resource<play::sim_host::SimHost>();
  if (host != nullptr) {
    // The context holds only a reference to this function, so it has to outlive the walk below.
    const std::function<void(const TrailStamp&)> push = [&](const TrailStamp& s) {
      window.stamp(
          ov_render::TrailStamp{s.x, s.z, s.width, s.length, {s.dir_x, s.dir_z}, s.strength});
    };
    TrailContext context{focus->x, focus->z, trails, trails.frame, push};
    each_walker(*host, [&](std::uint64_t key, double x, double z, std::uint32_t type, float width) {
      step_trail(context, key, x, z, type, width);
    });
  }
  prune_walkers(trails);
}

void prune_walkers(Trails& trails) {
  if (trails.frame % 64 != 0) return;
  // The unsigned difference stays right when the frame number wraps. With a pass on every 64th
  // frame, an entry goes 128 to 191 frames after its last sighting.
  std::erase_if(trails.walkers, [&](const auto& entry) { return trails.frame - entry.second.last_seen >= 128; });
}

}  // namespace ov_app::trails
