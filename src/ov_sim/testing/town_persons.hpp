// This file defines two makers of a town person's state that the people views' tests and the host's capture
// tests share: `walk_along`, a walk along given points, and `give_entry`, a one-entry plan made current.
//
//   person.path = walk_along({{0, 0}, {10, 0}}, 1.2);
//   give_entry(person, 5);  // at a spot whose word is 5
#pragma once

#include "ov_sim/records/people.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ov_sim::testing {

// A walk along `points` from tick 0 at `speed` (m/s), with `heights` one per point when given.
inline systems::people::Walk walk_along(std::vector<systems::people::path::Point> points, double speed,
                                        std::optional<std::vector<double>> heights = std::nullopt) {
  systems::people::Walk walk;
  walk.path.points = std::move(points);
  walk.path.heights = std::move(heights);
  walk.start_tick = 0.0;
  walk.speed = speed;
  return walk;
}

// Gives `person` a one-entry plan whose spot carries `word`, made current.
inline void give_entry(systems::people::Person& person, std::optional<std::uint32_t> word,
                       std::uint8_t fiddler_stay = 0) {
  systems::people::PlanEntry e;
  e.place.word = word;
  e.fiddler_stay = fiddler_stay;
  person.plan_entries =
      std::make_shared<const std::vector<systems::people::PlanEntry>>(std::vector<systems::people::PlanEntry>{e});
  person.plan_entry = 0;
}

}  // namespace ov_sim::testing
