// Runs the people's test town through a scripted stretch of fighting twice with one job thread and once with
// eight, and compares after every step the simulation's state digest together with every fighter's records
// and the whole of `Fights`: a struck smith takes up the fight or flees, guards are sent against the player and
// posted in a line before the watch house, a shot makes its target fight, a woman is killed and her kin
// grieve and avenge her, a training dummy hits back, riders are called out against the hunted player, and
// the watch stands down. None of it may depend on when day plans and route searches land.
#include "ov_base/testing/digest.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/systems/law/state.hpp"
#include "ov_sim/testing/replay.hpp"
#include "ov_sim/testing/town_sim.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::systems::fighters {
namespace fighters_replay_test_cases {

constexpr int kFightTicks = 300;

// The persons of the test town the script uses.
constexpr std::uint32_t kSmith = 3;
constexpr std::uint32_t kGoodwife = 4;
constexpr std::uint32_t kWatchman = 10;
constexpr std::uint32_t kGuard = 13;
constexpr std::uint32_t kSecondGuard = 14;
constexpr std::uint32_t kBeaconwatch = 15;

struct FightRunResult {
  std::vector<std::uint64_t> digests;
  std::size_t most_fighters = 0;
  std::size_t fallen = 0;
};

// The fighters' own state, which the simulation digest leaves out: every fighter's records in id order, and
// the maps of `Fights` beyond the people's.
std::uint64_t fighters_digest(ov_ecs::World& world) {
  ov_base::testing::Digest d;
  for (const auto& [id, entity] : world.resource<ids::Ids>().map) {
    const PersonFight* pf = world.get<PersonFight>(entity);
    if (pf == nullptr) continue;
    d.word(id);
    d.word(pf->post.has_value());
    if (pf->post) {
      for (const double v : {pf->post->x, pf->post->z, pf->post->heading}) d.number(v);
      d.word(pf->post->place);
      d.word(pf->post->building);
    }
    d.word(pf->vault.has_value());
    for (const std::int64_t v : {pf->mode_since, pf->last_seen, pf->rise_at, pf->last_call, pf->last_cry,
                                 pf->stuck_since, pf->side_step_until}) {
      d.word(static_cast<std::uint64_t>(v));
    }
    d.number(pf->flank);
    for (const std::uint32_t v : {pf->person, pf->town, pf->target, pf->first_attacker, pf->last_attacker,
                                  pf->strike_count, pf->horse}) {
      d.word(v);
    }
    for (const std::uint8_t v : {pf->last_blow_heavy, pf->may_attack, pf->work_class, pf->weapon_class, pf->mode,
                                 pf->heavy, pf->robbed}) {
      d.byte(v);
    }
    if (const components::Body* body = world.get<components::Body>(entity)) {
      for (const double v : {body->x, body->y, body->z, body->vx, body->vy, body->vz, body->heading, body->radius}) {
        d.number(v);
      }
    }
    if (const components::Health* health = world.get<components::Health>(entity)) {
      d.number(health->current);
      d.number(health->maximum);
    }
    if (const fighting::Foe* foe = world.get<fighting::Foe>(entity)) {
      d.byte(foe->state);
      for (const double v : {foe->state_time, foe->state_length, foe->reload_time, foe->since_hit}) d.number(v);
    }
  }
  const Fights& f = world.resource<Fights>();
  for (const auto& [household, day] : f.grieving) {
    d.word(household);
    d.word(day);
  }
  for (const auto& [household, killers] : f.feuds) {
    d.word(household);
    for (const std::uint32_t k : killers) d.word(k);
  }
  for (const auto& [person, tick] : f.last_shout) {
    d.word(person);
    d.word(tick);
  }
  for (const auto& [person, w] : f.wounds_today) {
    d.word(person);
    d.number(w.health);
    d.word(w.day);
  }
  for (const auto& [person, p] : f.provoked) {
    d.word(person);
    d.word(p.target);
    d.word(p.until);
  }
  for (const auto& [key, side] : f.sides) {
    d.word(key.first);
    d.word(key.second);
    d.number(side);
  }
  for (const auto& [horse, since] : f.rider_horses) {
    d.word(horse);
    d.word(static_cast<std::uint64_t>(since));
  }
  return d.value();
}

// The People record of a realm person, none while the person is not simulated.
const people::Person* person_record(ov_ecs::World& world, std::uint32_t person) {
  const people::People& people = world.resource<people::People>();
  const std::optional<std::size_t> slot = people.find(person);
  return slot ? &people.persons[*slot] : nullptr;
}

void strike(ov_ecs::World& world, std::uint32_t player, std::uint32_t person, double damage) {
  world.resource_mut<Strikes>().list.push_back({.damage = damage, .push = 0.5, .striker = player, .person = person});
}

// A training dummy that may attack, standing at (x, z).
void set_down_dummy(ov_ecs::World& world, double x, double z) {
  const std::uint32_t id = ids::next_id(world.resource_mut<ids::Ids>());
  fighting::Foe foe{};
  foe.can_act = 1;
  foe.stored_health = 200.0;
  const ov_ecs::Entity e = world.spawn(components::Id{id}, components::Kind{1},
                                       components::Body{.x = x, .z = z, .radius = 0.4, .on_ground = 1},
                                       components::Health{.current = 200.0, .maximum = 200.0}, std::move(foe),
                                       fighting::Dummy{});
  world.resource_mut<ids::Ids>().map[id] = e;
}

FightRunResult run_fight_town(unsigned workers) {
  ov_platform::testing::ScopedJobWorkers pool(workers);
  FightRunResult result;
  ov_sim::testing::TownSim town(10.0);
  const std::uint32_t player = town.add_player(40.0, -22.0);
  set_down_dummy(town.sim().world, 41.5, -22.0);
  for (int k = 0; k < kFightTicks; ++k) {
    town.set_hour(10.0 + 0.001 * k);
    ov_ecs::World& world = town.sim().world;
    FightOrders& orders = world.resource_mut<FightOrders>();
    if (k == 30) strike(world, player, kSmith, 8.0);
    if (k == 60) {
      orders.list.push_back({.kind = FightOrderKind::FightPlayer, .player = player, .person = kGuard, .style = 1});
      orders.list.push_back({.kind = FightOrderKind::FightPlayer, .player = player, .person = kWatchman, .style = 4});
    }
    if (k == 90) {
      // A shot from the player that is about to pass through the goodwife.
      if (const people::Person* p = person_record(world, kGoodwife)) {
        const double foot = p->ground_y ? *p->ground_y : 0.0;
        world.resource_mut<fighting::Projectiles>().list.push_back(
            {.x = p->x - 1.0, .y = foot + 1.2, .z = p->z, .vx = 30.0, .id = 90000, .owner = player});
      }
    }
    if (k == 120) strike(world, player, kGoodwife, 500.0);
    if (k == 150) {
      // Two of the watch hold a line across the way before the watch house.
      orders.list.push_back({.kind = FightOrderKind::HoldGatePost, .x = -41.5, .z = -33.0, .heading = 0.0,
                             .player = player, .person = kSecondGuard, .place = 0, .building = 3});
      orders.list.push_back({.kind = FightOrderKind::HoldGatePost, .x = -38.5, .z = -33.0, .heading = 0.0,
                             .player = player, .person = kBeaconwatch, .place = 0, .building = 3});
    }
    if (k == 160) {
      // The watch has long hunted the player, who fought it: riders are called out.
      law::Hunt hunt;
      hunt.place = 0;
      hunt.armed = 1;
      hunt.started = -1'000'000;
      world.resource_mut<law::Law>().records[player].hunt = hunt;
    }
    if (k == 200) orders.list.push_back({.kind = FightOrderKind::StruckDown, .player = player});
    if (k == 230) {
      orders.list.push_back({.kind = FightOrderKind::LeaveGateLine, .player = player, .person = kSecondGuard});
      orders.list.push_back({.kind = FightOrderKind::LeaveGateLine, .player = player, .person = kBeaconwatch});
    }
    if (k == 240) orders.list.push_back({.kind = FightOrderKind::PersonFights, .player = player, .person = kSmith});
    const StepOutput out = town.step();
    ov_base::testing::Digest d;
    d.word(ov_sim::testing::step_digest(town.sim(), out));
    d.word(fighters_digest(world));
    result.digests.push_back(d.value());
    result.most_fighters = std::max(result.most_fighters, world.resource<Fights>().fighters.size());
  }
  result.fallen = town.sim().world.resource<Fights>().fallen.size();
  return result;
}

TEST(FightersReplay, AScriptedStretchOfFightingGivesTheSameStateOnOneAndEightJobThreads) {
  const FightRunResult one = run_fight_town(1);
  const FightRunResult again = run_fight_town(1);
  const FightRunResult eight = run_fight_town(8);
  EXPECT_GE(one.most_fighters, 2u) << "the struck smith and the guards sent against the player fight";
  EXPECT_GE(one.fallen, 1u) << "the goodwife falls to the killing blow";
  ASSERT_EQ(one.digests.size(), again.digests.size());
  ASSERT_EQ(one.digests.size(), eight.digests.size());
  for (std::size_t i = 0; i < one.digests.size(); ++i) {
    ASSERT_EQ(one.digests[i], again.digests[i]) << "step " << i;
    ASSERT_EQ(one.digests[i], eight.digests[i]) << "step " << i;
  }
}

}  // namespace fighters_replay_test_cases
}  // namespace ov_sim::systems::fighters
