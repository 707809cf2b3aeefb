/*
 * Checks `client_view` against worlds whose components and resources are set by hand, so that an
 * expected field can be traced to one input. `ViewWorld` spawns beings, enters them in the id map
 * and keeps one record that is refilled by each `take`. `ReplicaPair` builds a host and a replica
 * world, applies a recorded snapshot to the replica and lets tests compare the two views or alter
 * the replica state in place. The remaining cases pin what a maintainer could easily break: list
 * order, reuse of storage, and the stops on a missing resource or a lost being.
 */
#include "ov_sim/view/client_view.hpp"

#include "ov_base/testing/counting_new.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/net/replica/remote.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica/world_lists.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/records/climb.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/hunter.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/systems/graves.hpp"
#include "ov_sim/testing/recorded_snapshots.hpp"
#include "ov_sim/testing/view_host.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace ov_sim::view {
namespace client_view_cases {

namespace items = ov_rules::items;
using components::Body;
using components::Kind;

// A fresh simulation world in which tests set beings down by hand with the components they name.
struct ViewWorld {
  // `world` refers into `sim`, so `sim` has to be declared first. No test here steps this
  // simulation; what a snapshot shows is what new_simulation made plus what the test set.
  Simulation sim = new_simulation(OptionsRecord{.seed = 0xC11E, .options = {}});
  ov_ecs::World& world = sim.world;
  ClientView view;

  // A being of `kind` with id `id`, standing at x, with the further components `extra`.
  template <class... Cs>
  ov_ecs::Entity being(std::uint32_t id, std::uint8_t kind, double x, Cs... extra) {
    // The spawn alone would not make the being visible, because `client_view` finds beings through
    // the id map. Giving an id twice would point the map at the newer being and leave the older
    // one unlisted.
    const ov_ecs::Entity e = world.spawn(components::Id{id}, Kind{kind}, Body{.x = x, .radius = 0.4}, extra...);
    world.resource_mut<ids::Ids>().map[id] = e;
    return e;
  }

  // Refills the same record each time, so a reference from an earlier call shows the newest
  // snapshot. A test that needs the old values has to copy them first.
  const ClientView& take() {
    client_view(world, view);
    return view;
  }

  // The view of `id` in the last snapshot; fails the test when it is missing.
  const EntityView& of(std::uint32_t id) {
    const auto it =
        std::find_if(view.entities.begin(), view.entities.end(), [&](const EntityView& v) { return v.id == id; });
    // EXPECT_NE records the failure and goes on, so the function still has to return some view;
    // the first one stands in.
    EXPECT_NE(it, view.entities.end()) << "no view of " << id;
    return it == view.entities.end() ? view.entities.front() : *it;
  }

  bool listed(std::uint32_t id) const {
    return std::any_of(view.entities.begin(), view.entities.end(), [&](const EntityView& v) { return v.id == id; });
  }

