/*
 * Keeps the accounts the watch holds on a player (gold owed by place, standing by town, regard by
 * place) and turns them into verdicts, hunts and speech. A hunt is stored in the player's
 * `LawRecord` by `raise_hue_and_cry`, staffed by `send_guards` and taken out again by `end_hunt`.
 * Persons and fighters are not moved here: orders are appended to `porders` and `forders`, and the
 * matching `touched` flag is set with them. `send_guards` does nothing unless the hunt is already
 * in the record.
 */
#include "ov_sim/systems/law/reckoning.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/law.hpp"
#include "ov_sim/systems/law/internal/common.hpp"
#include "ov_sim/systems/law/poses.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <string>

namespace ov_sim::systems::law {

using namespace internal;

namespace {

// Regard never rises above this.
constexpr double kRegardCap = 10.0;
// Wanted at a place from 10 gold owed there, 30 in its town, 100 in all.
constexpr double kWantedHere = 10.0;
// The townsfolk shun a player for less than the watch goes after.
constexpr double kOutlawHere = 1.0;
constexpr double kWantedInTown = 30.0;
constexpr double kWantedAnywhere = 100.0;
// Guards sent by `send_guards` run; a guard asleep by night counts 30 m further away.
constexpr double kRunningPace = 7.5;
constexpr double kHuntSleeperPenalty = 30.0;
// The limit for a single player in the roster; `send_guards` adds one for each further player.
constexpr std::size_t kHuntersBase = 4;
constexpr double kHueAndCryRadius = 75.0;

}  // namespace

// Creates an empty record for an unknown player. Code that must not leave one behind, such as
// `owes_past` and `send_guards`, uses `find` instead.
LawRecord& law_record(Law& law, std::uint32_t player) { return law.records[player]; }

// Empty both for a place past the table and for a place that belongs to no town.
std::optional<std::uint32_t> town_of(const Law& law, std::uint32_t place) {
  if (place >= law.town_of_place.size()) return std::nullopt;
  return law.town_of_place[place];
}

void add_wanted(Law& law, std::uint32_t player, std::uint32_t place, double amount) {
  law_record(law, player).wanted[place] += amount;
}

// Standing is kept by town, so a deed in a place without one costs nothing here. Half the amount
// is taken: 10 lowers the standing by 5.
void lower_standing(Law& law, std::uint32_t player, std::uint32_t place, double amount) {
  if (place >= law.town_of_place.size() || !law.town_of_place[place]) return;
  law_record(law, player).standing[*law.town_of_place[place]] -= amount * 0.5;
}

// Regard has a cap but no floor, so repeated offences keep adding up. A pair of place and player
// not seen before starts from 0.
void lower_regard(people::People& people, events::Events& events, std::uint32_t place, std::uint32_t player,
                  RegardKind kind, double amount) {
  people.standing[{static_cast<std::int32_t>(place), player}] -= amount;
  events::send(
      events,
      events::Offence{.amount = amount, .player = player, .place = place, .kind = static_cast<std::uint8_t>(kind)});
}

// A regard of 9.5 raised by 1 ends at 10; what goes over the cap is lost, so the next offence
// counts down from 10.
void raise_regard(people::People& people, std::uint32_t place, std::uint32_t player, double amount) {
  double& regard = people.standing[{static_cast<std::int32_t>(place), player}];
  regard = ov_base::min_num(regard + amount, kRegardCap);
}

// Empty means that nothing was ever recorded for the pair, which a caller can tell from a regard
// of 0. The lookup adds no entry.
std::optional<double> regard_of(const people::People& people, std::uint32_t place, std::uint32_t player) {
  const auto found = people.standing.find({static_cast<std::int32_t>(place), player});
  if (found == people.standing.end()) return std::nullopt;
  return found->second;
}

namespace {

// Whether the player owes `here_limit` at `place`, 30 in its town or 100 in all.
bool owes_past(const Law& law, std::uint32_t player, std::uint32_t place, double here_limit) {
  const auto record = law.records.find(player);
  if (record == law.records.end()) return false;
  const std::map<std::uint32_t, double>& wanted = record->second.wanted;
  // The debt at the place itself settles the matter on its own; the sums below are needed only
  // when it falls short.
  if (const auto here = wanted.find(place); here != wanted.end() && here->second >= here_limit) return true;
  const std::optional<std::uint32_t> town = town_of(law, place);
  double in_town = 0.0;
  double anywhere = 0.0;
  for (const auto& [p, gold] : wanted) {
    anywhere += gold;
    // Two places without a town would compare equal as empty optionals, so `town` is tested first.
    if (town && town_of(law, p) == town) in_town += gold;
  }
  // The town's sum includes the place itself: 4 gold owed here and 27 elsewhere in the town make
  // 31, enough although 4 is below the local limit of 10. A place without a town leaves just the
  // total of 100.
  return (town && in_town >= kWantedInTown) || anywhere >= kWantedAnywhere;
}

}  // namespace

bool is_wanted_at(const Law& law, std::uint32_t player, std::uint32_t place) {
  return owes_past(law, player, place, kWantedHere);
}

// Differs from `is_wanted_at` in the local limit alone. A player owing 5 gold here and nothing
// elsewhere is an outlaw to the townsfolk but not yet wanted by the watch.
bool is_outlaw_at(const Law& law, std::uint32_t player, std::uint32_t place) {
  return owes_past(law, player, place, kOutlawHere);
}

bool is_gate_warden(const std::vector<GateWardens>& wardens, std::uint32_t person) {
  return std::any_of(wardens.begin(), wardens.end(), [person](const GateWardens& w) {
    return std::find(w.guards.begin(), w.guards.end(), person) != w.guards.end();
  });
}

bool is_watch_person(const ov_realm::Realm& realm, std::uint32_t person) {
  if (person >= realm.persons.size()) ov_base::fatal("person {} past the realm's persons", person);
  const std::uint32_t role = realm.persons[person].role;
  const ov_realm::RealmWords& words = realm.words();
  // A realm may lack either word. Without the test against `kNoWord`, a role holding that same
  // value would pass for one of the watch.
  return (words.guard != ov_realm::RealmWords::kNoWord && role == words.guard) ||
         (words.watchman != ov_realm::RealmWords::kNoWord && role == words.watchman);
}

void raise_hue_and_cry(LawStep& step, std::uint32_t player, std::uint32_t place, std::uint8_t armed,
                       std::span<const std::uint32_t> witnesses) {
  const PlayerEntry* entry = roster_entry(step, player);
  if (entry == nullptr) return;
  LawRecord& record = law_record(step.params.law, player);
  // The summons and the following guard are dropped even when a hunt is already on, so that
  // neither runs beside it.
  record.summons.reset();
  record.follower.active = 0;
  if (record.hunt) {
    // A running hunt keeps its start, its place and where the player was last seen. The armed flag
    // can be set but not cleared here, and of the witnesses just the first joins.
    record.hunt->armed |= armed;
    if (!witnesses.empty()) record.hunt->hunters.insert(witnesses.front());
    return;
  }
  Hunt hunt;
  hunt.hunters.insert(witnesses.begin(), witnesses.end());
  hunt.started = step.tick;
  hunt.last_seen = step.tick;
  hunt.seen_x = entry->position_x;
  hunt.seen_z = entry->position_z;
  hunt.next_call = step.tick;
  hunt.place = place;
  hunt.armed = armed;
  // Must be stored before `send_guards` is called, which reads the hunt from the record and
  // returns when there is none.
  record.hunt = std::move(hunt);
  send_guards(step, player, entry->position_x, entry->position_z, kHueAndCryRadius);
}

void send_guards(LawStep& step, std::uint32_t player, double x, double z, double radius) {
  const PlayerEntry* entry = roster_entry(step, player);
  if (entry == nullptr) return;
  const auto record = step.params.law.records.find(player);
  if (record == step.params.law.records.end() || !record->second.hunt) return;
  const Hunt& hunt = *record->second.hunt;
  const ov_realm::Realm& realm = step.r();
  const std::vector<GateWardens>& wardens = *step.params.law.gate_wardens;
  std::vector<std::pair<double, std::uint32_t>> candidates;
  for (const people::Person& p : step.params.people.persons) {
    const PersonState state{&p};
    // Persons already in the hunt, in either list, are passed over, so a repeated call brings in
    // new guards and does not order the same ones twice.
    if (state.absent() || hunt.hunters.contains(p.realm_index) || hunt.others.contains(p.realm_index)) continue;
    if (is_gate_warden(wardens, p.realm_index)) continue;
    if (p.realm_index >= realm.persons.size()) ov_base::fatal("person {} past the realm's persons", p.realm_index);
    if (!is_watch_person(realm, p.realm_index) || state.activity() == kOutOfReach) continue;
    // The penalty counts against the radius too: with a radius of 75, a night sleeper 50 m away
    // counts as 80 and is not called.
    const double d = std::hypot(p.x - x, p.z - z) + (state.night_sleeper() ? kHuntSleeperPenalty : 0.0);
    if (d < radius) candidates.emplace_back(d, p.realm_index);
  }
  // Equal distances are settled by person index, so the choice does not hang on the order of the
  // People records.
  std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
    const auto order = ov_base::total_cmp(a.first, b.first);
    return order != 0 ? order < 0 : a.second < b.second;
  });
  const std::size_t players = step.players.size();
  const std::size_t allowed = kHuntersBase + (players > 0 ? players - 1 : 0);
  // Witnesses are added without a limit and may already exceed the allowance, where an unsigned
  // subtraction would wrap round. With three players 6 are allowed, so 4 hunters leave room for 2
  // more.
  const std::size_t limit = allowed > hunt.hunters.size() ? allowed - hunt.hunters.size() : 0;
  const std::size_t taken = std::min(limit, candidates.size());
  for (std::size_t i = 0; i < taken; ++i) {
    const std::uint32_t guard = candidates[i].second;
    // This also grows `hunt.hunters`, which refers to the same set; the limit was worked out
    // before the loop and does not shift.
    if (record->second.hunt) record->second.hunt->hunters.insert(guard);
    // Guards are chosen by their distance from (x, z) but sent to the player's position in the
    // roster.
    step.params.porders.list.push_back(
        {.realm_index = guard,
         .values = people::SummonOrder{
             .target = player, .speed = kRunningPace, .walk = 1, .x = entry->position_x, .z = entry->position_z}});
    step.params.touched.porders = true;
  }
}

