/*
 * Answers where a person or a player is and what pose sight tests should use. For a person the
 * fighting body comes first, and the People record counts only when there is no such body and the
 * person is not gone. Players are looked up apart from that, in the roster or in the tick's body
 * list. Nothing here changes state, and a failed lookup gives an empty result.
 */
#include "ov_sim/systems/law/poses.hpp"

#include <algorithm>

namespace ov_sim::systems::law {

namespace {

// A person who sleeps by night sees and reacts from 6:00 until 22:30.
constexpr double kWakes = 6.0;
constexpr double kSleeps = 22.5;
// Lifted off the ground to find the room of a person standing on a floor.
constexpr double kFloorLift = 0.1;
constexpr double kChestHeight = 0.4;

}  // namespace

// The result points into `people.persons`, so it must not be kept across a change to that vector.
std::optional<PersonState> person_state(const people::People& people, std::uint32_t person) {
  const std::optional<std::size_t> slot = people.find(person);
  if (!slot) return std::nullopt;
  return PersonState{&people.persons[*slot]};
}

bool awake_at(double hour) { return hour >= kWakes && hour < kSleeps; }

std::optional<components::Body> fighting_body(const LawStep& step, std::uint32_t person) {
  const auto fighter = step.params.fights.fighters.find(person);
  if (fighter == step.params.fights.fighters.end()) return std::nullopt;
  const std::uint32_t id = fighter->second;
  if (!step.params.ids.map.contains(id)) return std::nullopt;
  // The fighter list must be sorted by id. The search yields the first id not below the key, hence
  // the check for equality afterwards.
  const auto body = std::lower_bound(step.params.fighters.begin(), step.params.fighters.end(), id,
                                     [](const FighterBody& f, std::uint32_t key) { return f.id < key; });
  if (body == step.params.fighters.end() || body->id != id || body->body == nullptr) return std::nullopt;
  return *body->body;
}

std::optional<std::pair<double, double>> position_of(const LawStep& step, std::uint32_t person) {
  if (const std::optional<components::Body> body = fighting_body(step, person)) return std::pair{body->x, body->z};
  const std::optional<PersonState> state = person_state(step.params.people, person);
  if (!state || state->absent()) return std::nullopt;
  return std::pair{state->person->x, state->person->z};
}

std::optional<sight::SightPose> sight_pose_of(const LawStep& step, std::uint32_t person) {
  const ov_realm::Realm& realm = step.r();
  if (const std::optional<components::Body> body = fighting_body(step, person)) {
    return sight::body_sight_pose(step.params.world, realm, body->x, body->y, body->z);
  }
  const std::optional<PersonState> state = person_state(step.params.people, person);
  if (!state || state->absent()) return std::nullopt;
  const people::Person& p = *state->person;
  sight::SightPose pose{.x = p.x, .z = p.z};
  // `place` and `room` are signed, so each is tested for a negative value before the cast. `room`
  // counts within the place: with a first building of 12, room 3 is building 15.
  if (p.indoors != 0 && p.place >= 0 && static_cast<std::size_t>(p.place) < realm.places.size() && p.room >= 0 &&
      static_cast<std::uint32_t>(p.room) < realm.places[static_cast<std::size_t>(p.place)].building_count) {
    const std::uint32_t building =
        realm.places[static_cast<std::size_t>(p.place)].first_building + static_cast<std::uint32_t>(p.room);
    std::optional<std::uint32_t> room;
    // A known floor height picks the room on that storey. Without one, a night sleeper is looked
    // up by x and z alone, and anyone else keeps a pose that is not marked indoors.
    if (p.ground_y) {
      room = sight::room_at(realm, building, p.x, p.z, *p.ground_y + kFloorLift);
    } else if (state->night_sleeper()) {
      room = sight::room_at(realm, building, p.x, p.z, std::nullopt);
    }
    if (room) {
      pose.indoors = true;
      pose.building = building;
      pose.room = *room;
    }
    return pose;
  }
  // Reached outdoors and also when the place or building index is out of range. Other persons get
  // the bare ground position; a night sleeper gets a full body pose at chest height above the
  // terrain.
  if (!state->night_sleeper()) return pose;
  const double ground = step.params.world.height_at(p.x, p.z);
  return sight::body_sight_pose(step.params.world, realm, p.x, ground + kChestHeight, p.z);
}

sight::SightPose player_pose(const LawStep& step, const PlayerEntry& entry) {
  return sight::body_sight_pose(step.params.world, step.r(), entry.position_x, entry.position_y, entry.position_z);
}

// A plain scan, so it does not depend on the order of the roster.
const PlayerEntry* roster_entry(const LawStep& step, std::uint32_t player) {
  for (const PlayerEntry& entry : step.players) {
    if (entry.player == player) return &entry;
  }
  return nullptr;
}

// Needs the player list sorted by id. The body returned can be changed by the caller although the
// step is const.
PlayerBody* player_body(const LawStep& step, std::uint32_t player) {
  const auto found = std::lower_bound(step.params.players.begin(), step.params.players.end(), player,
                                      [](const PlayerBody& p, std::uint32_t id) { return p.id < id; });
  return found != step.params.players.end() && found->id == player ? &*found : nullptr;
}

}  // namespace ov_sim::systems::law
