// This file defines the cart teams' records: `Team`, the walker, beast and cart poses of one person who walks
// beside a cart, and `Teams`, the resource holding one team per such person sorted by the person's realm
// index. The teams system that keeps them, and where their operations are defined, is
// "ov_sim/systems/teams.hpp"; the carts presenter draws the beasts and carts from these records.
//
// The resource keeps its name from the people system, `ov_sim::systems::people::team::Teams`.
#pragma once

#include <cstdint>
#include <vector>

namespace ov_sim::systems::people::team {

// A point or a direction on the ground plane, world metres.
struct Xz {
  double x = 0.0;
  double z = 0.0;
  friend bool operator==(const Xz&, const Xz&) = default;
};

// The eight pairs of a team's pose, in record order; directions are unit vectors.
struct TeamPose {
  Xz walker;     // the person's position at the last update
  Xz walk_dir;   // the direction the person walks in
  Xz lead;       // point at the walker's side by which the beast is led
  Xz beast;      // the beast's reference point
  Xz beast_dir;  // the beast's facing
  Xz hitch;      // point on the beast where the cart is hitched
  Xz cart;       // the cart's reference point
  Xz cart_dir;   // the cart's facing
  friend bool operator==(const TeamPose&, const TeamPose&) = default;
};

// One cart team: a horse or an ox and a cart led by one person.
struct Team {
  TeamPose pose;
  TeamPose last_pose;  // the pose before the last update, for blending between ticks
  std::uint64_t updated_tick = 0;  // `SimClock` tick of the last update
  double speed = 0.0;              // m/s the walker moved over the last update; 0 after a jump
  std::uint32_t key = 0;           // realm index of the person
  std::uint8_t ox = 0;             // 1: an ox team; 0: a horse team
  std::uint8_t seen = 0;           // scratch: the person was met in the current pass

  // A team laid out straight behind a person standing at (x, z) facing `heading`; its kind from `key`.
  static Team new_team(std::uint32_t key, double x, double z, double heading, std::uint64_t tick);
  // Moves the beast and the cart after the walker, now at (x, z) facing `heading`, for the tick `tick`. A
  // second call for the same tick or an earlier one changes nothing. The replicas call it too, so it reads
  // nothing but the record and its arguments.
  void follow(double x, double z, double heading, std::uint64_t tick);
};

// Whether the person of realm index `key` drives an ox (two keys in five) rather than a horse.
bool ox_team(std::uint32_t key);

// The cart teams, sorted by `key` ascending, at most one per key. Created empty with the simulation.
struct Teams {
  std::vector<Team> list;

  // The team of `key`, null when none (binary search).
  const Team* find(std::uint32_t key) const;
};

}  // namespace ov_sim::systems::people::team
