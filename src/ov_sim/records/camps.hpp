// This file defines the records of the foe camps of the open world: the resource `Camps` (every camp, the
// finds they guard, the chests still to be placed at the finds), the players' `Finds` and the `CampCleared`
// event. The camps system (systems/foes/camps.hpp) keeps them each tick; the blows, the trade talk, the
// postings and the traders read them.
//
// A camp's states follow from its fields: waiting (not `active`), active (its foes are in the world), cleared
// (`remaining` 0). docs/names.md ("Foe camps") maps the names other descriptions use for these records.
#pragma once

#include "ov_rules/items.hpp"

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

}  // namespace ov_sim::systems::foes::camps
