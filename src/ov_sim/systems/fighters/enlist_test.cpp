/*
 * Runs enlisting, dismissal and dismounting against a small `FightersTown` world and checks the
 * components, the `Ids` entries and the orders they leave. `enlist` on the town gives back a
 * fighter whose being is already spawned, so cases read its components at once. The pending stage
 * and the direct calls go through `with`, which supplies the two parameter bundles. Each case
 * builds its own town, so ids, wounds and orders do not carry over.
 */
#include "ov_sim/systems/fighters/enlist.hpp"

#include "ov_sim/testing/fighters_town.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ov_sim::systems::fighters {
namespace enlist_cases {

using testing::FightersTown;

// Gives the world's own list, not a copy, so clearing it drops the hold order of an earlier
// enlistment before the orders of the next step are counted.
std::vector<people::PersonOrder>& orders(FightersTown& t) {
  return t.world().resource_mut<people::PeopleOrders>().list;
}

// One person with the player count it is enlisted under and what must come out: `health` is both
// current and maximum, `shield` is the expected `Foe::guard`.
struct HealthCase {
  const char* name;
  std::uint32_t person;
  std::uint64_t players;
  double health;
  std::uint8_t resolve;
  std::uint8_t weapon;
  std::uint8_t shield;
};

// Only the watch grows with the players: 150 × 1.6 = 240 for three and 150 × 1.3 = 195 for two,
// while the smith and the goodwife keep 80 and 45 with three players.
TEST(EnlistFighter, GivesAFighterTheHealthAndArmsOfItsClass) {
  const HealthCase cases[] = {
      {"a guard with no players", 5, 0, 150.0, 0, 1, 1},
      {"a guard with one player", 5, 1, 150.0, 0, 1, 1},
      {"a guard with three players", 5, 3, 240.0, 0, 1, 1},
      {"a watchman without a shield", 6, 2, 195.0, 0, 0, 0},
      {"a smith", 0, 3, 80.0, 1, 3, 0},
      {"a kinsman of working age", 2, 1, 80.0, 1, 4, 0},
      {"a goodwife", 1, 3, 45.0, 2, 5, 0},
      {"a child", 3, 1, 45.0, 2, 6, 0},
  };
  for (const HealthCase& c : cases) {
    SCOPED_TRACE(c.name);
    FightersTown t;
    const std::uint32_t knight = t.add_player(0.0, 25.0);
    // A tick other than zero, so that `mode_since` cannot match by being left at zero.
    t.set_tick(40);
    t.enlist(c.person, kModeFight, knight, c.players);
    const std::uint32_t id = t.fighter_of(c.person);
    // The player was added first, so a freshly drawn id must be higher.
    EXPECT_GT(id, knight);
    // Asserted rather than expected, because the next lines read through the pointer.
    ASSERT_NE(t.get<components::Health>(id), nullptr);
    EXPECT_DOUBLE_EQ(t.get<components::Health>(id)->current, c.health);
    EXPECT_DOUBLE_EQ(t.get<components::Health>(id)->maximum, c.health);
    const PersonFight& pf = *t.get<PersonFight>(id);
    EXPECT_EQ(pf.work_class, c.resolve);
    EXPECT_EQ(pf.weapon_class, c.weapon);
    EXPECT_EQ(t.get<fighting::Foe>(id)->guard, c.shield);
    EXPECT_EQ(pf.person, c.person);
    EXPECT_EQ(pf.target, knight);
    EXPECT_EQ(pf.mode_since, 40);
    // `enlist_fighter` does not set this field, so the check holds the default of `PersonFight` in
    // place.
    EXPECT_EQ(pf.last_call, kLongAgo);
    EXPECT_EQ(t.get<components::Kind>(id)->code, components::kKindFighter);
    const components::Body& body = *t.get<components::Body>(id);
    // The town stands person n at x = 10 n and z = 20, so person 5 must appear at (50, 20).
    EXPECT_DOUBLE_EQ(body.x, 10.0 * c.person);
    EXPECT_DOUBLE_EQ(body.z, 20.0);
    EXPECT_DOUBLE_EQ(body.radius, 0.36);
    EXPECT_EQ(body.on_ground, 1);
    ASSERT_EQ(orders(t).size(), 1u);
    EXPECT_EQ(orders(t)[0].realm_index, c.person);
    EXPECT_EQ(std::get<people::HoldOrder>(orders(t)[0].values).holder, id);
  }
}

// Persons 2 and 3 share a flank although one is even and one odd: the side follows bit 1 of the
// id, not its parity. Chase has no action of its own and starts ready, as fight does.
TEST(EnlistFighter, SetsTheFlankAndFirstActionByPersonAndMode) {
  struct Case {
    std::uint32_t person;
    std::uint8_t mode;
    double flank;
    std::uint8_t action;
  };
  const Case cases[] = {
      {0, kModeStandOff, 1.0, 3}, {2, kModeFight, -1.0, 2}, {3, kModeFlee, -1.0, 11},
      {5, kModeHoldPost, 1.0, 13}, {6, kModeChase, -1.0, 2}, {7, kModeFight, -1.0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "person " << c.person);
    FightersTown t;
    t.enlist(c.person, c.mode, 0);
    const std::uint32_t id = t.fighter_of(c.person);
    EXPECT_EQ(t.get<PersonFight>(id)->flank, c.flank);
    EXPECT_EQ(t.get<fighting::Foe>(id)->state, c.action);
    EXPECT_DOUBLE_EQ(t.get<fighting::Foe>(id)->reload_time, 0.3);
    EXPECT_EQ(t.get<fighting::Foe>(id)->engaged, 0);
    // A post holder stands on its post from its spawn.
    EXPECT_EQ(t.world().get<components::Stationary>(t.entity(id)) != nullptr, c.mode == kModeHoldPost);
  }
}

TEST(EnlistFighter, LeavesTheFallenTheGoneAndTheIndoorsAlone) {
  const char* const cases[] = {"fallen", "gone", "indoors and free", "not in People"};
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    FightersTown t;
    // A view, so that `==` below compares the text and not the pointers.
    const std::string_view kind = c;
    if (kind == "fallen") t.fights().fallen[0] = Fallen{.person = 0};
    if (kind == "gone") t.person(0).gone = 1;
    if (kind == "indoors and free") t.person(0).indoors = 1;
    // Erases the first entry of the list, which is person 0 here, the one enlisted below.
    if (kind == "not in People") t.world().resource_mut<people::People>().persons.erase(
        t.world().resource_mut<people::People>().persons.begin());
    // Remembered to show that a refusal draws no id.
    const std::uint32_t next = t.world().resource<ids::Ids>().next;
    t.enlist(0, kModeFight, 0);
    EXPECT_FALSE(t.fights().fighters.contains(0));
    EXPECT_TRUE(orders(t).empty());
    EXPECT_EQ(t.world().resource<ids::Ids>().next, next);
  }
}

