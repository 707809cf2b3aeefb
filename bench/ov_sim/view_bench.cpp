// The client view snapshot of a busy local game, 1,000 beings and 500 persons, against a plain query loop
// that copies the same fields of the same beings and persons into the same records (the floor any snapshot
// has to pay). The snapshot should stay within twice the loop; the application takes it twice a frame.
#include "ov_ecs/ecs.hpp"
#include "ov_realm/realm.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/climb.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/hunter.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/view/client_view.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace ov_sim;
namespace climb = systems::climb;

// Split by the last digit of the id: 100 players (0), 100 horses (1), 400 skeletons (2, 4, 6, 8)
// and 400 wolves and bears (3, 5, 7, 9).
constexpr std::uint32_t kBeings = 1000;
constexpr std::uint32_t kPersons = 500;

// A simulation with a crowd: a tenth players (fighting, climbing, aboard, acting), a tenth horses, half
// skeletons with minds, the rest wolves and bears; and 500 persons walking in a town, half with a height of
// their own.
struct Crowd {
  // The member initializer runs before the constructor body, so the world already exists when the
  // crowd is spawned; the fixed seed gives both benchmarks the same start.
  Simulation sim = new_simulation(OptionsRecord{.seed = 0x71E3, .options = {}});

  Crowd() {
    ov_ecs::World& world = sim.world;
    auto& ids = world.resource_mut<ids::Ids>();
    for (std::uint32_t id = 1; id <= kBeings; ++id) {
      // Beings stand along a straight line, id 1 at (0.5, -0.25) and id 1000 at (500, -250), with
      // the fields left out here at their defaults.
      const components::Body body{.x = 0.5 * id, .z = -0.25 * id, .vx = 1.0, .vz = 2.0, .radius = 0.4};
      const components::Health health{.current = 50.0, .maximum = 80.0};
      ov_ecs::Entity e;
      // The order of the tests matters: multiples of 10 are even and ids ending in 1 are odd, so a
      // later test would take them for skeletons or for wolves and bears.
      if (id % 10 == 0) {
        fighting::Gear gear;
        gear.worn[0] = ov_rules::items::kSword3;
        // Players carry Combat and no Foe, so the plain copy takes its Combat branch for them; the
        // climb is set, half way through a vault of 1.0, so the optional climb fields are copied
        // too.
        e = world.spawn(components::Id{id}, components::Kind{components::kKindPlayer}, body, health,
                        components::Player{.pitch = 0.1}, systems::collision::Footing{.water_depth = 0.2},
                        fighting::Combat{.state = 2}, std::move(gear),
                        climb::Climber{.climb = climb::ClimbMove{.kind = climb::Vault{.duration = 1.0}, .time = 0.5}},
                        riding::Rider{}, boating::Aboard{.aboard = 1}, belongings::Social{.act = 2});
      } else if (id % 10 == 1) {
        e = world.spawn(components::Id{id}, components::Kind{components::kKindHorse}, body, health,
                        riding::Horse::at(body.x, body.z), systems::collision::Footing{});
      } else if (id % 2 == 0) {
        e = world.spawn(components::Id{id}, components::Kind{components::kKindSkeleton}, body, health,
                        fighting::Foe{.state = 2, .hold_time = 0.5}, fighting::Mind{.alert = 2},
                        systems::collision::Footing{});
      } else {
        e = world.spawn(components::Id{id},
                        components::Kind{id % 3 == 0 ? components::kKindWolf : components::kKindBear}, body, health,
                        fighting::Foe{.state = 4}, systems::life::hunters::Hunter{.charge = true},
                        systems::collision::Footing{});
      }
      ids.map[id] = e;
    }
    auto realm = std::make_shared<ov_realm::Realm>();
    // One realm person for each simulated person, so every realm_index from 0 to 499 set below is
    // in range.
    realm->persons.resize(kPersons);
    auto& people = world.resource_mut<systems::people::People>();
    people.views_realm = realm;
    for (std::uint32_t i = 0; i < kPersons; ++i) {
      systems::people::Person p;
      p.realm_index = i;
      p.x = 3.0 * i;
      p.z = -1.0 * i;
      p.heading = 0.01 * i;
      if (i % 2 == 0) p.ground_y = 1.5;
      p.act = static_cast<std::uint8_t>(i % 30);
      people.persons.push_back(p);
    }
  }
};

