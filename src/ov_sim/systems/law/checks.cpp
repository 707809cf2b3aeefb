#include "ov_sim/systems/law/checks.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_realm/queries.hpp"
#include "ov_rules/people/realm_fields.hpp"
#include "ov_sim/systems/law/deeds.hpp"
#include "ov_sim/systems/law/guard_word.hpp"
#include "ov_sim/systems/law/internal/common.hpp"
#include "ov_sim/systems/law/poses.hpp"
#include "ov_sim/systems/law/reckoning.hpp"
#include "ov_sim/systems/law/sight.hpp"

#include <cmath>
#include <string_view>
#include <vector>

namespace ov_sim::systems::law {

// The realm's household numbers as the people systems read them.
namespace fields = ov_rules::people::fields;

using namespace internal;

namespace {

// The wardens form their line against a player nearer than this, and hold it until he is this far.
constexpr double kWardenReach = 26.0;
constexpr double kWardenHoldReach = 40.0;
// A warden stands on duty within this distance of his gate.
constexpr double kWardenPost = 30.0;
// A city gate's line stands this far out on the player's side, at most this wide; another gate's line
// stands 1.2 m out with 1.25 m between wardens.
constexpr double kCityGateOut = 3.7;
constexpr double kCityGateSpacing = 1.15;
constexpr double kCityGateExtra = 0.6;
constexpr double kCityGateWidest = 3.0;
constexpr double kGateOut = 1.2;
constexpr double kGateSpacing = 1.25;
// Call-outs at the gates come at most once in this many ticks (just over 6 s) per player.
constexpr std::int64_t kGateCallTicks = 181;
constexpr std::uint8_t kHaltWanted = 15;
constexpr std::uint8_t kNonePass = 28;
constexpr std::uint8_t kGateHaltNotice = 13;
// Wanted from this much owed at a place.
constexpr double kWantedGold = 10.0;
// A trespass key holds the area number in its low 12 bits.
constexpr std::uint64_t kAreasPerPlace = 4096;
// The look round reaches this far; recognition needs a guard this near.
constexpr double kLookReach = 32.0;
constexpr std::uint8_t kKnowYou = 17;
constexpr std::int64_t kRecognisedSummonsTicks = 1800;
constexpr std::int64_t kRecognisedFirstMove = 30;
// An insult is reported this many ticks after it was marked, when a guard or watchman stands this near.
constexpr std::int64_t kInsultDelay = 121;
constexpr double kInsultReach = 10.0;

double flat_distance(double x1, double z1, double x2, double z2) { return std::hypot(x2 - x1, z2 - z1); }

// The realm building of a gate group: its place's first building plus its number.
const ov_realm::RealmBuilding& warden_gate_building(const ov_realm::Realm& realm, const GateWardens& keep) {
  if (keep.place >= realm.places.size()) ov_base::fatal("gate place {} past the realm's places", keep.place);
  const std::size_t index = std::size_t{realm.places[keep.place].first_building} + keep.building;
  if (index >= realm.buildings.size()) ov_base::fatal("gate building {} past the realm's buildings", index);
  return realm.buildings[index];
}

// Whether a warden of a gate at (gx, gz) is on duty: in People, present, within reach of the law, awake
// (one who sleeps by night only while he fights) and strictly within 30 m of the gate.
bool warden_on_duty(const LawStep& step, std::uint32_t warden, double gx, double gz) {
  const std::optional<PersonState> state = person_state(step.params.people, warden);
  if (!state || state->absent() || state->activity() == kOutOfReach) return false;
  if (state->night_sleeper() && !step.params.fights.fighters.contains(warden)) return false;
  return flat_distance(state->person->x, state->person->z, gx, gz) < kWardenPost;
}

// Whether the player is fighting persons of `place`: a fighting body of one of its persons has him as target.
bool fights_in_place(const LawStep& step, std::uint32_t player, std::uint32_t place) {
  const ov_realm::Realm& realm = step.r();
  for (const FighterBody& f : step.params.fighters) {
    const fighters::PersonFight& fight = f.fight.read();
    if (fight.target != player || fight.person >= realm.persons.size()) continue;
    if (realm.persons[fight.person].place == place) return true;
  }
  return false;
}

// Whether the town has reason to stop the player at the gate of `place`.
bool gate_concern(const LawStep& step, const LawRecord& record, std::uint32_t player, std::uint32_t place) {
  const Law& law = step.params.law;
  if (is_wanted_at(law, player, place)) return true;
  if (fights_in_place(step, player, place)) return true;
  return record.hunt && town_of(law, record.hunt->place) == town_of(law, place);
}

// The place with the largest wanted value (of equals the smaller number); `fallback` when nothing is owed.
std::uint32_t most_wanted_place(const LawRecord& record, std::uint32_t fallback) {
  std::optional<std::pair<std::uint32_t, double>> best;
  for (const auto& [place, gold] : record.wanted) {
    if (!best || gold > best->second) best = std::pair{place, gold};
  }
  return best ? best->first : fallback;
}

// Forms the line of the group's wardens on duty on the player's side of the gate and calls out.
void form_gate_line(LawStep& step, std::uint32_t player, const GateWardens& keep,
                    const ov_realm::RealmBuilding& gate, double px, double pz) {
  LawParams& params = step.params;
  const ov_realm::Realm& realm = step.r();
  const double gx = gate.origin.x;
  const double gz = gate.origin.z;
  std::size_t on_duty = 0;
  std::optional<std::uint32_t> first;
  for (const std::uint32_t warden : keep.guards) {
    if (!warden_on_duty(step, warden, gx, gz)) continue;
    if (!first) first = warden;
    ++on_duty;
  }
  if (on_duty == 0) return;
  const double r0 = gate.rot_cos;
  const double r1 = gate.rot_sin;
  const double side = r1 * (px - gx) + r0 * (pz - gz) >= 0.0 ? 1.0 : -1.0;
  LawRecord& record = law_record(params.law, player);
  record.gate_turns[std::uint64_t{keep.place * 2048u + keep.building}] = side;

  const ov_realm::RealmWords& words = realm.words();
  const bool city_gate = words.city_gate != ov_realm::RealmWords::kNoWord && gate.trade == words.city_gate;
  const double n = static_cast<double>(on_duty);
  double cx = gx;
  double cz = gz;
  double width = 0.0;
  if (city_gate) {
    cx += side * kCityGateOut * r1;
    cz += side * kCityGateOut * r0;
    width = std::min((n - 1.0) * kCityGateSpacing + kCityGateExtra, kCityGateWidest);
  } else {
    // The people's gate post point is not at hand in the law tick: the line centres on the gate itself.
    cx += side * kGateOut * r1;
    cz += side * kGateOut * r0;
    width = (n - 1.0) * kGateSpacing;
  }
  const double heading = ov_base::atan2(-side * r1, -side * r0) + ov_base::kPi;
  std::size_t i = 0;
  for (const std::uint32_t warden : keep.guards) {
    if (!warden_on_duty(step, warden, gx, gz)) continue;
    const double t = on_duty == 1 ? 0.0 : static_cast<double>(i) / (n - 1.0) - 0.5;
    params.forders.list.push_back({.kind = fighters::FightOrderKind::HoldGatePost,
                                   .x = cx + t * width * r0,
                                   .z = cz - t * width * r1,
                                   .heading = heading,
                                   .player = player,
                                   .person = warden,
                                   .place = keep.place,
                                   .building = keep.building});
    ++i;
  }
  params.touched.forders = true;

  if (step.tick - record.gate_called_at < kGateCallTicks) return;
  record.gate_called_at = step.tick;
  const std::uint32_t named = most_wanted_place(record, keep.place);
  const std::string named_name = place_name(realm, named);
  const std::uint8_t situation = on_duty == 1 && !city_gate ? kHaltWanted : kNonePass;
  say_line(step, situation, *first, player, kCalledOut, named_name);
  send_notice(step, events::LawNotice{.goods = {},
                                      .place_name = place_name(realm, keep.place),
                                      .detail = named_name,
                                      .place = keep.place,
                                      .amount = std::nullopt,
                                      .person = *first,
                                      .player = player,
                                      .flag = 0,
                                      .crime = 255,
                                      .kind = kGateHaltNotice});
}

// Whether an area's kind word names private ground: inside the word list, not empty and not "none".
bool private_area(const ov_realm::Realm& realm, std::uint32_t kind) {
  if (kind >= realm.strings.size()) return false;
  const ov_realm::RealmWords& words = realm.words();
  if (words.none != ov_realm::RealmWords::kNoWord && kind == words.none) return false;
  return !realm.strings[kind].empty();
}

// Whether a person of `place` belongs to area `area`.
bool area_lived_in(const ov_realm::Realm& realm, std::uint32_t place, std::uint32_t area) {
  if (place >= realm.places_persons.size()) return false;
  for (const std::uint32_t person : realm.places_persons[place]) {
    if (person_area(realm, person) == area) return true;
  }
  return false;
}

// The place a guard names to a wanted player: his own place when owed 10 there, else the most wanted place
// when the player is wanted at his; none when the player is no concern of his.
std::optional<std::uint32_t> recognised_for(const Law& law, const LawRecord& record, std::uint32_t player,
                                            std::uint32_t guard_place) {
  if (const auto here = record.wanted.find(guard_place); here != record.wanted.end() && here->second >= kWantedGold) {
    return guard_place;
  }
  if (!is_wanted_at(law, player, guard_place)) return std::nullopt;
  return most_wanted_place(record, guard_place);
}

}  // namespace

bool in_outline(const ov_realm::Path& outline, double x, double z) {
  bool inside = false;
  if (outline.empty()) return false;
  const ov_realm::Point* prev = &outline.back();
  for (const ov_realm::Point& cur : outline) {
    if ((prev->z > z) != (cur.z > z)) {
      const double crossing = prev->x + (cur.x - prev->x) * (z - prev->z) / (cur.z - prev->z);
      if (x < crossing) inside = !inside;
    }
    prev = &cur;
  }
  return inside;
}

std::optional<std::uint32_t> person_area(const ov_realm::Realm& realm, std::uint32_t person) {
  if (person >= realm.persons.size()) ov_base::fatal("person {} past the realm's persons", person);
  const std::uint32_t household = realm.persons[person].household;
  if (household >= realm.households.size()) return std::nullopt;
  const std::int32_t plot = fields::plot(realm.households[household]);
  if (plot < 0) return std::nullopt;
  return static_cast<std::uint32_t>(plot);
}

void check_gate_wardens(LawStep& step, std::uint32_t player) {
  const PlayerEntry* entry = roster_entry(step, player);
  if (entry == nullptr) return;
  const double px = entry->position_x;
  const double pz = entry->position_z;
  const ov_realm::Realm& realm = step.r();
  // Held for the check: the list is replaced whole when the realm changes.
  const std::shared_ptr<const std::vector<GateWardens>> groups = step.params.law.gate_wardens;
  for (const GateWardens& keep : *groups) {
    const ov_realm::RealmBuilding& gate = warden_gate_building(realm, keep);
    const double d = flat_distance(px, pz, gate.origin.x, gate.origin.z);
    const std::uint64_t key = keep.place * 2048u + keep.building;
    LawRecord& record = law_record(step.params.law, player);
    const bool turned = record.gate_turns.contains(key);
    const double reach = turned ? kWardenHoldReach : kWardenReach;
    if (d < reach && gate_concern(step, record, player, keep.place)) {
      if (!turned) form_gate_line(step, player, keep, gate, px, pz);
      continue;
    }
    if (!turned) continue;
    record.gate_turns.erase(key);
    for (const std::uint32_t warden : keep.guards) {
      step.params.forders.list.push_back(
          {.kind = fighters::FightOrderKind::LeaveGateLine, .player = player, .person = warden});
      step.params.touched.forders = true;
    }
  }
}

void check_trespass(LawStep& step, std::uint32_t player) {
  const PlayerEntry* entry = roster_entry(step, player);
  if (entry == nullptr) return;
  const double px = entry->position_x;
  const double pz = entry->position_z;
  const ov_realm::Realm& realm = step.r();
  for (const std::uint32_t place : ov_realm::places_at(realm, px, pz, 0.0)) {
    if (place >= realm.places.size()) ov_base::fatal("place {} past the realm's places", place);
    const std::vector<ov_realm::PlaceArea>& areas = realm.places[place].areas;
    for (std::uint32_t a = 0; a < areas.size(); ++a) {
      if (!private_area(realm, areas[a].kind) || !in_outline(areas[a].outline, px, pz)) continue;
      const std::uint64_t key = std::uint64_t{place} * kAreasPerPlace + a;
      if (!law_record(step.params.law, player).trespassed.insert(key).second) continue;
      if (area_lived_in(realm, place, a)) {
        report_deed(step, player, CrimeKind::Trespassing, place, 0.0, std::nullopt, false);
      }
    }
  }
}

void look_round(LawStep& step, std::uint32_t player) {
  const PlayerEntry* entry = roster_entry(step, player);
  if (entry == nullptr) return;
  LawParams& params = step.params;
  const ov_realm::Realm& realm = step.r();
  const sight::SightPose pose = player_pose(step, *entry);
  const double hour = hour_of_day(step.time_of_day);
  const double px = entry->position_x;
  const double pz = entry->position_z;

  bool seen = false;
  for (const people::Person& p : params.people.persons) {
    const PersonState state{&p};
    if (state.absent() || !internal::within_reach(p.x, p.z, px, pz, kLookReach)) continue;
    if (state.activity() == kOutOfReach || (state.night_sleeper() && !awake_at(hour))) continue;
    const std::optional<sight::SightPose> from = sight_pose_of(step, p.realm_index);
    if (from && sight::can_see(realm, *step.buildings, params.doors, *from, pose, step.dark)) {
      seen = true;
      break;
    }
  }
  LawRecord& record = law_record(params.law, player);
  record.seen = seen ? 1 : 0;

  if (record.follower.active != 0 || record.summons || record.hunt || step.tick < record.free_after ||
      record.wanted.empty()) {
    return;
  }
  const std::vector<GateWardens>& wardens = *params.law.gate_wardens;
  for (const std::uint32_t guard : persons_near(params.people, px, pz)) {
    if (is_gate_warden(wardens, guard) || !is_watch_person(realm, guard)) continue;
    const std::optional<PersonState> state = person_state(params.people, guard);
    if (!state || state->activity() == kOutOfReach || (state->night_sleeper() && !awake_at(hour))) continue;
    if (state->person->place < 0) continue;
    const std::optional<std::uint32_t> named =
        recognised_for(params.law, record, player, static_cast<std::uint32_t>(state->person->place));
    if (!named) continue;
    const std::optional<sight::SightPose> from = sight_pose_of(step, guard);
    if (!from || !sight::can_see(realm, *step.buildings, params.doors, *from, pose, step.dark)) continue;
    say_line(step, kKnowYou, guard, player, kCalledOut, place_name(realm, *named));
    const sight::WayOut out = sight::way_out(params.world, realm, px, entry->position_y, pz);
    order_to_player(params, guard, player, std::pair{out.x, out.z});
    record.summons = Summons{.until = step.tick + kRecognisedSummonsTicks,
                             .next_move = step.tick + kRecognisedFirstMove,
                             .guard = guard,
                             .place = *named,
                             .state = 0};
    return;
  }
}

void report_insult(LawStep& step, std::uint32_t player) {
  LawParams& params = step.params;
  LawRecord& record = law_record(params.law, player);
  if (record.report.pending == 0 || step.tick - record.report.since < kInsultDelay) return;
  const PlayerEntry* entry = roster_entry(step, player);
  if (entry == nullptr) ov_base::fatal("a player");
  const ov_realm::Realm& realm = step.r();
  std::optional<std::uint32_t> witness;
  double best = kInsultReach;
  for (const people::Person& p : params.people.persons) {
    const PersonState state{&p};
    if (state.absent()) continue;
    // Farther along either axis than the best so far is farther on the ground too.
    if (!(std::fabs(p.x - entry->position_x) < best && std::fabs(p.z - entry->position_z) < best)) continue;
    const double d = flat_distance(p.x, p.z, entry->position_x, entry->position_z);
    if (!(d < best) || !is_watch_person(realm, p.realm_index) || state.night_sleeper()) continue;
    witness = p.realm_index;
    best = d;
  }
  const std::uint32_t place = record.report.place;
  record.report.pending = 0;
  if (witness && (entry->flags & 1u) == 0) {
    report_deed(step, player, CrimeKind::ThreateningTheWatch, place, 0.0, std::vector<std::uint32_t>{*witness}, false);
  }
}

}  // namespace ov_sim::systems::law
