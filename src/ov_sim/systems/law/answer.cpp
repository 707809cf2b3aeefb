/*
 * Settles how a player deals with the watch when a guard has stopped him or a hunt is after him.
 * `answer_watch` is the way in: it first sees whether the player yields to a hunt, then reads the
 * guard, place and sum owed from his `LawRecord` and hands them to the helper for paying, the
 * cell, running or fighting. Each helper ends the guard's following when its answer goes through,
 * and changes the world directly or by queuing orders. A payment the player cannot afford changes
 * nothing.
 */
#include "ov_sim/systems/law/answer.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/systems/law/cell.hpp"
#include "ov_sim/systems/law/internal/common.hpp"
#include "ov_sim/systems/law/poses.hpp"
#include "ov_sim/systems/law/reckoning.hpp"
#include "ov_sim/systems/law/yielding.hpp"

#include <array>
#include <cmath>
#include <vector>

namespace ov_sim::systems::law {

using namespace internal;

namespace {

// A fighter this near the player keeps him engaged; a hunt this old lets a player with his weapon away yield.
constexpr double kEngagedReach = 7.0;
constexpr std::int64_t kYieldAfter = 46;
// The combat state of drawing or putting the weapon away.
constexpr std::uint8_t kSheathing = 4;
// A payment buys this many ticks of peace.
constexpr std::int64_t kPaidPeace = 900;
// A fine of 40 coins thus raises regard by 2.
constexpr double kRegardPerGold = 0.05;
// Running makes the fine half as large again, fighting doubles it and costs standing in the town.
constexpr double kRunFactor = 1.5;
constexpr double kFightFactor = 2.0;
constexpr double kFightStanding = 5.0;
// Bystanders this near a player who fights the watch flee.
constexpr double kFightBystanderReach = 25.0;
constexpr std::uint8_t kFlees = 1;

// The law lines of the answers.
constexpr std::uint8_t kPaidLine = 11;
constexpr std::uint8_t kComeAlongLine = 12;
constexpr std::uint8_t kAnswerStopLine = 13;
constexpr std::uint8_t kToArmsLine = 14;

// The notices of the answers.
constexpr std::uint8_t kPaidNotice = 5;
constexpr std::uint8_t kRanNotice = 11;
constexpr std::uint8_t kFoughtNotice = 12;

// Whether a fighter engaged with the player stands within reach of (x, z); the first match in the tick's list
// decides.
bool answer_engaged(const LawParams& params, std::uint32_t player, double x, double z) {
  for (const FighterBody& f : params.fighters) {
    const fighters::PersonFight& fight = f.fight.read();
    // The test for 0 keeps a fighter without a target from matching, and only modes 0 and 1 count
    // as engaged.
    if (fight.target == 0 || fight.target != player || (fight.mode != 0 && fight.mode != 1)) continue;
    if (f.body == nullptr) continue;
    if (std::hypot(f.body->x - x, f.body->z - z) < kEngagedReach) return true;
  }
  return false;
}

// Whether the player gives up to the hunt now.
bool yields_now(const LawStep& step, const PlayerEntry& entry, const Hunt& hunt, std::uint8_t act) {
  const bool asked = act == static_cast<std::uint8_t>(WatchAct::Yield);
  // A hunt begun at tick 100 lets him yield this way from tick 146 on, that tick included.
  const bool weapon_away = entry.flags == 1 && entry.state != kSheathing && step.tick - hunt.started >= kYieldAfter;
  // With the weapon out, or too early, only an outright yield counts; otherwise a fighter near
  // enough to engage him is sufficient without one.
  if (!weapon_away) return asked;
  return asked || answer_engaged(step.params, entry.player, entry.position_x, entry.position_z);
}

events::LawNotice answer_notice(const LawStep& step, std::uint32_t player, std::uint32_t place,
                                std::optional<std::uint32_t> amount, std::uint8_t kind) {
  return events::LawNotice{.goods = {},
                           .place_name = place_name(step.r(), place),
                           .detail = std::nullopt,
                           .place = place,
                           .amount = amount,
                           .person = std::nullopt,
                           .player = player,
                           .flag = 0,
                           .crime = 255,
                           .kind = kind};
}

void pay_fine(LawStep& step, const PlayerEntry& entry, std::uint32_t guard, std::uint32_t place, double owed) {
  // Rounded up with a floor of 1: 12.2 costs 13 coins, and even nothing owed costs 1. The cast
  // clamps a sum too large for the type.
  const std::uint32_t fine = std::max<std::uint32_t>(ov_base::saturating_cast<std::uint32_t>(std::ceil(owed)), 1);
  PlayerBody* body = player_body(step, entry.player);
  // Checked before anything changes: a player short of coins keeps his wanted sum and his guard,
  // and can answer again.
  if (body == nullptr || body->gear.read().gold < fine) return;
  fighting::Gear& gear = *body->gear;
  gear.gold -= fine;
  return_stolen_goods(gear, place);
  LawRecord& record = law_record(step.params.law, entry.player);
  // Only this place's marks and sums are cleared; what is wanted of him elsewhere stands.
  forget_marks(record.marks, place);
  record.taken_from_dead.erase(place);
  record.wanted.erase(place);
  raise_regard(step.params.people, place, entry.player, fine * kRegardPerGold);
  step.params.touched.people = true;
  say_line(step, kPaidLine, guard, entry.player, kSaid);
  release_person(step.params, guard);
  LawRecord& after = law_record(step.params.law, entry.player);
  after.follower.active = 0;
  after.free_after = step.tick + kPaidPeace;
  send_notice(step, answer_notice(step, entry.player, place, fine, kPaidNotice));
}

void go_to_cell(LawStep& step, const PlayerEntry& entry, std::uint32_t guard, std::uint32_t place, double owed) {
  say_line(step, kComeAlongLine, guard, entry.player, kSaid);
  law_record(step.params.law, entry.player).follower.active = 0;
  // The wanted sum is left as it is here and passed on with the guard.
  take_to_cell(step, entry.player, place, owed, true, guard, false);
}

void answer_run_off(LawStep& step, const PlayerEntry& entry, std::uint32_t guard, std::uint32_t place, double owed) {
  // Replaces the old sum: 20 owed becomes 30. The notice below names only the increase, 10.
  law_record(step.params.law, entry.player).wanted[place] = kRunFactor * owed;
  say_line(step, kAnswerStopLine, guard, entry.player, kCalledOut);
  law_record(step.params.law, entry.player).follower.active = 0;
  const std::array<std::uint32_t, 1> witness{guard};
  raise_hue_and_cry(step, entry.player, place, 0, witness);
  send_notice(step, answer_notice(step, entry.player, place, notice_amount(0.5 * owed), kRanNotice));
}

void fight_watch(LawStep& step, const PlayerEntry& entry, std::uint32_t guard, std::uint32_t place, double owed) {
  LawParams& params = step.params;
  LawRecord& record = law_record(params.law, entry.player);
  // Doubled: 20 owed becomes 40, and the notice again gives the increase, here the owed 20 itself.
  record.wanted[place] = kFightFactor * owed;
  // A place that belongs to no town has no standing to lose.
  if (const std::optional<std::uint32_t> town = town_of(params.law, place)) {
    record.standing[*town] -= kFightStanding;
  }
  say_line(step, kToArmsLine, guard, entry.player, kCalledOut);
  // Every bystander is collected before any is told, in People order. A fight is rare: a list of its own.
  std::vector<std::uint32_t> near;
  for (const people::Person& p : params.people.persons) {
    // The guard is left out because he gets an order to fight further down.
    if (p.gone != 0 || p.realm_index == guard) continue;
    if (std::hypot(p.x - entry.position_x, p.z - entry.position_z) < kFightBystanderReach)
      near.push_back(p.realm_index);
  }
  for (const std::uint32_t person : near) {
    if (is_watch_person(step.r(), person)) continue;
    params.porders.list.push_back(
        {.sub = kFlees, .realm_index = person, .values = people::ProvokeOrder{.player = entry.player}});
    // Set only when an order was queued, so a fight without bystanders leaves the list unmarked.
    params.touched.porders = true;
  }
  law_record(params.law, entry.player).follower.active = 0;
  const std::array<std::uint32_t, 1> witness{guard};
  raise_hue_and_cry(step, entry.player, place, 1, witness);
  params.forders.list.push_back(
      {.kind = fighters::FightOrderKind::FightPlayer, .player = entry.player, .person = guard, .style = 1});
  params.touched.forders = true;
  send_notice(step, answer_notice(step, entry.player, place, notice_amount(owed), kFoughtNotice));
}

}  // namespace

void answer_watch(LawStep& step, std::uint32_t player, std::uint8_t act) {
  const PlayerEntry* found = roster_entry(step, player);
  if (found == nullptr) return;
  // A copy, so the helpers work from the values of this moment while they change the step.
  const PlayerEntry entry = *found;
  const auto record = step.params.law.records.find(player);
  // A player on the roster must have a law record by now; a missing one stops the program.
  if (record == step.params.law.records.end()) ov_base::fatal("no entry found for key");
  // Comes before the check for no answer, because a player may yield without sending one, by
  // having his weapon away.
  if (const std::optional<Hunt>& hunt = record->second.hunt; hunt && hunt->armed == 1 && hunt->yielded == 0) {
    if (yields_now(step, entry, *hunt, act)) {
      yield_to_watch(step, player);
      return;
    }
  }
  if (act == static_cast<std::uint8_t>(WatchAct::None) || (record->second.follower.active & 1u) == 0) return;
  // Copied out before the helpers run, for they clear the follower and paying erases the wanted
  // entry.
  const std::uint32_t guard = record->second.follower.guard;
  const std::uint32_t place = record->second.follower.place;
  const auto owed_at = record->second.wanted.find(place);
  const double owed = owed_at == record->second.wanted.end() ? 0.0 : owed_at->second;
  switch (act) {
    case static_cast<std::uint8_t>(WatchAct::Pay):
      pay_fine(step, entry, guard, place, owed);
      return;
    case static_cast<std::uint8_t>(WatchAct::Cell):
      go_to_cell(step, entry, guard, place, owed);
      return;
    case static_cast<std::uint8_t>(WatchAct::Run):
      answer_run_off(step, entry, guard, place, owed);
      return;
    case static_cast<std::uint8_t>(WatchAct::Fight):
      fight_watch(step, entry, guard, place, owed);
      return;
    default:
      // Waiting, yielding and any code a peer may send beyond the answers do nothing here.
      return;
  }
}

}  // namespace ov_sim::systems::law