// The fields a snapshot copies, read through one query walk over the beings and one walk over the persons.
struct PlainCopy {
  // Id, Kind and Body are required, and a being lacking one is skipped; each Option comes back
  // empty where the component is missing, so a single walk serves players, horses and foes alike.
  ov_ecs::QueryState<const components::Id&, const components::Kind&, const components::Body&,
                     ov_ecs::Option<const components::Player&>, ov_ecs::Option<const components::Health&>,
                     ov_ecs::Option<const systems::collision::Footing&>, ov_ecs::Option<const fighting::Foe&>,
                     ov_ecs::Option<const fighting::Combat&>, ov_ecs::Option<const fighting::Mind&>,
                     ov_ecs::Option<const riding::Horse&>, ov_ecs::Option<const riding::Rider&>,
                     ov_ecs::Option<const climb::Climber&>, ov_ecs::Option<const boating::Aboard&>,
                     ov_ecs::Option<const belongings::Social&>, ov_ecs::Option<const systems::life::hunters::Hunter&>>
      beings;
  // Kept between runs: clearing a vector leaves its capacity, so once a first run has grown them,
  // copying the same crowd again allocates nothing for them.
  std::vector<view::EntityView> entities;
  std::vector<view::PersonView> people;

  explicit PlainCopy(ov_ecs::World& world) : beings(world) {}

  void run(ov_ecs::World& world) {
    entities.clear();
    // The names bind by position, so their order must follow the component list of the query
    // state.
    for (auto [id, kind, body, player, health, footing, foe, combat, mind, horse, rider, climber, aboard, social,
               hunter] : beings.query(world)) {
      view::EntityView v;
      v.id = id.value;
      v.kind = kind.code;
      v.pos = {body.x, body.y, body.z};
      v.vel = {body.vx, body.vy, body.vz};
      v.heading = body.heading;
      v.radius = body.radius;
      v.body_flag = body.on_ground;
      // Horizontal speed only, vy left out: the crowd's 1.0 and 2.0 give about 2.236.
      v.speed = std::sqrt(body.vx * body.vx + body.vz * body.vz);
      if (player) v.player_value = player->pitch;
      if (health) v.health = {health->current, health->maximum};
      if (footing) v.footing_value = footing->water_depth;
      // Combat wins over Foe because both would write act_time; a being with both keeps the Combat
      // times.
      if (combat) {
        v.state = combat->state;
        v.act_time = {combat->state_time, combat->state_duration};
        v.act_value = combat->charge;
      } else if (foe) {
        v.foe_state = foe->state;
        v.act_time = {foe->state_time, foe->state_length};
        v.foe_busy = foe->knockback_time > 0.0 ? 1 : 0;
      }
      // Tested apart from the chain above, so a being with both Combat and Foe still gets its
      // mark.
      if (foe) v.foe_mark = foe->foe_level;
      if (mind) v.mind_flag = mind->alert == 2 ? 1 : 0;
      if (hunter) v.combat_b4 = hunter->charge ? 1 : 0;
      if (horse) {
        v.horse_state = horse->mode;
        v.horse_pair = {horse->speed, horse->turn_rate};
        v.partner = horse->rider;
      }
      if (rider) v.rider_b = rider->passenger ? 1 : 0;
      // A Climber component may hold no climb, so both are tested before the climb is read.
      if (climber && climber->climb) {
        // The number is the position of the held alternative in the kind's type list, so
        // reordering that list changes the value.
        v.climb_state = static_cast<std::uint8_t>(climber->climb->kind.index());
        v.climb_progress = climber->climb->time;
      }
      if (aboard) v.aboard = aboard->aboard;
      if (social) v.social = social->act;
      entities.push_back(v);
    }
    people.clear();
    for (const systems::people::Person& p : world.resource<systems::people::People>().persons) {
      view::PersonView v;
      v.x = p.x;
      v.y = p.ground_y ? *p.ground_y : 0.0;
      v.z = p.z;
      v.heading = p.heading;
      v.realm_index = p.realm_index;
      v.look_at = p.look_at;
      v.revision = p.revision;
      v.act = p.act;
      people.push_back(v);
    }
  }
};

void BM_ClientView(benchmark::State& state) {
  Crowd crowd;
  view::ClientView out;
  // An untimed first call lets the vectors in out grow, so the loop measures a refill of the same
  // object.
  view::client_view(crowd.sim.world, out);
  for (auto _ : state) {
    view::client_view(crowd.sim.world, out);
    benchmark::DoNotOptimize(out.entities.data());
    benchmark::DoNotOptimize(out.people.data());
  }
  // The plain copy reports the same two counters, which shows whether both filled equal numbers of
  // records.
  state.counters["entities"] = static_cast<double>(out.entities.size());
  state.counters["people"] = static_cast<double>(out.people.size());
}
BENCHMARK(BM_ClientView)->Unit(benchmark::kMicrosecond);

void BM_PlainQueryCopy(benchmark::State& state) {
  Crowd crowd;
  PlainCopy copy(crowd.sim.world);
  copy.run(crowd.sim.world);
  for (auto _ : state) {
    copy.run(crowd.sim.world);
    benchmark::DoNotOptimize(copy.entities.data());
    benchmark::DoNotOptimize(copy.people.data());
  }
  state.counters["entities"] = static_cast<double>(copy.entities.size());
  state.counters["people"] = static_cast<double>(copy.people.size());
}
BENCHMARK(BM_PlainQueryCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