TEST(EnlistFighter, IndoorsButHeldPersonsMayBeEnlisted) {
  FightersTown t;
  t.person(0).indoors = 1;
  // Any hold other than zero lifts the indoors refusal.
  t.person(0).held = 9;
  t.enlist(0, kModeFight, 0);
  EXPECT_TRUE(t.fights().fighters.contains(0));
}

TEST(EnlistFighter, AgainChangesTheModeAndTargetOnlyAndKeepsTheId) {
  FightersTown t;
  t.set_tick(10);
  t.enlist(5, kModeStandOff, 0);
  const std::uint32_t id = t.fighter_of(5);
  const std::uint32_t next = t.world().resource<ids::Ids>().next;
  // Drops the hold order of the first enlistment, so the list shows whether the second one adds
  // any.
  orders(t).clear();
  t.set_tick(20);
  t.enlist(5, kModeFight, 77);
  EXPECT_EQ(t.fighter_of(5), id);
  EXPECT_EQ(t.world().resource<ids::Ids>().next, next);
  EXPECT_TRUE(orders(t).empty());
  EXPECT_EQ(t.get<PersonFight>(id)->mode, kModeFight);
  EXPECT_EQ(t.get<PersonFight>(id)->target, 77u);
  EXPECT_EQ(t.get<PersonFight>(id)->mode_since, 20);
  // Standing off left state 3, one of the states from which fighting may go to 2.
  EXPECT_EQ(t.get<fighting::Foe>(id)->state, 2);
  // The same mode again keeps the tick at which it began.
  t.set_tick(30);
  // Only the target differs from the call before, so 78 must be taken while `mode_since` stays at
  // 20.
  t.enlist(5, kModeFight, 78);
  EXPECT_EQ(t.get<PersonFight>(id)->mode_since, 20);
  EXPECT_EQ(t.get<PersonFight>(id)->target, 78u);
}

