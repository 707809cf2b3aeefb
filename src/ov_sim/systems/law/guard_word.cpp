/*
 * Carries out a guard's stop of a player and queues the walking orders used around it. Orders are
 * appended to `params.porders`, and `touched.porders` is set with each one. `stop_player` reads
 * what the player owes in the place, then either sends the guard back to calm or has him summon
 * the player, opens the `follower` and names the fine.
 */
#include "ov_sim/systems/law/guard_word.hpp"

#include "ov_base/numeric.hpp"
#include "ov_sim/systems/law/internal/common.hpp"
#include "ov_sim/systems/law/poses.hpp"
#include "ov_sim/systems/law/reckoning.hpp"

#include <cmath>

namespace ov_sim::systems::law {

using namespace internal;

namespace {

constexpr std::int64_t kFollowTicks = 750;  // 25 s to answer
constexpr double kNear = 10.0;
constexpr std::uint8_t kFineDemand = 10;

}  // namespace

void stop_player(LawStep& step, std::uint32_t player, std::uint32_t guard, std::uint32_t place) {
  LawParams& params = step.params;
  const auto record = params.law.records.find(player);
  // Looked up with `find`, so a player without a record or without an entry for this place owes 0
  // and nothing is created by asking.
  const double owed = [&] {
    if (record == params.law.records.end()) return 0.0;
    const auto entry = record->second.wanted.find(place);
    return entry == record->second.wanted.end() ? 0.0 : entry->second;
  }();
  // Written as a negation so that a NaN debt also ends here; 0.99 does too, while exactly 1 is
  // fined.
  if (!(owed >= 1.0)) {
    params.porders.list.push_back({.realm_index = guard, .values = people::CalmDownOrder{}});
    params.touched.porders = true;
    return;
  }
  params.porders.list.push_back({.realm_index = guard, .values = people::SummonOrder{.target = player, .speed = 0.0}});
  params.touched.porders = true;
  // Replaces any earlier follower, so a new stop starts the wait afresh: at tick 1000 it runs
  // until 1750.
  law_record(params.law, player).follower =
      Follower{.active = 1, .until = step.tick + kFollowTicks, .guard = guard, .place = place};
  // The spoken line and the notice share this one figure, so they cannot disagree.
  const std::uint32_t fine = demanded_fine(owed);
  const std::string name = place_name(step.r(), place);
  say_line(step, kFineDemand, guard, player, kSaid, name, fine);
  send_notice(step, events::LawNotice{.goods = {},
                                      .place_name = name,
                                      .detail = std::nullopt,
                                      .place = place,
                                      .amount = fine,
                                      .person = guard,
                                      .player = player,
                                      .flag = 0,
                                      .crime = 255,
                                      .kind = 4});
}

void order_to_player(LawParams& params, std::uint32_t person, std::uint32_t player,
                     std::optional<std::pair<double, double>> target) {
  people::SummonOrder order{.target = player, .speed = kWalkingPace};
  // Without a target, `walk` and the point keep their defaults and the order names only the player
  // and the pace.
  if (target) {
    order.walk = 1;
    order.x = target->first;
    order.z = target->second;
  }
  params.porders.list.push_back({.realm_index = person, .values = order});
  params.touched.porders = true;
}

void order_to_point(LawParams& params, std::uint32_t person, double x, double z) {
  // The point travels in a `FaceOrder`; `kWalkSub` is what marks it as a walk.
  params.porders.list.push_back({.sub = kWalkSub, .realm_index = person, .values = people::FaceOrder{.x = x, .z = z}});
  params.touched.porders = true;
}

// Returns realm indices, the numbers the order helpers take, not positions in `people.persons`.
std::vector<std::uint32_t> persons_near(const people::People& people, double x, double z) {
  std::vector<std::uint32_t> out;
  for (const people::Person& p : people.persons) {
    if (p.gone != 0 || p.mode == 3 || p.mode == kHeedOutOfDuty) continue;
    if (internal::within_reach(p.x, p.z, x, z, kNear)) out.push_back(p.realm_index);
  }
  return out;
}

}  // namespace ov_sim::systems::law
