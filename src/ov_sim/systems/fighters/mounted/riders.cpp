/*
 * Turns a hunt that drags on, or whose player leaves town, into mounted watchmen, and clears up
 * their horses afterwards. `Hunt::form` drives it: in stage 0 `call_riders` waits for the moment,
 * moves the hunt to stage 1 and posts watchmen to a gathering point, and in stage 1 `mount_riders`
 * replaces those who arrive with a fighter on a horse. Persons are moved through queued orders,
 * not directly. `Fights::fighters` keeps a person from being sent or mounted while it already
 * fights, and `Fights::rider_horses` holds -1 for a horse in use or the tick at which it was first
 * found idle.
 */
#include "ov_sim/systems/fighters/mounted/riders.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_realm/realm.hpp"
#include "ov_rules/people/realm.hpp"
#include "ov_rules/people/roles.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/systems/fighters/enlist.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ov_sim::systems::fighters::mounted {

namespace rider_rules {

constexpr std::int64_t kHuntEvery = 5;          // a hunt is looked at on one tick in five
constexpr std::int64_t kOverdue = 1200;         // ticks after which a hunt in town calls riders
constexpr double kTownMargin = 10.0;            // beyond the town's radius, metres
// Added to an inn's distance in metres, so it outweighs any distance within a town: a stable 300 m
// off costs 300, an inn next door still over a million.
constexpr double kInnCost = 1'000'000.0;        // an inn only when there is no stable
constexpr double kMusterOut = 4.2;              // metres in front of the building
constexpr double kIndoorCost = 40.0;            // an indoor watchman counts this much further away
constexpr std::uint8_t kBusyAct = 19;           // a person in this act is not sent
constexpr double kWalkSpeed = 6.0;              // the summons' speed
constexpr double kMountReach = 3.0;             // metres from the gathering point to mount
constexpr std::int64_t kUpkeepEvery = 30;       // horse upkeep: once a second
// Upkeep falls on ticks 11, 41, 71 and so on.
constexpr std::int64_t kUpkeepPhase = 11;
// The limit is strict and tested every 30 ticks: a horse noted idle at tick 11 is at exactly 900
// on tick 911 and stays, then goes at tick 941.
constexpr std::int64_t kIdleTicks = 900;        // an idle horse goes after 30 s
constexpr double kOwnerNear = 120.0;            // a horse near its player stays
constexpr std::uint8_t kNoRiders = 2;           // a hunt in this stage takes no riders
constexpr std::string_view kCallOut = "After them!";

double flat_distance(double ax, double az, double bx, double bz) { return std::hypot(ax - bx, az - bz); }

// Null when the player has no record or its record has no hunt. The pointer leads into the law's
// record, so callers look it up afresh where they need it and don't keep it.
law::Hunt* hunt_of(law::Law& law, std::uint32_t player) {
  const auto found = law.records.find(player);
  if (found == law.records.end() || !found->second.hunt) return nullptr;
  return &*found->second.hunt;
}

// The people view of the installed realm, or null when the people have none (or one of another realm).
const ov_rules::people::realm::PeopleRealm* people_view(const ov_ecs::Option<ov_ecs::Res<plans::Plans>>& plans,
                                                        const world_data::Realm& realm) {
  if (!plans) return nullptr;
  const plans::PlanContext* context = plans->plan_context();
  // The view's door spots are found by building position, so a view made for another realm would
  // give doors of the wrong buildings.
  if (context == nullptr || context->view == nullptr || context->view->realm_handle() != realm.realm) return nullptr;
  return context->view.get();
}

}  // namespace rider_rules

double rider_health(std::uint8_t work_class, std::uint64_t players) {
  const double base = work_class == 0 ? 150.0 : work_class == 1 ? 80.0 : 45.0;
  // The count is unsigned, so 0 players needs its own case: 0 - 1 would wrap to a huge number.
  // With 3 players, work class 1 gives (1 + 0.6) * 80 = 128.
  const double beyond = players > 0 ? static_cast<double>(players - 1) : 0.0;
  return (1.0 + 0.3 * beyond) * base;
}

