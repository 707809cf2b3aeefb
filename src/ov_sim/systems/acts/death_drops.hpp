// This file defines the death-drops system `death_system`, what happens to fallen knights (combat state 13):
//
// 1. a fallen knight who confirms the prompt gives up his pack: his bag and gold go into a sack where he fell,
//    and he wakes, with full health, at the nearest place he knows (`choose_wake_place`) once its ground loads;
// 2. a knight reading a scroll of resuscitation over a fallen one for `revive_item_time` raises him where he
//    lies, unless harm, distance or the scroll's loss stops the reading;
// 3. a carried sack follows its carrier and is dropped where he falls or vanishes, or set down at its owner's
//    feet once the carrier brings it within 2.5 m of him.
//
// Waking elsewhere and raising are possible only in the exploration game with respawns (the waking rule). The
// reading starts with the scroll's use (the items' use system); the sacks are belongings.hpp's.
// The events named here are declared in records/act_events.hpp, below the systems, where the presentation reads them.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/records/act_events.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_sim::systems::acts {

// Where a knight who gave up wakes: a found waystone, a found town, city or village, a spot before a building
// of another found settlement, or "the shrine".
struct WakePlace {
  std::uint64_t kind = 0;  // 1: the spot is searched for and faces away from the reference point
  double ref_x = 0.0;
  double ref_z = 0.0;
  std::string name{};
  double dest_x = 0.0;
  double dest_z = 0.0;
  bool known = false;  // a found waystone
};

// The wake place nearest to (x, z) among the found waystones, the found towns, cities and villages, and the
// points before the buildings of the other found settlements (kind 1, the building's origin as reference);
// "the shrine" at the realm's starting point when there is none.
WakePlace choose_wake_place(const world_data::Realm& realm, const world_data::Found& found, double x, double z);

// The spot a waking knight of `radius` is put down at: the destination of a kind-1 place when clear, else the
// first clear spot around 3 m south of it, else (unknown places) the first clear point on rings of 14 to 48 m,
// else that point 3 m south. `solids` is the search's reused list.
std::pair<double, double> wake_spot(const ground::WorldAccess& ground, const belongings::DeathRecord& waking,
                                    double radius, std::vector<ground::Solid>& solids);

using Fallen = ov_ecs::Query<const components::Id&, components::Body&, components::Health&, fighting::Combat&,
                             fighting::Gear&, belongings::Mortal&, ov_ecs::Option<const belongings::Knight&>,
                             ov_ecs::With<components::Player>>;

// A player as the carried-sack step sees him.
struct SackSeen {
  const std::string* knight = nullptr;  // the knight's name; null without `Knight`
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  std::uint32_t id = 0;
  bool down = false;
};

// The players and the carried-sack list of a run; kept between runs for their storage.
struct DeathScratch {
  std::vector<std::pair<std::uint32_t, ov_ecs::Entity>> players{};
  std::vector<SackSeen> seen{};
  std::vector<ground::Solid> solids{};
};

// The death-drops system.
void death_system(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<WorldOptions> options,
                  ov_ecs::Res<resources::Inputs> inputs, ov_ecs::Res<world_data::Realm> realm,
                  ov_ecs::Res<world_data::Found> found, ov_ecs::Res<ground::Ground> ground,
                  ov_ecs::ResMut<ids::Ids> ids, ov_ecs::ResMut<events::Events> events,
                  ov_ecs::ResMut<belongings::Loot> loot, ov_ecs::ResMut<belongings::Sacks> sacks,
                  ov_ecs::Res<DayClock> day, Fallen players, ov_ecs::Local<DeathScratch> scratch);

}  // namespace ov_sim::systems::acts
