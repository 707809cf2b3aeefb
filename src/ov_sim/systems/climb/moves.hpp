// This file defines the steps that advance a climb move by one tick once it is under way: a vault carries the
// player over an obstacle, a mantle lifts the player onto a ledge, a ladder climb follows the stick along the
// ladder and lets the player off at either end. Each step places the body itself (the body movement leaves
// a climbing player alone) and tells which climb event, if any, the tick raises. The caller has already
// added the tick to the move's `time`.
#pragma once

#include "ov_sim/components.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/records/climb.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/tuning.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::systems::climb {

// The climb events' kinds.
enum class ClimbEventKind : std::uint8_t {
  VaultStarts = 0,
  MantleStarts = 1,
  OntoLadder = 2,
  WallClimbStarts = 3,
  StandsUp = 4,
  LetsGo = 5,
  Boost = 6,
};

// What a step reads of the world and the player.
struct StepContext {
  const ground::WorldAccess& world;
  const ground::OpenDoors& open_doors;
  const Tuning& tuning;
  const resources::PlayerInput* input;  // the tick's input; null without one
  double pitch = 0.0;                    // the player's look pitch
  std::vector<ground::Solid>& scratch;   // refilled by the solid probes
};

// The ladder climbing speed along the ladder, m/s.
double ladder_speed(const Tuning& tuning);

// One tick of the vault in `climber`: raises no event; the move ends (`climb` absent) when its time is up.
void vault_step(const StepContext& context, Climber& climber, components::Body& body);

// One tick of the mantle in `climber`; ends standing on the ledge with `StandsUp`.
std::optional<ClimbEventKind> mantle_step(Climber& climber, components::Body& body);

// One tick of the ladder climb in `climber`; ends at the top (`StandsUp`), the bottom or by letting go or
// leaping (`LetsGo`).
std::optional<ClimbEventKind> ladder_step(const StepContext& context, Climber& climber, components::Body& body);

}  // namespace ov_sim::systems::climb
