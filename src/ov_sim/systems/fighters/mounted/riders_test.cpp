#include "ov_sim/systems/fighters/mounted/riders.hpp"

#include "ov_realm/realm.hpp"
#include "ov_realm/sample/realm_text.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/testing/fight_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace ov_sim::systems::fighters::mounted {
namespace riders_cases {

// The riders' town, place 0 "Brookmere" of radius 60 around (0, 0):
//
//   building  where       what
//   0         (50, 0)     watch house
//   1         (-20, 30)   stable (when `stable`), facing +z
//   2         (10, -20)   inn (when `inn`), facing -x
//   3         (0, 40)     house
//
// Persons 0, 1 and 2 are watchmen of the town, 3 a baker, 4 a watchman of another town, 5 a guard.
std::shared_ptr<const ov_realm::Realm> riders_town(bool stable, bool inn) {
  ov_realm::Realm realm;
  auto word = [&realm](std::string_view text) { return ov_realm::sample::realm_text(realm, text); };
  word("");
  ov_realm::RealmPlace town;
  town.name = word("Brookmere");
  town.radius = 60.0;
  town.building_count = 4;
  realm.places.push_back(town);
  ov_realm::RealmPlace other;
  other.centre = {500.0, 0.0};
  other.radius = 40.0;
  other.first_building = 4;
  realm.places.push_back(other);
  auto building = [&](double x, double z, const char* kind, const char* use, double c, double s) {
    ov_realm::RealmBuilding b;
    b.origin = {x, z};
    b.kind = word(kind);
    b.trade = word(use);
    b.rot_cos = c;
    b.rot_sin = s;
    realm.buildings.push_back(b);
  };
  building(50.0, 0.0, "watchHouse", "", 1.0, 0.0);
  building(-20.0, 30.0, "stableHouse", stable ? "stable" : "", 1.0, 0.0);
  building(10.0, -20.0, "innHouse", inn ? "inn" : "", 0.0, -1.0);
  building(0.0, 40.0, "house", "", 1.0, 0.0);
  const char* roles[] = {"watchman", "watchman", "watchman", "baker", "watchman", "guard"};
  for (std::uint32_t i = 0; i < 6; ++i) {
    ov_realm::RealmPerson p;
    p.id = 3000 + i;
    p.role = word(roles[i]);
    p.place = i == 4 ? 1 : 0;
    realm.persons.push_back(p);
  }
  return std::make_shared<const ov_realm::Realm>(std::move(realm));
}

struct RidersBench {
  testing::FightWorld w;
  std::uint32_t player = 0;

  explicit RidersBench(bool stable = true, bool inn = true, double px = 0.0, double pz = 0.0) {
    w.world().resource_mut<world_data::Realm>().realm = riders_town(stable, inn);
    player = w.id_of(w.player(px, pz));
    auto& persons = w.world().resource_mut<people::People>().persons;
    for (std::uint32_t i = 0; i < 6; ++i) {
      people::Person p;
      p.realm_index = i;
      p.x = 100.0 + 10.0 * i;
      p.z = 0.0;
      persons.push_back(std::move(p));
    }
  }

  people::Person& person(std::uint32_t i) { return w.world().resource_mut<people::People>().persons[i]; }
  law::Hunt& hunt() { return *w.world().resource_mut<law::Law>().records[player].hunt; }
  void start_hunt(std::int64_t started, std::uint8_t form = 0) {
    law::Hunt h;
    h.form = form;
    h.started = started;
    h.place = 0;
    w.world().resource_mut<law::Law>().records[player].hunt = h;
  }
  const Fights& fights() { return w.world().resource<Fights>(); }
  std::vector<people::PersonOrder>& orders() { return w.world().resource_mut<people::PeopleOrders>().list; }

