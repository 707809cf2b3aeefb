// This file defines the simulation's schedules: `SimSet`, the 20 system sets a tick runs strictly in order;
// `new_sim_schedule`, which makes an empty schedule with the executor, the build settings and the set chain
// every simulation schedule shares (the `tick` and `paused` schedules, and an online replica's own); and
// `add_tick_systems` / `add_paused_systems`, which place the systems in their sets.
//
// The systems of both schedules are listed once, in `tick_system_rows` and `paused_system_rows`: one row per
// place in a schedule, in running order, whether or not its system exists yet. A row without a system is left
// out when the schedule is made; it is filled in when the code that owns the system lands.
#pragma once

#include "ov_ecs/ecs.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ov_sim {

// The system sets of a tick, in running order: for every k from 1 to 19 set k−1 runs before set k, so a system
// runs after every system of every lower set.
enum class SimSet : std::uint8_t {
  LawBegin = 0,
  Wake = 1,
  Status = 2,
  PlayerItems = 3,
  Interact = 4,
  PlayerActions = 5,
  PlayerMove = 6,
  OtherBodies = 7,
  Foes = 8,
  RidersThrown = 9,
  Death = 10,
  Move = 11,
  Separate = 12,
  Hits = 13,
  Projectiles = 14,
  Life = 15,
  WorldState = 16,
  RemoveDead = 17,
  Director = 18,
  Clock = 19,
};

inline constexpr std::size_t kSimSetCount = 20;

// The variant name of a set, "LawBegin" to "Clock".
std::string_view sim_set_name(SimSet set);

// One place of a schedule: the set, the position within the set (from 1), what runs there, and the system, or
// null while it does not exist yet.
struct SystemRow {
  SimSet set;
  std::uint8_t position;
  std::string_view what;
  ov_ecs::SystemConfigs (*make)();
};

// The 80 places of the `tick` schedule, set by set, in running order.
std::span<const SystemRow> tick_system_rows();
// The places of the `paused` schedule, in running order: the six item and trade systems of `PlayerItems` and
// the rest recorder of `WorldState`.
std::span<const SystemRow> paused_system_rows();

// An empty schedule named `name` with the single-threaded executor (deferred commands applied at the end of
// every run), the simulation's build settings (automatic sync points; two systems touching the same data,
// one writing, with no order between them fail the build; redundant set memberships only warn; short names
// and sets in messages) and the chain of the 20 sets.
ov_ecs::Schedule new_sim_schedule(std::string name = "tick");

// Adds the tick systems that exist, one chained group per set, each in its set. The groups are not chained
// to one another: the set chain orders them.
void add_tick_systems(ov_ecs::Schedule& schedule);

// Adds the systems of the `paused` schedule that exist: the item and trade systems chained in `PlayerItems`
// and, in `WorldState`, the rest recorder, so that a rest bought while the game is paused reaches the save
// carry too.
void add_paused_systems(ov_ecs::Schedule& schedule);

// Builds and initialises `schedule` against `world`. A schedule that does not build stops the program with
// "the tick schedule doesn't build: " (the schedule's name in place of "tick") and the framework's description
// of the error.
void build_sim_schedule(ov_ecs::Schedule& schedule, ov_ecs::World& world);

}  // namespace ov_sim
