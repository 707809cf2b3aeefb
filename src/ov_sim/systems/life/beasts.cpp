/*
 * Turns the world's watchers and people into plain lists, then steps the active herds against
 * them. `beasts_system` fills the scratch lists and calls `run_beasts`, which settles the day
 * change and the spawn pass before `step_herd` runs for one herd after another. Within a herd the
 * alarm comes first, because the shy step and the thinks both work from the state it leaves. Herds
 * and beasts are taken out of their maps as nodes while they are worked on, and a node that is not
 * inserted again is destroyed with its beast. The random draws share one generator, so adding or
 * reordering draws changes later behaviour.
 */
#include "ov_sim/systems/life/beasts.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/rules/beast_motion.hpp"
#include "ov_sim/systems/life/beast_think.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace ov_sim::systems::life {

namespace {

// A carcass stays this many ticks (40 s) after death.
constexpr std::int64_t kCarcassTicks = 1200;

// A threat a beast shies from: a position and the way it faces.
struct ShyFrom {
  Point at{};
  double heading = 0.0;
};

// Whether onlookers and walkers can startle a beast in this state. Rising and Fleeing are refused
// so that a beast already reacting is not started afresh at the next shy step.
bool shies(BeastState state) {
  switch (state) {
    case BeastState::Standing:
    case BeastState::Grazing:
    case BeastState::Watching:
    case BeastState::Walking:
    case BeastState::Lying:
      return true;
    case BeastState::Rising:
    case BeastState::Fleeing:
    case BeastState::Dead:
      return false;
  }
  // Reached only by a value outside the enum, since the switch has no default and each named state
  // returns.
  ov_base::fatal("beast state {} past the codes", static_cast<int>(state));
}

// The beast walks a few steps away from the threat at distance r, or stands watching when it finds no way.
void shy_away(const BeastStepContext& ctx, HerdView herd, const HerdState& state, Beast& beast, ShyFrom t, double r) {
  const std::int64_t now = ctx.tick;
  const BeastKind& row = beast_kind(beast.kind);
  // A lying beast only begins to get up here. As `shies` refuses Rising, it can step away only
  // once it has reached another state.
  if (beast.state == BeastState::Lying) {
    stand(beast, now, BeastState::Rising, now + get_up_ticks(beast.kind));
    return;
  }
  const Point p = beast_position_at(beast, now);
  const double d0x = p.x - t.at.x;
  const double d0z = p.z - t.at.z;
  double q = std::hypot(d0x, d0z);
  // A beast exactly on the threat would divide by zero below. With q at 1 the away direction is
  // (0, 0), and the first tries go purely sideways.
  if (q == 0.0) q = 1.0;
  const double ch = ov_base::cos(t.heading);
  const double sh = ov_base::sin(t.heading);
  // The vector (ch, -sh) is square to (sh, ch), and `side` flips it towards the side where the
  // beast already is, so it need not cross in front. With heading 0 and the beast at d0x = -2,
  // side is -1 and the sideways direction is (-1, 0).
  const double side = d0x * ch - d0z * sh >= 0 ? 1.0 : -1.0;
  const double fx = side * ch;
  const double fz = side * -sh;
  const double ux = d0x / q;
  const double uz = d0z / q;
  // The pasture bounds the steps only while the herd is out; in other modes no polygon is passed.
  const Path* polygon = state.mode == HerdMode::Out ? herd.pasture() : nullptr;
  for (int i = 0; i < 6; ++i) {
    // The first four tries blend away with sideways, leaning further sideways each time: w is 0.25
    // to 0.45 at i = 0 and 0.61 to 0.81 at i = 3. The last two go straight away but still draw w.
    const double w = random_between(ctx.rng, -0.1, 0.1) + 0.35 + 0.12 * i;
    double dx = ux;
    double dz = uz;
    if (i < 4) {
      dx = (1 - w) * ux + w * fx;
      dz = (1 - w) * uz + w * fz;
      const double len = std::hypot(dx, dz);
      if (len != 0.0) {
        dx /= len;
        dz /= len;
      }
    }
    // The gap to the edge of the radius is added to the random step. With r = 6 and q = 4 the step
    // is 3.2 to 5.0 long, which straight away ends 7.2 to 9.0 from the threat.
    const double dist = std::max(1.2, random_between(ctx.rng, 1.2, 3.0) + r - q);
    const Point c{p.x + dist * dx, p.z + dist * dz};
    if (beast_can_step(ctx, herd, beast.kind, p, c, polygon, false)) {
      const double v = beast.kind == kCattle || beast.kind == kOx ? row.shy_speed
                                                                   : row.trot_speed * random_between(ctx.rng, 0.8, 1.0);
      // The spare time is added to the walking time, and the floor of 0.05 on the speed keeps a
      // zero speed from dividing. A distance of 3.2 at speed 1.6 gives 2 s plus 0.3 to 1.2 s.
      const double extra = random_between(ctx.rng, 0.3, 1.2);
      set_beast_activity(beast, now, BeastState::Walking, c.x, c.z, v,
                         now + secs_to_ticks(extra + distance(c, p) / std::max(v, 0.05)));
      return;
    }
  }
  // Fallback when all six directions are blocked: ten random points, of which the farthest
  // reachable one wins. A point must beat the present distance by more than 0.5, so with q = 4 one
  // at 4.3 is refused, one at 5.0 is taken and a later one at 4.8 is passed over.
  double best = q + 0.5;
  std::optional<Point> point;
  for (int j = 1; j <= 10; ++j) {
    const double a = random_between(ctx.rng, -kPi, kPi);
    const double dist = random_between(ctx.rng, 1.5, 5.0);
    const Point c{p.x + dist * ov_base::cos(a), p.z + dist * ov_base::sin(a)};
    if (distance(c, t.at) > best && beast_can_step(ctx, herd, beast.kind, p, c, polygon, false)) {
      best = distance(c, t.at);
      point = c;
    }
  }
  if (point) {
    const double v = 0.8 * row.trot_speed;
    set_beast_activity(beast, now, BeastState::Walking, point->x, point->z, v,
                       now + secs_to_ticks(distance(*point, p) / std::max(v, 0.05) + 0.3));
  } else {
    // The watch is short, and Watching is a state that shies, so a later shy step can search again
    // if the threat is still close.
    stand(beast, now, BeastState::Watching, now + secs_to_ticks(random_between(ctx.rng, 0.8, 1.6)));
  }
}

// Raises the herd's alarm from a fighting onlooker or a galloping rider within reach of a live beast.
void raise_alarm(const BeastStepContext& ctx, HerdState& state, BeastMap& beasts, std::span<const std::uint32_t> live,
                 std::span<const Onlooker> near) {
  const std::int64_t tick = ctx.tick;
  for (const Onlooker& o : near) {
    if (!o.fighting && !o.fast_horse) continue;
    for (const std::uint32_t id : live) {
      const auto it = beasts.find(id);
      // Dogs and carcasses do not set off the alarm, though a dog is still woken by it below.
      if (it == beasts.end() || it->second.kind == kDog || it->second.state == BeastState::Dead) continue;
      const Point p = beast_position_at(it->second, tick);
      // A fight alarms at a shorter range than a gallop: an alarm range of 20 gives 12 for a
      // fighter and 20 for a galloping rider who is not fighting.
      const double reach = beast_kind(it->second.kind).alarm_range * (o.fighting ? 0.6 : 1.0);
      if (!(distance(p, Point{o.x, o.z}) < reach)) continue;
      // An alarm with more than 30 ticks left is not renewed, otherwise the thinks would be put
      // off again each tick. With `until` at 1000, tick 969 stops here and tick 970 renews.
      if (state.alarm && tick < state.alarm->until - 30) break;
      const std::int64_t until = tick + secs_to_ticks(random_between(ctx.rng, 3.5, 5.5));
      // One startled beast wakes the whole living herd. The thinks are spread over a quarter of a
      // second so that the beasts do not all react in the same tick.
      for (const std::uint32_t other : live) {
        const auto b = beasts.find(other);
        if (b == beasts.end() || b->second.state == BeastState::Dead) continue;
        b->second.next_think = tick + secs_to_ticks(random_between(ctx.rng, 0, 0.25));
      }
      state.alarm = HerdAlarm{o.x, o.z, until};
      break;
    }
  }
}

// The shy step of a herd's third tick: single beasts walk off from onlookers and walking persons.
void shy_step(const BeastStepContext& ctx, HerdView herd, const HerdState& state, BeastMap& beasts,
              std::span<const std::uint32_t> live, std::span<const Onlooker> near) {
  const std::int64_t tick = ctx.tick;
  // The box starts inside out, so if no beast is found it stays that way and the test below
  // rejects each person. It spans both ends of each walk, not just the current positions.
  double x0 = std::numeric_limits<double>::infinity(), z0 = x0;
  double x1 = -x0, z1 = -x0;
  for (const std::uint32_t id : live) {
    const auto it = beasts.find(id);
    if (it == beasts.end()) continue;
    const Beast& b = it->second;
    x0 = std::min({x0, b.from_x, b.target_x});
    z0 = std::min({z0, b.from_z, b.target_z});
    x1 = std::max({x1, b.from_x, b.target_x});
    z1 = std::max({z1, b.from_z, b.target_z});
  }
  // This list is shared by all herds of the tick and must be emptied before each one fills it.
  ctx.others.clear();
  for (const NearPerson& e : ctx.persons) {
    if (e.x < x0 - 8 || e.x > x1 + 8 || e.z < z0 - 8 || e.z > z1 + 8) continue;
    // People of the herd's own household do not startle it; a negative household means the herd
    // has none to exempt.
    if (herd.household() >= 0 && e.household == static_cast<std::uint32_t>(herd.household())) continue;
    ctx.others.push_back(e);
  }
  if (near.empty() && ctx.others.empty()) return;
  // While an alarm lasts, the small steps are held back so that they do not overwrite the flight.
  const bool fresh = state.alarm && tick < state.alarm->until;
  for (const std::uint32_t id : live) {
    // The beast is out of the map until the insert at the end of the loop body. Leaving the body
    // early in between would destroy it.
    auto node = beasts.extract(id);
    if (node.empty()) continue;
    Beast& beast = node.mapped();
    if (shies(beast.state) && !beast.penned && !fresh && beast.kind != kDog) {
      const Point p = beast_position_at(beast, tick);
      const BeastKind& row = beast_kind(beast.kind);
      const bool moving = beast.speed > 0;
      const Point target{beast.target_x, beast.target_z};
      bool shied = false;
      for (const Onlooker& o : near) {
        // With `shy_on_foot` at 5, a sheathed onlooker on foot startles at 5 and one with weapon
        // drawn at 6. A walking person further down counts at 4, or at 1.8 for a lying beast.
        const double r = o.mounted ? row.shy_mounted : o.sheathed ? row.shy_on_foot : 1.2 * row.shy_on_foot;
        const Point at{o.x, o.z};
        if (!(distance(p, at) <= r)) continue;
        // A beast already heading far enough away keeps its walk, rather than getting a new one
        // every third tick. At r = 6 that means a target more than 5.7 from the onlooker.
        if (moving && distance(target, at) > 0.95 * r) continue;
        shy_away(ctx, herd, state, beast, ShyFrom{at, o.heading}, r);
        shied = true;
        break;
      }
      // Walkers are looked at only when no onlooker startled the beast, so it shies at most once
      // per step.
      if (!shied) {
        const double m = 0.8 * row.shy_on_foot;
        for (const NearPerson& e : ctx.others) {
          if (!e.walking) continue;
          const Point at{e.x, e.z};
          const double d = distance(p, at);
          if (!(d <= m)) continue;
          if (beast.state == BeastState::Lying && d > 0.45 * m) continue;
          if (moving && distance(target, at) > 0.95 * m) continue;
          shy_away(ctx, herd, state, beast, ShyFrom{at, e.heading}, m);
          break;
        }
      }
    }
    beasts.insert(std::move(node));
  }
}

// Steps one herd, `k` being its index both in the map and in `ctx.herds`. The herd's node is held
// outside the map throughout, so every path after the first check must reach the final insert.
void step_herd(const BeastStepContext& ctx, std::uint32_t k, Beasts& beasts, const world_data::Props& props,
               ground::OpenDoors& open_doors, BeastsScratch& scratch) {
  auto node = beasts.herds.extract(k);
  if (node.empty()) return;
  HerdState& state = node.mapped();
  const HerdView herd{ctx.herds[k]};
  const std::int64_t tick = ctx.tick;
  scratch.live.clear();
  for (const std::uint32_t id : state.ids) {
    if (id != 0) scratch.live.push_back(id);
  }
  scratch.near.clear();
  const Point home = herd.home();
  for (const Onlooker& o : ctx.onlookers) {
    // Near means within 60 of the herd's home, or within 20 on both axes of the point where some
    // beast's current movement began. The search ends at the first such beast.
    bool is_near = distance(home, Point{o.x, o.z}) < 60;
    for (std::size_t i = 0; !is_near && i < scratch.live.size(); ++i) {
      const auto it = beasts.beasts.find(scratch.live[i]);
      if (it == beasts.beasts.end()) continue;
      is_near = std::fabs(it->second.from_x - o.x) < 20 && std::fabs(it->second.from_z - o.z) < 20;
    }
    if (is_near) scratch.near.push_back(o);
  }
  if (!scratch.live.empty() && !scratch.near.empty()) raise_alarm(ctx, state, beasts.beasts, scratch.live, scratch.near);
  // The index offsets the herds so that the shy steps are spread over three ticks: herd 4 takes
  // ticks 2, 5, 8 and so on.
  if ((std::uint64_t{k} + static_cast<std::uint64_t>(tick)) % 3 == 0) {
    shy_step(ctx, herd, state, beasts.beasts, scratch.live, scratch.near);
  }
  for (std::size_t i = 0; i < state.ids.size(); ++i) {
    const std::uint32_t id = state.ids[i];
    if (id == 0) continue;
    auto beast_node = beasts.beasts.extract(id);
    if (beast_node.empty()) continue;
    Beast& beast = beast_node.mapped();
    if (beast.state == BeastState::Dead) {
      // Skipping the insert is what removes the carcass: the node dies here and the slot becomes
      // 0. At 1200 ticks it still lies there, at 1201 it goes.
      if (tick - beast.phase_start > kCarcassTicks) {
        state.ids[i] = 0;
        continue;
      }
    } else if (tick >= beast.next_think) {
      // The beast is absent from the map during its think, so a search through the herd does not
      // meet the beast itself.
      think_beast(ctx, k, state, beasts.beasts, beast, props, open_doors);
      // A changed slot means the beast has left the herd, and its node is dropped instead of going
      // back.
      if (state.ids[i] != id) continue;
    }
    beasts.beasts.insert(std::move(beast_node));
  }
  beasts.herds.insert(std::move(node));
}

}  // namespace