void end_hunt(LawStep& step, std::uint32_t player, bool stand_down, std::optional<std::uint32_t> spared) {
  LawRecord& record = law_record(step.params.law, player);
  if (!record.hunt) return;
  // Moved out before the record is cleared, because the loops below still need both lists.
  const Hunt hunt = std::move(*record.hunt);
  record.hunt.reset();
  for (const auto& [person, flag] : hunt.others) {
    // Persons with a set flag get no order from this loop. The others are calmed whether or not
    // the hunters stand down, and an empty `spared` matches nobody.
    if (flag != 0 || person == spared) continue;
    step.params.porders.list.push_back({.realm_index = person, .values = people::CalmDownOrder{}});
    step.params.touched.porders = true;
  }
  if (!stand_down) return;
  for (const std::uint32_t person : hunt.hunters) {
    if (person == spared) continue;
    // A hunter who is fighting is told to stop through the fighters' orders; one who is not gets
    // the calming order.
    if (step.params.fights.fighters.contains(person)) {
      step.params.forders.list.push_back(
          {.kind = fighters::FightOrderKind::StopFighting, .person = person, .style = 0});
      step.params.touched.forders = true;
    } else {
      step.params.porders.list.push_back({.realm_index = person, .values = people::CalmDownOrder{}});
      step.params.touched.porders = true;
    }
  }
}

