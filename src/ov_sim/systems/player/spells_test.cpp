/*
 * Runs the player actions on a small test world and checks what a spell costs, when its parts are
 * paid and whom it heals. Casting puts a drawn page in a caster's hands; each tick replaces the
 * inputs, runs the schedule once, and the tests then read components, resources and sent events.
 * The wound arithmetic is tested apart from that: heal calls heal_player directly with its own
 * event log, so neither a world nor a schedule takes part.
 */
#include "ov_sim/systems/player/spells.hpp"

#include "ov_rules/items.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/systems/player/actions.hpp"
#include "ov_sim/testing/acts_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::systems::player::spells_cases {
namespace {

using fighting::Combat;
using resources::PlayerInput;
using testing::ActsWorld;

constexpr std::uint8_t kFirstPage = fighting::kWeaponFirstPage;

// Casters on an empty plain, run tick by tick through the player actions alone. The first caster (id 1)
// holds the first page of his book drawn and wears a spellbook.
struct Casting {
  // Must stay declared before schedule: members are initialised in declaration order, and
  // schedule's initialiser already uses w.
  ActsWorld w;
  std::uint32_t caster = 0;
  ov_ecs::Schedule schedule;

  // The comma expression runs prepare() first, so the three resources are in the world before the
  // schedule is built. The caster and his gear are added afterwards, in the body.
  explicit Casting(ov_rules::items::ItemKind page, double mana = 100.0, bool spellbook = true)
      : schedule((prepare(), w.schedule<&player_actions_system>())) {
    caster = add_knight(0.0, 0.0);
    fighting::Gear& g = gear(caster);
    g.book_places = {page};
    if (spellbook) g.worn[3] = ov_rules::items::kPrimer;
    Combat& c = *w.get<Combat>(caster);
    // Both fields name the same page, so it counts as drawn and the very first press already
    // casts.
    c.weapon = c.next_weapon = kFirstPage;
    w.get<fighting::Vitals>(caster)->mana = mana;
  }
  void prepare() {
    w.world.insert_resource(fighting::Projectiles{});
    w.world.insert_resource(ground::OpenDoors{});
    w.world.insert_resource(climb::edges::ClimbEdges{});
  }
  // Sets current health only and leaves the maximum as add_player made it. The healing test relies
  // on 100 being full health.
  std::uint32_t add_knight(double x, double z, double health = 100.0) {
    const std::uint32_t id = w.add_player(x, z);
    w.world.insert(w.entity(id), fighting::Vitals{}, fighting::Gear{}, belongings::Wounds{});
    w.get<components::Health>(id)->current = health;
    return id;
  }
  fighting::Gear& gear(std::uint32_t id) { return *w.get<fighting::Gear>(id); }
  Combat& combat() { return *w.get<Combat>(caster); }
  double mana() { return w.get<fighting::Vitals>(caster)->mana; }
  double health(std::uint32_t id) { return w.get<components::Health>(id)->current; }

  // Inputs of the last tick are cleared first, so nullopt runs a tick in which the caster gives no
  // input. The player id is filled in here, so callers set only the buttons.
  void tick(std::optional<PlayerInput> input) {
    w.clear_inputs();
    if (input) {
      input->player = caster;
      w.input(caster) = *input;
    }
    schedule.run(w.world);
  }
  // Presses the attack, holds it `held` ticks, then lets go and waits for the release.
  void cast(int held) {
    tick(PlayerInput{.attack = true, .attack_pressed = true});
    for (int k = 0; k < held; ++k) tick(PlayerInput{.attack = true});
    // The limit of 40 ticks ends the wait when Recover is never reached, so a broken cast fails at
    // the caller's checks instead of hanging the run.
    for (int k = 0; k < 40 && combat().state != code(ActState::Recover); ++k) tick(PlayerInput{});
  }
};

TEST(Spells, ACastPaysItsBaseCostAtOnceAndTheChargeOnlyAtTheRelease) {
  struct Case {
    const char* name;
    double mana;
    int held;  // ticks held after the press
    double want_mana_at_cast;
    double want_mana;
    double want_power;
    double want_speed;
  };
  // The rows follow from a base cost of 30 and up to 20 more for a full charge. With 40 mana the
  // cast leaves 10; the release takes those 10, half the charge, so power rises to 1.5 and speed
  // by half of 15 %, to 28 * 1.075.
  const Case cases[] = {
      {"uncharged", 100.0, 0, 70.0, 70.0, 1.0, 28.0},
      {"fully charged flies 15 % faster with power 2", 100.0, 60, 70.0, 50.0, 2.0, 28.0 * 1.15},
      {"a full charge with no mana left flies as uncharged", 30.0, 60, 0.0, 0.0, 1.0, 28.0},
      {"half the charge paid with what is left", 40.0, 60, 10.0, 0.0, 1.5, 28.0 * 1.075},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Casting f(ov_rules::items::kPageFire, c.mana);
    // The steps of cast() are spelled out here because the mana has to be read right after the
    // press, before the release takes the price of the charge.
    f.tick(PlayerInput{.attack = true, .attack_pressed = true});
    ASSERT_EQ(f.w.sent<SpellCast>().size(), 1u);
    EXPECT_EQ(f.combat().state, code(ActState::Cast));
    EXPECT_NEAR(f.mana(), c.want_mana_at_cast, 1e-9);
    for (int k = 0; k < c.held; ++k) f.tick(PlayerInput{.attack = true});
    for (int k = 0; k < 40 && f.combat().state != code(ActState::Recover); ++k) f.tick(PlayerInput{});
    EXPECT_NEAR(f.mana(), c.want_mana, 1e-9);
    const auto& shots = f.w.world.resource<fighting::Projectiles>().list;
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].kind, fighting::ProjectileKind::FireBolt);
    EXPECT_NEAR(shots[0].power, c.want_power, 1e-9);
    // The length of the velocity gives the speed whatever direction the bolt was aimed in.
    EXPECT_NEAR(std::hypot(shots[0].vx, shots[0].vy, shots[0].vz), c.want_speed, 1e-9);
    // The event comes once per cast however long the hold lasts, and it follows the hold, not the
    // mana: the row with nothing left to pay for the charge expects it too.
    EXPECT_EQ(f.w.sent<ChargeFull>().size(), c.held > 30 ? 1u : 0u);
  }
}