  // One run of the system at `tick`.
  void run(std::uint64_t tick) {
    w.world().resource_mut<SimClock>().ticks = tick;
    w.world().resource_mut<events::Events>().log.clear();
    ov_ecs::Schedule schedule("riders");
    schedule.add_systems(ov_ecs::system<&tick_mounted_riders>());
    if (!schedule.initialize(w.world())) ov_base::fatal("the riders' schedule doesn't build");
    schedule.run(w.world());
  }
  // The first tick at or after `from` on which the player's hunt is looked at.
  std::uint64_t hunt_tick(std::uint64_t from) const {
    while ((from + player) % 5 != 0) ++from;
    return from;
  }
};

TEST(MountedRiders, AHuntInTownCallsRidersOnlyAfter1200Ticks) {
  struct Case {
    const char* name;
    double px;
    std::int64_t lasted;
    bool called;
  };
  const Case cases[] = {
      {"in town, 1200 ticks", 0.0, 1200, false},
      {"in town, 1201 ticks", 0.0, 1201, true},
      {"70 m out, just in reach", 70.0, 10, false},
      {"70.5 m out, away at once", 70.5, 10, true},
  };
  for (const Case& c : cases) {
    RidersBench b(true, true, c.px);
    const std::uint64_t tick = b.hunt_tick(2000);
    b.start_hunt(static_cast<std::int64_t>(tick) - c.lasted);
    b.run(tick);
    EXPECT_EQ(b.hunt().form, c.called ? 1 : 0) << c.name;
    EXPECT_EQ(b.hunt().riders.size(), c.called ? 1u : 0u) << c.name;
  }
}

TEST(MountedRiders, RidersGatherAtTheStableElseTheInn) {
  struct Case {
    const char* name;
    bool stable, inn;
    std::optional<std::uint32_t> building;
    double x, z, heading;
  };
  const Case cases[] = {
      // The stable faces +z: its riders gather 4.2 m north... of its front, heading so that they face +z.
      {"stable and inn", true, true, 1u, -20.0, 34.2, 3.141592653589793},
      {"inn only", false, true, 2u, 5.8, -20.0, 1.5707963267948966},
      {"neither", false, false, std::nullopt, 0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    RidersBench b(c.stable, c.inn, 200.0);
    const std::uint64_t tick = b.hunt_tick(100);
    b.start_hunt(static_cast<std::int64_t>(tick));
    b.run(tick);
    EXPECT_EQ(b.hunt().form, 1) << c.name;
    if (!c.building) {
      EXPECT_TRUE(b.hunt().riders.empty()) << c.name;
      EXPECT_TRUE(b.orders().empty()) << c.name;
      continue;
    }
    ASSERT_EQ(b.hunt().riders.size(), 1u) << c.name;
    const law::RiderPost& post = b.hunt().riders.begin()->second;
    EXPECT_EQ(post.stable, *c.building) << c.name;
    EXPECT_NEAR(post.x, c.x, 1e-9) << c.name;
    EXPECT_NEAR(post.z, c.z, 1e-9) << c.name;
    EXPECT_NEAR(std::fabs(post.heading), c.heading, 1e-9) << c.name;
    EXPECT_EQ(post.mounted, 0) << c.name;
  }
}

TEST(MountedRiders, OneWatchmanForALonePlayerOnFootTwoOtherwise) {
  EXPECT_EQ(riders_wanted(1, false), 1u);
  EXPECT_EQ(riders_wanted(1, true), 2u);
  EXPECT_EQ(riders_wanted(2, false), 2u);
  EXPECT_EQ(riders_wanted(5, true), 2u);
  EXPECT_EQ(riders_wanted(0, false), 1u);

  // Two players: the two nearest watchmen of the town go; an indoor one counts 40 m further.
  RidersBench b(true, false, 200.0);
  b.w.player(300.0, 0.0);
  b.person(0).x = -20.0;
  b.person(0).z = 60.0;  // 25.8 m from the gathering point, but indoors: 65.8
  b.person(0).indoors = 1;
  b.person(1).x = -20.0;
  b.person(1).z = 80.0;  // 45.8 m
  b.person(2).x = -20.0;
  b.person(2).z = 90.0;  // 55.8 m
  b.person(4).x = -20.0;  // a watchman of another town, nearest of all
  b.person(4).z = 35.0;
  const std::uint64_t tick = b.hunt_tick(100);
  b.start_hunt(static_cast<std::int64_t>(tick));
  b.hunt().rode_out = {1, 2};
  b.run(tick);
  ASSERT_EQ(b.hunt().riders.size(), 2u);
  EXPECT_TRUE(b.hunt().riders.contains(1));
  EXPECT_TRUE(b.hunt().riders.contains(2));
  EXPECT_TRUE(b.hunt().rode_out.empty());
  ASSERT_EQ(b.orders().size(), 2u);
  EXPECT_EQ(b.orders()[0].realm_index, 1u);
  const auto& summons = std::get<people::SummonOrder>(b.orders()[0].values);
  EXPECT_EQ(summons.target, b.player);
  EXPECT_EQ(summons.walk, 1u);
  EXPECT_DOUBLE_EQ(summons.speed, 6.0);
  EXPECT_NEAR(summons.z, 34.2, 1e-9);
}

TEST(MountedRiders, EqualCostsGoByPersonId) {
  RidersBench b(true, false, 200.0);
  for (std::uint32_t i : {0u, 1u, 2u}) {
    b.person(i).x = -20.0;
    b.person(i).z = 44.2;  // all 10 m from the gathering point
  }
  const std::uint64_t tick = b.hunt_tick(100);
  b.start_hunt(static_cast<std::int64_t>(tick));
  b.run(tick);
  ASSERT_EQ(b.hunt().riders.size(), 1u);
  EXPECT_TRUE(b.hunt().riders.contains(0));
}

TEST(MountedRiders, AWatchmanMountsWithin3MetresOfTheGatheringPoint) {
  struct Case {
    const char* name;
    double off;
    bool walking;
    bool mounts;
    std::size_t orders;
  };
  const Case cases[] = {
      {"3.0 m away", 3.0, false, true, 1},
      {"3.01 m away, standing", 3.01, false, false, 1},
      {"3.01 m away, still walking", 3.01, true, false, 0},
  };
  for (const Case& c : cases) {
    RidersBench b(true, false, 200.0);
    const std::uint64_t tick = b.hunt_tick(100);
    b.start_hunt(static_cast<std::int64_t>(tick), 1);
    b.hunt().riders[1] = law::RiderPost{.x = -20.0, .z = 34.2, .heading = 3.0, .stable = 1, .mounted = 0};
    b.person(1).x = -20.0 + c.off;
    b.person(1).z = 34.2;
    if (c.walking) b.person(1).path.emplace();
    const std::uint32_t next = b.w.world().resource<ids::Ids>().next;
    b.run(tick);
    EXPECT_EQ(b.orders().size(), c.orders) << c.name;
    if (!c.mounts) {
      EXPECT_FALSE(b.fights().fighters.contains(1)) << c.name;
      if (c.orders == 1) {
        EXPECT_TRUE(std::holds_alternative<people::SummonOrder>(b.orders()[0].values)) << c.name;
      }
      continue;
    }
    // The horse takes the first fresh id, the rider the next.
    EXPECT_EQ(b.fights().fighters.at(1), next + 1) << c.name;
    EXPECT_EQ(b.fights().rider_horses.at(next), -1) << c.name;
    EXPECT_EQ(b.hunt().riders.at(1).mounted, 1) << c.name;
    EXPECT_TRUE(b.hunt().rode_out.contains(1)) << c.name;
    EXPECT_EQ(std::get<people::HoldOrder>(b.orders()[0].values).holder, next + 1) << c.name;
    const ov_ecs::Entity horse = b.w.entity(next);
    const ov_ecs::Entity rider = b.w.entity(next + 1);
    EXPECT_EQ(b.w.get<riding::Horse>(horse).rider, next + 1) << c.name;
    EXPECT_EQ(b.w.get<riding::Horse>(horse).mode, riding::kModeRidden) << c.name;
    EXPECT_EQ(b.w.get<riding::Reins>(horse), riding::Reins{}) << c.name;
    // The horse's home is the stable it was taken from, marked as a rider's horse, not a stall horse.
    const std::optional<riding::HorseStall>& home = b.w.get<riding::Horse>(horse).stall;
    ASSERT_TRUE(home.has_value()) << c.name;
    EXPECT_EQ(home->building, 1u) << c.name;
    EXPECT_DOUBLE_EQ(home->x, -20.0 + c.off) << c.name;
    EXPECT_DOUBLE_EQ(home->z, 34.2) << c.name;
    EXPECT_FALSE(home->taken) << c.name;
    EXPECT_TRUE(home->reserved) << c.name;
    EXPECT_EQ(b.w.get<riding::Rider>(rider).horse, next) << c.name;
    const PersonFight& pf = b.w.get<PersonFight>(rider);
    EXPECT_EQ(pf.mode, kModeMounted) << c.name;
    EXPECT_EQ(pf.horse, next) << c.name;
    EXPECT_EQ(pf.target, b.player) << c.name;
    EXPECT_EQ(pf.flank, 1.0) << c.name;
    EXPECT_EQ(b.w.get<RiderWay>(rider), RiderWay{}) << c.name;
    EXPECT_DOUBLE_EQ(b.w.get<components::Body>(rider).heading, 3.0) << c.name;
    EXPECT_DOUBLE_EQ(b.w.get<components::Health>(rider).current, 150.0) << c.name;
    const auto calls = b.w.sent<events::PersonCall>();
    ASSERT_EQ(calls.size(), 1u) << c.name;
    EXPECT_EQ(calls[0].text, std::optional<std::string_view>("After them!")) << c.name;
    EXPECT_EQ(calls[0].speaker, 1u) << c.name;
    EXPECT_EQ(calls[0].body, b.player) << c.name;
  }
}

TEST(MountedRiders, AGoneWatchmanLosesHisPostAndAFightingOneKeepsIt) {
  RidersBench b(true, false, 200.0);
  const std::uint64_t tick = b.hunt_tick(100);
  b.start_hunt(static_cast<std::int64_t>(tick), 1);
  b.hunt().riders[0] = law::RiderPost{.x = -20.0, .z = 34.2};
  b.hunt().riders[1] = law::RiderPost{.x = -20.0, .z = 34.2};
  b.person(0).gone = 1;
  b.person(1).x = -20.0;
  b.person(1).z = 34.2;
  b.w.world().resource_mut<Fights>().fighters[1] = 999;
  b.run(tick);
  EXPECT_FALSE(b.hunt().riders.contains(0));
  EXPECT_TRUE(b.hunt().riders.contains(1));
  EXPECT_EQ(b.hunt().riders.at(1).mounted, 0);
  EXPECT_TRUE(b.orders().empty());
}

TEST(MountedRiders, RiderHealthGrowsWithPlayersForEveryClass) {
  EXPECT_DOUBLE_EQ(rider_health(0, 3), 240.0);
  EXPECT_DOUBLE_EQ(rider_health(1, 3), 128.0);
  EXPECT_DOUBLE_EQ(rider_health(2, 1), 45.0);
  EXPECT_DOUBLE_EQ(rider_health(0, 0), 150.0);

  // Today's wounds cap the health the watchman mounts with; yesterday's do not.
  for (const std::uint32_t day : {4u, 3u}) {
    RidersBench b(true, false, 200.0);
    b.w.world().resource_mut<DayClock>().day = 4;
    b.w.world().resource_mut<Fights>().wounds_today[1] = TodaysWound{.health = 37.0, .day = day};
    const std::uint64_t tick = b.hunt_tick(100);
    b.start_hunt(static_cast<std::int64_t>(tick), 1);
    b.hunt().riders[1] = law::RiderPost{.x = -20.0, .z = 34.2};
    b.person(1).x = -20.0;
    b.person(1).z = 34.2;
    b.run(tick);
    const ov_ecs::Entity rider = b.w.entity(b.fights().fighters.at(1));
    EXPECT_DOUBLE_EQ(b.w.get<components::Health>(rider).current, day == 4 ? 37.0 : 150.0);
    EXPECT_DOUBLE_EQ(b.w.get<components::Health>(rider).maximum, 150.0);
  }
}

TEST(MountedRiders, AnIdleHorseGoesAfter930Ticks) {
  RidersBench b(true, false, 200.0);
  const std::uint32_t horse_id = spawn_horse(b.w.world(), 10.0, 10.0, 0.0);
  b.w.world().resource_mut<Fights>().rider_horses[horse_id] = -1;
  std::int64_t first_idle = -2;
  for (std::uint64_t tick = 11; tick <= 11 + 930; tick += 30) {
    b.run(tick);
    if (first_idle == -2) first_idle = b.fights().rider_horses.at(horse_id);
    const bool present = b.w.world().resource<ids::Ids>().map.contains(horse_id);
    EXPECT_EQ(present, tick < 11 + 930) << tick;
  }
  EXPECT_EQ(first_idle, 11);
  EXPECT_FALSE(b.fights().rider_horses.contains(horse_id));
}

TEST(MountedRiders, AHorseStaysWhileInUse) {
  struct Case {
    const char* name;
    double player_x;  // the owner stands at (player_x, 10)
    bool ridden;
    bool hunted_town;
    bool kept;
  };
  const Case cases[] = {
      {"idle, owner far", 130.5, false, false, false},
      {"owner within 120 m", 129.5, false, false, true},
      {"ridden", 130.5, true, false, true},
      {"its town still hunts", 130.5, false, true, true},
  };
  for (const Case& c : cases) {
    RidersBench b(true, false, c.player_x, 10.0);
    const std::uint32_t horse_id = spawn_horse(b.w.world(), 10.0, 10.0, 0.0);
    riding::Horse& horse = b.w.get<riding::Horse>(b.w.entity(horse_id));
    horse.owner = b.player;
    horse.stall = riding::HorseStall{.place = 0, .building = 1, .x = 10.0, .z = 10.0};
    if (c.ridden) horse.rider = 12345;
    if (c.hunted_town) b.start_hunt(0, 1);
    b.w.world().resource_mut<Fights>().rider_horses[horse_id] = 11;
    b.run(11 + 930);
    EXPECT_EQ(b.w.world().resource<ids::Ids>().map.contains(horse_id), c.kept) << c.name;
    if (c.kept) {
      EXPECT_EQ(b.fights().rider_horses.at(horse_id), -1) << c.name;
    }
  }
}

TEST(MountedRiders, HuntsOfNoPlayerAreLeftAlone) {
  RidersBench b(true, false, 200.0);
  law::Hunt h;
  h.place = 0;
  b.w.world().resource_mut<law::Law>().records[0].hunt = h;
  for (std::uint64_t tick = 100; tick < 110; ++tick) b.run(tick);
  EXPECT_EQ(b.w.world().resource<law::Law>().records.at(0).hunt->form, 0);
  EXPECT_TRUE(b.orders().empty());
}

}  // namespace riders_cases
}  // namespace ov_sim::systems::fighters::mounted
