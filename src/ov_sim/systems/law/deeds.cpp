/*
 * Turns a player's deed into its consequences under the law. report_deed first settles who saw it:
 * without a witness it files a CrimeReport and stops, otherwise it charges the fine, tells the
 * player, charges nearby helpers, rouses the bystanders and sends a guard. The first witness is
 * the hinge of the seen path, since he cries out, decides which helpers count and gives the spot
 * from which bystanders and guards are measured. Results go into the law's records and into the
 * order lists of the step, and code here that pushes an order also sets the matching flag in
 * step.params.touched.
 */
#include "ov_sim/systems/law/deeds.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_realm/queries.hpp"
#include "ov_rules/people/realm_fields.hpp"
#include "ov_sim/systems/law/internal/common.hpp"
#include "ov_sim/systems/law/poses.hpp"
#include "ov_sim/systems/law/reckoning.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace ov_sim::systems::law {

// The realm's household numbers as the people systems read them.
namespace fields = ov_rules::people::fields;

using namespace internal;

namespace {

// The rows stand in the order of CrimeKind, because deed_costs uses the kind as the index; a new
// kind needs its row at the same position. A missing row at the end would be filled with zeros
// without a compile error, making that deed free of charge. Columns are fine, loss, regard and
// cry: a theft of goods worth 25 costs 25 + 10 = 35 gold.
constexpr std::array<DeedCosts, kCrimeKindCount> kCosts = {{
    {5, 2, 0, 8},       // trespassing
    {25, 5, 1, 6},      // breaking in
    {15, 3, 1, 6},      // picking a lock
    {10, 4, 4, 5},      // theft
    {5, 1, 2, 8},       // threatening the watch
    {40, 8, 3, 7},      // assault
    {60, 6, 3, 7},      // striking the watch
    {1000, 40, 3, 18},  // murder
    {30, 6, 4, 19},     // robbing the dead
    {120, 10, 4, 20},   // stealing a horse
    {15, 5, 4, 5},      // killing their beasts
    {40, 6, 1, 8},      // breaking out of the cell
    {35, 6, 1, 8},      // letting a prisoner out
}};

constexpr double kWitnessReach = 32.0;
constexpr double kAccompliceReach = 5.0;
constexpr double kAccompliceShare = 0.25;
constexpr double kBystanderReach = 25.0;
// Metres added to a night sleeper's distance: one 10 m away counts as 50 m and loses to a guard
// who is no night sleeper at 49 m.
constexpr double kSummonSleeperPenalty = 40.0;
// 90 seconds at 30 ticks to the second.
constexpr std::int64_t kSummonsTicks = 2700;
constexpr std::int64_t kSummonsFirstStep = 60;
constexpr std::uint8_t kHalt = 9;

// Height is left out, so a person on the floor above counts as near.
double ground_distance(double x1, double z1, double x2, double z2) { return std::hypot(x2 - x1, z2 - z1); }

// Even-odd test: it counts the edges crossed by a ray from the point towards +x. In a square from
// 0 to 10, (5, 5) crosses one edge and is inside, (−5, 5) crosses two and is outside. The test on
// z comes first and also rules out edges with equal z, which would divide by zero. An empty
// outline gives false, since the loop never runs.
bool inside_outline(const ov_realm::Path& outline, double x, double z) {
  bool inside = false;
  for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
    const ov_realm::Point& a = outline[i];
    const ov_realm::Point& b = outline[j];
    if ((a.z > z) != (b.z > z) && x < (b.x - a.x) * (z - a.z) / (b.z - a.z) + a.x) inside = !inside;
  }
  return inside;
}

// The work class of the people rules: 0 the watch, 1 the heavy trades of working age, 2 everyone else.
std::uint8_t work_class(const ov_realm::Realm& realm, const ov_realm::RealmPerson& person) {
  const std::string_view role = realm.text(person.role);
  if (role == "guard" || role == "watchman") return 0;
  // The watch is settled before age is looked at, so a guard of any age is class 0, while a smith
  // outside these two life classes falls to class 2.
  const bool working_age = person.age == 1 || person.age == 2;
  if (working_age && (role == "smith" || role == "miner" || role == "quarryman")) return 1;
  return 2;
}

