// This file defines `Stalls`, the record of which stable, inn or byre spot holds which horse, and
// `horse_stalls`, the system that spawns horses on the free spots of the buildings near players, removes the
// untaken ones once every player is far away, and marks a horse taken when a player rides it 30 m from its
// spot.
//
// A spot's key is place × 8192 + building ordinal × 4 + slot (u64). A building past ordinal 2047 would share
// the keys of the next place, so such buildings get no stalls.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace ov_sim::systems::horse {

// Which standing spot holds which horse. Created empty by the builder.
struct Stalls {
  std::map<std::uint64_t, std::uint32_t> slots{};  // slot key → horse id; one entry per spawned stall horse
  std::uint64_t next_check = 0;                    // tick at or after which the next despawn and spawn pass runs
  friend bool operator==(const Stalls&, const Stalls&) = default;
};

// The key of slot `slot` of the building with ordinal `ordinal` in place `place`.
constexpr std::uint64_t stall_key(std::uint32_t place, std::uint32_t ordinal, std::uint32_t slot) {
  return std::uint64_t{place} * 8192 + std::uint64_t{ordinal} * 4 + slot;
}

// The number of stalls of a building kind word: "stable" 3, "inn" 2, "byre" 1, others 0.
std::uint32_t stall_count(std::string_view kind);

// Whether slot `slot` (above 0) of a building stays empty: (3 × (place + ordinal) + slot) mod 4 = 0.
bool slot_left_empty(std::uint32_t place, std::uint32_t ordinal, std::uint32_t slot);

// The lists the passes reuse between runs.
struct StallScratch {
  std::vector<std::array<double, 2>> players;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> slots;
  std::vector<std::uint32_t> places;
};

using StallPlayers = ov_ecs::Query<const components::Body&, const fighting::Combat&, ov_ecs::With<components::Player>>;
using StallHorses = ov_ecs::Query<const components::Body&, ::ov_sim::riding::Horse&, ov_ecs::Without<components::Player>>;

// Place: set `WorldState`, third.
void horse_stalls(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<SimClock> clock, ov_ecs::Res<world_data::Realm> realm,
                  ov_ecs::Res<ground::Ground> ground, ov_ecs::ResMut<ids::Ids> ids, ov_ecs::ResMut<Stalls> stalls,
                  ov_ecs::Commands commands, StallPlayers players, StallHorses horses,
                  ov_ecs::Local<StallScratch> scratch);

}  // namespace ov_sim::systems::horse