std::size_t riders_wanted(std::uint64_t players, bool target_rides) {
  // One player on foot gives 1 and one who rides gives 2. Two or more players give 3, which the
  // next line caps at 2.
  const std::size_t k = 1 + (players >= 2 ? 1 : 0) + (players >= 2 || target_rides ? 1 : 0);
  return k == 1 ? 1 : 2;
}

std::optional<RiderMuster> choose_muster(const ov_realm::Realm& realm,
                                         const ov_rules::people::realm::PeopleRealm* view, std::uint32_t place) {
  using rider_rules::kInnCost, rider_rules::kMusterOut, rider_rules::flat_distance;
  const ov_realm::RealmPlace& town = realm.places.at(place);
  const std::uint32_t watch_house_word = realm.words().watch_house;
  const ov_realm::RealmBuilding* watch_house = nullptr;
  // Finds the first watch house of the town. When the realm has no word for it the loop doesn't
  // start, so a building whose kind holds that same "no word" value can't match by accident.
  for (std::uint32_t i = 0; i < town.building_count && watch_house_word != ov_realm::RealmWords::kNoWord; ++i) {
    const ov_realm::RealmBuilding& b = realm.buildings.at(std::size_t{town.first_building} + i);
    if (b.kind == watch_house_word) {
      watch_house = &b;
      break;
    }
  }
  std::optional<std::uint32_t> chosen;
  double best = 0.0;
  for (std::uint32_t i = 0; i < town.building_count; ++i) {
    const ov_realm::RealmBuilding& b = realm.buildings.at(std::size_t{town.first_building} + i);
    const std::string_view use = realm.text(b.trade);
    const bool inn = use == "inn";
    if (!inn && use != "stable") continue;
    // The cost is the distance to the watch house, plus the surcharge for an inn. In a town
    // without a watch house all stables cost 0, and since a later building must be strictly
    // cheaper to win, the first in the town's order is taken.
    double cost = inn ? kInnCost : 0.0;
    if (watch_house != nullptr) {
      cost += flat_distance(b.origin.x, b.origin.z, watch_house->origin.x, watch_house->origin.z);
    }
    if (!chosen || cost < best) {
      chosen = i;
      best = cost;
    }
  }
  if (!chosen) return std::nullopt;
  const ov_realm::RealmBuilding& b = realm.buildings[std::size_t{town.first_building} + *chosen];
  double base_x = b.origin.x;
  double base_z = b.origin.z;
  // Out through the door when the people know the building's door spot, else along the building's facing.
  double wx = b.rot_sin;
  double wz = b.rot_cos;
  if (view != nullptr) {
    const auto& doors = view->place(place).home_spots;
    // Door spots are keyed by the building's position in the town times 4, so building 3 is looked
    // up as 12. A building without an entry keeps its origin and facing.
    if (const auto door = doors.find(static_cast<std::int32_t>(*chosen * 4u)); door != doors.end()) {
      base_x = door->second.point.x;
      base_z = door->second.point.z;
      // The way out runs from the building's origin through its door, so the gathering point lies
      // beyond the door on whichever side that is.
      wx = base_x - b.origin.x;
      wz = base_z - b.origin.z;
    }
  }
  // The floor avoids a division by zero when the door lies on the origin; the offset is then 0 and
  // the point stays at the door. Otherwise the vector is brought to length 1: a door 3 m out along
  // x puts the point 4.2 m beyond it, 7.2 m from the origin.
  const double len = ov_base::max_num(std::hypot(wx, wz), 1e-9);
  return RiderMuster{.building = *chosen,
                     .x = base_x + kMusterOut * wx / len,
                     .z = base_z + kMusterOut * wz / len,
                     .heading = ov_base::atan2(-wx / len, -wz / len)};
}