  // Sets the counter directly without running a tick, so nothing else in the world moves along
  // with the time.
  std::int64_t tick_to(std::uint64_t ticks) {
    world.resource_mut<SimClock>().ticks = ticks;
    return static_cast<std::int64_t>(ticks);
  }
};

std::vector<std::uint32_t> ids_of(const std::vector<EntityView>& views) {
  std::vector<std::uint32_t> out;
  for (const EntityView& v : views) out.push_back(v.id);
  return out;
}

// No being is entered in the map here, while the resources get one or two records each. An early
// exit on an empty id map inside `client_view` would fail this test.
TEST(ClientView, AnEmptyIdMapGivesNoEntitiesWhileTheOtherListsStillFill) {
  ViewWorld w;
  w.world.resource_mut<belongings::Loot>().list = {{.x = 1.0, .id = 40, .kind = items::kSword3}};
  w.world.resource_mut<belongings::Chests>().list = {{.x = 2.0, .id = 41}};
  w.world.resource_mut<boating::Boats>().list = {{.x = 3.0, .number = 0}, {.x = 4.0, .number = 1}};
  w.world.resource_mut<systems::graves::Graves>().graves = {{.x = 5.0, .serial = 1}};
  w.world.resource_mut<DayClock>().day = 6;
  w.tick_to(90);
  const ClientView& v = w.take();
  EXPECT_TRUE(v.entities.empty());
  EXPECT_EQ(v.loot.size(), 1u);
  EXPECT_EQ(v.chests.size(), 1u);
  EXPECT_EQ(v.boats.size(), 2u);
  EXPECT_EQ(v.graves.size(), 1u);
  EXPECT_EQ(v.tick, 90);
  EXPECT_EQ(v.day, 6u);
}

TEST(ClientView, EntitiesAscendByIdAndNeedBothKindAndBody) {
  ViewWorld w;
  // Spawned out of id order: the id map, not the world's tables, gives the order.
  w.being(9, components::kKindPlayer, 9.0);
  w.being(3, components::kKindHorse, 3.0);
  w.being(5, components::kKindSkeleton, 5.0);
  // Beings 7 and 4 are entered in the id map by hand, since the helper would give them both parts.
  // One lacks Kind and the other Body; both must be missing from the result without stopping the
  // program.
  const ov_ecs::Entity no_kind = w.world.spawn(components::Id{7}, Body{});
  w.world.resource_mut<ids::Ids>().map[7] = no_kind;
  const ov_ecs::Entity no_body = w.world.spawn(components::Id{4}, Kind{components::kKindWolf});
  w.world.resource_mut<ids::Ids>().map[4] = no_body;
  const ClientView& v = w.take();
  // Ids 3, 5 and 9 were spawned as 9, 3, 5, so a list in spawn order would fail here.
  EXPECT_EQ(ids_of(v.entities), (std::vector<std::uint32_t>{3, 5, 9}));
  EXPECT_EQ(w.of(5).pos[0], 5.0);
}

TEST(ClientView, BodyAndPlainComponentsAreCopiedWithTheirDefaults) {
  ViewWorld w;
  w.being(1, components::kKindPlayer, 0.0);
  const ov_ecs::Entity e =
      w.being(2, components::kKindPlayer, 0.0, components::Player{.pitch = 0.3},
              components::Health{.current = 40.0, .maximum = 90.0},
              systems::collision::Footing{
                  .water_depth = 0.7, .swimming = true, .in_mud = true, .in_cave = 1, .slipping = true});
  *w.world.get_mut<Body>(e) = {
      .x = 1, .y = 2, .z = 3, .vx = 3, .vy = -9, .vz = 4, .heading = 0.5, .radius = 0.3, .on_ground = 1};
  w.take();
  // Being 1 has only Id, Kind and Body. `kNoPart` in the state bytes is what tells an absent part
  // from a part whose state is 0.
  const EntityView& bare = w.of(1);
  EXPECT_EQ(bare.player_value, 0.0);
  EXPECT_EQ(bare.health, (std::array<double, 2>{0.0, 0.0}));
  EXPECT_EQ(bare.state, kNoPart);
  EXPECT_EQ(bare.foe_state, kNoPart);
  EXPECT_EQ(bare.horse_state, kNoPart);
  EXPECT_EQ(bare.climb_state, kNoPart);
  const EntityView& full = w.of(2);
  // The Body was replaced after the spawn with a different value in nearly every field, so a
  // swapped coordinate or velocity would show.
  EXPECT_EQ(full.pos, (std::array<double, 3>{1, 2, 3}));
  EXPECT_EQ(full.vel, (std::array<double, 3>{3, -9, 4}));
  EXPECT_EQ(full.speed, 5.0);  // the ground speed leaves the fall out
  EXPECT_EQ(full.body_flag, 1);
  EXPECT_EQ(full.player_value, 0.3);
  EXPECT_EQ(full.health, (std::array<double, 2>{40.0, 90.0}));
  EXPECT_EQ(full.footing_value, 0.7);
  // The footing also had `in_mud` set, which the view doesn't carry; the three bytes checked are
  // swimming, in cave and slipping.
  EXPECT_EQ((std::array{full.footing_b2, full.footing_b4, full.footing_b5}), (std::array<std::uint8_t, 3>{1, 1, 1}));
}

TEST(ClientView, LooksCodeFoldsTheWornGearOfABeingThatFights) {
  // The code packs the worn places into bit fields, so each case fills at most one place and
  // expects that place's bits alone. Kind 4 at bit 10 is 4096, and the same charm in the second
  // trinket place is 32768, which shows that the two places don't share bits.
  struct Case {
    const char* name;
    std::optional<std::pair<items::WornPlace, items::ItemKind>> worn;  // none: no Gear at all
    std::uint32_t code;
  };
  const Case cases[] = {
      {"Combat without Gear", std::nullopt, 0},
      {"sword3 in the first place: tier 3 at bits 0-1", std::pair{items::WornPlace::Sword, items::kSword3}, 3},
      {"frostCharm in the first trinket place: 4 at bits 10-12",
       std::pair{items::WornPlace::Trinket1, items::kFrostCharm}, 4u << 10},
      {"frostCharm in the second trinket place: 4 at bits 13-15",
       std::pair{items::WornPlace::Trinket2, items::kFrostCharm}, 4u << 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each case keeps the gear of one case from reaching the next.
    ViewWorld w;
    const ov_ecs::Entity e = w.being(1, components::kKindPlayer, 0.0, fighting::Combat{});
    // The first case inserts no Gear at all, which must read the same as gear with nothing worn:
    // code 0.
    if (c.worn) {
      fighting::Gear gear;
      gear.worn[static_cast<std::size_t>(c.worn->first)] = c.worn->second;
      w.world.insert(e, std::move(gear));
    }
    w.take();
    EXPECT_EQ(w.of(1).looks_code, c.code);
  }
  // Gear without Combat shows nothing.
  ViewWorld w;
  fighting::Gear gear;
  gear.worn[0] = items::kSword3;
  w.being(1, components::kKindPerson, 0.0, std::move(gear));
  w.take();
  EXPECT_EQ(w.of(1).looks_code, 0u);
}

// All six beings get the same Foe with level 12, so the kind alone decides whether the mark
// appears.
TEST(ClientView, FoeMarkOnlyForSkeletonsWolvesAndBears) {
  struct Case {
    std::uint8_t kind;
    bool marked;
  };
  for (const Case c : {Case{components::kKindSkeleton, true}, Case{components::kKindWolf, true},
                       Case{components::kKindBear, true}, Case{components::kKindHorse, false},
                       Case{components::kKindFighter, false}, Case{components::kKindPerson, false}}) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    ViewWorld w;
    fighting::Foe foe;
    foe.foe_level = 12;
    w.being(1, c.kind, 0.0, foe);
    w.take();
    // The unmarked kinds are compared with an empty optional, not with 0, because 0 would be read
    // as a level.
    EXPECT_EQ(w.of(1).foe_mark, c.marked ? std::optional<std::uint32_t>(12) : std::nullopt);
  }
}

// The sound's voice and size bytes follow the kind: no voice for a skeleton, a beast's for a horse, large
// only for a bear.
TEST(ClientView, VoiceAndSizeBytesFollowTheKind) {
  struct Case {
    std::uint8_t kind;
    std::uint8_t voice;
    std::uint8_t size;
  };
  for (const Case c : {Case{components::kKindPlayer, 0, 0}, Case{components::kKindPerson, 0, 0},
                       Case{components::kKindSkeleton, 2, 0}, Case{components::kKindHorse, 1, 0},
                       Case{components::kKindFighter, 0, 0}, Case{components::kKindWolf, 0, 0},
                       Case{components::kKindBear, 0, 1}}) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    ViewWorld w;
    // The being has no component beyond the usual three, so voice and size can come only from the
    // kind code.
    w.being(1, c.kind, 0.0);
    w.take();
    EXPECT_EQ(w.of(1).voice, c.voice);
    EXPECT_EQ(w.of(1).size, c.size);
  }
}

