// This file defines waystone travel: the `Journey` a travelling player carries, the events that tell of it
// (`JourneyStarted`, `JourneyArrived`, `TravelFailed` with its `TravelReason`), and the three systems that run
// it within a tick:
//
// - `waystone_travel` (first in `PlayerItems`) judges a player's request to travel and sets out or refuses,
//   and empties the input records of travellers and sleepers so that no later system acts on them;
// - `journeys_system` (in `Death`) waits for the destination's ground, then sets the traveller down beside the
//   waystone with the horse that stood near, or ends the journey with a reason;
// - `break_journeys` (in `WorldState`) ends the journey of every traveller harmed later in the tick.
//
// `find_clear_spot` and `spot_is_clear` are the standing-spot search of the arrival, which the death drops use
// as well. `coming_position` tells where a player is bound to be set down next, for those who get ready before
// it arrives (the map marker, the persons' day plans). The discovery that fills `Found` with the waystones one
// may travel to is systems/discovery.hpp.
//
// Names: the travel Part calls the journey's `waystone` its `target` and `TravelFailed` its `TravelNotice`.
// The events named here, with `TravelReason` and its `travel_notice`, are declared in records/travel_events.hpp,
// below the systems, where the presentation reads them.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_realm/realm.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/climb.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/travel_events.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/save.hpp"
#include "ov_sim/world_data.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_sim::systems::travel {

// A player's journey to a waystone: present exactly while the player travels.
struct Journey {
  double elapsed = 0.0;        // s since the journey began; a running sum of 1/30, never recomputed
  std::uint32_t waystone = 0;  // the destination: index into the realm's waystones
  friend bool operator==(const Journey&, const Journey&) = default;
};

// Where a player is bound to be set down next, the first that holds of:
//   a `save::Wake` (restored from a save, not yet set down)  -> the saved spot
//   a fall (`belongings::Mortal::death`)                      -> the wake point the fall chose
//   a `Journey`                                               -> its destination waystone in `realm`
// None when none of these holds, or when the journey's waystone is past the realm's list or `realm` is null.
// Any of the three may be null, for a player without it.
std::optional<ov_realm::Point> coming_position(const save::Wake* wake, const belongings::Mortal* mortal,
                                               const Journey* journey, const ov_realm::Realm* realm);

// Within this horizontal distance of a found waystone a player stands at it, metres.
inline constexpr double kAtWaystone = 8.0;
// Hostile foes within this horizontal distance keep a player from setting out, metres.
inline constexpr double kEnemiesNear = 30.0;

using TravelPlayers =
    ov_ecs::Query<const components::Id&, components::Body&, const fighting::Combat&,
                  ov_ecs::Option<const riding::Rider&>, ov_ecs::Has<Journey>, ov_ecs::Has<save::Wake>,
                  ov_ecs::With<components::Player>>;
using TravelFoes = ov_ecs::Query<const components::Kind&, const fighting::Foe&, const fighting::Mind&,
                                 const components::Body&, ov_ecs::Without<components::Player>>;

// The players whose input the request system empties this tick; kept between runs for its storage.
struct TravelScratch {
  std::vector<std::uint32_t> emptied{};
};

// The request system: judges each player's `travel_to` in ascending id order, then empties the input records
// of players who travel, sleep or just set out (id, yaw and pitch stay).
void waystone_travel(ov_ecs::ResMut<resources::Inputs> inputs, ov_ecs::Res<world_data::Realm> realm,
                     ov_ecs::Res<world_data::Found> found, ov_ecs::Res<ground::Ground> ground,
                     ov_ecs::Res<ids::Ids> ids, ov_ecs::ResMut<events::Events> events, ov_ecs::Commands commands,
                     TravelPlayers players, TravelFoes foes, ov_ecs::Local<TravelScratch> scratch);

// Empties one input record as a traveller's: no command, offer, travel, weapon, emote or quick choice, the
// stick at rest and every button released. The player id, yaw and pitch stay.
void empty_input(resources::PlayerInput& input);

using Travellers =
    ov_ecs::Query<const components::Id&, components::Body&, const fighting::Combat&,
                  ov_ecs::Option<const riding::Rider&>, Journey&, collision::Footing&,
                  ov_ecs::Option<climb::Climber&>, ov_ecs::With<components::Player>>;
using TravelHorses = ov_ecs::Query<components::Body&, riding::Horse&, ov_ecs::Option<collision::Footing&>,
                                   ov_ecs::Without<components::Player>>;

// The (id, entity) pairs of a run, kept between runs for their storage, and the solids of a spot search.
struct JourneyScratch {
  std::vector<std::pair<std::uint32_t, ov_ecs::Entity>> list{};
  std::vector<ground::Solid> solids{};
};

// The journeys system: for each traveller in ascending id order, counts the time, stops its sideways motion,
// and ends the journey (reasons 5, 8, 2, 9) or sets the traveller down once the destination's ground is
// loaded, bringing its own free horse that stood within 30 m.
void journeys_system(ov_ecs::Res<world_data::Realm> realm, ov_ecs::Res<ground::Ground> ground,
                     ov_ecs::Res<ids::Ids> ids, ov_ecs::ResMut<events::Events> events, ov_ecs::Commands commands,
                     Travellers travellers, TravelHorses horses, ov_ecs::Local<JourneyScratch> scratch);

// The harm check: ends, with reason 8, the journey of every traveller a `PlayerHurt` of this tick names, once
// each, in the order they were first harmed.
void break_journeys(ov_ecs::Res<ids::Ids> ids, ov_ecs::ResMut<events::Events> events, ov_ecs::Commands commands,
                    ov_ecs::Query<ov_ecs::Entity, ov_ecs::With<Journey>, ov_ecs::With<components::Player>> journeys,
                    ov_ecs::Local<JourneyScratch> scratch);

// A circle a standing spot must stay out of.
struct KeepClear {
  double x = 0.0;
  double z = 0.0;
  double radius = 0.0;
};

// Whether a body of `radius` can stand at (x, z): dry, outside caves, not steeper than 0.5 m across 1 m, and
// clear of every solid by 0.2 m. `solids` is the search's reused list.
bool spot_is_clear(const ground::WorldAccess& ground, double x, double z, double radius,
                   std::vector<ground::Solid>& solids);

// The first clear standing spot for a body of `radius`: (x, z) itself, then 16 points on each ring of 1 to
// 12 m (the first towards +z, the fifth towards +x), skipping points inside `keep_clear`. None when no
// candidate is clear.
std::optional<std::pair<double, double>> find_clear_spot(const ground::WorldAccess& ground, double x, double z,
                                                         double radius, std::optional<KeepClear> keep_clear,
                                                         std::vector<ground::Solid>& solids);

}  // namespace ov_sim::systems::travel