bool person_absent(const people::Person& person) {
  return person.gone != 0 || person.at_spot != 0 || person.pinned != 0 || person.indoors != 0;
}

void gather_persons(const people::People& people, const ov_realm::Realm& realm, std::vector<NearPerson>& out) {
  out.clear();
  for (const people::Person& p : people.persons) {
    if (person_absent(p)) continue;
    // A person whose index lies past the realm's records gets household 0.
    const std::uint32_t household = p.realm_index < realm.persons.size() ? realm.persons[p.realm_index].household : 0;
    out.push_back(NearPerson{.x = p.x, .z = p.z, .heading = p.heading, .household = household, .walking = p.path.has_value()});
  }
}

void run_beasts(const BeastsTick& in, residency::LifeIds& life_ids, ground::OpenDoors& open_doors, Beasts& beasts,
                BeastsScratch& scratch) {
  if (in.realm == nullptr || in.realm->herds.empty()) return;
  const double hour = day_hour(in.phase);
  // The hour falls only when the day wraps or the clock is set back, and either counts as a new
  // day. Storing the hour right after makes it count once. Inactive herds have their gone slots
  // cleared too.
  if (beasts.last_hour > hour) {
    ++beasts.day;
    beasts.killed_today.clear();
    for (auto& [index, state] : beasts.herds) state.gone_slots.clear();
  }
  beasts.last_hour = hour;
  scratch.others.clear();
  const BeastStepContext ctx{.others = scratch.others,
                             .ground = in.ground,
                             .herds = in.realm->herds,
                             .watchers = in.watchers,
                             .onlookers = scratch.onlookers,
                             .persons = scratch.persons,
                             .rng = beasts.rng,
                             .scratch = scratch.solids,
                             .hour = hour,
                             .tick = in.tick,
                             .secs_per_hour = in.secs_per_hour};
  if (in.tick >= beasts.next_pass) spawn_pass(beasts, *in.realm, in.props, life_ids, open_doors, ctx, scratch.spawn);
  // The indices are copied out first because `step_herd` extracts and reinserts nodes, which would
  // disturb a walk over the map itself. This follows the spawn pass so that its changes to the
  // active herds take effect in the same tick.
  scratch.herds.clear();
  for (const auto& [index, state] : beasts.herds) {
    if (state.active) scratch.herds.push_back(index);
  }
  for (const std::uint32_t k : scratch.herds) step_herd(ctx, k, beasts, in.props, open_doors, scratch);
}

