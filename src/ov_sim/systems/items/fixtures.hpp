// This file defines the fixtures system `fixtures_system`: an interact press that no earlier system of the
// `Interact` set took opens or shuts the door nearest the player, or is barred at it, and with no door in
// reach searches the nearest household container. It is the last system of the set, so it answers only
// presses that the use system and the rob system left (`UseTaken`).
//
// Who may open a closed door from outside:
//
//   locking  hours              opens from outside when
//   0        any                always
//   1        0 private house    the household is awake (its waking window from the people plans; with no
//                               household, 6 <= h < 22.5); with no answer from the plans, 6 <= hour of day < 22.5
//   1        1 inn              hour of day >= 7 or < 1
//   1        2 watch house      always
//   1        3 other public     6.5 <= hour of day < 21
//   other    any                never
//
// From inside (the player on the door's negative side), with a grant from the law, or when the door is
// open (a press shuts it), the door always gives way. What a searched container holds and what a barred
// door means are the law's business: it reads `DoorBarred` and `ContainerSearched`.
//
// Names: the world access lists doors as `ground::DoorHit` and household containers as `ground::Chest`
// records (the chunk's chest props); `door_of` and `container_of` read them into the `Door` and `Container`
// records the rules here speak of. docs/names.md ("Doors and containers as the fixtures system reads
// them") tables which chunk field is which.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/plans.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/systems/items/use_taken.hpp"
#include "ov_sim/systems/law/state.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_sim::systems::items {

// How far a press reaches for a door, and for a container when no door is in reach (horizontal metres).
inline constexpr double kDoorReach = 1.9;
inline constexpr double kContainerReach = 1.4;

// A door as the fixtures system judges it.
struct Door {
  std::uint32_t has_owner = 0;  // 1: the door belongs to the household or room numbered `owner`
  std::uint32_t owner = 0;      // read only when `has_owner` is 1; passed on unchanged in events
  double nx = 0.0;              // the door's horizontal normal: a positive offset along it is outside
  double nz = 0.0;
  double x = 0.0;  // world metres, y up
  double y = 0.0;
  double z = 0.0;
  std::uint32_t id = 0;            // the key in `OpenDoors`
  std::uint32_t owner_number = 0;  // the number in the owner text of a grant
  std::uint8_t owner_kind = 0;     // 0 none, 1 household, 2 room, 3 cell
  std::uint32_t place_code = 0;    // place × 2048 + building within the place
  std::uint8_t locking = 0;        // 0 never barred; 1 barred by the hours below; other values barred from outside
  std::uint8_t hours = 0;          // whose hours bar it: 0 private house, 1 inn, 2 watch house, 3 other public
  friend bool operator==(const Door&, const Door&) = default;
};

// A household container as the fixtures system reads it.
struct Container {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  std::int32_t id = 0;
  std::int32_t place_code = 0;  // place × 2048 + building within the place; negative when none
  std::int32_t owner = 0;       // owning household's number; negative when none
  std::int32_t spot = 0;        // a further number, passed on (negative as 0); negative when none
  std::uint32_t marker = 0;     // a further number, passed on
  std::uint8_t kind = 0;        // 0 to 5, named by `container_kind_name`
  friend bool operator==(const Container&, const Container&) = default;
};

// The door a world-access door record describes.
Door door_of(const ground::DoorHit& hit);

// The household container a chunk's chest prop describes; none for the spots of loot chests, which the chest
// system places and the use system opens.
std::optional<Container> container_of(const ground::Chest& chest);

// The name events give a container kind: "chest", "barrel", "cask", "crate", "cupboard", "sacks".
std::string_view container_kind_name(std::uint8_t kind);

// Writes into `out` the text under which the law keeps a grant for the door: "household:" or "room:" and the
// owner number, "cell", or the empty text.
void door_owner_text(const Door& door, std::string& out);

// Whether a private house's household is up, as far as the people plans can tell.
enum class HouseState : std::uint8_t { Undecided, Awake, Asleep };

// The house state behind a private door: awake for a building with the realm's open mark; else the state of
// the household living in the door's building (the first there, or a later one whose number is the door's
// owner), from its waking window of `day` (its default window when no member counts that day), or from
// 6 <= `hour` < 22.5 when nobody lives there. Undecided when the plans hold no realm or the door's building is
// not in it. `hour` is on the 4-to-28 scale.
HouseState house_state(plans::Plans& plans, std::uint32_t day, double hour, const Door& door);

// Whether a closed door with `locking` 1 lets a player in from outside without a grant, by its `hours` kind;
// `hour_of_day` is 0 <= h < 24.
bool hours_let_in(std::uint8_t hours, HouseState house, double hour_of_day);

// One player as the fixtures system collects them.
struct FixturePresser {
  std::uint32_t id = 0;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double heading = 0.0;
  std::uint8_t state = 0;
};

// A door in reach with its horizontal distance from the pressing player.
struct DoorInReach {
  double distance = 0.0;
  Door door;
};

// The door a press by a player at (x, y, z) facing `heading` acts on: of the doors within `kDoorReach`, the
// nearest, unless one a little further lies well ahead of him; none when no door is in reach. `hits` and
// `doors` are the caller's lists, emptied and refilled. The HUD's door prompt asks the same.
std::optional<Door> pressed_door(const ground::WorldAccess& world, double x, double y, double z, double heading,
                                 std::vector<ground::DoorHit>& hits, std::vector<DoorInReach>& doors);

// Lists kept between runs; the world access empties and refills them on every call.
struct FixturesScratch {
  std::vector<FixturePresser> players;
  std::vector<ground::DoorHit> door_hits;
  std::vector<DoorInReach> doors;
  std::vector<ground::Chest> chests;
  std::pair<std::uint32_t, std::string> grant;  // the (place code, owner text) looked up in the law's grants
};

using FixturePlayers = ov_ecs::Query<const components::Id&, const components::Body&, const fighting::Combat&,
                                     ov_ecs::With<components::Player>>;

// Place: set `Interact`, row 6 (last).
void fixtures_system(ov_ecs::Res<resources::Inputs> inputs, ov_ecs::Res<ground::Ground> ground,
                     ov_ecs::Res<SimClock> clock, ov_ecs::Res<DayClock> day, ov_ecs::ResMut<plans::Plans> plans,
                     ov_ecs::ResMut<ground::OpenDoors> open_doors, ov_ecs::ResMut<events::Events> events,
                     ov_ecs::Res<UseTaken> taken, ov_ecs::Res<law::Law> law, FixturePlayers players,
                     ov_ecs::Local<FixturesScratch> scratch);

}  // namespace ov_sim::systems::items
