/*
 * Steps the persons of the realm by building one `PeopleTick` from the world's resources and
 * passing it, together with `People`, through every stage of the tick. The stages talk to each
 * other only through these two objects, so their order carries meaning: the clock sets the day
 * that plans are asked for, the sightings feed outlaw places, set-up and activity, and the persons
 * are final before the cell lists are filled. Steps come next, then the crowd pass, and the pushes
 * to players last. The helpers for rain, outlaws, busy persons and the clock take their inputs as
 * arguments and can be called on their own.
 */
#include "ov_sim/systems/people/system.hpp"

#include "ov_base/math.hpp"
#include "ov_realm/queries.hpp"
#include "ov_rules/weather.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/records/graves.hpp"
#include "ov_sim/records/play_weather.hpp"
#include "ov_sim/systems/law/reckoning.hpp"
#include "ov_sim/systems/law/state.hpp"
#include "ov_sim/systems/people/crowd.hpp"
#include "ov_sim/systems/people/day.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace ov_sim::systems::people {

namespace {

// The highest combat state at which the persons still see a player.
constexpr std::uint8_t kLastSeenCombatState = 10;
// How far past a place's radius a player's coming position asks for that place's day plans, metres: the
// reach of day set-up round a present position, so the plans are in before set-up needs them.
constexpr double kComingReach = 280.0;

// Makes the views of `realm` current: the plans lane, the route searches' views, the place cells, and asks
// for a full set-up this tick.
void follow_realm(People& people, ov_sim::plans::Plans& plans, route::PathJobs& jobs,
                  const std::shared_ptr<const ov_realm::Realm>& realm) {
  // The plans may already have been reset for this realm, and then their context is kept. The
  // route searches and place cells below are renewed regardless, since they belong to the realm
  // that was followed before.
  const ov_sim::plans::PlanContext* context = plans.plan_context();
  if (context == nullptr || context->view->realm_handle() != realm) ov_sim::plans::reset_plans_for_realm(plans, realm);
  jobs.reset(std::make_shared<const route::InteriorViews>(plans.plan_context()->view));
  people.place_cells = std::make_shared<const PlaceCells>(build_place_cells(*realm));
  people.views_realm = realm;
  people.watch = watch_flags(*realm);
  people.near_cells = nullptr;  // new cells may reuse the old ones' address
  people.place_reach.clear();
  // Tick 0 has already passed, so the comparison in `people_system` starts the full pass within
  // this same tick.
  people.full_setup_at = 0;
}

// Asks for the day plans of the places round `at` for `day` (`request_plans` passes over a place past the
// realm's and a pair asked for before). A player out of sight (travelling, downed) asks all the same: it is
// the plans of where it will stand that must be ready.
void request_coming_plans(ov_sim::plans::Plans& plans, const ov_realm::Realm& realm, std::optional<ov_realm::Point> at,
                          std::uint32_t day) {
  if (!at || plans.context == nullptr) return;
  for (const std::uint32_t place : ov_realm::places_at(realm, at->x, at->z, kComingReach)) {
    ov_sim::plans::request_plans(plans, place, day);
  }
}

void gather_sightings(People& people, ov_sim::plans::Plans& plans, const ov_realm::Realm& realm, const ids::Ids& ids,
                      const PeoplePlayers& players) {
  people.sightings.clear();
  // Reads the day that `follow_clock` stored, which is why the clock must be followed before the
  // players are gathered.
  const auto day = static_cast<std::uint32_t>(people.day);
  for (const auto& [id, entity] : ids.map) {
    const auto player = players.get(entity);
    if (!player) continue;
    const auto& [who, body_ref, combat, rider, indoors, journey, mortal, wake] = *player;
    request_coming_plans(plans, realm, travel::coming_position(wake, mortal, journey, &realm), day);
    const components::Body& body = body_ref.read();
    // State 10 still gives a sighting and 11 does not. The plans were asked for above this check,
    // so leaving here only hides the player from the persons.
    if (combat.state > kLastSeenCombatState) continue;
    PlayerSighting s;
    // Heading 0 faces −z, and a quarter turn (π/2) faces −x.
    s.forward_x = -ov_base::sin(body.heading);
    s.forward_z = -ov_base::cos(body.heading);
    s.x = body.x;
    s.y = body.y;
    s.z = body.z;
    s.radius = body.radius;
    s.body = who.value;
    if (indoors != nullptr && indoors->inside != 0) {
      s.inside = 1;
      s.room = indoors->room;
      s.floor = indoors->floor;
    }
    s.armed = combat.sheathed ? 0 : 1;
    s.riding = rider != nullptr && rider->horse != 0 ? 1 : 0;
    using fighting::ActState;
    s.swinging = combat.state == code(ActState::WindUp) || combat.state == code(ActState::Strike) ? 1 : 0;
    s.striking = combat.state == code(ActState::Strike) ? 1 : 0;
    people.sightings.push_back(s);
  }
}

// Whether the players changed enough since their last records to ask for a full set-up.
bool players_changed(People& people) {
  // Compared before the loop adds anything. If one player leaves as another joins, the counts are
  // equal and the old entry stays; the next tick then finds 2 recorded against 1 sighted, reports
  // a change and erases the stale one.
  const bool counts_differ = people.players_seen.size() != people.sightings.size();
  bool changed = counts_differ;
  for (const PlayerSighting& s : people.sightings) {
    const auto [it, inserted] = people.players_seen.try_emplace(s.body, s.x, s.z);
    if (inserted) continue;
    const double dx = s.x - it->second.first;
    const double dz = s.z - it->second.second;
    // 400 is 20 m squared. The record is renewed on every call, so this measures the movement
    // since the last call: a leap across the map counts, a long walk in small steps does not.
    if (dx * dx + dz * dz > 400.0) changed = true;
    it->second = {s.x, s.z};
  }
  if (counts_differ) {
    std::erase_if(people.players_seen, [&](const auto& entry) {
      return std::none_of(people.sightings.begin(), people.sightings.end(),
                          [&](const PlayerSighting& s) { return s.body == entry.first; });
    });
  }
  return changed;
}

// After a jump of the clock the calm persons go; day set-up brings them back where the new hour puts them.
void remove_after_jump(PeopleTick& tick, People& people) {
  std::size_t i = 0;
  while (i < people.persons.size()) {
    // The index advances only past a person that stays; after an erase the next person has slid
    // into slot `i`. The person is moved out first, so `close_doors_behind` sees a list that no
    // longer holds it.
    Person& p = people.persons[i];
    if (p.mode != 0 || p.held != 0 || p.act == kGraveVisitAct) {
      ++i;
      continue;
    }
    Person gone = std::move(p);
    people.persons.erase(people.persons.begin() + static_cast<std::ptrdiff_t>(i));
    close_doors_behind(tick, people.persons, gone, true);
  }
  people.parked_legs.clear();
}

// Sets `pinned` and `active` afresh for everyone, first from what each person is doing, then from
// the distance to each player. `busy` must be sorted, because it is searched by halving. `near` is
// only working space, handed in to reuse its storage.
void mark_active(People& people, std::span<const std::uint32_t> busy,
                 std::vector<std::pair<double, std::uint32_t>>& near) {
  for (Person& p : people.persons) p.active = 0;
  for (Person& p : people.persons) {
    const bool pinned = std::binary_search(busy.begin(), busy.end(), p.realm_index) || p.mode != 0 || p.leg ||
                        (p.realm_index < people.watch.size() && people.watch[p.realm_index] != 0) || p.held != 0;
    if (pinned) {
      p.pinned = 1;
      p.active = 1;
      continue;
    }
    // A grave visitor is pinned and active; a person merely looking at something is active without
    // being pinned.
    p.pinned = p.act == kGraveVisitAct ? 1 : 0;
    p.active = p.act == kGraveVisitAct || p.look_at != 0 ? 1 : 0;
  }
  for (const PlayerSighting& s : people.sightings) {
    near.clear();
    std::int32_t crowd = 0;
    for (std::uint32_t i = 0; i < people.persons.size(); ++i) {
      const Person& p = people.persons[i];
      const double d = (p.x - s.x) * (p.x - s.x) + (p.z - s.z) * (p.z - s.z);
      // Squared metres: 6400 keeps persons within 80 m, and 144 counts those within 12 m who are
      // not at a spot as the player's crowd.
      if (d > 6400.0) continue;
      near.emplace_back(d, i);
      if (d <= 144.0 && p.at_spot == 0) ++crowd;
    }
    people.crowd_counts[s.body] = crowd;
    // Each player activates at most its 150 nearest persons. Pinned persons take up places among
    // them too, but one that falls outside the cut stays active from the first loop. The stable
    // sort leaves equal distances in person order, so the choice is repeatable.
    if (near.size() > 150) {
      std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      near.resize(150);
    }
    for (const auto& [d, i] : near) people.persons[i].active = 1;
  }
}

// Moves the players crowd contact pushed this tick.
void push_players(People& people, const ids::Ids& ids, PeoplePlayers& players) {
  // A push holds the new position itself, not an offset. Players no longer found are passed over,
  // and the list is emptied so that no push is applied again next tick.
  for (const PlayerPush& push : people.player_pushes) {
    const auto entity = ids.map.find(push.body);
    if (entity == ids.map.end()) continue;
    auto player = players.get(entity->second);
    if (!player) continue;
    components::Body& body = std::get<1>(*player).get_mut();
    body.x = push.x;
    body.z = push.z;
  }
  people.player_pushes.clear();
}

}  // namespace