// The household whose home the deed at the doer's position was done in or on, none when there is none.
std::optional<std::uint32_t> victim_household(const LawStep& step, const PlayerEntry& doer) {
  const ov_realm::Realm& realm = step.r();
  if (const std::optional<ground::RoomHit> hit =
          step.params.world.room_at(doer.position_x, doer.position_y, doer.position_z)) {
    // The room code holds the place above the low 11 bits and the building's offset within the
    // place in them: 6147 = 3 × 2048 + 3 is building 3 of place 3. A code outside the realm means
    // no household.
    const std::uint32_t place = hit->room >> 11;
    const std::uint32_t within = hit->room & 0x7FFu;
    if (place >= realm.places.size() || within >= realm.places[place].building_count) return std::nullopt;
    const std::uint32_t building = realm.places[place].first_building + within;
    const ov_realm::RealmBuilding& b = realm.buildings[building];
    if (b.place >= realm.places.size())
      ov_base::fatal("building {}: place {} past the realm's places", building, b.place);
    // Households name their home by its offset within the place, not by the realm-wide building
    // index, so the index is turned back before comparing.
    const std::uint32_t home = building - realm.places[b.place].first_building;
    // Stays 0 when the building has no interior, the room index is out of range or the room
    // carries no positive household number.
    std::uint32_t dwellers = 0;
    if (b.interior && *b.interior < realm.interiors.size()) {
      const ov_realm::RealmInterior& interior = realm.interiors[*b.interior];
      if (hit->floor < interior.rooms.size() && interior.rooms[hit->floor].link > 0) {
        dwellers = static_cast<std::uint32_t>(interior.rooms[hit->floor].link);
      }
    }
    if (b.place >= realm.places_households.size()) return std::nullopt;
    std::optional<std::uint32_t> first;
    // A household living here whose number equals the room's wins at once. Otherwise the first one
    // that lives here or keeps the building as its second is the answer: in a house shared by
    // households 1 and 2, a room marked 2 gives the second, a room marked 5 gives whichever is
    // listed first.
    for (const std::uint32_t h : realm.places_households[b.place]) {
      const ov_realm::Household& household = realm.households[h];
      const bool lives_here = household.value_a == home;
      if (!lives_here && fields::kept_building(household) != static_cast<std::int32_t>(home)) continue;
      if (lives_here && household.value_b == dwellers) return h;
      if (!first) first = h;
    }
    return first;
  }
  // Reached only when the position is in no room. The index of the outline around the doer is
  // matched with the households' plot numbers; an outline that belongs to no household does not
  // end the search, so an overlapping one or another place can still answer.
  for (const std::uint32_t place : ov_realm::places_at(realm, doer.position_x, doer.position_z, 0.0)) {
    const ov_realm::RealmPlace& p = realm.places[place];
    for (std::size_t l = 0; l < p.outlines_a.size(); ++l) {
      if (p.outlines_a[l].empty() || !inside_outline(p.outlines_a[l], doer.position_x, doer.position_z)) continue;
      if (place >= realm.places_households.size()) continue;
      for (const std::uint32_t h : realm.places_households[place]) {
        if (fields::plot(realm.households[h]) == static_cast<std::int32_t>(l)) return h;
      }
    }
  }
  return std::nullopt;
}

// A person present in People who is awake: not out of the law's reach and, if asleep by night, in the day.
bool awake_and_within_reach(const PersonState& state, double hour) {
  if (state.activity() == kOutOfReach) return false;
  return !state.night_sleeper() || awake_at(hour);
}

