// This file defines `IndoorTown`, the law town hosted with its knight before the house of household 0, whose
// persons the indoor views' tests lay in and before the houses (the steps below), and whose snapshots for the
// knight, each against no base, the host's writer writes after each step, kept in recorded_snapshots.inc
// under `indoor_step_name`. One writer writes a case's snapshots in turn, the clock set to the step's tick.
//
//   IndoorTown town;
//   for (const IndoorStep& step : kIndoorCases[0].steps) { step.lay(town); ... the host writes ... }
#pragma once

#include "ov_realm/realm.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/records/people.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace ov_sim::testing {

// Buildings 2 and 3 of the law town's only place: the houses of households 0 (persons 2 and 3) and 1 (persons
// 4 and 5), each a hall (u −5..0) and a bedroom (u 0..5) on the ground.
inline constexpr std::uint32_t kIndoorHouse = 2;
inline constexpr std::uint32_t kIndoorOtherHouse = 3;
inline constexpr std::uint64_t kIndoorTick = 300;

struct IndoorTown {
  std::shared_ptr<const ov_realm::Realm> realm;
  OptionsRecord record{.seed = 3, .options = {}};
  Simulation host = new_simulation(record);
  std::uint32_t knight = 0;

  IndoorTown();

  // The world point of (u, v) in building `building`'s own frame.
  ov_realm::Point at(std::uint32_t building, double u, double v) const;
  systems::people::People& people() { return host.world.resource_mut<systems::people::People>(); }
  systems::people::Person& add(std::uint32_t realm_index, ov_realm::Point where);
  // A person standing on the ground floor of `building`, in its room as the people system puts him there.
  systems::people::Person& add_inside(std::uint32_t realm_index, std::uint32_t building, double u, double v);
};

// One step of a case: what it changes in the host's people, and the tick its snapshot is written at.
struct IndoorStep {
  std::string_view name;
  void (*lay)(IndoorTown& town);
  std::uint64_t tick = kIndoorTick;
};

// Every case's steps, in order.
struct IndoorCase {
  std::string_view name;
  std::span<const IndoorStep> steps;
};
std::span<const IndoorCase> indoor_cases();

// The name a step's snapshot is kept under.
std::string indoor_step_name(std::string_view case_name, std::string_view step_name);

}  // namespace ov_sim::testing