TEST(EnlistFighter, AgainGoesMountedForAFighterOnAHorse) {
  for (const std::uint8_t asked : {kModeFight, kModeChase}) {
    FightersTown t;
    t.enlist(5, kModeStandOff, 0);
    const std::uint32_t id = t.fighter_of(5);
    // No horse with this id is needed: enlisting again only asks whether the field is other than
    // zero.
    t.get<PersonFight>(id)->horse = 99;
    t.enlist(5, asked, 3);
    EXPECT_EQ(t.get<PersonFight>(id)->mode, kModeMounted);
  }
}

TEST(EnlistFighter, AgainLeavesTheDownedAndTheDeadInTheirMode) {
  for (const std::uint8_t mode : {kModeDowned, kModeDead}) {
    FightersTown t;
    t.enlist(5, kModeFight, 0);
    const std::uint32_t id = t.fighter_of(5);
    // Written straight into the component, as the mode must already stand when the second
    // enlistment arrives.
    t.get<PersonFight>(id)->mode = mode;
    t.enlist(5, kModeFlee, 3);
    EXPECT_EQ(t.get<PersonFight>(id)->mode, mode);
    // The target given was 3; it stays 0 because the call returns before `change_mode`.
    EXPECT_EQ(t.get<PersonFight>(id)->target, 0u);
  }
}

TEST(EnlistFighter, StandingOffLeavesAFlinchAlone) {
  FightersTown t;
  t.enlist(5, kModeFight, 0);
  const std::uint32_t id = t.fighter_of(5);
  fighting::Foe& foe = *t.get<fighting::Foe>(id);
  foe.state = 6;
  // Time and length are set to values other than zero, so a reset of either would show.
  foe.state_time = 0.2;
  foe.state_length = 0.5;
  t.enlist(5, kModeStandOff, 0);
  EXPECT_EQ(t.get<fighting::Foe>(id)->state, 6);
  EXPECT_DOUBLE_EQ(t.get<fighting::Foe>(id)->state_time, 0.2);
  EXPECT_DOUBLE_EQ(t.get<fighting::Foe>(id)->state_length, 0.5);
}

// Calls `enlist_fighter` twice inside the hook, with no spawn between, so the second call finds an
// id that has no being yet.
TEST(EnlistFighter, AgainWhilePendingChangesThePendingRecord) {
  FightersTown t;
  t.with([](FightersParam& fp, combat::FightParam& f) {
    enlist_fighter(fp, f, 1, 0, kModeStandOff, 0, 5);
    enlist_fighter(fp, f, 1, 0, kModeFlee, 12, 6);
    // Asserted first, so that `at(0)` below has an entry to read.
    ASSERT_EQ(fp.pending->size(), 1u);
    const PendingFighter& record = fp.pending->at(0);
    EXPECT_EQ(record.fight.mode, kModeFlee);
    EXPECT_EQ(record.fight.mode_since, 6);
    EXPECT_EQ(record.fight.target, 12u);
    EXPECT_EQ(record.foe.state, 11);
    // Emptied by hand, so this record is not there for a later spawn.
    fp.pending->clear();
  });
  // The hold comes from the first call alone; changing a pending record orders nothing.
  EXPECT_EQ(orders(t).size(), 1u);
}

