// This file defines `waves_system`, the attack waves of the waves game: the countdown to each wave, the wave's
// size, the spawning of its skeletons one by one at the arena's spawn points away from the players, the reward
// chest once the wave's last foe is gone, and the pause before the next wave. The mode is on exactly while the
// resource `WaveState` (run.hpp) exists; in an exploration game the system does nothing.
//
// The rules it is made of are public for their tests: `wave_base_size` and `wave_size` (how many foes),
// `wave_foe_role` (which foes carry a shield), `pick_spawn_point` (where the next one rises) and
// `reward_chest_spot` (where the wave's chest stands). The run as a whole (victory, defeat, restart) is the run
// director's (systems/foes/director.hpp), which reads `FinalWaveCleared` in the same tick.
//
// The arena is read from the realm's header: `centre_point` (the arena centre, when given), `centre` (the
// whole-metre coordinate that stands for both centre coordinates otherwise), `outline` (the spawn points, in
// file order) and `extra_value` (the arena radius, metres: the radius of the world's play circle; `half_extent`
// is half the side of the realm's square, not the arena's).
// The events named here are declared in records/foe_events.hpp, below the systems, where the presentation reads them.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_realm/realm.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/level_curve.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/records/foe_events.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ov_sim::systems::foes::waves {

// The wave table: the foes of wave `wave` (1 and up) before the players and the time of day scale them. Waves
// 1 and 2 are listed; from wave 3 on each wave adds 2, 4 or 6 foes by the growth.
std::uint32_t wave_base_size(std::uint32_t wave, WaveGrowth growth);

// The size of a wave: (1 + (players - 1) × `per_player`) × the night factor of `day_phase` (0.8 by day, 1 by
// night) × `base`, rounded half up and held within the u32 range. `players` counts every player, up or down.
std::uint32_t wave_size(std::uint32_t base, std::uint32_t players, double per_player, double day_phase);

// The role of the wave foe that will get id `next_id`: plain (0) before wave 3; from wave 3 on one foe in four
// can guard (1), chosen by a hash of the id and the world seed so that a replay gives the same roles.
std::uint8_t wave_foe_role(std::uint32_t wave, std::uint32_t next_id, std::uint32_t seed);

// Where a foe rises: a random spawn point at least `clearance` from every player and at least 1.2 m from every
// foe; failing that a random one of those clear of the players; failing that the point whose nearest player is
// farthest (the first of equals). Takes one draw from `rng` for a random choice and none otherwise. `far` is
// scratch. `points` must not be empty.
ov_realm::Point pick_spawn_point(std::span<const ov_realm::Point> points, std::span<const ov_realm::Point> players,
                                 std::span<const ov_realm::Point> foes, double clearance, SimRng& rng,
                                 std::vector<ov_realm::Point>& far);

// Where the reward chest of a cleared wave is wanted, and the way it faces.
struct ChestSpot {
  double x = 0.0;
  double z = 0.0;
  double heading = 0.0;  // radians; towards the arena centre
};

// The reward chest of wave `wave`: on a circle of max(0.6 × the arena radius, 3) m round the arena centre, at
// the angle wave × 2.39996 (the golden angle) taken modulo a full turn, facing the centre.
ChestSpot reward_chest_spot(std::uint32_t wave, const ov_realm::RealmHeader& arena);

// The chest grade of a cleared wave: 2 (great) for every fifth wave, else 0.
constexpr std::uint8_t reward_chest_grade(std::uint32_t wave) { return wave % 5 == 0 ? 2 : 0; }

// A spawned foe keeps this far from a standing one, metres.
inline constexpr double kFoeSpacing = 1.2;

// The system's lists, kept between runs so that a steady tick allocates nothing.
struct WavesScratch {
  std::vector<ov_realm::Point> far{};
  std::vector<ov_realm::Point> players{};
  std::vector<ov_realm::Point> foes{};
  std::vector<ground::Solid> solids{};
};

// The beings walked in id order: kind, position, and whether each is a foe or a player.
using WaveBeings = ov_ecs::Query<const components::Kind&, const components::Body&,
                                 ov_ecs::Option<const fighting::Foe&>, ov_ecs::Option<const fighting::Combat&>>;
// The players: whether each is up, and what its mana is refilled to when a wave begins.
using WavePlayers = ov_ecs::Query<const fighting::Combat&, const fighting::Gear&, ov_ecs::Mut<fighting::Vitals>,
                                  const components::Health&, ov_ecs::With<components::Player>>;

// The waves system. Place: first of set `Director`, before the run director. Foes it spawns exist once its
// command queue is applied, after its run.
void waves_system(ov_ecs::Commands commands, ov_ecs::Option<ov_ecs::ResMut<WaveState>> waves,
                  ov_ecs::Res<world_data::Realm> realm, ov_ecs::Res<WorldOptions> options,
                  ov_ecs::Res<Tuning> tuning, ov_ecs::Res<LevelCurve> curve, ov_ecs::Res<SimClock> clock,
                  ov_ecs::Res<WorldSeed> seed, ov_ecs::Res<ground::Ground> ground, ov_ecs::ResMut<ids::Ids> ids,
                  ov_ecs::ResMut<events::Events> events, ov_ecs::ResMut<SimRng> rng,
                  ov_ecs::ResMut<belongings::Chests> chests, WaveBeings beings, WavePlayers players,
                  ov_ecs::Local<WavesScratch> scratch);

}  // namespace ov_sim::systems::foes::waves