// Gives a provoke order to everyone awake within 25 m of (ax, az) who is not of the watch, with a
// flag that depends on the person's tie to the deed. The point is the first witness's position
// where it is known, not the doer's. The household is the victim's, or none, in which case nobody
// gets the treatment of the robbed family.
void alarm_bystanders(LawStep& step, std::uint32_t player, CrimeKind kind, double ax, double az,
                      std::optional<std::uint32_t> household) {
  const ov_realm::Realm& realm = step.r();
  const double hour = hour_of_day(step.time_of_day);
  const ov_realm::RealmWords& words = realm.words();
  for (const people::Person& p : step.params.people.persons) {
    const PersonState state{&p};
    if (state.absent() || ground_distance(p.x, p.z, ax, az) > kBystanderReach) continue;
    if (!awake_and_within_reach(state, hour) || is_watch_person(realm, p.realm_index)) continue;
    const ov_realm::RealmPerson& person = realm.persons[p.realm_index];
    // The default, which persons outside life classes 1 and 2 keep whatever their household.
    std::uint8_t flag = 1;
    if (person.age == 1 || person.age == 2) {
      if (household && person.household == *household) {
        flag = 0;
        // A fight order comes on top of the provoke order below, not instead of it. A smith whose
        // own home is robbed gets both; if the deed there is an assault, he gets just the provoke
        // order with flag 0.
        if ((kind == CrimeKind::BreakingIn || kind == CrimeKind::Theft) && work_class(realm, person) == 1) {
          step.params.forders.list.push_back(
              {.kind = fighters::FightOrderKind::PersonFights, .player = player, .person = p.realm_index});
          step.params.touched.forders = true;
        }
      } else if (words.head != ov_realm::RealmWords::kNoWord && person.kin == words.head && person.day_order == 0) {
        // The parity of the index splits the heads of other households without a random draw, so a
        // person reacts the same way on every run: index 14 gets 0, index 15 gets 1. The kNoWord
        // test keeps a realm without that word from matching persons by the placeholder.
        flag = static_cast<std::uint8_t>(p.realm_index & 1u);
      }
    }
    step.params.porders.list.push_back(
        {.sub = flag, .realm_index = p.realm_index, .values = people::ProvokeOrder{.player = player}});
    step.params.touched.porders = true;
  }
}

// Sends the watch after a seen deed. A running hunt gets guards through send_guards; a player
// already under a summons or with an active follower gets nobody new; otherwise the nearest fit
// guard is called and the summons is recorded. The player's law record must exist, or the program
// stops; report_deed writes to it before calling.
void send_a_guard(LawStep& step, std::uint32_t player, std::uint32_t place, const PlayerEntry& doer, double ax,
                  double az) {
  const auto kept = step.params.law.records.find(player);
  if (kept == step.params.law.records.end()) ov_base::fatal("no entry found for key");
  LawRecord& record = kept->second;
  if (record.hunt) {
    send_guards(step, player, ax, az, kGuardReach);
    return;
  }
  if (record.summons || record.follower.active != 0) return;
  const ov_realm::Realm& realm = step.r();
  std::optional<std::uint32_t> guard;
  // Starting at the reach with a strict comparison means a guard exactly at the limit is not
  // taken, and of two equally near the first in the list is kept. The sleeper's penalty counts
  // here too and can push him out of reach.
  double best = kGuardReach;
  for (const people::Person& p : step.params.people.persons) {
    const PersonState state{&p};
    if (state.absent() || !is_watch_person(realm, p.realm_index)) continue;
    if (is_gate_warden(*step.params.law.gate_wardens, p.realm_index) || state.heed() == kHeedOutOfDuty) continue;
    const double d = ground_distance(p.x, p.z, ax, az) + (state.night_sleeper() ? kSummonSleeperPenalty : 0.0);
    if (d < best) {
      best = d;
      guard = p.realm_index;
    }
  }
  if (!guard) return;
  // The guard is sent to the point way_out finds for the doer's position, while the player himself
  // is named as the order's target.
  const sight::WayOut target =
      sight::way_out(step.params.world, realm, doer.position_x, doer.position_y, doer.position_z);
  step.params.porders.list.push_back(
      {.realm_index = *guard,
       .values =
           people::SummonOrder{.target = player, .speed = kWalkingPace, .walk = 1, .x = target.x, .z = target.z}});
  step.params.touched.porders = true;
  say_line(step, kHalt, *guard, player, kCalledOut);
  // The summons is stored only once a guard has been ordered, so a record with a summons names a
  // guard. At tick 1000 it runs until 3700, with the first move at 1060.
  record.summons = Summons{.until = step.tick + kSummonsTicks,
                           .next_move = step.tick + kSummonsFirstStep,
                           .guard = *guard,
                           .place = place,
                           .state = 0};
}

}  // namespace