namespace rider_rules {

// What one run of the system hands to its steps. It holds references and a borrowed view, so it
// must not outlive that run.
struct RidersRun {
  FightersParam& fp;
  combat::FightParam& fight;
  const ov_realm::Realm& realm;
  const ov_rules::people::realm::PeopleRealm* view;
  RidersScratch& scratch;
  std::int64_t tick = 0;
};

// Stage 0 of a hunt: decides whether riders are due, and if so moves the hunt to stage 1, picks
// the nearest free watchmen and sends them walking.
void call_riders(RidersRun& run, const NotedHunt& noted, const PlayerView& target) {
  const ov_realm::Realm& realm = run.realm;
  const ov_realm::RealmPlace& town = realm.places.at(noted.place);
  const double limit = town.radius + kTownMargin;
  // Both must hold to keep waiting: the hunt is at most 1200 ticks old and the player is still
  // within the town's radius plus 10 m. In a town of radius 60, a player 71 m from the centre
  // brings the riders out at once.
  if (run.tick - noted.started <= kOverdue &&
      flat_distance(target.x, target.z, town.centre.x, town.centre.z) <= limit) {
    return;
  }
  const std::optional<RiderMuster> muster = choose_muster(realm, run.view, noted.place);
  // The stage moves on before the check for a gathering point. A town with neither stable nor inn
  // is therefore searched once per hunt, and the hunt then stays in stage 1 with an empty rider
  // list, which `mount_riders` passes over.
  if (law::Hunt* hunt = hunt_of(*run.fp.law, noted.player); hunt != nullptr && hunt->form != kNoRiders) {
    hunt->riders.clear();
    hunt->form = 1;
  }
  if (!muster) return;

  const std::size_t wanted = riders_wanted(run.scratch.views.size(), target.riding != 0);
  const std::uint32_t watchman = realm.words().watchman;
  auto& candidates = run.scratch.candidates;
  candidates.clear();
  for (const people::Person& p : run.fp.people->persons) {
    if (p.gone != 0 || p.act == kBusyAct) continue;
    if (p.realm_index >= realm.persons.size()) continue;
    const ov_realm::RealmPerson& record = realm.persons[p.realm_index];
    if (record.place != noted.place || watchman == ov_realm::RealmWords::kNoWord || record.role != watchman) continue;
    // A person who already has a fighter must not get a second one, since `fighters` holds one
    // fighter id per person.
    if (run.fp.st.read().fighters.contains(p.realm_index)) continue;
    // A watchman indoors 10 m away costs 50 and so loses to one standing outside at 45 m.
    const double cost = flat_distance(p.x, p.z, muster->x, muster->z) + (p.indoors != 0 ? kIndoorCost : 0.0);
    candidates.emplace_back(cost, p.realm_index);
  }
  // A total order keeps the sort well defined even if a cost is NaN, which plain `<` would not.
  // Equal costs fall back to the person index, so the choice doesn't depend on the order of the
  // people list.
  std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
    const auto order = ov_base::total_cmp(a.first, b.first);
    return order != 0 ? order < 0 : a.second < b.second;
  });
  // With fewer candidates than wanted, those there are go alone; with none, the hunt stays in
  // stage 1 without riders.
  for (std::size_t k = 0; k < candidates.size() && k < wanted; ++k) {
    const std::uint32_t person = candidates[k].second;
    if (law::Hunt* hunt = hunt_of(*run.fp.law, noted.player); hunt != nullptr && hunt->form != kNoRiders) {
      // A person sent out again is taken off the list of those who rode out; `mount` puts it back
      // once it is in the saddle.
      hunt->rode_out.erase(person);
      hunt->riders[person] = law::RiderPost{
          .x = muster->x, .z = muster->z, .heading = muster->heading, .stable = muster->building, .mounted = 0};
    }
    run.fp.porders->list.push_back(people::PersonOrder{
        .sub = 0,
        .realm_index = person,
        .values = people::SummonOrder{
            .target = noted.player, .speed = kWalkSpeed, .walk = 1, .x = muster->x, .z = muster->z}});
  }
}

