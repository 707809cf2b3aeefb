// This file defines where the law finds persons: `position_of` and `sight_pose_of` (a person's fighting body
// while the person fights, else the person's People record), and the reading of a People record by the
// law's names (`PersonState`).
//
// Names: a person's "absent" is `Person::gone`, its "heed state" `Person::mode`, its "activity" `Person::act`,
// its "heeded player" `Person::heed_target`, its building `Person::room` (a building within `Person::place`,
// while `Person::indoors` is 1), its height `Person::ground_y` and its "night sleeper" `Person::night_sleeper`
// (the people system sets it from the stay the person's day plan holds at midnight).
#pragma once

#include "ov_sim/systems/law/law.hpp"
#include "ov_sim/systems/law/sight.hpp"

#include <cstdint>
#include <optional>
#include <utility>

namespace ov_sim::systems::law {

// The heed state that keeps a person out of alarms and guard duty, and the activity out of the law's reach.
inline constexpr std::uint8_t kHeedOutOfDuty = 6;
inline constexpr std::uint8_t kOutOfReach = 19;

// A person's People record, read by the law's names.
struct PersonState {
  const people::Person* person = nullptr;

  bool absent() const { return person->gone != 0; }
  std::uint8_t heed() const { return person->mode; }
  std::uint8_t activity() const { return person->act; }
  std::uint32_t heeded() const { return person->heed_target; }
  bool night_sleeper() const { return person->night_sleeper != 0; }
};

// The record of `person` in People, none when there is none.
std::optional<PersonState> person_state(const people::People& people, std::uint32_t person);

// Whether a person who sleeps by night is awake at hour of day `hour`: 6 ≤ hour < 22.5.
bool awake_at(double hour);

// The body of `person` while it fights: its position (x, y, z), none when not fighting or not found.
std::optional<components::Body> fighting_body(const LawStep& step, std::uint32_t person);

// Where `person` stands on the ground: its fighting body, else its People record (not gone); none else.
std::optional<std::pair<double, double>> position_of(const LawStep& step, std::uint32_t person);

// The sight pose of `person`: of its fighting body, else from its People record; none without either.
std::optional<sight::SightPose> sight_pose_of(const LawStep& step, std::uint32_t person);

// The sight pose of a player of the roster.
sight::SightPose player_pose(const LawStep& step, const PlayerEntry& entry);

// The first roster entry of `player`, null when there is none.
const PlayerEntry* roster_entry(const LawStep& step, std::uint32_t player);

// The player's body in the tick's player list, null when there is none.
PlayerBody* player_body(const LawStep& step, std::uint32_t player);

}  // namespace ov_sim::systems::law