// The reference is into the static table, so callers may keep it.
const DeedCosts& deed_costs(CrimeKind kind) {
  const auto k = static_cast<std::size_t>(kind);
  if (k >= kCosts.size()) ov_base::fatal("crime kind {} past the table", k);
  return kCosts[k];
}

std::vector<std::uint32_t> witnesses_of(const LawStep& step, const PlayerEntry& entry) {
  const ov_realm::Realm& realm = step.r();
  // The target's pose is worked out once, since it is the same for every person tested. The loop
  // then goes from cheap tests to the sight test, which needs the person's own pose, the buildings
  // and the doors.
  const sight::SightPose target = player_pose(step, entry);
  const double hour = hour_of_day(step.time_of_day);
  std::vector<std::pair<double, std::uint32_t>> kept;
  const bool anyone_fights = !step.params.fights.fighters.empty();
  for (const people::Person& p : step.params.people.persons) {
    const PersonState state{&p};
    if (state.absent()) continue;
    // The People record is the person's place unless the person fights; a look-up only for fighters.
    double x = p.x;
    double z = p.z;
    if (anyone_fights && step.params.fights.fighters.contains(p.realm_index)) {
      // A fighter whose position cannot be found is passed over instead of being judged by the
      // People record.
      const std::optional<std::pair<double, double>> at = position_of(step, p.realm_index);
      if (!at) continue;
      x = at->first;
      z = at->second;
    }
    // Most persons are far: the squared distance turns them away without a square root (with a hair of
    // slack, so that rounding never turns away one whose distance is exactly the reach).
    const double dx = x - target.x;
    const double dz = z - target.z;
    if (dx * dx + dz * dz > kWitnessReach * kWitnessReach * (1.0 + 1e-9)) continue;
    const double d = ground_distance(x, z, target.x, target.z);
    // The exact test after the rough one. Written as a negated comparison it also turns away a
    // distance that is not a number, which the squared test lets through.
    if (!(d <= kWitnessReach)) continue;
    if (!awake_and_within_reach(state, hour)) continue;
    const std::optional<sight::SightPose> pose = sight_pose_of(step, p.realm_index);
    if (!pose || !sight::can_see(realm, *step.buildings, step.params.doors, *pose, target, step.dark)) continue;
    kept.emplace_back(d, p.realm_index);
  }
  // Ties go to the lower person index, so the result does not depend on the order of the people
  // list. That matters because report_deed treats the first entry as the one who cries out.
  std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
    const auto order = ov_base::total_cmp(a.first, b.first);
    return order != 0 ? order < 0 : a.second < b.second;
  });
  std::vector<std::uint32_t> out;
  out.reserve(kept.size());
  for (const auto& [d, person] : kept) out.push_back(person);
  return out;
}