// Turns a watchman who reached its post into a horse and a mounted fighter at the spot where it
// stands. Both are entered in the id map and in `Fights`, the person is put on hold under the
// fighter, and the hunt's post is marked as done.
void mount(RidersRun& run, const NotedHunt& noted, std::uint32_t person, const people::Person& walker,
           const law::RiderPost& post) {
  FightersParam& fp = run.fp;
  combat::FightParam& fight = run.fight;
  const ov_realm::Realm& realm = run.realm;
  const double y = fight.ground->access->height_at(walker.x, walker.z);
  ids::Ids& ids = *fight.ids;
  // Both ids are drawn before either entity is spawned, because the horse names its rider and the
  // rider names its horse.
  const std::uint32_t horse_id = ids::next_id(ids);
  const std::uint32_t rider_id = ids::next_id(ids);

  riding::Horse horse = riding::Horse::at(walker.x, walker.z);
  // The second flag of the home tells a rider's horse from a stall's own; the peers receive it with the horse.
  horse.stall = riding::HorseStall{
      .place = noted.place, .building = post.stable, .x = walker.x, .z = walker.z, .taken = false, .reserved = true};
  // This must match `pf.horse` and the `Rider` component set below, since the mounted mode gives
  // up a horse that doesn't name this fighter as its rider.
  horse.rider = rider_id;
  horse.mode = riding::kModeRidden;
  const ov_ecs::Entity horse_entity =
      fp.commands
          .spawn(components::Id{horse_id}, components::Kind{components::kKindHorse},
                 components::Body{.x = walker.x, .y = y, .z = walker.z, .heading = post.heading,
                                  .radius = fight.tuning->horse_radius, .on_ground = 1},
                 components::Health{.current = 1.0, .maximum = 1.0}, collision::Footing{}, std::move(horse),
                 riding::Reins{})
          .id();
  ids.map[horse_id] = horse_entity;

  // The lines below index `realm.persons` without a check of their own, so a bad index has to stop
  // here.
  if (person >= realm.persons.size()) ov_base::fatal("person {} past the realm's {} persons", person, realm.persons.size());
  const std::uint8_t resolve = ov_rules::people::work_class(realm, realm.persons[person]);
  const ov_rules::people::Arms arms = ov_rules::people::role_class(realm, person, realm.persons[person]);
  // Full health depends on the players present at this moment: a class 0 rider gets 150 for one
  // player and 195 for two.
  const double full = rider_health(resolve, run.scratch.views.size());
  double health = full;
  Fights& st = *fp.st;
  // A wound from the same day carries over, so a watchman can't heal by mounting. The smaller
  // value wins: 60 left of 150 stays 60, while 180 remembered from a fight with more players is
  // cut to 150 against one.
  if (const auto wound = st.wounds_today.find(person);
      wound != st.wounds_today.end() && wound->second.day == fp.day->day) {
    // A remembered NaN counts as full health.
    health = std::isnan(wound->second.health) ? full : ov_base::min_num(full, wound->second.health);
  }

  PersonFight pf;
  // The three times start at the present tick, so that rules which measure elapsed ticks, such as
  // the one for a stuck rider, count from the mounting.
  pf.mode_since = run.tick;
  pf.last_seen = run.tick;
  pf.stuck_since = run.tick;
  // The side follows from bit 1 of the person index, so it is the same on every run: persons 0 and
  // 1 get 1, 2 and 3 get -1, 4 and 5 get 1 again.
  pf.flank = (person & 2u) != 0 ? -1.0 : 1.0;
  pf.person = person;
  pf.town = realm.persons[person].place;
  pf.target = noted.player;
  pf.horse = horse_id;
  pf.work_class = resolve;
  pf.weapon_class = arms.code;
  pf.mode = kModeMounted;
  fighting::Foe foe;
  foe.state = action_for_mode(kModeMounted);
  // A short cooldown, so that the rider can't strike in the very moment it appears.
  foe.reload_time = 0.3;
  foe.since_hit = 99.0;
  foe.stored_health = health;
  foe.can_act = 1;
  foe.engaged = 0;
  foe.guard = arms.armed ? 1 : 0;
  const ov_ecs::Entity rider_entity =
      fp.commands
          .spawn(components::Id{rider_id}, components::Kind{components::kKindFighter},
                 components::Body{.x = walker.x, .y = y, .z = walker.z, .heading = post.heading,
                                  .radius = kFighterRadius, .on_ground = 1},
                 components::Health{.current = health, .maximum = full}, std::move(foe), collision::Footing{},
                 riding::Rider{.horse = horse_id, .passenger = false}, std::move(pf), RiderWay{})
          .id();
  ids.map[rider_id] = rider_entity;

  // From here on the person counts as fighting, which keeps `call_riders` and `mount_riders` from
  // taking it again.
  st.fighters[person] = rider_id;
  // Puts the horse under `horse_upkeep`, starting as in use.
  st.rider_horses[horse_id] = -1;
  fp.porders->list.push_back(
      people::PersonOrder{.sub = 0, .realm_index = person, .values = people::HoldOrder{.holder = rider_id}});
  if (law::Hunt* hunt = hunt_of(*fp.law, noted.player); hunt != nullptr) {
    if (hunt->form == 1) {
      // The mark outlasts the fight: once the fighter is gone from `fighters`, this post still
      // won't mount the same person a second time.
      if (const auto mine = hunt->riders.find(person); mine != hunt->riders.end()) mine->second.mounted = 1;
    }
    if (hunt->form == 0 || hunt->form == 1) hunt->rode_out.insert(person);
  }
  events::send(*fight.events, events::PersonCall{.text = kCallOut, .speaker = person, .body = noted.player, .kind = 4});
}

