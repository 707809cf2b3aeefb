/*
 * Moves two watch errands on by one tick for one player, both kept in that player's `LawRecord`. A
 * summons steers its guard towards the player, or to the way out of the building he is in, and
 * ends in `stop_player`. A follower is sent after the player until he is lost, which is handed on
 * as the answer `Run`. A player missing from the roster leaves either errand as it stands.
 */
#include "ov_sim/systems/law/summons.hpp"

#include "ov_sim/systems/law/answer.hpp"
#include "ov_sim/systems/law/guard_word.hpp"
#include "ov_sim/systems/law/internal/common.hpp"
#include "ov_sim/systems/law/poses.hpp"
#include "ov_sim/systems/law/reckoning.hpp"
#include "ov_sim/systems/law/sight.hpp"
#include "ov_sim/systems/law/yielding.hpp"

#include <cmath>

namespace ov_sim::systems::law {

using namespace internal;

namespace {

// A summoned guard meets the player nearer than this, and is at the way-out point within the second reach.
constexpr double kMeetReach = 3.2;
constexpr double kAtWayOut = 0.8;
// The guard's way is planned again every 2 s.
constexpr std::int64_t kSummonsReplanTicks = 60;
// A following guard loses a player farther away than this.
constexpr double kFollowReach = 10.0;
// "Come out of there!"
constexpr std::uint8_t kComeOutLine = 4;

}  // namespace

void summons_step(LawStep& step, std::uint32_t player) {
  LawRecord& record = law_record(step.params.law, player);
  if (!record.summons) return;
  const PlayerEntry* entry = roster_entry(step, player);
  if (entry == nullptr) return;
  Summons summons = *record.summons;
  const std::optional<std::pair<double, double>> guard_at = position_of(step, summons.guard);
  if (!guard_at) {
    record.summons.reset();
    return;
  }
  // The last tick still counts: with `until` 800 the errand runs at tick 800 and lapses at 801.
  if (summons.until < step.tick) {
    release_person(step.params, summons.guard);
    record.summons.reset();
    return;
  }
  const double px = entry->position_x;
  const double pz = entry->position_z;
  const double d = std::hypot(guard_at->first - px, guard_at->second - pz);
  if (d < kMeetReach) {
    // The errand is cleared before the stop; the local copy still holds the guard and the place.
    record.summons.reset();
    stop_player(step, player, summons.guard, summons.place);
    return;
  }
  if (step.tick >= summons.next_move) {
    const sight::WayOut out = sight::way_out(step.params.world, step.r(), px, entry->position_y, pz);
    if (std::hypot(guard_at->first - out.x, guard_at->second - out.z) > kAtWayOut) {
      order_to_player(step.params, summons.guard, player, std::pair{out.x, out.z});
    } else if (out.found && summons.state == 0) {
      say_line(step, kComeOutLine, summons.guard, player, kCalledOut);
      order_to_point(step.params, summons.guard, px, pz);
      summons.state = 1;
    }
    summons.next_move = step.tick + kSummonsReplanTicks;
  }
  // Writes the changed copy back, since `state` and `next_move` were set on the copy alone.
  law_record(step.params.law, player).summons = summons;
}

void follower_step(LawStep& step, std::uint32_t player) {
  LawRecord& record = law_record(step.params.law, player);
  if (record.follower.active == 0) return;
  const PlayerEntry* entry = roster_entry(step, player);
  if (entry == nullptr) return;
  const Follower follower = record.follower;
  const std::optional<std::pair<double, double>> guard_at = position_of(step, follower.guard);
  if (!guard_at) {
    record.follower.active = 0;
    return;
  }
  const double px = entry->position_x;
  const double pz = entry->position_z;
  // The order comes before the test for loss, so the guard is sent on even in the tick he loses
  // the player.
  order_to_point(step.params, follower.guard, px, pz);
  if (step.tick > follower.until || std::hypot(guard_at->first - px, guard_at->second - pz) > kFollowReach) {
    answer_watch(step, player, static_cast<std::uint8_t>(WatchAct::Run));
  }
}

}  // namespace ov_sim::systems::law
