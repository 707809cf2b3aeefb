// This file defines the foe camps of the open world: the resource `Camps` (every camp, the finds they guard,
// the chests still to be placed at the finds), the players' `Finds`, the `CampCleared` event and
// `camps_system`, which keeps the camps each tick.
//
// The realm's installation (ov_sim/install.cpp) fills `Camps` once, in the exploration game only. Each tick
// `camps_system` notes the camp foes that died, brings a camp's foes into the world when a player comes within
// 60 m and takes them away when none is that near (unless one of them is hunting), refills a weakened camp
// out of the players' sight after the delay the `comeback` option chooses, holds a cleared camp with a claimed
// find empty until its find comes back, and hands out finds and chests (camp_loot.hpp). The foes themselves
// (their minds, their fighting) belong to the skeleton and hunter systems, which read a camp's `floor` through
// their `Mind`'s home and the `level_grid` flag.
//
// A camp's states follow from its fields: waiting (not `active`), active (its foes are in the world), cleared
// (`remaining` 0). docs/architecture.md ("Foe camps") maps the names other descriptions use for these records.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/clock.hpp"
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

// Who lives in a camp (`Camp::band`).
inline constexpr std::uint8_t kBandSkeletons = 0;
inline constexpr std::uint8_t kBandWolves = 1;
inline constexpr std::uint8_t kBandBear = 2;

// One camp. A camp is named by its index in `Camps::camps`.
struct Camp {
  std::optional<double> floor{};      // floor height of a camp below ground (a cave); the height hint of its foes and chest
  bool refill_pending = false;        // a refill countdown runs
  double refill_in = 0.0;             // seconds left on that countdown; meaningful only while `refill_pending`
  std::vector<std::uint32_t> foes{};  // ids of its foes that are in the world now
  double x = 0.0;                     // centre, world metres
  double z = 0.0;
  std::uint32_t level = 0;      // level of its foes and chest; 0 counts as 1
  std::uint32_t size = 0;       // foes of the full camp, at least 1
  std::uint32_t remaining = 0;  // foes it still has: `size` after a refill, one less per foe found dead; 0 cleared
  bool named = false;           // the camp has a name in the realm's texts
  bool active = false;          // its foes have been brought into the world and not taken away since
  std::uint8_t tier = 0;        // size class 0 to 2; also the grade of its chest
  std::uint8_t band = kBandSkeletons;  // kBand*
  friend bool operator==(const Camp&, const Camp&) = default;
};

// A chest of a find still to be placed, once the ground around it is loaded.
struct ChestSpot {
  double x = 0.0;
  double y = 0.0;  // height hint
  double z = 0.0;
  std::uint8_t grade = 0;   // the chest's grade, handed to the chest placement
  std::uint8_t listed = 0;  // nonzero: the placed chest's id goes into `Camps::chest_ids`
  friend bool operator==(const ChestSpot&, const ChestSpot&) = default;
};

// A find: a named reward of the world, guarded by a camp or not.
struct CampFind {
  std::optional<std::uint32_t> camp{};  // index of the guarding camp in `Camps::camps`
  double x = 0.0;  // its place; for a find with a camp the camp's centre and floor height (0 without a floor)
  double y = 0.0;
  double z = 0.0;
  std::string name{};               // the key under which a player's `Finds` remember it
  std::vector<ChestSpot> spots{};   // chests of this find still to be placed
  std::uint32_t claimed = 0;        // 1 from its camp's clearing until `reopen_day`
  std::uint32_t reopen_day = 0;     // the `DayClock` day from which the find and its camp come back
  ov_rules::items::ItemKind item = ov_rules::items::kNoItem;  // what each player in reach receives; kNoItem none
  friend bool operator==(const CampFind&, const CampFind&) = default;
};

// The camps, finds and find chests of the world: empty in a new world and in the waves mode.
struct Camps {
  std::vector<Camp> camps{};
  std::vector<CampFind> finds{};
  std::vector<std::uint32_t> chest_ids{};  // chests placed from `listed` spots; opening one drops a spell page
  std::uint32_t cleared = 0;  // times a camp's last foe fell; counts up only
  std::uint32_t killed = 0;   // camp foes found dead; counts up only
  bool level_grid = false;    // the realm has a level grid (changes how skeleton roles are drawn)
  friend bool operator==(const Camps&, const Camps&) = default;
};

// The names of the finds a player has been given; he gets none until his first. It never shrinks, so a
// player receives the item of a given find once in his life.
struct Finds {
  std::vector<std::string> names{};
  friend bool operator==(const Finds&, const Finds&) = default;
};

// A camp's last foe has fallen: the players in reach of its find (in query order; empty without a find), the
// find's name (none without a find), the camp's centre and index.
struct CampCleared {
  static constexpr std::uint8_t kKind = 0x51;
  static constexpr std::string_view kName = "campCleared";
  std::vector<std::uint32_t> players{};
  std::optional<std::string> find{};
  double x = 0.0;
  double z = 0.0;
  std::uint32_t camp = 0;
  friend bool operator==(const CampCleared&, const CampCleared&) = default;
};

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
