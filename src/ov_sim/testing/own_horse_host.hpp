// This file defines `OwnHorseHost`, the host's world of the own horse's tests: a member's knight on the plain,
// his horse tied to him 1.5 m to his east, a horse tied to nobody 20 m to his west and another member's knight
// 20 m to his north, and the scripts the tests play on it. Each tick of a script the host takes the member's
// input and its writer writes the member's snapshot against the tick before (the replica applies every one at
// once), kept in recorded_snapshots.inc under `own_horse_snapshot_name`.
//
//   OwnHorseHost host;
//   script.setup(host);
//   for (const OwnHorseStep& step : script.steps) ... each tick: own_horse_input(step.input), step the host ...
#pragma once

#include "ov_sim/builder.hpp"
#include "ov_sim/resources.hpp"

#include <cstdint>
#include <numbers>
#include <span>
#include <string>
#include <string_view>

namespace ov_sim::testing {

// A body with heading h faces (−sin h, −cos h): this one faces +x, the other −x.
inline constexpr double kFacingEast = -std::numbers::pi / 2.0;
inline constexpr double kFacingWest = std::numbers::pi / 2.0;

// The plain's level ground 64 m round the origin, loaded: bodies move only over loaded ground.
void lay_own_horse_ground(Simulation& sim);

struct OwnHorseHost {
  OptionsRecord record{.seed = 5, .options = {}};
  Simulation sim = new_simulation(record);
  std::uint32_t own = 0;
  std::uint32_t horse = 0;
  std::uint32_t stray = 0;
  std::uint32_t other = 0;

  OwnHorseHost();

  // Stands the loose horse `id` at (x, z), its wandering about there.
  void stand_horse(std::uint32_t id, double x, double z);
  // Sits the knight `knight` in the saddle of `id`, as the use press does.
  void take_reins(std::uint32_t knight, std::uint32_t id);
};

// The member's input of a tick as both ends take it: his, facing east unless it turns him.
resources::PlayerInput own_horse_input(const OwnHorseHost& host, resources::PlayerInput input);

// One step of a script: `ticks` ticks with `input`, or with `until`, ticks with it until `until` holds of the
// host (checked before each), `ticks` at most.
struct OwnHorseStep {
  resources::PlayerInput input{};
  int ticks = 1;
  bool (*until)(const OwnHorseHost& host) = nullptr;
};

struct OwnHorseScript {
  std::string_view name;
  void (*setup)(OwnHorseHost& host);
  std::span<const OwnHorseStep> steps;
};
// Every script the tests play.
std::span<const OwnHorseScript> own_horse_scripts();
// The script named `name`; stops the program when there is none.
const OwnHorseScript& own_horse_script(std::string_view name);

// The name the snapshot of script `name` at host tick `tick` against `base` is kept under.
std::string own_horse_snapshot_name(std::string_view name, std::uint32_t tick, std::uint32_t base);

}  // namespace ov_sim::testing
