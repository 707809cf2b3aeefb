// This file defines `camps_system`, which keeps the foe camps of the open world each tick (the records
// `Camps`, `Finds` and `CampCleared` are in records/camps.hpp).
//
// The realm's installation (ov_sim/install.cpp) fills `Camps` once, in the exploration game only. Each tick
// `camps_system` notes the camp foes that died, brings a camp's foes into the world when a player comes within
// 60 m and takes them away when none is that near (unless one of them is hunting), refills a weakened camp
// out of the players' sight after the delay the `comeback` option chooses, holds a cleared camp with a claimed
// find empty until its find comes back, and hands out finds and chests (camp_loot.hpp). The foes themselves
// (their minds, their fighting) belong to the skeleton and hunter systems, which read a camp's `floor` through
// their `Mind`'s home and the `level_grid` flag.
//
// The records themselves are in records/camps.hpp.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/records/camps.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_sim::systems::foes::camps {
// The seconds a weakened camp waits before it fills again, by the `comeback` option; none: it never does.
std::optional<double> refill_delay(Comeback comeback);

// The role of the n-th skeleton foe of a camp spawned at (spawn_x, spawn_z) (`spawn::kRole*`): with a level
// grid the first three are plain, archer, guard and the rest drawn from the camp's centre by the tuning's
// shares; without one a quarter of the foes of camps above tier 0 guard, by the spawn point's hash.
std::uint8_t skeleton_role(const Camp& camp, bool level_grid, std::uint32_t n, double spawn_x, double spawn_z,
                           std::uint32_t seed, const Tuning& tuning);

// The `Finds` lists made for players who had none, by entity; they are inserted when the system's commands
// are applied, after its run. Two clearings of one run add to the same pending list, so a player who clears
// two camps in one tick keeps both names.
struct PendingFinds {
  std::vector<std::pair<ov_ecs::Entity, Finds>> lists{};
};

// The (distance, camp index) pairs of one run, kept between runs so that the sort allocates nothing.
struct CampOrder {
  std::vector<std::pair<double, std::uint32_t>> order{};
  std::vector<std::pair<double, double>> players{};  // (x, z) of the players who count
  std::vector<ground::Solid> solids{};               // scratch of the chest placement
  PendingFinds pending{};
};

// The beings the camps look up by entity: what tells a live foe and a hunting one.
using CampBeings =
    ov_ecs::Query<const components::Kind&, const fighting::Foe&, ov_ecs::Option<const fighting::Mind&>>;
// The players: position and state for the camp order and the clearing, their gear and finds for the clearing.
using CampPlayers = ov_ecs::Query<ov_ecs::Entity, const components::Id&, const components::Body&,
                                  const fighting::Combat&, ov_ecs::Mut<fighting::Gear>,
                                  ov_ecs::Option<Finds&>, ov_ecs::With<components::Player>>;

// Place: the third system of the set `Director`, after the waves and the run director. Does nothing when
// there are no camps (the waves mode). Spawns, despawns and new `Finds` are queued in `commands`.
void camps_system(ov_ecs::ResMut<Camps> camps, ov_ecs::ResMut<ids::Ids> ids, ov_ecs::ResMut<events::Events> events,
                  ov_ecs::ResMut<SimRng> rng, ov_ecs::ResMut<belongings::Chests> chests,
                  ov_ecs::ResMut<belongings::Loot> loot, ov_ecs::Res<world_data::Realm> realm,
                  ov_ecs::Res<WorldOptions> options, ov_ecs::Res<Tuning> tuning, ov_ecs::Res<WorldSeed> seed,
                  ov_ecs::Res<ground::Ground> ground, ov_ecs::Res<DayClock> day, ov_ecs::Local<CampOrder> scratch,
                  ov_ecs::Commands commands, CampBeings beings, CampPlayers players);

}  // namespace ov_sim::systems::foes::camps
