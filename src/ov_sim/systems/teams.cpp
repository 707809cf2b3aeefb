#include "ov_sim/systems/teams.hpp"

#include "ov_base/math.hpp"
#include "ov_sim/tick.hpp"

#include <algorithm>
#include <cmath>

namespace ov_sim::systems::people::team {

namespace {

// The geometry of a team kind, metres.
struct Shape {
  double beast_length;  // J: from `lead` back to `beast`
  double hitch_offset;  // K: from `beast` forward to `hitch`
};
constexpr Shape kHorse{1.25, 0.3};
constexpr Shape kOx{1.4, 0.05};
constexpr double kLeadAhead = 0.25;
constexpr double kLeadBeside = 0.62;
constexpr double kCartLength = 2.95;
// A longer step than this is a jump (a person set down elsewhere): the team is laid out anew.
constexpr double kJump = 4.0;
// Below this the step has no direction worth turning to.
constexpr double kSmallestTurn = 0.001;

Shape shape_of(const Team& team) { return team.ox != 0 ? kOx : kHorse; }

Xz operator+(Xz a, Xz b) { return {a.x + b.x, a.z + b.z}; }
Xz operator-(Xz a, Xz b) { return {a.x - b.x, a.z - b.z}; }
Xz operator*(double k, Xz a) { return {k * a.x, k * a.z}; }
double length(Xz a) { return std::sqrt(a.x * a.x + a.z * a.z); }
// The side vector of a unit direction.
Xz side(Xz f) { return {-f.z, f.x}; }
Xz forward(double heading) { return {-ov_base::sin(heading), -ov_base::cos(heading)}; }

// `v` made unit, or `fallback` when its length is zero, infinite or NaN (its reciprocal not a positive
// finite number).
Xz unit_or(Xz v, Xz fallback) {
  const double inverse = 1.0 / length(v);
  if (!(inverse > 0.0) || !std::isfinite(inverse)) return fallback;
  return inverse * v;
}

void lay_straight(TeamPose& p, Shape shape, Xz at, double heading) {
  const Xz f = forward(heading);
  p.walker = at;
  p.walk_dir = f;
  p.lead = at + kLeadAhead * f + kLeadBeside * side(f);
  p.beast = p.lead - shape.beast_length * f;
  p.beast_dir = f;
  p.hitch = p.beast + shape.hitch_offset * f;
  p.cart = p.hitch - kCartLength * f;
  p.cart_dir = f;
}

// The beast follows its lead point and the cart its hitch, each kept at its length from what it follows.
void follow_walker(TeamPose& p, Shape shape, Xz at, double dist, Xz step) {
  if (dist > kSmallestTurn) p.walk_dir = (1.0 / dist) * step;
  p.lead = at + kLeadAhead * p.walk_dir + kLeadBeside * side(p.walk_dir);
  const Xz u = unit_or(p.lead - p.beast, p.walk_dir);
  p.beast = p.lead - shape.beast_length * u;
  p.beast_dir = unit_or(p.lead - p.beast, p.walk_dir);
  p.hitch = p.beast + shape.hitch_offset * p.beast_dir;
  const Xz v = unit_or(p.hitch - p.cart, p.beast_dir);
  p.cart = p.hitch - kCartLength * v;
  p.cart_dir = unit_or(p.hitch - p.cart, p.beast_dir);
  p.walker = at;
}

}  // namespace

bool ox_team(std::uint32_t key) {
  std::uint32_t h = key * 0x9E3779B1u;
  h ^= 0x2545F491u;
  // The first shift is 15, not 16: the kinds of the replicas and the presenter depend on it.
  h ^= h >> 15;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h % 5 < 2;
}

Team Team::new_team(std::uint32_t key, double x, double z, double heading, std::uint64_t tick) {
  Team team;
  team.key = key;
  team.ox = ox_team(key) ? 1 : 0;
  lay_straight(team.pose, shape_of(team), {x, z}, heading);
  team.last_pose = team.pose;
  team.updated_tick = tick;
  team.speed = 0.0;
  team.seen = 1;
  return team;
}

void Team::follow(double x, double z, double heading, std::uint64_t tick) {
  if (tick <= updated_tick) return;
  last_pose = pose;
  const Xz at{x, z};
  const Xz step = at - pose.walker;
  const double dist = length(step);
  if (dist > kJump) {
    lay_straight(pose, shape_of(*this), at, heading);
  } else {
    follow_walker(pose, shape_of(*this), at, dist, step);
  }
  const double moved = length(pose.walker - last_pose.walker);
  const double seconds = static_cast<double>(tick - updated_tick) / kTicksPerSecond;
  speed = moved > kJump ? 0.0 : moved / seconds;
  updated_tick = tick;
}

const Team* Teams::find(std::uint32_t key) const {
  const auto at = std::lower_bound(list.begin(), list.end(), key,
                                   [](const Team& team, std::uint32_t k) { return team.key < k; });
  return at != list.end() && at->key == key ? &*at : nullptr;
}

bool drives_cart(const Person& person) {
  return person.act == kCartAct && person.at_spot == 0 && person.held == 0 && !person.ground_y.has_value() &&
         person.gone == 0;
}

void follow_or_add(Teams& teams, std::uint32_t key, double x, double z, double heading, std::uint64_t tick) {
  std::vector<Team>& list = teams.list;
  const auto at = std::lower_bound(list.begin(), list.end(), key,
                                   [](const Team& team, std::uint32_t k) { return team.key < k; });
  if (at != list.end() && at->key == key) {
    at->seen = 1;
    at->follow(x, z, heading, tick);
    return;
  }
  if (list.size() == list.capacity()) list.reserve(std::max<std::size_t>(4, list.capacity() * 2));
  // `reserve` may have moved the array: find the place again.
  const auto place = std::lower_bound(list.begin(), list.end(), key,
                                      [](const Team& team, std::uint32_t k) { return team.key < k; });
  list.insert(place, Team::new_team(key, x, z, heading, tick));
}

void update_teams(Teams& teams, const People& people, std::uint64_t tick) {
  for (Team& team : teams.list) team.seen = 0;
  for (const Person& person : people.persons) {
    if (drives_cart(person)) follow_or_add(teams, person.realm_index, person.x, person.z, person.heading, tick);
  }
  std::erase_if(teams.list, [](const Team& team) { return team.seen == 0; });
}

void teams_system(ov_ecs::Res<SimClock> clock, ov_ecs::Res<People> people, ov_ecs::ResMut<Teams> teams) {
  update_teams(*teams, *people, clock->ticks);
}

}  // namespace ov_sim::systems::people::team