void beasts_system(ov_ecs::Res<SimClock> clock, ov_ecs::Res<WorldOptions> options, ov_ecs::Res<ground::Ground> ground,
                   ov_ecs::Res<world_data::Realm> realm, ov_ecs::Res<world_data::Props> props,
                   ov_ecs::Res<residency::Watchers> watchers, ov_ecs::ResMut<residency::LifeIds> life_ids,
                   ov_ecs::Res<ids::Ids> ids, ov_ecs::ResMut<ground::OpenDoors> open_doors,
                   ov_ecs::ResMut<Beasts> beasts, ov_ecs::Res<people::People> people, OnlookerPlayers players,
                   BeastHorses horses, ov_ecs::Local<BeastsScratch> scratch) {
  if (!*realm || (*realm)->herds.empty()) return;
  gather_persons(*people, *realm->realm, scratch->persons);
  scratch->onlookers.clear();
  for (const residency::Watcher& w : watchers->list) {
    // A watcher without an entity, or whose entity is not a player, is no onlooker. The position
    // comes from the watcher, the heading from the body.
    const auto entity = ids->map.find(w.id);
    if (entity == ids->map.end()) continue;
    const auto player = players.get(entity->second);
    if (!player) continue;
    const auto& [body, combat, rider] = *player;
    Onlooker o{.x = w.x, .z = w.z, .heading = body.heading, .sheathed = combat.sheathed,
               .fighting = combat.state == fighting::code(fighting::ActState::WindUp) ||
                           combat.state == fighting::code(fighting::ActState::Strike)};
    if (rider != nullptr && rider->horse != 0) {
      // Set before the horse is looked up, so a rider whose horse cannot be found still counts as
      // mounted, only not as fast.
      o.mounted = true;
      if (const auto horse_entity = ids->map.find(rider->horse); horse_entity != ids->map.end()) {
        if (const auto horse = horses.get(horse_entity->second)) {
          o.fast_horse = static_cast<std::int8_t>(std::get<0>(*horse).gait) >= 3;
        }
      }
    }
    scratch->onlookers.push_back(o);
  }
  // The seconds per hour follow from the day length option: a day of 1440 s gives 60.
  const BeastsTick in{.ground = **ground,
                      .realm = realm->realm.get(),
                      .props = *props,
                      .watchers = watchers->list,
                      .tick = static_cast<std::int64_t>(clock->ticks),
                      .phase = clock->day_phase,
                      .secs_per_hour = day_length_seconds(options->dayLength) / 24.0};
  run_beasts(in, *life_ids, *open_doors, *beasts, *scratch);
}

}  // namespace ov_sim::systems::life
