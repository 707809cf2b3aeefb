/*
 * Runs the law once per tick. tick_law gathers players, fighters and horses into lists sorted by
 * id, bundles them with the resources into LawParams and calls run_law_tick. That copies the
 * tick's events, lets set_up_tick refresh the realm caches, roster and hourly cooling, and then
 * hands the resulting LawStep to the routines in a fixed order, some of them only on certain
 * ticks. Routines report what they wrote through the Touched flags, from which tick_law marks
 * resources as changed at the end.
 */
#include "ov_sim/systems/law/law.hpp"

#include "ov_base/numeric.hpp"
#include "ov_sim/systems/law/deeds.hpp"
#include "ov_sim/systems/law/notes.hpp"
#include "ov_sim/systems/law/pass.hpp"
#include "ov_sim/systems/law/reports.hpp"
#include "ov_sim/systems/law/robs.hpp"
#include "ov_sim/systems/law/take_in.hpp"
#include "ov_sim/systems/law/watch.hpp"
#include "ov_sim/systems/law/word.hpp"
#include "ov_sim/tick.hpp"

#include <algorithm>
#include <cmath>

namespace ov_sim::systems::law {

namespace {

// Daylight fades out from 0.46 to 0.5 of the day and comes back from 0.96 to 1.
constexpr double kDuskStart = 0.46;
constexpr double kDuskEnd = 0.5;
constexpr double kDawnStart = 0.96;
// The length of both fades, 0.5 − 0.46 and 1 − 0.96; it must change together with the limits
// above, or the light jumps at the end of a fade.
constexpr double kTwilight = 0.04;
constexpr double kDarkBelow = 0.3;
// Every game hour wanted cools by this factor and is forgotten below 1 gold; bad standing and regard
// recover by 0.4.
constexpr double kCooling = 0.96;
// 10 gold falls below this at the 57th cooling, since 10 × 0.96^57 is about 0.98.
constexpr double kForgottenBelow = 1.0;
constexpr double kRecovery = 0.4;

// The clamp holds the result at exactly 0 or 1 outside the fade; between, it starts and ends flat:
// 0.25 gives 0.156 and 0.5 gives 0.5.
double smooth_step(double t) {
  const double c = ov_base::clamp(t, 0.0, 1.0);
  return c * c * (3.0 - 2.0 * c);
}

// The building kinds whose guard households keep a gate.
bool gate_or_fort(std::string_view kind) { return kind == "gate" || kind == "fort"; }

// Copies the tick's events of type E into `out`, reusing its storage.
template <class E>
void copy_channel(const events::Events& events, std::vector<E>& out) {
  const std::span<const E> sent = events::read<E>(events);
  out.assign(sent.begin(), sent.end());
}

void copy_tick_events(const events::Events& events, TickEvents& out) {
  copy_channel(events, out.offences);
  copy_channel(events, out.buildings_left);
  copy_channel(events, out.buildings_entered);
  copy_channel(events, out.rooms_entered);
  copy_channel(events, out.doors_locked);
  copy_channel(events, out.doors_opened);
  copy_channel(events, out.containers_opened);
  copy_channel(events, out.beasts_killed);
  copy_channel(events, out.foes_slain);
}

}  // namespace

double daylight(double t) {
  // Keeps the fraction only, so a time past 1 or below 0 reads as the same moment of one day. At
  // 0.48 the dusk fade is half done and the level is 0.5.
  const double f = t - std::floor(t);
  if (f < kDuskStart) return 1.0;
  if (f < kDuskEnd) return 1.0 - smooth_step((f - kDuskStart) / kTwilight);
  if (f < kDawnStart) return 0.0;
  return smooth_step((f - kDawnStart) / kTwilight);
}

// With the fades above, dark lasts from about 0.4855 to 0.9745 of the day, so it begins and ends
// inside the twilights.
bool is_dark(double daylight_level) { return daylight_level < kDarkBelow; }

double hour_ticks_of(ov_rules::options::DayLength day_length) { return day_length_seconds(day_length) / 24.0 * kTicksPerSecond; }

double hour_of_day(double t) {
  // std::fmod keeps the sign of its first argument, so times before 0.73 come out negative: 0.23
  // gives −12, which the next line turns into 12. The second fmod brings hours that were already
  // positive back below 24, as 6 + 24 = 30 becomes 6.
  const double h = std::fmod((t - 0.73) * 24.0, 24.0);
  return std::fmod(h + 24.0, 24.0);
}

std::vector<GateEntry> realm_gates(const ov_realm::Realm& r) {
  const ov_realm::RealmWords& words = r.words();
  std::vector<GateEntry> gates;
  if (words.city_gate == ov_realm::RealmWords::kNoWord) return gates;
  for (std::uint32_t p = 0; p < r.places.size(); ++p) {
    const ov_realm::RealmPlace& place = r.places[p];
    for (std::uint32_t within = 0; within < place.building_count; ++within) {
      // A place's buildings lie in one run of the realm's list; `within` counts from the start of
      // that run and is the building number used in door codes.
      const ov_realm::RealmBuilding& b = r.buildings[std::size_t{place.first_building} + within];
      if (b.trade != words.city_gate) continue;
      // The door number is (place × 2048 + building) × 64 + 63, as 131072 = 2048 × 64: place 1,
      // building 2 gives 131263. Numbers stay distinct while buildings are below 2048 and places
      // below 32768, where 32 bits run out.
      gates.push_back({.x = b.origin.x,
                       .z = b.origin.z,
                       .cos = b.rot_cos,
                       .sin = b.rot_sin,
                       .place = p,
                       .building = within,
                       .door = p * 131072u + within * 64u + 63u});
    }
  }
  return gates;
}

void rebuild_realm_caches(Law& law, Gatehouses& gates, law_word::LawWord& word,
                          const std::shared_ptr<const ov_realm::Realm>& realm) {
  law.realm = realm;
  const ov_realm::Realm& r = *realm;
  // One entry per place in the realm's order, so that a place number indexes it directly. The town
  // map at the end is built from this list and must come after it.
  law.town_of_place.clear();
  law.town_of_place.reserve(r.places.size());
  for (const ov_realm::RealmPlace& place : r.places) {
    law.town_of_place.push_back(law_word::nearest_town(r, place.centre.x, place.centre.z));
  }
  const ov_realm::RealmWords& words = r.words();
  std::vector<GateWardens> wardens;
  for (std::uint32_t p = 0; p < r.places.size(); ++p) {
    const ov_realm::RealmPlace& place = r.places[p];
    for (std::uint32_t within = 0; within < place.building_count; ++within) {
      const ov_realm::RealmBuilding& b = r.buildings[std::size_t{place.first_building} + within];
      // Wardens go by the building's kind, while the gate list goes by its trade, so the two lists
      // need not name the same buildings.
      if (!gate_or_fort(r.text(b.kind))) continue;
      GateWardens keep{.guards = {}, .place = p, .building = within};
      if (p < r.places_households.size()) {
        for (const std::uint32_t h : r.places_households[p]) {
          const ov_realm::Household& household = r.households[h];
          // Only a guard household whose home is this very building counts; in a realm without the
          // guard word none does.
          if (household.value_a != within || words.guard == ov_realm::RealmWords::kNoWord ||
              household.name_a != words.guard) {
            continue;
          }
          keep.guards.insert(keep.guards.end(), household.members.begin(), household.members.end());
        }
      }
      // A gate or fort without guards gets no entry, so this list must be searched by place and
      // building, not indexed.
      if (!keep.guards.empty()) wardens.push_back(std::move(keep));
    }
  }
  // Fresh lists replace the old ones instead of changing them, so whoever still holds an old
  // pointer keeps a whole list of the earlier realm.
  gates.list = std::make_shared<const std::vector<GateEntry>>(realm_gates(r));
  law.gate_wardens = std::make_shared<const std::vector<GateWardens>>(std::move(wardens));
  word.towns = std::make_shared<const law_word::TownMap>(law.town_of_place, realm);
}

void note_time_of_day(Law& law, double t) {
  // From 0.99 to 0.01 counts a day, because 0.49 > 0.01; a small step back from 0.40 to 0.35 does
  // not, because −0.10 is not above 0.35.
  if (law.last_time_of_day - 0.5 > t) ++law.day_count;
  law.last_time_of_day = t;
}

void build_roster(const LawParams& params, std::vector<PlayerEntry>& roster) {
  roster.clear();
  for (const PlayerBody& p : params.players) {
    if (!params.ids.map.contains(p.id)) continue;
    const components::Body& body = p.body.read();
    const fighting::Combat& combat = p.combat.read();
    PlayerEntry entry{.velocity_x = body.vx,
                      .velocity_z = body.vz,
                      .position_x = body.x,
                      .position_y = body.y,
                      .position_z = body.z,
                      .entity = p.entity.to_bits(),
                      .horse = p.rider != nullptr ? p.rider->horse : 0,
                      .player = p.id,
                      .state = combat.state,
                      .flags = static_cast<std::uint8_t>(combat.sheathed ? 1 : 0),
                      .down = combat.state >= fighting::kCombatDown};
    // A rider moves with his horse, so its velocity replaces his own, while the position stays
    // that of his body. The binary search needs the horses in ascending id order. If the horse is
    // not listed or has no entry in `ids`, his own velocity stays.
    if (entry.horse != 0) {
      const auto horse = std::lower_bound(params.horses.begin(), params.horses.end(), entry.horse,
                                          [](const HorseBody& h, std::uint32_t id) { return h.id < id; });
      if (horse != params.horses.end() && horse->id == entry.horse && params.ids.map.contains(entry.horse)) {
        entry.velocity_x = horse->vx;
        entry.velocity_z = horse->vz;
      }
    }
    roster.push_back(entry);
  }
}

void cool_hourly(Law& law, people::People& people, std::int64_t tick, double hour_ticks) {
  // Written as a negated comparison so that an hour length that is not a number also means no
  // cooling.
  if (!(static_cast<double>(tick - law.last_cooling) >= hour_ticks)) return;
  // Set to the present tick, not moved on by one hour, so a long gap cools once only: with 1800
  // ticks an hour, last cooled at 100 and now at 5600, the next cooling is due at 7400.
  law.last_cooling = tick;
  for (auto& [player, record] : law.records) {
    for (auto it = record.wanted.begin(); it != record.wanted.end();) {
      // Cooled first and tested after: 1.04 becomes 0.998 and is forgotten, 1.05 becomes 1.008 and
      // stays.
      it->second *= kCooling;
      it = it->second < kForgottenBelow ? record.wanted.erase(it) : std::next(it);
    }
    for (auto& [town, standing] : record.standing) {
      // Recovery stops at 0, so −0.3 becomes 0 and not 0.1; good standing is left as it is.
      if (standing < 0.0) standing = ov_base::min_num(standing + kRecovery, 0.0);
    }
  }
  for (auto& [key, regard] : people.standing) {
    if (regard < 0.0) regard = ov_base::min_num(regard + kRecovery, 0.0);
  }
}

std::optional<LawStep> set_up_tick(LawParams& params, LawScratch& scratch) {
  const std::shared_ptr<const ov_realm::Realm> realm = params.realm.realm;
  if (realm == nullptr) {
    // Dropped, so that notes sent while there is no realm are not acted on once one arrives.
    params.notes.list.clear();
    return std::nullopt;
  }
  // Compared by pointer, so another realm object rebuilds the caches even when its contents are
  // equal.
  if (params.law.realm != realm) {
    rebuild_realm_caches(params.law, params.gates, params.word, realm);
    params.touched.gates = true;
  }
  std::shared_ptr<const BuildingIndex> buildings = building_index(params.law.buildings, realm);
  const double t = params.clock.day_phase;
  const bool dark = is_dark(daylight(t));
  note_time_of_day(params.law, t);
  const double hour_ticks = hour_ticks_of(params.day_length);
  build_roster(params, scratch.roster);
  // The step refers to the scratch roster and to `params`, so both must outlive it and the roster
  // must not be rebuilt while it is in use.
  LawStep step{.players = scratch.roster,
               .params = params,
               .realm = realm,
               .buildings = std::move(buildings),
               .tick = static_cast<std::int64_t>(params.clock.ticks),
               .hour_ticks = hour_ticks,
               .dark = dark,
               .time_of_day = t};
  // cool_hourly returns nothing, so a moved last_cooling is how a cooling is noticed. The people
  // count as touched even if no regard was below 0.
  const std::int64_t cooled = params.law.last_cooling;
  cool_hourly(params.law, params.people, step.tick, hour_ticks);
  if (params.law.last_cooling != cooled && !params.people.standing.empty()) params.touched.people = true;
  return step;
}

void run_law_tick(LawParams& params, LawScratch& scratch) {
  // The events are copied before any step sends its own, so that the law never reads back what it said.
  copy_tick_events(params.events, scratch.events);
  std::optional<LawStep> set_up = set_up_tick(params, scratch);
  if (!set_up) return;
  LawStep& step = *set_up;
  take_notes(step, scratch);
  take_robs(step, scratch);
  take_in_events(step, scratch.events);
  // The offsets spread the periodic work: in every 30 ticks the horse watch falls on 6, 16 and 26,
  // the reports on 0, the gate watch on 3 and 18 and the release on 11, so no two share a tick.
  if (step.tick % 10 == 6) watch_horses(step);
  law_pass(step, scratch.pass_ids);
  if (step.tick % 30 == 0 && !params.law.reports.empty()) resolve_reports(step, scratch);
  if (step.tick % 15 == 3) watch_gates(step);
  // Comes after the pass, the reports and the gate watch, so that the published word includes what
  // they changed in this tick.
  publish_word(params.law, params.word);
  if (step.tick % 30 == 11) release_holds(params.law, params.porders, step.tick, params.touched);
}

void tick_law(ov_ecs::ResMut<Law> law, ov_ecs::ResMut<LawNotes> notes, ov_ecs::ResMut<SimClock> clock,
              ov_ecs::Res<WorldOptions> options, ov_ecs::Res<resources::Inputs> inputs,
              ov_ecs::Res<world_data::Realm> realm, ov_ecs::Res<ground::Ground> ground,
              ov_ecs::ResMut<ground::OpenDoors> doors, ov_ecs::ResMut<events::Events> events,
              ov_ecs::ResMut<people::People> people, ov_ecs::ResMut<people::PeopleOrders> porders,
              ov_ecs::Res<fighters::Fights> fights, ov_ecs::ResMut<fighters::FightOrders> forders,
              ov_ecs::ResMut<Gatehouses> gates, ov_ecs::ResMut<Robs> robs, ov_ecs::ResMut<law_word::LawWord> word,
              ov_ecs::ResMut<Dismounts> dismounts, ov_ecs::Res<Tuning> tuning, ov_ecs::Res<ids::Ids> ids,
              PlayerQuery players, FighterQuery fighter_bodies, HorseQuery horses, ov_ecs::Local<LawScratch> scratch) {
  LawScratch& s = *scratch;
  s.players.clear();
  players.each([&s](ov_ecs::Entity entity, const components::Id& id, ov_ecs::Mut<components::Body> body,
                    ov_ecs::Mut<fighting::Combat> combat, ov_ecs::Mut<fighting::Gear> gear,
                    const components::Health& health, const riding::Rider* rider, const doors::Indoors* indoors) {
    s.players.push_back({.id = id.value,
                         .entity = entity,
                         .body = body,
                         .combat = combat,
                         .gear = gear,
                         .health = &health,
                         .rider = rider,
                         .indoors = indoors});
  });
  // The law's routines rely on ascending ids, whatever order the query yields: the roster takes
  // over this one.
  std::sort(s.players.begin(), s.players.end(), [](const PlayerBody& a, const PlayerBody& b) { return a.id < b.id; });
  s.fighters.clear();
  fighter_bodies.each(
      [&s](const components::Id& id, const components::Body& body, ov_ecs::Mut<fighters::PersonFight> fight) {
        s.fighters.push_back({.id = id.value, .body = &body, .fight = fight});
      });
  std::sort(s.fighters.begin(), s.fighters.end(),
            [](const FighterBody& a, const FighterBody& b) { return a.id < b.id; });
  s.horses.clear();
  horses.each([&s](const components::Id& id, const components::Body& body, const riding::Horse& horse) {
    s.horses.push_back({.id = id.value,
                        .vx = body.vx,
                        .vz = body.vz,
                        .holder = horse.rider,
                        .claim = horse.stall ? std::optional<std::uint32_t>(horse.stall->place) : std::nullopt,
                        .stolen = static_cast<std::uint8_t>(horse.stall && horse.stall->taken ? 1 : 0)});
  });
  std::sort(s.horses.begin(), s.horses.end(), [](const HorseBody& a, const HorseBody& b) { return a.id < b.id; });

  // The law writes these every tick with a realm (and the notes also without one).
  LawParams params{.law = *law,
                   .notes = *notes,
                   .clock = clock.bypass_change_detection(),
                   .day_length = options->dayLength,
                   .inputs = *inputs,
                   .realm = *realm,
                   .world = **ground,
                   .doors = doors.bypass_change_detection(),
                   .events = events.bypass_change_detection(),
                   .people = people.bypass_change_detection(),
                   .porders = porders.bypass_change_detection(),
                   .fights = *fights,
                   .forders = forders.bypass_change_detection(),
                   .gates = gates.bypass_change_detection(),
                   .robs = *robs,
                   .word = *word,
                   .dismounts = dismounts.bypass_change_detection(),
                   .tuning = *tuning,
                   .ids = *ids,
                   .players = s.players,
                   .fighters = s.fighters,
                   .horses = s.horses};
  run_law_tick(params, s);
  // Resources passed with bypass_change_detection do not show as changed by being written. A
  // routine that writes one of them must set its flag, or systems that wait for a change will miss
  // it.
  const Touched& t = params.touched;
  if (t.clock) clock.set_changed();
  if (t.doors) doors.set_changed();
  if (t.events) events.set_changed();
  if (t.people) people.set_changed();
  if (t.porders) porders.set_changed();
  if (t.forders) forders.set_changed();
  if (t.gates) gates.set_changed();
  if (t.dismounts) dismounts.set_changed();
  // The handles point into the storage of this run only.
  s.players.clear();
  // The horse list holds copied values and no handles, so it can wait until the next run clears
  // it.
  s.fighters.clear();
}

}  // namespace ov_sim::systems::law