RainNow rain_now(ov_rules::weather::WeatherTimeline& timeline, std::int64_t now, double hour_seconds) {
  using ov_rules::weather::kind_values;
  RainNow rain{.hour_seconds = hour_seconds};
  if (timeline.climate == ov_rules::weather::Climate::Clear) return rain;
  // Thirty ticks make a second, the unit of the timeline.
  const double t = static_cast<double>(now) / 30.0;
  // The lookup may append segments and so move them in memory; the reference below must be taken
  // after it.
  const std::size_t i = ov_rules::weather::weather_segment_at(timeline, t);
  const ov_rules::weather::WeatherSegment& segment = timeline.segments[i];
  const double b = kind_values(segment.kind).rain;
  // The first segment has nothing before it to blend from, so its rain holds in full.
  if (i == 0) {
    rain.rain = b;
    return rain;
  }
  const double a = kind_values(timeline.segments[i - 1].kind).rain;
  // `u` runs from 0 at the segment's start to 1 when its blend ends, and `s` smooths it. With rain
  // going from 0 to 0.75, start 100 and blend 50, second 125 gives u = 0.5, s = 0.5 and rain
  // 0.375.
  const double u = (t - segment.start) / segment.blend;
  const double s = u <= 0.0 ? 0.0 : u >= 1.0 ? 1.0 : u * u * (3.0 - 2.0 * u);
  rain.rain = a + (b - a) * s;
  // Counted from the end of the blend, so the value is negative while the rain is still easing:
  // start 300 and blend 40 give −20 at second 320 and 60 at second 400. The peak stays set for the
  // whole drier segment.
  if (a > b) {
    rain.rain_peak = a;
    rain.since_eased = t - (segment.start + segment.blend);
  }
  return rain;
}

