// This file defines the discovery system `discovery_system`, which keeps `ov_sim::world_data::Found`, the
// world's one record of what the players have discovered. Every tenth tick it lets each player find the
// waystones within 8 m (only found waystones can be travelled to, systems/travel.hpp), lifts the map's fog
// around each player and announces the realm's named marks that come into view, and records the realm
// places whose centres now lie in revealed cells.
//
// Names: the discovery Part's `found_waystones`, `found_places` and `grid` are `Found`'s `found`, `discovered`
// and its grid fields (`explored`, `recent`, `side`, `cell`, `origin`, `radius`); its waystones are the
// realm's `discovery_sites` and its marks the realm's `sites`.
// The events named here are declared in records/travel_events.hpp, below the systems, where the presentation
// reads them.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/travel_events.hpp"
#include "ov_sim/world_data.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace ov_sim::systems::travel {

// Discovery runs on ticks that are a multiple of this.
inline constexpr std::uint64_t kDiscoveryEvery = 10;
// Within this horizontal distance of a waystone a player finds it, metres.
inline constexpr double kFindReach = 8.0;
// The combat state of a player who takes no part in discovery.
inline constexpr std::uint8_t kNoDiscoveryState = 12;

using Discoverers =
    ov_ecs::Query<const components::Body&, const fighting::Combat&, ov_ecs::With<components::Player>>;

// The players of a run and the marks in reach of one of them; kept between runs for their storage.
struct DiscoveryScratch {
  std::vector<std::pair<std::uint32_t, ov_ecs::Entity>> players{};
  std::vector<std::uint32_t> marks{};
};

// The discovery system.
void discovery_system(ov_ecs::Res<SimClock> clock, ov_ecs::Res<world_data::Realm> realm, ov_ecs::Res<ids::Ids> ids,
                      ov_ecs::ResMut<world_data::Found> found, ov_ecs::ResMut<events::Events> events,
                      Discoverers players, ov_ecs::Local<DiscoveryScratch> scratch);

}  // namespace ov_sim::systems::travel