TEST(Spells, ARefusedCastCostsNothingAndLeavesTheStateAlone) {
  struct Case {
    const char* name;
    double mana;
    bool spellbook;
    std::size_t no_mana;
    std::size_t no_book;
  };
  // 29 is one short of the base cost of 30. Each row breaks one condition only, so just one of the
  // two refusal events may appear.
  const Case cases[] = {
      {"no spellbook worn", 100.0, false, 0, 1},
      {"too little mana", 29.0, true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Casting f(ov_rules::items::kPageFire, c.mana, c.spellbook);
    f.tick(PlayerInput{.attack = true, .attack_pressed = true});
    EXPECT_EQ(f.w.sent<NoMana>().size(), c.no_mana);
    EXPECT_EQ(f.w.sent<NoSpellbook>().size(), c.no_book);
    EXPECT_EQ(f.w.sent<SpellCast>().size(), 0u);
    EXPECT_EQ(f.combat().state, code(ActState::Idle));
    // Compared exactly, since a refused cast must not touch the mana at all.
    EXPECT_EQ(f.mana(), c.mana);
  }
}

TEST(Spells, AHealingWindHealsEveryoneInReachAndTheCasterByHalf) {
  struct Case {
    const char* name;
    int held;
    double reach;  // where the second knight stands
    bool healed;
  };
  // The distances bracket a radius of 8. A full charge widens it by 25 % to 10, so a knight at 9.9
  // is reached then, though 8.1 was too far without a charge.
  const Case cases[] = {
      {"within the radius", 0, 7.9, true},
      {"beyond the radius", 0, 8.1, false},
      {"a full charge reaches 25 % further", 60, 9.9, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Casting f(ov_rules::items::kPageWind);
    // Starting from 50 keeps the results below the maximum, which would otherwise hide the amount:
    // a full charge heals 44, giving the friend 94 and the caster, at half, 72.
    f.w.get<components::Health>(f.caster)->current = 50.0;
    const std::uint32_t friend_id = f.add_knight(c.reach, 0.0, 50.0);
    const std::uint32_t full = f.add_knight(1.0, 0.0, 100.0);
    f.cast(c.held);
    ASSERT_EQ(f.w.sent<HealingWindCast>().size(), 1u);
    const double amount = 22.0 * (c.held > 0 ? 2.0 : 1.0);
    EXPECT_NEAR(f.health(f.caster), 50.0 + amount * 0.5, 1e-9);
    EXPECT_NEAR(f.health(friend_id), c.healed ? 50.0 + amount : 50.0, 1e-9);
    std::vector<std::uint32_t> targets;
    for (const Healed& h : f.w.sent<Healed>()) {
      targets.push_back(h.target);
      if (h.target == full) {
        EXPECT_EQ(h.amount, 0.0);
      }
    }
    // The comparison also fixes the order of the events, ascending by id with the caster first,
    // and demands one for the knight at full health, whose amount is 0.
    std::vector<std::uint32_t> want{f.caster};
    if (c.healed) want.push_back(friend_id);
    want.push_back(full);
    EXPECT_EQ(targets, want);
  }
}

TEST(Spells, MendHealsTheCasterAndPaysForHisOwnWounds) {
  Casting f(ov_rules::items::kPageMend);
  f.w.get<components::Health>(f.caster)->current = 40.0;
  // The wound equals the 60 missing health, so none of it is trimmed as stale. The heal of 28 then
  // lifts health from 40 to 68 and leaves 60 - 28 = 32 of the wound.
  f.w.get<belongings::Wounds>(f.caster)->list = {{.amount = 60.0, .level = 1}};
  f.cast(0);
  EXPECT_NEAR(f.health(f.caster), 68.0, 1e-9);
  ASSERT_EQ(f.w.get<belongings::Wounds>(f.caster)->list.size(), 1u);
  EXPECT_NEAR(f.w.get<belongings::Wounds>(f.caster)->list[0].amount, 32.0, 1e-9);
  EXPECT_GT(f.gear(f.caster).experience[kNatureSkill], 0.0);
}

// One heal of a knight missing 50 of 100 health with these wounds, by a healer of `healer_level`.
struct HealRun {
  double experience = 0.0;
  double health = 0.0;
  std::vector<belongings::Wound> left;
  std::vector<Healed> sent;
};
// The maximum health is fixed at 100, so `health` also decides how much is missing. Wounds and
// health are local copies; their state after the call is returned with the experience and the
// Healed events.
HealRun heal(std::vector<belongings::Wound> wounds, double amount, std::int32_t healer_level = 1,
             double health = 50.0, bool with_wounds = true) {
  events::Events events;
  const LevelCurve curve{ov_rules::progress::level_thresholds(progress_params(Tuning::defaults()))};
  components::Health h{health, 100.0};
  belongings::Wounds list{std::move(wounds)};
  HealRun run;
  run.experience = heal_player(events, curve, Tuning::defaults(), healer_level, 7, 9, 1.0, 2.0, 3.0, h,
                               with_wounds ? &list : nullptr, amount, kHealedByMend);
  run.health = h.current;
  run.left = list.list;
  for (const events::Event& e : events.log) {
    if (const Healed* healed = e.get<Healed>()) run.sent.push_back(*healed);
  }
  return run;
}

TEST(Spells, HealingTrimsStaleWoundsAndWeighsTheRestByLevel) {
  struct Case {
    const char* name;
    std::vector<belongings::Wound> wounds;
    double amount;
    double health;
    double want_health;
    std::vector<double> want_left;
    bool earns;
  };
  // In the first row the wounds sum to 70 with 50 missing, so 20 comes off the oldest, 30 to 10,
  // and the heal of 10 uses up the rest of it. In the second nothing is stale: 25 takes the whole
  // 20 and then 5 of the 30, leaving 25.
  const Case cases[] = {
      {"wounds beyond the missing health are trimmed oldest first", {{30.0, 1}, {40.0, 1}}, 10.0, 50.0, 60.0,
       {40.0}, true},
      {"a heal takes the oldest wound first", {{20.0, 1}, {30.0, 1}}, 25.0, 50.0, 75.0, {25.0}, true},
      {"no wounds heal without experience", {}, 10.0, 50.0, 60.0, {}, false},
      {"no more than the missing health", {{50.0, 1}}, 80.0, 50.0, 100.0, {}, true},
      {"a knight at 0 health is not healed", {{50.0, 1}}, 10.0, 0.0, 0.0, {50.0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HealRun run = heal(c.wounds, c.amount, 1, c.health);
    EXPECT_NEAR(run.health, c.want_health, 1e-9);
    ASSERT_EQ(run.left.size(), c.want_left.size());
    for (std::size_t k = 0; k < c.want_left.size(); ++k) EXPECT_NEAR(run.left[k].amount, c.want_left[k], 1e-9);
    EXPECT_EQ(run.experience > 0.0, c.earns);
    // One event is sent even when nothing was healed; the knight at 0 health gets one with amount
    // 0.
    ASSERT_EQ(run.sent.size(), 1u);
    EXPECT_NEAR(run.sent[0].amount, c.want_health - c.health, 1e-9);
    EXPECT_EQ(run.sent[0].y, 3.0);
  }
}

TEST(Spells, AWoundFromAFoeFarAboveOrBelowTheHealerPaysMoreOrLess) {
  struct Case {
    std::int32_t healer_level;  // the wound is of level 10
    double factor;              // of the experience a healer of level 10 earns
  };
  const double even = heal({{20.0, 10}}, 20.0, 10).experience;
  // With a baseline of 0 the comparisons below would hold for any factor, so the test stops here
  // in that case.
  ASSERT_GT(even, 0.0);
  // Two healers on each side share a factor, which checks the limits: five levels below the wound
  // already reaches 1.5, ten above it already falls to 0.05, and a wider gap changes neither.
  for (const Case& c : {Case{5, 1.5}, Case{0, 1.5}, Case{20, 0.05}, Case{30, 0.05}}) {
    SCOPED_TRACE(c.healer_level);
    EXPECT_NEAR(heal({{20.0, 10}}, 20.0, c.healer_level).experience, c.factor * even, 1e-9);
  }
}

}  // namespace
}  // namespace ov_sim::systems::player::spells_cases
