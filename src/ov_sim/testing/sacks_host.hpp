// This file defines `SacksHost`, the host of the fallen knights' sacks' tests: two knights on the plain, Aude
// (the replica's own player) and Bertrand, and the scripts the tests play on it. Each tick of a script the host
// steps with the step's inputs and its writer writes Aude's snapshot against the tick before (her replica
// applies every one at once), its events kept for the snapshots; kept in recorded_snapshots.inc under
// `sacks_snapshot_name`.
//
//   SacksHost host;
//   for (const SacksStep& step : sacks_script(name).steps) ... step.change, then each tick step.inputs(host) ...
#pragma once

#include "ov_sim/builder.hpp"
#include "ov_sim/resources.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_sim::testing {

struct SacksHost {
  OptionsRecord record{.seed = 5, .options = {}};
  Simulation sim = new_simulation(record);
  std::uint32_t own = 0;
  std::uint32_t other = 0;

  SacksHost();

  // Knight `id` fallen, waiting to give up, with 21 gold, two small meats and a loaf.
  void fell(std::uint32_t id);
  // Stands knight `id` half a metre from the first sack on the host (at its height too, and still, with
  // `whole`).
  void beside_the_sack(std::uint32_t id, bool whole);
};

// One step of a script: `change` made to the host, then `ticks` ticks with the inputs `inputs` gives, or with
// `until`, ticks until `until` holds of the host (checked before each), `ticks` at most.
struct SacksStep {
  void (*change)(SacksHost& host) = nullptr;
  std::vector<resources::PlayerInput> (*inputs)(const SacksHost& host) = nullptr;
  int ticks = 1;
  bool (*until)(const SacksHost& host) = nullptr;
};

struct SacksScript {
  std::string_view name;
  std::span<const SacksStep> steps;
};
// Every script the tests play.
std::span<const SacksScript> sacks_scripts();
// The script named `name`; stops the program when there is none.
const SacksScript& sacks_script(std::string_view name);

// The name the snapshot of script `name` at host tick `tick` against `base` is kept under.
std::string sacks_snapshot_name(std::string_view name, std::uint32_t tick, std::uint32_t base);

}  // namespace ov_sim::testing
