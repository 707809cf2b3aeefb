// This file defines the cart teams of the people: `Team`, the walker, beast and cart poses of one person who
// walks beside a cart, `Teams`, the resource holding one team per such person sorted by the person's realm
// index, and `teams_system`, which makes and drops teams as persons take up and leave the cart walk and moves
// each beast and cart after its walker by a follow-the-leader rule (`Team::follow`). The records are in
// "ov_sim/records/teams.hpp", their operations defined with the system. The beasts and carts are not entities;
// the carts presenter draws them from these records, blending `last_pose` into the pose.
//
// The resource keeps its name from the people system, `ov_sim::systems::people::team::Teams`, although the
// system sits beside the other systems of the tick rather than inside the people folder.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/teams.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::systems::people::team {

// The act of a person walking beside a cart: only such persons have a team.
inline constexpr std::uint8_t kCartAct = 33;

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