// The order matters: the witnesses are settled first, because an unseen deed must change neither
// fine nor standing. A player who is not in the roster has no position, and his deed is dropped.
void report_deed(LawStep& step, std::uint32_t player, CrimeKind kind, std::uint32_t place, double value,
                 std::optional<std::vector<std::uint32_t>> witnesses, bool regard_done) {
  const PlayerEntry* found = roster_entry(step, player);
  if (found == nullptr) return;
  // A copy, so that nothing below depends on the roster pointer while the step's state is being
  // changed.
  const PlayerEntry doer = *found;
  // An empty list from the caller differs from none: it means nobody saw the deed, and no search
  // is made.
  const std::vector<std::uint32_t> seen = witnesses ? std::move(*witnesses) : witnesses_of(step, doer);
  Law& law = step.params.law;
  if (seen.empty()) {
    // An unseen murder is filed inactive and without a due tick, while other deeds are filed
    // active and fall due two hours later. With 900 ticks to the hour, a theft at tick 1000 is due
    // at 2800.
    const bool waits = kind == CrimeKind::Murder;
    law.reports.push_back(CrimeReport{
        .active = waits ? 0u : 1u,
        .due =
            waits ? 0 : ov_base::saturating_cast<std::int64_t>(static_cast<double>(step.tick) + 2.0 * step.hour_ticks),
        .x = doer.position_x,
        .z = doer.position_z,
        .value = value,
        .deed_tick = step.tick,
        .player = player,
        .place = place,
        .kind = kind});
    return;
  }
  const DeedCosts& costs = deed_costs(kind);
  const double fine = value + costs.fine;
  add_wanted(law, player, place, fine);
  // Lowering standing and regard again would charge the same deed twice when the caller has
  // already done it. The fine above is charged either way.
  if (!regard_done) {
    lower_standing(law, player, place, costs.loss);
    lower_regard(step.params.people, step.params.events, place, player, static_cast<RegardKind>(costs.regard),
                 costs.loss);
    step.params.touched.people = true;
    step.params.touched.events = true;
  }
  law_record(law, player).last_deed = step.tick;
  const ov_realm::Realm& realm = step.r();
  const std::uint32_t first = seen.front();
  const events::LawNotice seen_notice{.goods = {},
                                      .place_name = place_name(realm, place),
                                      .detail = std::nullopt,
                                      .place = place,
                                      .amount = notice_amount(fine),
                                      .person = first,
                                      .player = player,
                                      .flag = 0,
                                      .crime = static_cast<std::uint8_t>(kind),
                                      .kind = 0};
  send_notice(step, seen_notice);

  // A helper is another player who is up, within 5 m of the doer and seen by the same first
  // witness; being seen by someone else is not enough. He is charged a quarter of the fine, 8.75
  // for one of 35, and no loss of standing or regard.
  for (const PlayerEntry& other : step.players) {
    if (other.player == player || other.down) continue;
    if (!(ground_distance(other.position_x, other.position_z, doer.position_x, doer.position_z) <= kAccompliceReach)) {
      continue;
    }
    const std::vector<std::uint32_t> theirs = witnesses_of(step, other);
    if (std::find(theirs.begin(), theirs.end(), first) == theirs.end()) continue;
    add_wanted(law, other.player, place, fine * kAccompliceShare);
    law_record(law, other.player).last_deed = step.tick;
    events::LawNotice helper = seen_notice;
    helper.detail = "helper";
    helper.amount = notice_amount(fine * kAccompliceShare);
    helper.player = other.player;
    send_notice(step, std::move(helper));
  }

  // The cry needs a witness who is present and not out of duty; without one the deed still counts
  // and just the line is left out.
  if (const std::optional<PersonState> witness = person_state(step.params.people, first);
      witness && !witness->absent() && witness->heed() != kHeedOutOfDuty) {
    say_line(step, costs.cry, first, player, kCalledOut);
  }
  // The doer's own position serves when the witness's cannot be found.
  double ax = doer.position_x;
  double az = doer.position_z;
  if (const std::optional<std::pair<double, double>> at = position_of(step, first)) {
    ax = at->first;
    az = at->second;
  }
  // The victim's household is looked up from where the doer stands, although the alarm itself
  // spreads from the witness.
  alarm_bystanders(step, player, kind, ax, az, victim_household(step, doer));
  send_a_guard(step, player, place, doer, ax, az);
}

}  // namespace ov_sim::systems::law
