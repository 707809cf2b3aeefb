// This file defines `tick_mounted_riders` (set `Foes`, after the main fighter system): when the watch hunts a
// player who gets away, it picks the town's stable (or else its inn) and a gathering point in front of it,
// sends the nearest one or two watchmen there on foot, and turns each watchman that arrives into a mounted
// fighter on a freshly spawned horse, which the main fighter system then rides in its mounted mode. Once a
// second it takes away the riders' horses that have stood idle for more than 30 s.
//
// A hunt is looked at on the ticks where tick + the hunted player's id is a multiple of 5. The law's hunt
// names: the riders' stage 0/1 is `Hunt::form` (stage 2, a hunt that takes no riders, is a form of 2, which
// the law does not give today), the rider posts are `riders`, the hunt's start `started`.
//
// A rider's horse is a stall horse of the town in the riding records: its `stall` is the town and the chosen
// building with the gathering point, its home flag is the stall's `taken`, and the player it would follow is
// its `owner`.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/plans.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"
#include "ov_sim/systems/fighters/param.hpp"
#include "ov_sim/systems/law/state.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ov_sim::systems::fighters::mounted {

// The health a watchman mounts with: 150, 80 or 45 by its work class, more by 30 % for each player present
// beyond the first, whatever the class.
double rider_health(std::uint8_t work_class, std::uint64_t players);

// How many watchmen a hunt sends: one against a lone player on foot, two when he rides or is not alone.
std::size_t riders_wanted(std::uint64_t players, bool target_rides);

// The building of a town the riders gather at and where: its position within the town's buildings, the
// gathering point and the heading the riders take there.
struct RiderMuster {
  std::uint32_t building = 0;  // within the place
  double x = 0.0;
  double z = 0.0;
  double heading = 0.0;
};

// The stable of place `place`, or its inn when it has no stable, with the gathering point 4.2 m out in front
// of it; none when the town has neither. `view` (may be null) gives the building's door spot.
std::optional<RiderMuster> choose_muster(const ov_realm::Realm& realm,
                                         const ov_rules::people::realm::PeopleRealm* view, std::uint32_t place);

// One hunt the run looks at.
struct NotedHunt {
  std::int64_t started = 0;
  std::uint32_t player = 0;
  std::uint32_t place = 0;
  std::uint8_t stage = 0;
};

// The lists of a run, kept between runs so that a steady tick allocates nothing.
struct RidersScratch {
  std::vector<NotedHunt> hunts{};
  std::vector<PlayerView> views{};
  std::vector<std::pair<double, std::uint32_t>> candidates{};  // (cost, person)
  std::vector<std::pair<std::uint32_t, law::RiderPost>> posts{};
  std::vector<std::pair<std::uint32_t, std::int64_t>> horses{};
  std::vector<std::uint32_t> places{};
};

// The system.
void tick_mounted_riders(FightersParam fp, combat::FightParam fight, ov_ecs::Option<ov_ecs::Res<plans::Plans>> plans,
                         ov_ecs::Local<RidersScratch> scratch);

}  // namespace ov_sim::systems::fighters::mounted
