// This file defines the cart teams of the people: `Team`, the walker, beast and cart poses of one person who
// walks beside a cart, `Teams`, the resource holding one team per such person sorted by the person's realm
// index, and `teams_system`, which makes and drops teams as persons take up and leave the cart walk and moves
// each beast and cart after its walker by a follow-the-leader rule (`Team::follow`). The beasts and carts
// are not entities; the carts presenter draws them from these records, blending `last_pose` into the pose.
//
// The resource keeps its name from the people system, `ov_sim::systems::people::team::Teams`, although the
// file sits beside the other systems of the tick rather than inside the people folder.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/records/people.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::systems::people::team {

// The act of a person walking beside a cart: only such persons have a team.
inline constexpr std::uint8_t kCartAct = 33;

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

// Whether the person walks beside a cart now: act 33, not at its spot, not held, on the terrain, not gone.
bool drives_cart(const Person& person);

// Marks the team of `key` seen and moves it after its walker, now at (x, z) facing `heading`, for the tick
// `tick`; a person without a team gets a new one at its sorted place. The local teams system and the
// replica's team rebuild share it.
void follow_or_add(Teams& teams, std::uint32_t key, double x, double z, double heading, std::uint64_t tick);

// One pass over the persons on the plain values: follows, makes and drops teams.
void update_teams(Teams& teams, const People& people, std::uint64_t tick);

// The teams system, in row 4 of `SimSet::Life`, after the people system.
void teams_system(ov_ecs::Res<SimClock> clock, ov_ecs::Res<People> people, ov_ecs::ResMut<Teams> teams);

}  // namespace ov_sim::systems::people::team
