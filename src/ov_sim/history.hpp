// This file defines `History`, the ring of recent positions of every player and foe, and the history
// system that writes it. A player's shot or swing is judged against its targets as the player saw them:
// the projectile and swing systems find the slot of the tick the acting player's input names
// (`History::slot_for`) and take each target's position from it (`HistorySlot::position_of`), falling back
// to the present position when there is no slot or no sample.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/tuning.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace ov_sim::history {

// One recorded body: its simulation id and its position x, y, z in world metres.
struct HistorySample {
  std::uint32_t id = 0;
  std::array<double, 3> position{};
  friend bool operator==(const HistorySample&, const HistorySample&) = default;
};

// The `tick` of a slot never written since the ring was sized.
inline constexpr std::uint64_t kUnwritten = std::numeric_limits<std::uint64_t>::max();

// The positions of one tick: one sample per recorded body, in strictly ascending id order.
struct HistorySlot {
  std::vector<HistorySample> samples;
  std::uint64_t tick = kUnwritten;  // the clock's ticks when the record was made

  // The position of the body with this id in this record, found by binary search; none when the body was
  // not recorded.
  std::optional<std::array<double, 3>> position_of(std::uint32_t id) const;

  friend bool operator==(const HistorySlot&, const HistorySlot&) = default;
};

// The ring of the last `history_ticks` + 1 records. Empty until the history system first runs.
struct History {
  std::vector<HistorySlot> slots;
  std::size_t head = 0;  // the slot the next record goes to; below slots.size() once slots is sized

  // The record to judge a view of tick `seen` by, when the clock's ticks are `now` as the reading system
  // sees them: none when the view is current (`seen` >= `now`) or nothing has been recorded; a view older
  // than the ring reaches gets the oldest record held. The pointer is valid until the history next runs.
  const HistorySlot* slot_for(std::uint64_t seen, std::uint64_t now) const;

  friend bool operator==(const History&, const History&) = default;
};

// The bodies the history system records: players' and foes' bodies, read only.
using RecordedBodies = ov_ecs::Query<const components::Body&, ov_ecs::Has<components::Player>, ov_ecs::Has<fighting::Foe>>;

// The history system: overwrites the oldest slot of the ring with the tick count and the positions of
// every player and foe, in ascending id order. Sizes the ring to `history_ticks` + 1 slots on its first
// run (and whenever that length changes). Allocates nothing once each slot has grown to the number of
// recorded bodies.
//
// Place: set `Clock`, second, chained after the clock system, so each record carries the tick count the
// clock has just advanced to. Nothing else runs after it in a tick.
void record_history(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<SimClock> clock, ov_ecs::Res<ids::Ids> ids,
                    ov_ecs::ResMut<History> history, RecordedBodies bodies);

}  // namespace ov_sim::history