void outlaw_places(const law::Law& law, const People& people, std::uint32_t place_count,
                   std::vector<std::pair<std::uint32_t, std::int32_t>>& out) {
  out.clear();
  for (const PlayerSighting& s : people.sightings) {
    const auto record = law.records.find(s.body);
    // Players who owe nothing are passed over here, which saves asking the law about every place.
    if (record == law.records.end() || record->second.wanted.empty()) continue;
    for (std::uint32_t p = 0; p < place_count; ++p) {
      if (law::is_outlaw_at(law, s.body, p)) out.emplace_back(s.body, static_cast<std::int32_t>(p));
    }
  }
}

void busy_persons(const law::Law& law, const fighters::Fights& fights, const graves::Graves& graves,
                  std::vector<std::uint32_t>& out) {
  out.clear();
  // Only the keys of these maps are persons to report; the values are ignored.
  for (const auto* map : {&fights.fighters, &fights.avengers}) {
    for (const auto& entry : *map) out.push_back(entry.first);
  }
  for (const auto& entry : fights.fallen) out.push_back(entry.first);
  for (const auto& entry : fights.mourning) out.push_back(entry.first);
  for (const auto& [body, record] : law.records) {
    if (body == 0) continue;
    if (record.follower.active != 0) out.push_back(record.follower.guard);
    // A guard with someone in custody counts as busy only while leading them.
    if (record.custody && record.custody->led != 0) out.push_back(record.custody->guard);
    if (record.hunt) {
      out.insert(out.end(), record.hunt->hunters.begin(), record.hunt->hunters.end());
      for (const auto& entry : record.hunt->others) out.push_back(entry.first);
    }
  }
  for (const graves::Funeral& funeral : graves.funerals) {
    for (const graves::Attendee& a : funeral.attendees) out.push_back(a.person);
  }
  out.insert(out.end(), graves.pending.begin(), graves.pending.end());
  // `unique` drops only neighbouring duplicates, so it needs the sort, and `mark_active` relies on
  // the same order.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

bool follow_clock(People& people, plans::Days& days, const DayClock& clock) {
  bool skipped = false;
  const auto d = static_cast<std::int32_t>(clock.day);
  if (people.started != 0) {
    if (d != people.day) {
      plans::drop_days_before(days, clock.day);
      // Hours are compared on one scale: from 27.9 on day 0 to 4.05 on day 1 is 4.05 + 24 − 27.9 =
      // 0.15, no jump. A clock set back gives a negative difference and is no jump either.
      skipped = clock.hour + 24.0 * (d - people.day) - people.last_hour > 0.25;
    } else {
      skipped = clock.hour - people.last_hour > 0.25;
    }
  }
  people.started = 1;
  people.day = d;
  people.last_hour = clock.hour;
  return skipped;
}

void people_system(ov_ecs::Res<SimClock> clock, ov_ecs::Res<WorldOptions> options, ov_ecs::Res<Tuning> tuning,
                   ov_ecs::Res<ground::Ground> ground, ov_ecs::Res<world_data::Realm> realm, ov_ecs::Res<DayClock> day_clock, ov_ecs::Res<ids::Ids> ids,
                   ov_ecs::ResMut<ground::OpenDoors> open_doors, ov_ecs::ResMut<People> people_res,
                   ov_ecs::ResMut<ov_sim::plans::Plans> plans, ov_ecs::ResMut<plans::Days> days,
                   ov_ecs::ResMut<route::PathJobs> path_jobs, ov_ecs::ResMut<PeopleOrders> orders,
                   ov_ecs::ResMut<events::Events> events, ov_ecs::Res<combat::status::PlayWeather> weather,
                   ov_ecs::ResMut<ov_rules::weather::WeatherTimeline> timeline, ov_ecs::Res<law::Law> law,
                   ov_ecs::Res<fighters::Fights> fights, ov_ecs::Res<graves::Graves> graves, PeoplePlayers players,
                   ov_ecs::Local<PeopleScratch> scratch) {
  if (!*realm) return;
  // This reference of its own keeps the realm alive for the whole tick.
  const std::shared_ptr<const ov_realm::Realm> held = realm->realm;
  People& people = *people_res;
  if (people.views_realm != held) follow_realm(people, *plans, *path_jobs, held);
  path_jobs->collect();
  const bool skipped = follow_clock(people, *days, *day_clock);
  gather_sightings(people, *plans, *held, *ids, players);

  PeopleTick tick;
  // The cell lists are lent to the tick to reuse their storage and handed back at the end. In
  // between the members of `People` are moved from, so the stages must use those of `tick`, and a
  // return in between would lose the storage.
  tick.cells_before = std::move(people.cells_before);
  tick.claims = std::move(people.claims);
  tick.cells_after = std::move(people.cells_after);
  reset_cell_lists(tick.cells_before, people.persons.size());
  reset_cell_lists(tick.claims, people.persons.size());
  tick.world = ground->access.get();
  tick.open_doors = &*open_doors;
  tick.buildings = law::building_index(scratch->buildings, held).get();
  tick.plans = &*plans;
  tick.days = &*days;
  tick.path_jobs = &*path_jobs;
  tick.view = plans->plan_context()->view.get();
  tick.sightings = people.sightings;
  tick.watch = people.watch;
  tick.now = static_cast<std::int64_t>(clock->ticks);
  tick.rain = rain_now(*timeline, tick.now, day_length_seconds(options->dayLength) / 24.0);
  tick.hour = day_clock->hour;
  tick.order_days = &people.order_days;
  outlaw_places(*law, people, static_cast<std::uint32_t>(held->places.size()), scratch->outlaw_places);
  tick.outlaw_places = scratch->outlaw_places;
  busy_persons(*law, *fights, *graves, scratch->busy);
  tick.busy = scratch->busy;
  tick.day = people.day;
  tick.solids = &scratch->solids;
  tick.spare_points = &people.spare_points;
  tick.events = &*events;
  tick.day_phase = clock->day_phase;
  tick.cloud = weather->clouds;
  tick.storm = weather->wind;
  tick.fog = weather->fog;

  if (skipped) remove_after_jump(tick, people);
  // The swap also gives `orders->list` whatever the scratch list held, so `apply_orders` has to
  // leave its list empty or old orders would come round again.
  std::swap(orders->list, scratch->orders);
  apply_orders(tick, people, scratch->orders);
  // `players_changed` stands first because it must renew its records every tick, even while a pass
  // is pending. A change at tick 100 sets the pass for 115, and another at 107 does not put it
  // off.
  if (players_changed(people) && people.full_setup_at == kNoFullSetup) people.full_setup_at = tick.now + 15;
  if (tick.now >= people.full_setup_at) {
    people.full_setup_at = kNoFullSetup;
    set_up(tick, people, std::nullopt);
  } else {
    // The added 15 keeps the slice within 0 to 14 even for a negative tick: −1 gives 14.
    set_up(tick, people, static_cast<std::uint32_t>(((tick.now % 15) + 15) % 15));
  }
  if (tick.now % 15 == 7) mark_active(people, tick.busy, scratch->near);
  std::erase_if(people.cries, [&](const Cry& cry) { return cry.expires <= tick.now; });

  // Orders and set-up may have changed the number of persons, so the lists are sized again. They
  // are filled for everyone before the first step, so early persons also find those after them.
  reset_cell_lists(tick.cells_before, people.persons.size());
  reset_cell_lists(tick.claims, people.persons.size());
  for (std::uint32_t i = 0; i < people.persons.size(); ++i) {
    const Person& p = people.persons[i];
    if (p.at_spot != 0 || p.gone != 0) continue;
    tick.cells_before[cell_of(p.x, p.z, 2.0)].push_back(i);
    // A held person takes up a cell but claims no destination.
    if (p.held == 0) claim_destination(tick.claims, p);
  }
  for (std::size_t i = 0; i < people.persons.size(); ++i) {
    // While a person is stepped, a placeholder with the same realm index fills its slot, which
    // keeps the list's length and order for lookups. The result goes back by position, so a step
    // must not insert or erase persons.
    Person person =
        std::exchange(people.persons[i], placeholder(people.persons[i].realm_index, people.default_plan_entries));
    step_person(tick, people, person);
    people.persons[i] = std::move(person);
  }
  crowd_step(tick, people, {tuning->step_slope, tuning->step_allowance});
  push_players(people, *ids, players);

  people.cells_before = std::move(tick.cells_before);
  people.claims = std::move(tick.claims);
  people.cells_after = std::move(tick.cells_after);
}

}  // namespace ov_sim::systems::people