// Stage 1 of a hunt: goes through the posts not yet mounted and drops, waits for, sends again or
// mounts each watchman.
void mount_riders(RidersRun& run, const NotedHunt& noted) {
  FightersParam& fp = run.fp;
  {
    const law::Hunt* hunt = hunt_of(*fp.law, noted.player);
    if (hunt == nullptr || hunt->form != 1 || hunt->riders.empty()) return;
    // The loop works on a copy, because it erases posts from the hunt and `mount` changes them;
    // erasing the entry being visited would break an iteration over the list itself.
    run.scratch.posts.assign(hunt->riders.begin(), hunt->riders.end());
  }
  for (const auto& [person, post] : run.scratch.posts) {
    if (post.mounted != 0) continue;
    const people::Person* walker = find_person(*fp.people, person);
    // A watchman who is gone loses his post, and nobody is called in his place.
    if (walker == nullptr || walker->gone != 0) {
      if (law::Hunt* hunt = hunt_of(*fp.law, noted.player); hunt != nullptr && hunt->form == 1) {
        hunt->riders.erase(person);
      }
      continue;
    }
    // Already in a fight: the post is kept and looked at again on the hunt's next turn.
    if (fp.st.read().fighters.contains(person)) continue;
    if (flat_distance(walker->x, walker->z, post.x, post.z) > kMountReach) {
      // The summons is repeated only when the walker has no path left. One who stopped 5 m short
      // is sent again, while one still on its way isn't disturbed.
      if (!walker->path) {
        fp.porders->list.push_back(people::PersonOrder{
            .sub = 0,
            .realm_index = person,
            .values = people::SummonOrder{.target = noted.player, .speed = kWalkSpeed, .walk = 1, .x = post.x, .z = post.z}});
      }
      continue;
    }
    mount(run, noted, person, *walker, post);
  }
}

