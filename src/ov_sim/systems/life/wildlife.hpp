// This file defines `wildlife_system`, the one system that keeps the small wild animals going, second of the
// `Life` set, and its stages: the daylight, the threats (players on foot, horses, living foes), the cells near
// the watchers surveyed once into rosters (`plan_cells`, `survey_cell`), the rosters' slots filled and emptied
// around the watchers under the caps of 30 weighted animals in all and 12 around a watcher (`roster_pass`,
// `spawn_candidates`), each animal's step (`step_animal`) with its bleeding, credited and ended by the fighting
// code's `credit_wild_damage` and `kill_wild_animal` ("ov_sim/systems/combat/animals.hpp"), and the two events
// of the wildlife's own. `run_wildlife` is the tick on
// plain values. The records are in "ov_sim/records/wild.hpp".
// The events named here are declared in records/wild_events.hpp, below the systems, where the presentation reads them.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_realm/realm.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/play_weather.hpp"
#include "ov_sim/records/wild.hpp"
#include "ov_sim/records/wild_events.hpp"
#include "ov_sim/residency.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/spatial.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace ov_sim::systems::life {

// The share of an animal's fright distance that a body with a sheathed weapon sets off, and the share of its
// speed while it limps. They are the animals' own numbers: the tuning's group 3, which held the same values,
// belongs to the player actions and the people systems.
inline constexpr double kWildStealthFactor = 0.65;
inline constexpr double kLimpSpeedFactor = 0.5;
// The tuning's wildlife values under their owners' names (docs/names.md, "Creatures' names").
inline double bleed_time(const Tuning& t) { return t.burn_time; }
inline double bleed_rate(const Tuning& t) { return t.burn_damage_per_second; }

// A body that can frighten animals this tick.
struct Threat {
  double x = 0.0;
  double z = 0.0;
  bool mount = false;     // a horse
  bool wading = false;    // a person in more than 0.3 m of water
  bool sheathed = false;  // a player with the weapon put away
};

// The system's lists, kept from tick to tick.
struct WildScratch {
  std::vector<CellKey> cells;                          // the cells near the watchers this tick
  std::vector<std::pair<double, CellKey>> new_cells;   // unplanned cells by distance
  std::vector<Threat> threats;
  std::vector<ground::Solid> solids;
  struct Candidate {
    double distance = 0.0;
    CellKey cell{};
    std::uint64_t slot = 0;
  };
  std::vector<Candidate> candidates;
};

// The daylight at clock phase f: 1 by day, 0 by night, smooth between 0.46 and 0.5 and from 0.96.
double daylight(double phase);

// The nearest watcher of a point on the ground; infinite with none.
double nearest_watcher(std::span<const residency::Watcher> watchers, double x, double z);

// Step 3: the cells near the watchers, at most four new ones surveyed, the far ones forgotten.
void plan_cells(std::span<const residency::Watcher> watchers, Wildlife& wildlife, WildScratch& scratch,
                const ground::WorldAccess& ground, const world_data::Props& props, const ov_realm::Realm* realm,
                std::uint32_t seed);
// The roster of a cell: the same for the same world and seed.
std::vector<WildSlot> survey_cell(CellKey cell, std::uint32_t seed, const ground::WorldAccess& ground,
                                  const world_data::Props& props, const ov_realm::Realm* realm);

// Steps 4 and 5: rests, retiring far animals, and spawning the candidates nearest first within the caps.
void roster_pass(Wildlife& wildlife, std::span<const residency::Watcher> watchers, double daylight,
                 WildScratch& scratch, double& population);
void spawn_candidates(Wildlife& wildlife, WildScratch& scratch, std::span<const residency::Watcher> watchers,
                      double population, residency::LifeIds& life_ids, const ground::WorldAccess& ground);

// What one animal's step reads.
struct WildStepContext {
  combat::FightParam& fight;
  Wildlife& wildlife;
  std::span<const Threat> threats;
  std::vector<ground::Solid>& solids;
  double daylight = 1.0;
  double rain = 0.0;
};
// The smallest ratio of distance to alarm distance among the threats that count, scaled by `scale`.
std::optional<Threat> nearest_threat(const WildAnimal& animal, std::span<const Threat> threats, double scale,
                                     double stealth);
// One step of an animal taken out of the map; false when it is gone and not put back.
bool step_animal(WildAnimal& animal, WildStepContext& ctx);

// One wildlife tick on plain values.
struct WildlifeTick {
  combat::FightParam& fight;
  std::span<const residency::Watcher> watchers;
  const world_data::Props& props;
  const ov_realm::Realm* realm;
  std::uint32_t seed = 0;
  double phase = 0.0;
  double rain = 0.0;
};
void run_wildlife(WildlifeTick& in, Wildlife& wildlife, residency::LifeIds& life_ids, WildScratch& scratch);

// Fills the threats from the nearby index.
// A player's fight state and a foe's state are read through the fight parameter's own queries, which write
// them elsewhere; a second query of them in the same system would clash with those.
using ThreatPlayers = ov_ecs::Query<ov_ecs::Option<const riding::Rider&>, ov_ecs::Option<const collision::Footing&>,
                                    ov_ecs::With<components::Player>>;
void build_threats(const spatial::Nearby& nearby, const combat::FightParam& fight, const ThreatPlayers& players,
                   std::vector<Threat>& out);

// The wildlife system, row 2 of `SimSet::Life`.
void wildlife_system(combat::FightParam fight, ov_ecs::Res<residency::Watchers> watchers,
                     ov_ecs::Res<spatial::Nearby> nearby, ov_ecs::Res<world_data::Props> props,
                     ov_ecs::Res<world_data::Realm> realm, ov_ecs::Res<WorldSeed> seed,
                     ov_ecs::Res<combat::status::PlayWeather> weather, ov_ecs::ResMut<Wildlife> wildlife,
                     ov_ecs::ResMut<residency::LifeIds> life_ids, ThreatPlayers threat_players,
                     ov_ecs::Local<WildScratch> scratch);

}  // namespace ov_sim::systems::life
