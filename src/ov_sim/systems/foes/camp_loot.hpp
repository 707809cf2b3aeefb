// This file defines the three steps of `camps_system` that hand out what the camps and finds hold:
// `clear_camp` (a camp's last foe fell: its find goes to the players in reach, `CampCleared` is sent and the
// camp's chest placed), `place_find_spots` (a find's chests are placed once the ground around each is loaded)
// and `drop_camp_chest_loot` (a chest placed from a `listed` spot drops a spell page when opened). They run
// inside `camps_system` only (camps.hpp), on the simulation thread.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace ov_sim::systems::foes::camps {

// The spell pages a camp chest drops, by the hash of its place.
inline constexpr std::array<ov_rules::items::ItemKind, 6> kCampChestPages = {
    ov_rules::items::kPageLightning, ov_rules::items::kPageWind, ov_rules::items::kPageBrambles,
    ov_rules::items::kPageFire,      ov_rules::items::kPageIce,  ov_rules::items::kPageMend};

// How far a player may stand from a find to receive it: horizontally and in height, metres.
inline constexpr double kFindReach = 40.0;
inline constexpr double kFindHeightReach = 8.0;

// What the three steps read and write, borrowed from `camps_system` for one run.
struct CampLootContext {
  Camps& camps;
  ids::Ids& ids;
  events::Events& events;
  belongings::Chests& chests;
  belongings::Loot& loot;
  const ground::WorldAccess& ground;
  const world_data::Realm& realm;
  const Tuning& tuning;
  std::uint32_t day;                   // the `DayClock` day
  std::vector<ground::Solid>& solids;  // scratch of the chest placement
};

// Clears camp `camp`: the players up and within reach of its find (the first find guarded by it) are listed;
// each who does not hold the find's name yet gets it and its item (into the gear, or dropped at his feet when
// the gear is full, `LootTaken` only for the former); the find is claimed until `day` + the tuning's
// `camp_return_days`; `CampCleared` is sent and the camp's chest placed at its centre. A listed player without
// an entry in `ids` breaks an invariant and stops the program ("a player").
void clear_camp(CampLootContext& context, CampPlayers& players, PendingFinds& pending, std::uint32_t camp);

// Places every chest spot of find `find` whose ground (8 m square) is loaded and removes it from the find;
// the others wait for a later tick. Chests from `listed` spots enter `Camps::chest_ids`.
void place_find_spots(CampLootContext& context, std::uint32_t find);

// Drops one spell page beside each chest of `Camps::chest_ids` opened in this tick; the page depends on the
// chest's place only.
void drop_camp_chest_loot(CampLootContext& context);

// Queues the insertion of the pending `Finds` lists and empties them.
void insert_pending_finds(PendingFinds& pending, ov_ecs::Commands& commands);

}  // namespace ov_sim::systems::foes::camps