// Forgets or removes riders' horses. A horse is in use while it is ridden, its owner is near, its
// stall is marked taken or its town has a running hunt.
void horse_upkeep(RidersRun& run) {
  FightersParam& fp = run.fp;
  combat::FightParam& fight = run.fight;
  auto& places = run.scratch.places;
  places.clear();
  for (const auto& [player, record] : fp.law.read().records) {
    // A town may be listed twice when two players are hunted there, which does no harm as the list
    // is only searched.
    if (player != 0 && record.hunt && record.hunt->form != kNoRiders) places.push_back(record.hunt->place);
  }
  // Copied first, since the loop erases entries from `rider_horses`.
  run.scratch.horses.assign(fp.st.read().rider_horses.begin(), fp.st.read().rider_horses.end());
  for (const auto& [horse_id, idle_since] : run.scratch.horses) {
    const auto found = fight.ids.read().map.find(horse_id);
    std::optional<HorsesQuery::Item> item;
    if (found != fight.ids.read().map.end()) item = fp.horses.get(found->second);
    if (!item) {
      fp.st->rider_horses.erase(horse_id);
      continue;
    }
    const auto& [body, horse, reins] = *item;
    bool near = false;
    if (horse.owner != 0) {
      // An owner that can't be found, or isn't a player, counts as not near, so its horse can go
      // idle.
      if (const std::optional<ov_ecs::Entity> owner = combat::entity_of(fight, horse.owner)) {
        if (const auto player = fight.players.get(*owner)) {
          const components::Body& at = std::get<1>(*player);
          near = flat_distance(at.x, at.z, body.x, body.z) < kOwnerNear;
        }
      }
    }
    bool in_use = horse.rider != 0 || near;
    if (horse.stall) {
      in_use = in_use || horse.stall->taken ||
               std::find(places.begin(), places.end(), horse.stall->place) != places.end();
    }
    if (in_use) {
      // Any use resets the idle time in full: after a short ride the 900 ticks start over.
      fp.st->rider_horses[horse_id] = -1;
    } else if (idle_since < 0) {
      // The first idle look just notes the tick; removal is left to a later one.
      fp.st->rider_horses[horse_id] = run.tick;
    } else if (run.tick - idle_since > kIdleTicks) {
      fp.commands.entity(found->second).despawn();
      // The id goes along with the entity, so that no later lookup reaches a horse that was
      // removed.
      fight.ids->map.erase(horse_id);
      fp.st->rider_horses.erase(horse_id);
    }
  }
}

}  // namespace rider_rules

void tick_mounted_riders(FightersParam fp, combat::FightParam fight, ov_ecs::Option<ov_ecs::Res<plans::Plans>> plans,
                         ov_ecs::Local<RidersScratch> scratch) {
  using rider_rules::kHuntEvery, rider_rules::kUpkeepEvery, rider_rules::kUpkeepPhase, rider_rules::kNoRiders,
      rider_rules::people_view, rider_rules::RidersRun, rider_rules::call_riders, rider_rules::mount_riders,
      rider_rules::horse_upkeep;
  // The realm is dereferenced below, so nothing can run before one is installed.
  if (!*fp.realm) return;
  RidersScratch& own = *scratch;
  const auto tick = static_cast<std::int64_t>(fight.clock->ticks);
  // The hunts are copied with their stage as it was at the start of the run. A hunt that
  // `call_riders` moves to stage 1 is therefore not mounted in the same run, but on its next turn
  // 5 ticks later.
  own.hunts.clear();
  for (const auto& [player, record] : fp.law.read().records) {
    if (player == 0 || !record.hunt || record.hunt->form == kNoRiders) continue;
    own.hunts.push_back({.started = record.hunt->started,
                         .player = player,
                         .place = record.hunt->place,
                         .stage = record.hunt->form});
  }
  // Filled before any hunt is handled, because the number of views serves as the player count for
  // both the riders sent and their health.
  collect_player_views(fp, fight, own.views);
  RidersRun run{fp, fight, *fp.realm->realm, people_view(plans, *fp.realm), own, tick};
  for (const NotedHunt& noted : own.hunts) {
    // Adding the player's id spreads the hunts over different ticks: player 7 is looked at on
    // ticks 3, 8 and 13, player 8 on 2, 7 and 12.
    if ((tick + noted.player) % kHuntEvery != 0) continue;
    const PlayerView* target = find_view(own.views, noted.player);
    // A hunted player without a view leaves the hunt as it is, in its present stage, until a later
    // turn finds one.
    if (target == nullptr) continue;
    if (noted.stage == 0) {
      call_riders(run, noted, *target);
    } else if (noted.stage == 1) {
      mount_riders(run, noted);
    }
  }
  // Runs whether or not there is a hunt, since horses are left over after the last one ends.
  if (tick % kUpkeepEvery == kUpkeepPhase) horse_upkeep(run);
}

}  // namespace ov_sim::systems::fighters::mounted
