// This file defines `postings_system`, which carries out what the players ask of the notice boards through
// their input records (take a notice, give up a posting, bring goods, leave the board), hands each newly
// opened board visit to the pay-out step, and raises the regard of the towns whose postings were paid. It runs
// in the `PlayerItems` set of both the tick and the paused schedule, so an action asked for while the world is
// paused is still carried out at once.
//
// The notices themselves, the board view, the actions, the events and the pay-out have files of their own in
// this folder; opening a board visit is the board reading's work (trade sites).
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/law_word.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/postings.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/systems/postings/actions.hpp"
#include "ov_sim/systems/postings/settlement.hpp"
#include "ov_sim/tuning.hpp"

#include <cstdint>

namespace ov_sim::systems::postings {

// The read-only resources of the postings system. Every field is required; a missing one names its field.
struct PostingsParam {
  ov_ecs::Res<trade::sites::TradeData> data;
  ov_ecs::Res<foes::camps::Camps> camps;
  ov_ecs::Res<law_word::LawWord> law;
  ov_ecs::Res<Tuning> tuning;
  ov_ecs::Res<WorldSeed> seed;
  ov_ecs::Res<DayClock> day;
  ov_ecs::Res<ids::Ids> ids;
  using ecs_params =
      ov_ecs::Fields<&PostingsParam::data, &PostingsParam::camps, &PostingsParam::law, &PostingsParam::tuning,
                     &PostingsParam::seed, &PostingsParam::day, &PostingsParam::ids>;
};

// Lists the postings system keeps between runs so that a run allocates nothing once they have grown.
struct PostingsScratch {
  CollectedPlayers collected{};
  RegardPairs regard{};
};

// Whether a board visit stamped `stamp` was opened after the visits already handed to the pay-out step
// (`seen`). The stamps count up and wrap: a visit is new when it lies less than half the counter ahead.
bool stamp_is_new(std::uint32_t stamp, std::uint32_t seen);

// One run of the postings: the players' actions in ascending id, then the board arrivals, then regard.
void postings_system(PostingsParam param, ov_ecs::Res<resources::Inputs> inputs, ov_ecs::ResMut<Postings> postings,
                     ov_ecs::ResMut<people::People> people, ov_ecs::ResMut<events::Events> events,
                     PostingsPlayers players, ov_ecs::Local<PostingsScratch> scratch);

}  // namespace ov_sim::systems::postings