// Dismisses person `person`'s fighter with a leave code through the hook.
void dismiss(FightersTown& t, std::uint32_t person, std::uint8_t leave) {
  // The being is looked up by its id before the hook runs, as dismissal removes that id.
  const ov_ecs::Entity e = t.entity(t.fighter_of(person));
  t.with([&](FightersParam& fp, combat::FightParam& f) { dismiss_fighter(fp, f, e, leave); });
}

TEST(DismissFighter, HandsThePersonBackWithTheLeaveKind) {
  struct Case {
    std::uint8_t leave;
    std::uint32_t target;
    std::uint32_t how;
  };
  // Code 1 without a target comes out calm, and 9, a code with no meaning of its own, comes out
  // held like 2.
  const Case cases[] = {{0, 7, 0}, {1, 7, 1}, {1, 0, 0}, {2, 7, 2}, {9, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "leave " << int{c.leave} << " target " << c.target);
    FightersTown t;
    t.enlist(1, kModeFlee, c.target);
    const std::uint32_t id = t.fighter_of(1);
    components::Body& body = *t.get<components::Body>(id);
    // Moved away from the person's place at (10, 20), so the release can only match if it carries
    // the fighter's body.
    body.x = 3.0;
    body.y = 0.5;
    body.z = -4.0;
    body.heading = 1.25;
    // Kept for the check after dismissal, when the id no longer leads to the entity.
    const ov_ecs::Entity e = t.entity(id);
    orders(t).clear();
    dismiss(t, 1, c.leave);
    EXPECT_FALSE(t.world().contains(e));
    EXPECT_FALSE(t.find(id).has_value());
    EXPECT_FALSE(t.fights().fighters.contains(1));
    ASSERT_EQ(orders(t).size(), 1u);
    const auto& release = std::get<people::ReleaseOrder>(orders(t)[0].values);
    EXPECT_EQ(orders(t)[0].realm_index, 1u);
    EXPECT_EQ(release, (people::ReleaseOrder{.x = 3.0, .y = 0.5, .z = -4.0, .heading = 1.25, .how = c.how,
                                             .player = c.target}));
  }
}

TEST(DismissFighter, LeavesTheDeadLying) {
  FightersTown t;
  t.enlist(0, kModeFight, 0);
  const std::uint32_t id = t.fighter_of(0);
  // Set directly on the component; dismissal must then return before it touches the being, the ids
  // or the orders.
  t.get<PersonFight>(id)->mode = kModeDead;
  orders(t).clear();
  dismiss(t, 0, 0);
  EXPECT_TRUE(t.find(id).has_value());
  EXPECT_TRUE(t.world().contains(t.entity(id)));
  EXPECT_TRUE(orders(t).empty());
}

// Hurts a fighter, dismisses it, moves the day on by the case's amount and enlists it again. A
// wound of 20 holds on day 0 but not on day 1, when the guard starts at 150 again.
TEST(EnlistFighter, StartsWithTodaysWoundsOnly) {
  struct Case {
    const char* name;
    double left;
    std::uint32_t later_day;
    // Health expected in `wounds_today` after dismissal; a negative value means no entry at all.
    double expected_kept;
    double start;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"hurt, the same day", 20.0, 0, 20.0, 20.0},
      {"hurt, the next day", 20.0, 1, 20.0, 150.0},
      {"nearly dead, kept at 1", 0.4, 0, 1.0, 1.0},
      {"unhurt, nothing kept", 150.0, 0, -1.0, 150.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FightersTown t;
    t.enlist(5, kModeFight, 0);
    t.get<components::Health>(t.fighter_of(5))->current = c.left;
    dismiss(t, 5, 0);
    if (c.expected_kept < 0.0) {
      EXPECT_FALSE(t.fights().wounds_today.contains(5));
    } else {
      EXPECT_EQ(t.fights().wounds_today.at(5), (TodaysWound{.health = c.expected_kept, .day = 0}));
    }
    // Changed between dismissal and the second enlistment, so the wound keeps day 0 while the
    // clock may read 1.
    t.world().resource_mut<DayClock>().day = c.later_day;
    t.enlist(5, kModeFight, 0);
    EXPECT_DOUBLE_EQ(t.get<components::Health>(t.fighter_of(5))->current, c.start);
  }
  // A remembered health above the full health, or not a number, starts at full health.
  for (const double kept : {400.0, nan}) {
    FightersTown t;
    // Planted by hand, as dismissal stores only a health below the maximum. The day matches, so
    // the value itself is what gets tested.
    t.fights().wounds_today[5] = TodaysWound{.health = kept, .day = 0};
    t.enlist(5, kModeFight, 0);
    EXPECT_DOUBLE_EQ(t.get<components::Health>(t.fighter_of(5))->current, 150.0);
  }
}

