// This file defines the wild animals' records: the 40 m cells (`CellKey`), the planned places of a cell's
// roster (`WildSlot`), a living animal (`WildAnimal`), the kind and state codes (`WildKind`, `WildState`)
// and the constant kind table (`wild_kind`), and the wildlife's two events (`WildStartled`, `WildSplash`). The
// resource that holds them, `Wildlife`, is in "ov_sim/seed.hpp"; the wildlife system, which sends the events,
// in "ov_sim/systems/life/wildlife.hpp".
#pragma once

#include "ov_sim/fighting.hpp"

#include <compare>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ov_sim::systems::life {

// A 40 m cell: x in [40·cx, 40·cx + 40), z in [40·cz, 40·cz + 40). Ordered by cx, then cz.
struct CellKey {
  std::int32_t cx = 0;
  std::int32_t cz = 0;
  friend auto operator<=>(const CellKey&, const CellKey&) = default;
};

enum class WildKind : std::uint8_t { Rabbit = 0, Deer = 1, Songbird = 2, Crow = 3, Owl = 4, Fish = 5, Frog = 6, Squirrel = 7 };

// What a wild animal is doing.
enum class WildState : std::uint8_t {
  Idle = 0,
  Feeding = 1,
  Wandering = 2,
  Fleeing = 3,
  FlyingOff = 4,
  Perched = 5,
  Swimming = 6,
  Leaping = 7,
  Climbing = 8,
  Dead = 9,
  Descending = 10,
};

// One row of the kind table.
struct WildKindRow {
  double weight;       // share in the population limits
  double health;
  double run;          // m/s of flight; birds fly off at it
  double walk;         // m/s of wandering
  double wander;       // the farthest wander target from home, m
  double foot;         // alarm distance of a threat on foot, m
  double mount;        // alarm distance of a rider's horse, m
  double calm;         // seconds without a threat before a fleeing animal calms down
  double climb;        // fly-off climb, m/s
  double body_height;  // for the step test, m
};
const WildKindRow& wild_kind(WildKind kind);

// One planned animal place of a cell's roster. Slots never move; their order is fixed while the cell is kept.
struct WildSlot {
  std::uint32_t resting = 0;  // 1 while resting after its animal left or died
  double rest_left = 0.0;     // seconds
  double x = 0.0;             // the animal's spawn point and home
  double z = 0.0;
  double extra = 0.0;         // owl: perch height; squirrel: climbing height; else 0
  std::uint32_t group = 0;    // deer: the herd number; else 0
  std::uint32_t live_id = 0;  // the living animal's life id; 0 for none
  WildKind kind = WildKind::Rabbit;
  friend bool operator==(const WildSlot&, const WildSlot&) = default;
};

// Seconds of limping a laming blow starts: the animals' own number, which no tuning value holds. The blow that
// lames (systems/combat) reads it here.
inline constexpr double kLimpTime = 4.0;

// One living (or just killed) wild animal.
struct WildAnimal {
  std::vector<ov_sim::fighting::Contribution> shares{};  // who hurt it and how much
  double x = 0.0;
  double y = 0.0;  // height
  double z = 0.0;
  double heading = 0.0;  // faces (−sin, −cos)
  double vel_x = 0.0;    // m/s
  double vel_z = 0.0;
  double state_time = 0.0;  // seconds in the current state
  double health = 0.0;
  double max_health = 0.0;
  CellKey cell{};
  std::uint64_t slot = 0;  // index in the cell's roster
  double home_x = 0.0;
  double home_z = 0.0;
  double extra = 0.0;
  double target_x = 0.0;  // the wander target
  double target_z = 0.0;
  double timer = 0.0;     // seconds until the next idle choice
  double threat_x = 0.0;  // the point it flees from
  double threat_z = 0.0;
  double calm_time = 0.0;   // seconds since a threat was last sensed
  double bleed_left = 0.0;  // seconds
  double limp_left = 0.0;   // seconds
  double credited_health = 0.0;  // damage has been credited down to this
  std::uint32_t life_id = 0;
  std::uint32_t group = 0;
  std::uint32_t attacker = 0;  // the last player whose blow made it bleed; 0 for none
  bool deep_water = false;     // deer: stood in water deeper than 1 m on the last step
  WildKind kind = WildKind::Rabbit;
  WildState state = WildState::Idle;
  bool in_cave = false;
  friend bool operator==(const WildAnimal&, const WildAnimal&) = default;
};

}  // namespace ov_sim::systems::life