TEST(ClientView, CombatPartComesFromCombatAndOnlyWithoutItFromTheFoe) {
  ViewWorld w;
  // The same Foe goes to all three beings below. Burn and root are set while slow and hold keep
  // their defaults, so the flag array must read {1, 0, 0, 1}; a mixed-up order of the four times
  // would give another pattern.
  fighting::Foe foe;
  foe.state = fighting::kFoeWindUp;
  foe.state_time = 0.25;
  foe.state_length = 0.75;
  foe.guard = 1;
  foe.burn_time = 1.0;
  foe.root_time = 2.0;
  foe.knockback_time = 0.1;
  w.being(1, components::kKindSkeleton, 0.0, foe);
  fighting::Combat combat;
  combat.state = 3;
  combat.state_time = 0.5;
  combat.state_duration = 1.5;
  combat.charge = 0.4;
  combat.combo = 2;
  combat.blocking = true;
  combat.weapon = 1;
  combat.next_weapon = 2;
  combat.sheathed = true;
  combat.drawing = true;
  combat.crouching = true;
  combat.sprinting = true;
  // This being has both parts, with different times in each: 0.25 and 0.75 in the Foe, 0.5 and 1.5
  // in the Combat. The times in its view therefore tell which part was read.
  w.being(2, components::kKindFighter, 0.0, foe, combat);
  w.being(3, components::kKindWolf, 0.0, foe, systems::life::hunters::Hunter{.charge = true});
  w.take();

  // Without Combat the foe fields are filled and the combat state stays at `kNoPart`.
  const EntityView& bare_foe = w.of(1);
  EXPECT_EQ(bare_foe.state, kNoPart);
  EXPECT_EQ(bare_foe.foe_state, fighting::kFoeWindUp);
  EXPECT_EQ(bare_foe.act_time, (std::array<double, 2>{0.25, 0.75}));
  EXPECT_EQ(bare_foe.foe_b, 1);
  EXPECT_EQ(bare_foe.foe_flags, (std::array<std::uint8_t, 4>{1, 0, 0, 1}));
  EXPECT_EQ(bare_foe.foe_busy, 1);

  const EntityView& fighter = w.of(2);
  EXPECT_EQ(fighter.state, 3);
  // Although the fighter has a Foe, its foe state stays at `kNoPart` and the guard, flag and
  // knockback bytes stay 0: the Combat part ends the filling before the Foe is looked at.
  EXPECT_EQ(fighter.foe_state, kNoPart);
  EXPECT_EQ(fighter.act_time, (std::array<double, 2>{0.5, 1.5}));
  EXPECT_EQ(fighter.act_value, 0.4);
  EXPECT_EQ(fighter.foe_b, 0);
  EXPECT_EQ(fighter.foe_flags, (std::array<std::uint8_t, 4>{}));
  EXPECT_EQ(fighter.foe_busy, 0);
  // The weapon and the next weapon are given different numbers, 1 and 2, so that exchanging bytes
  // 15 and 16 would fail. The booleans are all set and must arrive as 1.
  EXPECT_EQ((std::array{fighter.combat_b4, fighter.combat_b9, fighter.combat_b15, fighter.combat_b16,
                        fighter.combat_b17, fighter.combat_b19, fighter.combat_b20, fighter.combat_b21}),
            (std::array<std::uint8_t, 8>{2, 1, 1, 2, 1, 1, 1, 1}));

  EXPECT_EQ(w.of(3).combat_b4, 1);  // a hunter's act byte stands in for the combo
}

TEST(ClientView, MindFlagOnlyForASkeletonGoingHome) {
  struct Case {
    std::uint8_t kind;
    std::uint8_t alert;
    std::uint8_t flag;
  };
  // The flag needs both a skeleton and alert 2. The second and third cases break one condition
  // each.
  for (const Case c : {Case{components::kKindSkeleton, 2, 1}, Case{components::kKindSkeleton, 1, 0},
                       Case{components::kKindWolf, 2, 0}}) {
    ViewWorld w;
    w.being(1, c.kind, 0.0, fighting::Mind{.alert = c.alert});
    w.take();
    EXPECT_EQ(w.of(1).mind_flag, c.flag) << int{c.kind} << " " << int{c.alert};
  }
}

