/*
 * Advances the interiors state once per game step. `update_interiors_near` takes `Interiors` out
 * of the world, fades the doors, searches again for near buildings if the last search is stale,
 * eases the light and puts the state back. The search precedes the easing because `ease_light`
 * reads the `inside_room` flag that `find_near` sets. `in_range`, `door_instances` and
 * `by_interior` are only read here, while `changed_doors` and `fresh` collect marks for whoever
 * redraws the doors.
 */
#include "ov_app/present/interiors/interiors.hpp"

#include "ov_app/frame/sync_scratch.hpp"
#include "ov_app/sim_link/feed_state.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/ground.hpp"
#include "ov_world/sky.hpp"

#include <algorithm>
#include <cmath>

namespace ov_app::interiors {
namespace {

// How far above a room's top and below its floor the viewer still counts as inside it, metres.
constexpr double kRoomSlack = 0.3;

double smoothstep01(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return x * x * (3.0 - 2.0 * x);
}

}  // namespace

// Splits the key into its upper 21 bits and lower 11 bits: key 2051 is place 1, number 3. Each
// part is checked before it is used, so a stale or foreign key gives null.
const ov_realm::RealmBuilding* building_of(const ov_realm::Realm& realm, std::uint32_t key) {
  const std::uint32_t place = key >> 11;
  const std::uint32_t number = key & 0x7FF;
  if (place >= realm.places.size()) return nullptr;
  const ov_realm::RealmPlace& p = realm.places[place];
  if (number >= p.building_count) return nullptr;
  // Summed in 64 bits, so a large first index cannot wrap round to one that looks valid.
  const std::uint64_t index = static_cast<std::uint64_t>(p.first_building) + number;
  if (index >= realm.buildings.size()) return nullptr;
  return &realm.buildings[index];
}

void fade_doors(Interiors& state, const std::set<std::uint32_t>* open, double dt) {
  // The set iterates in ascending order, so the copied list stays sorted, as the binary search
  // below requires. With a null `open` the last list stands and doors keep moving toward it.
  if (open != nullptr && !std::equal(open->begin(), open->end(), state.open_doors.begin(), state.open_doors.end())) {
    state.open_doors.assign(open->begin(), open->end());
    // An entry that already exists keeps its openness, so a door reopened while closing swings on
    // from where it is.
    for (const std::uint32_t id : state.open_doors) state.door_openness.try_emplace(id, 0.0f);
  }
  // A frame of 0.1 s moves a door by 1/6; one of 0.6 s or longer completes the swing.
  const auto step = static_cast<float>(std::min(dt / 0.6, 1.0));
  for (auto it = state.door_openness.begin(); it != state.door_openness.end();) {
    const bool is_open = std::binary_search(state.open_doors.begin(), state.open_doors.end(), it->first);
    const float target = is_open ? 1.0f : 0.0f;
    float& openness = it->second;
    // Doors at rest are skipped, so they are not marked as changed and their chunk is not rebuilt.
    if (openness != target) {
      openness = is_open ? std::min(openness + step, 1.0f) : std::max(openness - step, 0.0f);
      if (const auto door = state.door_instances.find(it->first); door != state.door_instances.end()) {
        state.changed_doors.insert(door->second);
      }
      // The leaf's chunk draws it anew: its door group is built again.
      if (const auto chunk = state.by_interior.find(it->first >> 6); chunk != state.by_interior.end()) {
        state.fresh.insert(chunk->second);
      }
    }
    // Runs after the marking above, so the step that shuts a door is still reported before its
    // entry goes. A missing entry therefore means shut.
    if (!is_open && openness <= 0.0f) {
      it = state.door_openness.erase(it);
    } else {
      ++it;
    }
  }
}

void find_near(Interiors& state, const ov_realm::Realm* realm, const ov_world::WorldPos& viewer) {
  // Recorded ahead of the early return, so a search without a realm also counts as done for this
  // position and version.
  state.anchor = NearAnchor{viewer, state.version};
  state.candidates.clear();
  state.inside_room = false;
  state.near.clear();
  if (realm == nullptr) return;
  for (const auto& [key, unused] : state.in_range) {
    const ov_realm::RealmBuilding* building = building_of(*realm, key);
    if (building == nullptr || !building->interior || *building->interior >= realm->interiors.size()) continue;
    const ov_realm::RealmInterior& interior = realm->interiors[*building->interior];
    const ov_realm::Rect& plan = interior.bounds;
    const double d0 = std::hypot(viewer.x - building->origin.x, viewer.z - building->origin.z);
    const double span = std::max(std::abs(plan.max_x - plan.min_x), std::abs(plan.max_z - plan.min_z));
    // A cheap rejection by the building's origin before turning into its frame: a 4 by 4 m plan is
    // dropped beyond 42 m.
    if (d0 > span + kNearReach) continue;
    const ov_realm::Point local = building->to_local({viewer.x, viewer.z});
    const double height = viewer.y - building->base_height;
    // Horizontal distance to the plan rectangle, 0 inside or on its edge. For a plan with x from 0
    // to 4, a local x of 7 within the z range gives 3.
    const double d = std::hypot(std::max({plan.min_x - local.x, local.x - plan.max_x, 0.0}),
                                std::max({plan.min_z - local.z, local.z - plan.max_z, 0.0}));
    if (d == 0.0 && !state.inside_room) {
      for (const ov_realm::InteriorRoom& room : interior.rooms) {
        const ov_realm::Rect& a = room.area;
        if (a.min_x <= local.x && local.x <= a.max_x && a.min_z <= local.z && local.z <= a.max_z &&
            room.floor - kRoomSlack <= height && height <= room.top + kRoomSlack) {
          state.inside_room = true;
          break;
        }
      }
    }
    if (d <= kNearReach) state.candidates.emplace_back(d, key);
  }
  // Equal distances are ordered by key, because the hash map's iteration order would otherwise
  // decide which one makes the list.
  std::sort(state.candidates.begin(), state.candidates.end(), [](const auto& a, const auto& b) {
    const auto order = ov_base::total_cmp(a.first, b.first);
    return order != 0 ? order < 0 : a.second < b.second;
  });
  const std::size_t count = std::min(kMostNear, state.candidates.size());
  for (std::size_t i = 0; i < count; ++i) state.near.push_back(state.candidates[i].second);
}

// Falls from 1 to 0 between 0.46 and 0.5 and rises again between 0.96 and 1, so it joins up where
// the day wraps. At 0.48 it is 0.5.
double day_factor(double f) {
  if (f < 0.46) return 1.0;
  if (f < 0.5) return 1.0 - smoothstep01((f - 0.46) / 0.04);
  if (f < 0.96) return 0.0;
  return smoothstep01((f - 0.96) / 0.04);
}

void ease_light(Interiors& state, double time_of_day, double dt) {
  double f = time_of_day - std::floor(time_of_day);
  if (f < 0.0) f += 1.0;
  const double n = day_factor(f);
  const double gain = state.inside_room ? 1.0 + 0.3 * n : 1.0;
  const double weight = state.inside_room ? 1.0 : 0.0;
  // Exponential approach: 1.2 s closes about 63 % of the gap, and two steps of 0.6 s land where
  // one of 1.2 s does, so the frame rate does not change the pace.
  const double k = 1.0 - ov_base::exp(-dt / 1.2);
  state.light_gain += static_cast<float>((gain - static_cast<double>(state.light_gain)) * k);
  state.indoor_weight += static_cast<float>((weight - static_cast<double>(state.indoor_weight)) * k);
}

void update_interiors_near(ov_ecs::World& world, double dt) {
  const std::optional<ov_world::WorldPos> viewer = sync_scratch::focus_position(world);
  // Leaves before the state is taken out, so it remains in the world untouched.
  if (!viewer) return;
  std::optional<Interiors> taken = world.remove_resource<Interiors>();
  if (!taken) (void)world.resource<Interiors>();  // stops the program with the missing-resource message
  Interiors& state = *taken;
  state.clock += dt;
  const std::set<std::uint32_t>* open = nullptr;
  if (const auto* host = world.get_resource<play::sim_host::SimHost>()) {
    open = &host->sim.world.resource<ov_sim::ground::OpenDoors>().ids;
  }
  fade_doors(state, open, dt);
  // Measured from the last search rather than the last frame, so slow movement adds up until it
  // passes the limit. Height counts too, since it decides `inside_room`.
  const bool moved = !state.anchor || state.anchor->version != state.version ||
                     std::sqrt((viewer->x - state.anchor->pos.x) * (viewer->x - state.anchor->pos.x) +
                               (viewer->y - state.anchor->pos.y) * (viewer->y - state.anchor->pos.y) +
                               (viewer->z - state.anchor->pos.z) * (viewer->z - state.anchor->pos.z)) > kNearMove;
  if (moved) {
    const auto* feed = world.get_resource<play::feed::FeedState>();
    find_near(state, feed != nullptr ? feed->chosen_realm().get() : nullptr, *viewer);
  }
  ease_light(state, static_cast<double>(world.resource<ov_world::sky::TimeOfDay>().value), dt);
  // Every path past the removal must reach this line, or the world loses the state.
  world.insert_resource(std::move(state));
}

}  // namespace ov_app::interiors