void send_notice(LawStep& step, events::LawNotice notice) {
  events::send(step.params.events, notice);
  step.params.touched.events = true;
}

// Returns a view that outlives `line`. A line equal to one of the fixed variants is answered from
// that table, so just the lines that differ, such as those with a place or a fine filled in, have
// to be stored.
std::string_view lasting_line(ov_rules::law::LawSituation situation, const std::string& line) {
  const std::span<const std::string_view> variants = ov_rules::law::law_variants(situation);
  if (const auto found = std::find(variants.begin(), variants.end(), line); found != variants.end()) return *found;
  // guarded by `mutex`: law systems of several worlds may speak at once.
  static std::mutex mutex;
  // Nodes of a set stay where they are when others are added, and nothing is erased, so views
  // handed out earlier remain valid. The set grows by one entry for each new wording.
  static std::set<std::string, std::less<>> kept;
  const std::lock_guard<std::mutex> lock(mutex);
  return *kept.insert(line).first;
}

void say_line(LawStep& step, std::uint8_t situation, std::uint32_t speaker, std::uint32_t player, std::uint8_t voice,
              std::optional<std::string_view> place, std::optional<std::uint32_t> fine) {
  const ov_realm::Realm& realm = step.r();
  if (speaker >= realm.persons.size()) ov_base::fatal("person {} past the realm's persons", speaker);
  const auto said = static_cast<ov_rules::law::LawSituation>(situation);
  const std::string line =
      ov_rules::law::law_line(said, realm.persons[speaker].id, static_cast<std::uint32_t>(step.tick), place, fine);
  // `line` ends with this call, so the event gets its text from `lasting_line` and not from the
  // local string.
  events::send(step.params.events,
               events::PersonCall{.text = lasting_line(said, line), .speaker = speaker, .body = player, .kind = voice});
  step.params.touched.events = true;
}

// A place past the realm gives an empty name, whereas an unknown speaker in `say_line` is fatal.
std::string place_name(const ov_realm::Realm& realm, std::uint32_t place) {
  if (place >= realm.places.size()) return {};
  return std::string(realm.text(realm.places[place].name));
}

// Rounds to the nearest whole amount, halves away from zero: 12.5 becomes 13. The cast holds
// values outside the unsigned range at its ends.
std::uint32_t notice_amount(double gold) {
  return ov_base::saturating_cast<std::uint32_t>(ov_base::round_half_away(gold));
}

// Rounds up, so that paying the demand covers the debt: 10.2 owed asks for 11. The lower bound
// makes even a debt of 0 ask for 1.
std::uint32_t demanded_fine(double owed) {
  return std::max<std::uint32_t>(ov_base::saturating_cast<std::uint32_t>(std::ceil(owed)), 1);
}

}  // namespace ov_sim::systems::law