TEST(ClientView, PartnerIsTheRiddenHorseElseTheHorsesRider) {
  struct Case {
    const char* name;
    std::optional<riding::Rider> rider;
    std::optional<std::uint32_t> horse_rider;  // none: no Horse
    std::uint32_t partner;
  };
  // The second case sets both parts with different ids, 8 and 6, to show which one wins. The third
  // keeps the Rider but with horse 0, which must count as not riding and let the Horse's rider
  // through.
  const Case cases[] = {
      {"a rider on its horse", riding::Rider{.horse = 8}, std::nullopt, 8},
      {"the Rider's horse wins over the Horse's rider", riding::Rider{.horse = 8}, 6, 8},
      {"Rider horse 0 with Horse: the Horse's rider", riding::Rider{.horse = 0}, 6, 6},
      {"a horse without Rider", std::nullopt, 6, 6},
      {"neither", std::nullopt, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewWorld w;
    // The kind is a horse in all cases, even for the plain rider, because the partner depends on
    // the components and not on the kind.
    const ov_ecs::Entity e = w.being(1, components::kKindHorse, 0.0);
    if (c.rider) w.world.insert(e, *c.rider);
    if (c.horse_rider) {
      riding::Horse horse;
      horse.rider = *c.horse_rider;
      w.world.insert(e, std::move(horse));
    }
    w.take();
    EXPECT_EQ(w.of(1).partner, c.partner);
  }
}

TEST(ClientView, HorsePartCopiesTheHorseAndShowsTheSideStepOnlyWhileItRuns) {
  ViewWorld w;
  riding::Horse running;
  running.mode = riding::kModeRidden;
  running.speed = 6.5;
  running.turn_rate = -0.25;
  running.sidestep_timer = 0.2;
  running.sidestep_side = -1.0;
  running.passenger = 17;
  running.shown_gait = -1;
  // Copied once `running` is complete, so the timer is the only difference between the two horses.
  // The side of -1.0 is still in the copy and must be hidden by the timer alone.
  riding::Horse cooling = running;
  cooling.sidestep_timer = -0.4;
  // The Rider names no horse but has `passenger` set. `rider_b` must be 1 all the same, as it
  // doesn't depend on `horse`.
  w.being(1, components::kKindHorse, 0.0, running, riding::Rider{.horse = 0, .passenger = true});
  w.being(2, components::kKindHorse, 0.0, cooling);
  w.take();
  const EntityView& v = w.of(1);
  EXPECT_EQ(v.horse_state, riding::kModeRidden);
  EXPECT_EQ(v.horse_pair, (std::array<double, 2>{6.5, -0.25}));
  EXPECT_EQ(v.horse_value, -1.0);
  EXPECT_EQ(v.horse_u32, 17u);
  EXPECT_EQ(v.horse_b, 255);  // backing
  EXPECT_EQ(v.rider_b, 1);
  EXPECT_EQ(w.of(2).horse_value, 0.0);
}

TEST(ClientView, ClimbPartByMoveKind) {
  using namespace systems::climb;
  // An entry gives the move and then the expected state, progress, heading and the three plain
  // climb values, in that order.
  struct Case {
    const char* name;
    std::optional<ClimbMove> move;
    std::uint8_t state;
    double progress, heading, a, b, c;
  };
  const double kQuarter = 1.5707963267948966;
  // Headings follow atan2(-x, -z). For the vault, x is 0 and z is 1, so this is atan2(-0.0, -1.0),
  // which is -pi and not pi because of the negative zero. The mantle's x of -1 gives atan2(1, 0),
  // a quarter turn to the positive side, and the wall's normal x of 1 gives the negative one.
  const Case cases[] = {
      {"not climbing", std::nullopt, kNoPart, 0, 0, 0, 0, 0},
      {"a vault half done, going -z", ClimbMove{.kind = Vault{.top = 1.2, .dir_z = 1.0, .duration = 0.8}, .time = 0.4},
       0, 0.5, -3.141592653589793, 1.2, 0, 0},
      {"a mantle past its duration", ClimbMove{.kind = Mantle{.top = 2.0, .dir_x = -1.0, .duration = 0.5}, .time = 0.9},
       1, 1.0, kQuarter, 2.0, 0, 0},
      {"a move without a duration counts as done", ClimbMove{.kind = Vault{.top = 1.0, .dir_z = -1.0}}, 0, 1.0, 0.0,
       1.0, 0, 0},
      {"a ladder",
       ClimbMove{.kind = Ladder{.bottom_y = 1.0, .top_y = 4.5, .normal_z = -1.0, .progress = 0.3}, .time = 2.0}, 2, 0.3,
       0.0, 4.5, 3.5, 2.0},
      {"a wall climb", ClimbMove{.kind = WallClimb{.normal_x = 1.0, .wall_top = 6.0}}, 3, 0.0, -kQuarter, 6.0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewWorld w;
    // The being has a Climber even in the first case; only the move inside it is missing, and that
    // must leave the state at `kNoPart`.
    w.being(1, components::kKindPlayer, 0.0, Climber{.climb = c.move});
    w.take();
    const EntityView& v = w.of(1);
    EXPECT_EQ(v.climb_state, c.state);
    EXPECT_DOUBLE_EQ(v.climb_progress, c.progress);
    EXPECT_DOUBLE_EQ(v.climb_heading, c.heading);
    // Only the ladder fills the second and third values: 4.5 - 1.0 = 3.5 for its height, and its
    // move time of 2.0. The other moves must leave both at 0.
    EXPECT_EQ((std::array{v.climb_a, v.climb_b, v.climb_c}), (std::array{c.a, c.b, c.c}));
  }
}

TEST(ClientView, AboardAndSocialParts) {
  ViewWorld w;
  w.being(1, components::kKindPlayer, 0.0, boating::Aboard{.boat = 3, .aboard = 1, .seat = 1},
          belongings::Social{.act = 4, .act_seq = 5});
  // The second being still names boat 3 and seat 1 but isn't aboard, so neither may appear in its
  // view. Its Social holds the default act, which must count as none.
  w.being(2, components::kKindPlayer, 0.0, boating::Aboard{.boat = 3, .aboard = 0, .seat = 1}, belongings::Social{});
  w.take();
  const EntityView& on = w.of(1);
  EXPECT_EQ((std::array{on.aboard, on.aboard_id}), (std::array<std::uint32_t, 2>{1, 3}));
  EXPECT_EQ(on.aboard_b, 1);
  EXPECT_EQ(on.social, 1);
  EXPECT_EQ(on.social_code, 0x55);  // act 4 + 1 in bits 0-3, the sequence 5 in bits 4-6
  const EntityView& off = w.of(2);
  EXPECT_EQ((std::array{off.aboard, off.aboard_id}), (std::array<std::uint32_t, 2>{0, 0}));
  EXPECT_EQ(off.aboard_b, 0);
  EXPECT_EQ(off.social, 0);
}

TEST(ClientView, ARemoteViewIsCopiedWholeOverTheComponents) {
  ViewWorld w;
  // The sent view differs from the being's own components in kind and position, so any field taken
  // from the components would break the comparison below. Its id equals the key in the id map,
  // which is what lets `of` find it.
  EntityView sent;
  sent.id = 6;
  sent.kind = components::kKindWolf;
  sent.pos = {7.0, 8.0, 9.0};
  sent.foe_mark = 3;
  w.being(6, components::kKindPlayer, 1.0, net::replica::Remote{.view = sent});
  w.take();
  EXPECT_EQ(w.of(6), sent);
}

TEST(ClientView, LootAgesAndSacksNeverDo) {
  struct Case {
    items::ItemKind kind;
    double timer;
    std::uint8_t old;
  };
  ViewWorld w;
  // A sword counts as old only past 110: 110.5 sets the byte and exactly 110.0 doesn't. The sack's
  // 5000 is far beyond that limit and must still read 0.
  const Case cases[] = {{items::kSword3, 110.5, 1}, {items::kSword3, 110.0, 0}, {items::kSack, 5000.0, 0}};
  for (std::uint32_t i = 0; i < std::size(cases); ++i) {
    w.world.resource_mut<belongings::Loot>().list.push_back(
        {.x = 1.0 * i, .timer = cases[i].timer, .id = 50 + i, .kind = cases[i].kind});
  }
  const ClientView& v = w.take();
  ASSERT_EQ(v.loot.size(), std::size(cases));
  for (std::uint32_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(v.loot[i].old, cases[i].old) << i;
    EXPECT_EQ(v.loot[i].id, 50 + i);
  }
}

TEST(ClientView, PickedListsOnlyWhatIsTakenPastTheTick) {
  ViewWorld w;
  w.tick_to(100);
  // At tick 100 an entry that runs until 101 is still taken, while those until 100 and 99 are
  // over, so the limit itself is already free. The entries are written out of id order and the
  // result is expected in ascending order.
  w.world.resource_mut<belongings::Picked>().until = {{12, 101}, {3, 100}, {9, 99}, {30, 4000}};
  EXPECT_EQ(w.take().picked, (std::vector<std::uint32_t>{12, 30}));
}

TEST(ClientView, GraveRiseFollowsItsFuneral) {
  struct Case {
    const char* name;
    std::optional<systems::graves::Funeral> funeral;
    double rise;
  };
  // With the tick at 10000, a ceremony since 9400 has run 600 of its 1,200 ticks and gives 0.5;
  // one since 8500 would give 1.25 and is held at 1. The gathering case has a start well in the
  // past, so its 0 must come from the ceremony byte and not from the time.
  const Case cases[] = {
      {"no funeral", std::nullopt, 1.0},
      {"gathering", systems::graves::Funeral{.attendees = {}, .since = 9000, .serial = 1, .ceremony = 0}, 0.0},
      {"ceremony begun 600 ticks ago",
       systems::graves::Funeral{.attendees = {}, .since = 9400, .serial = 1, .ceremony = 1}, 0.5},
      {"ceremony begun 1500 ticks ago",
       systems::graves::Funeral{.attendees = {}, .since = 8500, .serial = 1, .ceremony = 1}, 1.0},
      {"ceremony begun at the tick",
       systems::graves::Funeral{.attendees = {}, .since = 10000, .serial = 1, .ceremony = 1}, 0.0},
      {"another grave's funeral", systems::graves::Funeral{.attendees = {}, .since = 9400, .serial = 2, .ceremony = 1},
       1.0},
      // A replica's funeral tick is the server's word: no difference may overflow.
      {"a funeral tick at the far past",
       systems::graves::Funeral{
           .attendees = {}, .since = std::numeric_limits<std::int64_t>::min(), .serial = 1, .ceremony = 1},
       1.0},
      {"a funeral tick at the far future",
       systems::graves::Funeral{
           .attendees = {}, .since = std::numeric_limits<std::int64_t>::max(), .serial = 1, .ceremony = 1},
       0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewWorld w;
    w.tick_to(10000);
    auto& graves = w.world.resource_mut<systems::graves::Graves>();
    graves.graves = {{.x = 1, .y = 2, .z = 3, .heading = 0.5, .serial = 1, .seed = 77, .day = 4, .marker = 2}};
    if (c.funeral) graves.funerals.push_back(*c.funeral);
    const ClientView& v = w.take();
    ASSERT_EQ(v.graves.size(), 1u);
    // The whole record is compared, so the case also fails if a place, seed, day or marker of the
    // grave is lost or exchanged.
    EXPECT_EQ(v.graves[0], (GraveView{.x = 1,
                                      .y = 2,
                                      .z = 3,
                                      .heading = 0.5,
                                      .grave_rise = c.rise,
                                      .serial = 1,
                                      .seed = 77,
                                      .day = 4,
                                      .marker = 2}));
  }
}

TEST(ClientView, BoatsKeepResourceOrderWithTheirIndex) {
  ViewWorld w;
  // The numeric fields that describe the pose and motion all differ, so two exchanged members
  // would be noticed. The record and the view order their members differently, which makes the
  // check worth having.
  boating::Boat first{.x = 1,
                      .y = 2,
                      .z = 3,
                      .heading = 0.1,
                      .pitch = 0.2,
                      .roll = 0.3,
                      .vx = 4,
                      .vz = 5,
                      .turn_rate = 6,
                      .vy = 7,
                      .seats = {11, 0},
                      .phase = 1.25,
                      .number = 0,
                      .oars_idle = true};
  boating::Boat second{.x = -8, .number = 1};
  w.world.resource_mut<boating::Boats>().list = {first, second};
  const ClientView& v = w.take();
  ASSERT_EQ(v.boats.size(), 2u);
  EXPECT_EQ(v.boats[0], (BoatView{.pos = {1, 2, 3},
                                  .heading = 0.1,
                                  .pitch = 0.2,
                                  .roll = 0.3,
                                  .vx = 4,
                                  .vz = 5,
                                  .turn_rate = 6,
                                  .vy = 7,
                                  .phase = 1.25,
                                  .seats = {11, 0},
                                  .index = 0,
                                  .oars_idle = 1}));
  // The second boat proves that order is kept: its view must be second and carry number 1.
  EXPECT_EQ(v.boats[1].pos[0], -8.0);
  EXPECT_EQ(v.boats[1].index, 1u);
}

TEST(ClientView, ClockWavesAndDayAreCopied) {
  ViewWorld w;
  // The tick count and the day phase are unrelated numbers here, and the day number comes from
  // another resource. None of the three may be derived from another.
  w.world.resource_mut<SimClock>() = {.ticks = 1234, .day_phase = 0.23};
  w.world.resource_mut<DayClock>().day = 17;
  auto& waves = w.world.resource_mut<boating::WaterWaves>();
  waves.direction = {0.6, -0.8};
  waves.strength = 0.4;
  waves.stamp = 41.1;
  const ClientView& v = w.take();
  EXPECT_EQ(v.tick, 1234);
  EXPECT_EQ(v.days, 0.23);
  EXPECT_EQ(v.waves, (WavesView{.direction = {0.6, -0.8}, .strength = 0.4, .stamp = 41.1}));
  EXPECT_EQ(v.day, 17u);
}

TEST(ClientView, PersonsWildAnimalsAndBeastsComeFromTheirOwnTables) {
  ViewWorld w;
  auto realm = std::make_shared<ov_realm::Realm>();
  // The realm needs four persons so that the indices 1 and 3 used below lie within it.
  realm->persons.resize(4);
  auto& people = w.world.resource_mut<systems::people::People>();
  people.views_realm = realm;
  for (std::uint32_t index : {1u, 3u}) {
    systems::people::Person p;
    p.realm_index = index;
    p.x = 10.0 * index;
    p.ground_y = 2.0;
    people.persons.push_back(p);
  }
  people.persons.back().held = 1;  // a held person is left out
  // The maps are keyed by id, and the new animal and beast get no id other than their keys. The
  // views are expected to show 8 and 9, so the id must be taken from the key.
  w.world.resource_mut<Wildlife>().animals[8].x = 4.0;
  w.world.resource_mut<Beasts>().beasts[9].from_x = 5.0;
  const ClientView& v = w.take();
  // Two persons were added, and the one with index 3 is held, which leaves one view.
  ASSERT_EQ(v.people.size(), 1u);
  EXPECT_EQ(v.people[0].realm_index, 1u);
  EXPECT_EQ(v.people[0].x, 10.0);
  ASSERT_EQ(v.wildlife.size(), 1u);
  EXPECT_EQ(v.wildlife[0].id, 8u);
  ASSERT_EQ(v.beasts.size(), 1u);
  EXPECT_EQ(v.beasts[0].id, 9u);
}

TEST(ClientView, ARefilledViewListsOnlyTheNewStateAndKeepsItsStorage) {
  ViewWorld w;
  for (std::uint32_t id = 1; id <= 5; ++id) w.being(id, components::kKindPlayer, 1.0 * id);
  w.world.resource_mut<belongings::Loot>().list = {{.id = 40}, {.id = 41}};
  w.take();
  // Pointer and capacity are noted after the first snapshot, when the list has grown to five. The
  // second has four beings and must fit into the same storage.
  const EntityView* storage = w.view.entities.data();
  const std::size_t capacity = w.view.entities.capacity();
  // The being is taken out of the world and out of the id map together. Leaving its id in the map
  // would stop the next snapshot.
  w.world.despawn(w.world.resource<ids::Ids>().map.at(2));
  w.world.resource_mut<ids::Ids>().map.erase(2);
  w.world.resource_mut<belongings::Loot>().list.pop_back();
  w.take();
  EXPECT_EQ(ids_of(w.view.entities), (std::vector<std::uint32_t>{1, 3, 4, 5}));
  EXPECT_EQ(w.view.loot.size(), 1u);
  // The same address and capacity show that the list was emptied and refilled, not replaced by a
  // new vector.
  EXPECT_EQ(w.view.entities.data(), storage);
  EXPECT_EQ(w.view.entities.capacity(), capacity);
}

TEST(ClientView, SnapshotsAfterTheFirstAllocateNothing) {
  ViewWorld w;
  for (std::uint32_t id = 1; id <= 40; ++id) {
    // The remainder runs through the codes 0 to 6, and the many parts make the filling pass
    // through most of its branches. A temporary container built in one of these would be counted
    // below.
    w.being(id, static_cast<std::uint8_t>(id % 7), 1.0 * id, fighting::Combat{}, fighting::Gear{}, fighting::Foe{},
            riding::Horse{}, systems::climb::Climber{.climb = systems::climb::ClimbMove{}},
            belongings::Social{.act = 1});
  }
  auto& world = w.world;
  for (std::uint32_t i = 0; i < 20; ++i) {
    world.resource_mut<belongings::Loot>().list.push_back({.id = 100 + i});
    world.resource_mut<belongings::Chests>().list.push_back({.id = 200 + i});
    world.resource_mut<belongings::Picked>().until[300 + i] = 1000;
    world.resource_mut<boating::Boats>().list.push_back({.number = i});
    world.resource_mut<systems::graves::Graves>().graves.push_back({.serial = i + 1});
  }
  // One funeral for the grave with serial 3 makes the search in the grave list do real work as
  // well.
  world.resource_mut<systems::graves::Graves>().funerals.push_back(
      {.attendees = {}, .since = 5, .serial = 3, .ceremony = 1});
  // The first snapshot may allocate, since the lists start empty. It must come before the count is
  // noted.
  w.take();
  const std::size_t before = ov_base::testing::allocations();
  for (int i = 0; i < 3; ++i) w.take();
  // The difference is taken over three snapshots, so even a single allocation in any of them fails
  // the test.
  EXPECT_EQ(ov_base::testing::allocations() - before, 0u);
  EXPECT_EQ(w.view.entities.size(), 40u);
}

TEST(ClientViewDeathTest, AMissingResourceStopsWithTheFrameworksMessage) {
  ViewWorld w;
  // The graves are the last list to be filled, so this removes a resource that is used late but
  // looked up at the start.
  w.world.remove_resource<systems::graves::Graves>();
  // The death test runs the statement in a child process, and the text is a regular expression:
  // `.*` allows for whatever the framework prints before the type's name.
  EXPECT_DEATH(w.take(), "Resource does not exist: .*Graves");
}

TEST(ClientViewDeathTest, AnIdWhoseBeingIsGoneStops) {
  ViewWorld w;
  const ov_ecs::Entity e = w.being(5, components::kKindPlayer, 0.0);
  // Only the world forgets the being; the id map keeps the entry for 5, and that mismatch is what
  // must be caught.
  w.world.despawn(e);
  EXPECT_DEATH(w.take(), "the being of id 5 is gone from the world");
}

// A host simulation and the replica world of its first player, the snapshot the host's writer wrote of it
// (ov_sim/testing/view_host.hpp) applied.
struct ReplicaPair {
  using Creatures = ov_sim::testing::ViewHost::Creatures;

  // The members below are set from `made`, so it has to be declared first. `host` is a reference
  // into it.
  ov_sim::testing::ViewHost made;
  Simulation& host = made.sim;
  std::uint32_t own = made.own;
  std::uint32_t other = made.other;
  std::uint32_t horse = made.horse;
  std::optional<Simulation> replica;
  ClientView view;

  explicit ReplicaPair(Creatures creatures = Creatures::None) : made(creatures) {
    // The replica is built from the host's own record and told which id is its player. That id
    // later decides whose view the correction moves.
    replica.emplace(net::replica::build_schedule(made.record, own));
    // The ground must be in place before the first `client_view`, which dereferences it for the
    // people list online as well.
    ground::insert_ground(replica->world, PlainWorld{});
    // The bytes come from a recording chosen by the kind of host, so the tick passed along has to
    // be that of the same host. The snapshot must be accepted as applied; otherwise the tests
    // below would look at an empty state.
    const auto bytes = ov_sim::testing::recorded_snapshot(ov_sim::testing::view_host_name(creatures));
    const auto tick = static_cast<std::uint32_t>(host.world.resource<SimClock>().ticks);
    EXPECT_EQ(net::replica::apply_snapshot(*replica, tick, 0, 0, bytes), net::replica::kApplied);
  }

  ov_ecs::Entity host_entity(std::uint32_t id) { return host.world.resource<ids::Ids>().map.at(id); }

  // The record of being `id` the host sent, as the replica holds it; fails the test when there is none.
  net::replica::RemoteBodyRecord sent(std::uint32_t id) {
    // Applied states sit in a ring, and the slot is the tick modulo the ring's size. The record is
    // returned by value, so it stays usable when the ring changes.
    const auto& replica_state = replica->world.resource<net::replica::Replica>();
    const auto& bodies = replica_state.ring[replica_state.last_tick % net::replica::kRingSize].bodies;
    const auto it = std::find_if(bodies.begin(), bodies.end(), [&](const auto& r) { return r.id == id; });
    EXPECT_NE(it, bodies.end()) << "the host sent no record of " << id;
    return it == bodies.end() ? net::replica::RemoteBodyRecord{} : *it;
  }
};

TEST(ClientViewReplica, RemoteBeingsShowTheViewTheServerSentAndTheOwnPlayerItsComponents) {
  ReplicaPair pair;
  client_view(pair.replica->world, pair.view);
  // The order own player, other player, horse is the order of their ids, and the tests below use
  // the positions 0, 1 and 2 on the strength of it.
  EXPECT_EQ(ids_of(pair.view.entities), (std::vector<std::uint32_t>{pair.own, pair.other, pair.horse}));
  const auto& entities = pair.view.entities;
  EXPECT_EQ(entities[1], net::replica::view_of(pair.sent(pair.other)));
  EXPECT_EQ(entities[2], net::replica::view_of(pair.sent(pair.horse)));
  // The local player is predicted, not replicated: its view is read from its own components, as on the host.
  ClientView host_view;
  client_view(pair.host.world, host_view);
  // No tick has been run on the replica since the snapshot was applied, so the position read from
  // its own components must equal the host's exactly.
  EXPECT_EQ(entities[0].pos, host_view.entities[0].pos);
  EXPECT_EQ(entities[0].kind, components::kKindPlayer);
}

TEST(ClientViewReplica, TheLastCorrectionMovesOnlyTheOwnPlayersView) {
  ReplicaPair pair;
  client_view(pair.replica->world, pair.view);
  // A copy, because the next call refills `pair.view` in place and would overwrite what is to be
  // compared.
  const std::vector<EntityView> plain = pair.view.entities;
  // The three parts differ in size and one is negative, so a swapped axis or sign would show. The
  // correction is set by hand; no snapshot is applied again.
  pair.replica->world.resource_mut<net::replica::Replica>().correction = {0.5, -0.25, 2.0};
  client_view(pair.replica->world, pair.view);
  ASSERT_EQ(pair.view.entities.size(), plain.size());
  EXPECT_EQ(pair.view.entities[0].pos[0], plain[0].pos[0] + 0.5);
  EXPECT_EQ(pair.view.entities[0].pos[1], plain[0].pos[1] - 0.25);
  EXPECT_EQ(pair.view.entities[0].pos[2], plain[0].pos[2] + 2.0);
  // The remote beings are compared whole: a correction applied to the entire list would move them
  // too.
  EXPECT_EQ(pair.view.entities[1], plain[1]);
  EXPECT_EQ(pair.view.entities[2], plain[2]);
}

TEST(ClientViewReplica, PersonsComeFromTheReplicaStateAndItsOwnTablesAreNotRead) {
  ReplicaPair pair;
  // Whatever the replica world's own tables hold is not shown: the server's lists are.
  pair.replica->world.resource_mut<Wildlife>().animals[8].x = 4.0;
  pair.replica->world.resource_mut<Beasts>().beasts[9].from_x = 5.0;
  client_view(pair.replica->world, pair.view);
  ASSERT_EQ(pair.view.people.size(), 1u);
  // Index 4 at x 1.5 and z -2.5 is the person that the host set down, so the list came through the
  // snapshot and not from the replica's own `People`.
  EXPECT_EQ(pair.view.people[0].realm_index, 4u);
  EXPECT_EQ(pair.view.people[0].x, 1.5);
  EXPECT_EQ(pair.view.people[0].z, -2.5);
  EXPECT_TRUE(pair.view.wildlife.empty());
  EXPECT_TRUE(pair.view.beasts.empty());
}

// The host sets wild animals and beasts down at values the wire carries exactly (millimetres, 1/3000 s,
// hundredths, a quarter turn), so that the replica's lists equal the host's.
TEST(ClientViewReplica, WildAnimalsAndBeastsAreTheHostsAsItsSnapshotCarriesThem) {
  ReplicaPair pair(ReplicaPair::Creatures::WildAndBeasts);
  ClientView host_view;
  client_view(pair.host.world, host_view);
  ASSERT_EQ(host_view.wildlife.size(), 2u);
  ASSERT_EQ(host_view.beasts.size(), 1u);
  client_view(pair.replica->world, pair.view);
  // Vectors compare element by element, so the order must match the host's as well as the values.
  EXPECT_EQ(pair.view.wildlife, host_view.wildlife);
  EXPECT_EQ(pair.view.beasts, host_view.beasts);
}

TEST(ClientViewReplica, CreatureRecordsOutOfRangeAreDroppedAndTheRestKeepRecordOrder) {
  ReplicaPair pair;
  auto& replica = pair.replica->world.resource_mut<net::replica::Replica>();
  // The test edits the newest applied state in place, which is the slot that the view reads. Any
  // other slot would leave the lists unchanged.
  net::replica::SnapshotState& newest = replica.ring[replica.last_tick % net::replica::kRingSize];
  namespace rp = net::replica;
  rp::KeyedList& wild = newest.lists[rp::list_index(rp::kSectionWild)];
  rp::KeyedList& beasts = newest.lists[rp::list_index(rp::kSectionBeasts)];
  wild.clear();
  beasts.clear();
  //                    x     y  z  heading species state phase speed flags
  wild.push(3, std::array<std::int64_t, 10>{1000, 0, 0, 0, 11, 0, 0, 0, 0, 0});
  // Species 10 with state 7 sits at the upper end of what is kept: the tests' dropped records have
  // species 11 and state 8. Positions are in thousandths, so 2000 must read as 2.0.
  wild.push(5, std::array<std::int64_t, 10>{2000, 0, 0, 0, 10, 7, 0, 0, 0, 0});
  wild.push(9, std::array<std::int64_t, 10>{3000, 0, 0, 0, 0, 8, 0, 0, 0, 0});
  wild.push(12, std::array<std::int64_t, 10>{4000, 0, 0, 0, 0, 0, 0, 0, 1, 0});
  //                      ax    az bx bz value reach heading count byte species state
  beasts.push(6, std::array<std::int64_t, 11>{1000, 0, 0, 0, 0, 0, 0, 0, 0, 14, 7});
  // The record before this one has species 14 and stays. This one has 15 and goes, although the
  // rest of it is in range.
  beasts.push(8, std::array<std::int64_t, 11>{2000, 0, 0, 0, 0, 0, 0, 0, 0, 15, 0});
  beasts.push(10, std::array<std::int64_t, 11>{3000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  client_view(pair.replica->world, pair.view);
  std::vector<std::uint32_t> wild_ids;
  for (const WildView& v : pair.view.wildlife) wild_ids.push_back(v.id);
  // The dropped records stand first and third, so the kept ones must close up without gaps and
  // without changing places.
  EXPECT_EQ(wild_ids, (std::vector<std::uint32_t>{5, 12})) << "species 11 and state 8 are dropped";
  ASSERT_EQ(pair.view.wildlife.size(), 2u);
  EXPECT_EQ(pair.view.wildlife[0].pos[0], 2.0);
  EXPECT_EQ(pair.view.wildlife[1].flag_a, 1u);
  ASSERT_EQ(pair.view.beasts.size(), 2u);
  EXPECT_EQ(pair.view.beasts[0].id, 6u) << "species 14 is listed";
  EXPECT_EQ(pair.view.beasts[0].species, 14u);
  EXPECT_EQ(pair.view.beasts[1].id, 10u) << "species 15 is dropped";
  EXPECT_EQ(pair.view.beasts[1].pos_a[0], 3.0);
}

TEST(ClientViewReplica, WithoutAValidNewestFrameTheCreatureAndPeopleListsAreEmpty) {
  OptionsRecord record{.seed = 11, .options = {}};
  Simulation replica = net::replica::build_schedule(record, 1);
  ground::insert_ground(replica.world, PlainWorld{});
  // The replica world's own tables are never shown, applied frame or not.
  replica.world.resource_mut<Wildlife>().animals[8].x = 4.0;
  replica.world.resource_mut<Beasts>().beasts[9].from_x = 5.0;
  auto& state = replica.world.resource_mut<net::replica::Replica>();
  namespace rp = net::replica;
  // The width is the number of values in a record and has to match the array pushed next: 10 for
  // wild animals, 11 for beasts. These lists are filled by hand because no snapshot has set them
  // up.
  state.ring[0].lists[rp::list_index(rp::kSectionWild)].width = 10;
  // All values are zero, which is in range, as the last step of this test lists these same
  // records. They are hidden at first because of the frame number alone.
  state.ring[0].lists[rp::list_index(rp::kSectionWild)].push(5, std::array<std::int64_t, 10>{});
  state.ring[0].lists[rp::list_index(rp::kSectionBeasts)].width = 11;
  state.ring[0].lists[rp::list_index(rp::kSectionBeasts)].push(6, std::array<std::int64_t, 11>{});
  ClientView view;
  client_view(replica.world, view);  // frame number 0: nothing applied yet
  EXPECT_TRUE(view.wildlife.empty());
  EXPECT_TRUE(view.beasts.empty());
  EXPECT_TRUE(view.people.empty());

  // A frame number whose ring slot holds another frame is no valid frame either.
  state.last_tick = 32;
  // Frame 32 falls into slot 0, but the slot says it holds tick 0. The view must compare the two
  // and not trust the slot's position.
  state.ring[0].tick = 0;
  client_view(replica.world, view);
  EXPECT_TRUE(view.wildlife.empty());
  EXPECT_TRUE(view.beasts.empty());
  // Once the slot's tick agrees with the frame number, the same untouched records appear, which
  // shows that the earlier emptiness came from the frame check and not from the records.
  state.ring[0].tick = 32;
  client_view(replica.world, view);
  EXPECT_EQ(view.wildlife.size(), 1u);
  EXPECT_EQ(view.beasts.size(), 1u);
}

TEST(ClientViewReplica, SnapshotsAfterTheFirstAllocateNothing) {
  ReplicaPair pair;
  client_view(pair.replica->world, pair.view);
  // Noted after the first snapshot, which is allowed to grow the lists. The replica goes through
  // other fill functions than a local world, so it needs its own count.
  const std::size_t before = ov_base::testing::allocations();
  client_view(pair.replica->world, pair.view);
  EXPECT_EQ(ov_base::testing::allocations() - before, 0u);
}

}  // namespace client_view_cases
}  // namespace ov_sim::view