TEST(LeaveHorse, LetsTheHorseLooseAndStandsTheFighterBesideIt) {
  FightersTown t;
  t.enlist(5, kModeFight, 0);
  const std::uint32_t id = t.fighter_of(5);
  // Drawn from the same counter as the fighter's id, so the two cannot clash in the map.
  const std::uint32_t horse_id = ids::next_id(t.world().resource_mut<ids::Ids>());
  const ov_ecs::Entity horse = t.world().spawn(
      components::Id{horse_id}, components::Body{.x = 5.0, .z = 5.0, .heading = 0.0, .radius = 0.6, .on_ground = 1},
      riding::Horse::at(1.0, 1.0), riding::Reins{.mode = riding::kReinsHeading, .x = 0.5, .gallop = true});
  // `leave_horse` reaches the horse through this map; without the entry it would return before
  // letting it go.
  t.world().resource_mut<ids::Ids>().map[horse_id] = horse;
  {
    // A galloping, turning horse whose wandering target lies back where it was taken.
    riding::Horse& ridden = *t.world().get_mut<riding::Horse>(horse);
    ridden.rider = id;
    ridden.gait = 3;
    ridden.shown_gait = 3;
    ridden.asked_gait = 4;
    ridden.turn_rate = 0.4;
  }
  // The link is made from both sides, as `leave_horse` finds the horse by this field and then
  // clears the horse's `rider`.
  t.get<PersonFight>(id)->horse = horse_id;
  const ov_ecs::Entity e = t.entity(id);
  t.with([&](FightersParam& fp, combat::FightParam& f) { leave_horse(f, fp.horses, e); });
  EXPECT_EQ(t.get<PersonFight>(id)->horse, 0u);
  const riding::Horse& h = *t.world().get<riding::Horse>(horse);
  EXPECT_EQ(h.rider, 0u);
  EXPECT_DOUBLE_EQ(h.anchor_x, 5.0);
  EXPECT_DOUBLE_EQ(h.anchor_z, 5.0);
  // Let go, it stands where it was left rather than walking back to where it was taken.
  EXPECT_DOUBLE_EQ(h.target_x, 5.0);
  EXPECT_DOUBLE_EQ(h.target_z, 5.0);
  EXPECT_EQ(h.gait, 0);
  EXPECT_EQ(h.shown_gait, 0);
  EXPECT_EQ(h.asked_gait, 0);
  EXPECT_DOUBLE_EQ(h.turn_rate, 0.0);
  // The horse was spawned with a heading and a gallop asked for, so equal default reins prove that
  // they were dropped.
  EXPECT_EQ(*t.world().get<riding::Reins>(horse), riding::Reins{});
  const components::Body& body = *t.get<components::Body>(id);
  // At heading 0 the cosine is 1 and the sine 0, so the whole 0.9 goes to x: 4.1, with z still 5.
  EXPECT_DOUBLE_EQ(body.x, 5.0 - 0.9);
  EXPECT_DOUBLE_EQ(body.z, 5.0);
  EXPECT_EQ(body.on_ground, 1);
}

}  // namespace enlist_cases
}  // namespace ov_sim::systems::fighters
