// This file defines `tend_postings`, the system that keeps the party's postings in step with the world each
// tick: it makes a camp for every beast posting that asks for one and takes camps back from postings that
// are gone, credits the players who strike or kill a posting's foes, fulfils a posting when its camp is
// cleared or its letter handed over, strengthens the foes of a posting's camp, expires old postings on a new
// day, forgets board visits of players who walked away, and despawns the foes of the camps it took back. A
// posting fulfilled or expired is reported as a `PostingEvent` of kind `Done` or `Lapsed` (events.hpp).
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/postings.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/tuning.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace ov_sim::systems::postings {

// Scratch of the upkeep kept between ticks, so that a steady tick allocates nothing.
struct UpkeepScratch {
  std::vector<std::pair<std::uint32_t, ov_ecs::Entity>> roster{};  // players, ascending id
  std::vector<std::uint32_t> freed{};                              // foes of camps taken back this tick
  std::vector<std::pair<std::uint32_t, std::uint32_t>> credits{};  // (target, striker) of this tick's blows
  std::vector<std::uint64_t> links{};                              // camp slots in use
  std::vector<OpenPosting> taken_down{};                           // the closed postings being released
  std::vector<std::uint32_t> requests{};                           // the camp requests being served
  std::vector<std::uint32_t> stale{};                              // board visits to forget
  std::vector<std::uint32_t> mapped{};                             // foes mapped to a posting this tick
};

// The players the upkeep credits, fulfils for and takes letters from.
using UpkeepPlayers =
    ov_ecs::Query<ov_ecs::Entity, const components::Id&, const components::Body&, const fighting::Combat&,
                  ov_ecs::Mut<fighting::Gear>, ov_ecs::With<components::Player>>;
// The foes whose strength a posting sets.
using UpkeepFoes = ov_ecs::Query<fighting::Foe&, components::Health&, ov_ecs::Without<components::Player>>;

// Takes camp `camp` back: its foes go onto `freed`, its foe list empties, its size and remaining count become
// 0, it is no longer active and its refill stops. The record stays, for another posting to reuse. An index
// past the list does nothing.
void release_camp(foes::camps::Camps& camps, std::uint64_t camp, std::vector<std::uint32_t>& freed);

// Gives the open posting `posting` a camp: the highest free slot at or above the realm's camps, else a new
// one, in a cave near the posting's point when there is one.
void place_camp(const ov_realm::Realm& realm, Postings& postings, std::size_t posting, foes::camps::Camps& camps,
                std::vector<std::uint64_t>& links);

// Place: the last system of the set `Director`.
void tend_postings(ov_ecs::Res<trade::sites::TradeData> data, ov_ecs::Res<Tuning> tuning, ov_ecs::Res<DayClock> day,
                   ov_ecs::ResMut<ids::Ids> ids, ov_ecs::ResMut<Postings> postings,
                   ov_ecs::ResMut<foes::camps::Camps> camps, ov_ecs::ResMut<events::Events> events,
                   ov_ecs::Local<UpkeepScratch> scratch, ov_ecs::Commands commands, UpkeepPlayers players,
                   UpkeepFoes foes);

}  // namespace ov_sim::systems::postings
