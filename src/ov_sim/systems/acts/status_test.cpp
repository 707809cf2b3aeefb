#include "ov_sim/systems/acts/status.hpp"

#include "ov_sim/testing/acts_world.hpp"
#include "ov_sim/testing/resource_bytes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace ov_sim::systems::acts {
namespace {

using testing::ActsWorld;

// A world with a caster (id 1) and foes set down by the test.
struct Field {
  ActsWorld w;
  std::uint32_t caster = 0;
  ov_ecs::Schedule schedule;

  explicit Field(double rain = 0.0) : schedule((init(rain), w.schedule<&combat_status>())) {
    caster = w.add_player(0.0, 0.0);
    w.world.insert(w.entity(caster), fighting::Vitals{}, fighting::Gear{});
  }
  void init(double rain) { w.world.insert_resource(combat::status::PlayWeather{.rain = rain}); }

  std::uint32_t add_foe(std::uint8_t kind, double health, fighting::Foe effects, bool dummy = false) {
    const ov_ecs::Entity entity = w.world.spawn(components::Kind{kind}, components::Body{.x = 3.0},
                                                components::Health{health, 100.0}, std::move(effects));
    if (dummy) w.world.insert(entity, fighting::Dummy{});
    return w.enter(entity);
  }
  void run(int ticks) {
    for (int k = 0; k < ticks; ++k) schedule.run(w.world);
  }
  double health(std::uint32_t foe) { return w.get<components::Health>(foe)->current; }
  fighting::Foe& effects(std::uint32_t foe) { return *w.get<fighting::Foe>(foe); }
};

void mix_status(std::uint64_t& hash, std::uint64_t bits) {
  for (int i = 0; i < 8; ++i) {
    hash ^= (bits >> (8 * i)) & 0xff;
    hash *= 0x100000001b3ull;
  }
}
void mix_status(std::uint64_t& hash, double v) { mix_status(hash, std::bit_cast<std::uint64_t>(v)); }

// Every foe's effects, credits and health, every player's experience, health and mana, in id order, and every
// resource (the event log, the loot, the generator).
std::uint64_t field_hash(const ov_ecs::World& world) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const auto& [id, entity] : world.resource<ids::Ids>().map) {
    mix_status(hash, std::uint64_t{id});
    if (const auto* health = world.get<components::Health>(entity)) {
      mix_status(hash, health->current);
      mix_status(hash, health->maximum);
    }
    if (const auto* foe = world.get<fighting::Foe>(entity)) {
      for (const double v : {foe->hold_time, foe->since_hit, foe->engage_cooldown, foe->burn_time, foe->slow_time,
                             foe->root_time, foe->root_harm, foe->root_held, foe->stored_health, foe->state_time}) {
        mix_status(hash, v);
      }
      mix_status(hash, std::uint64_t{foe->state} | std::uint64_t{foe->burner} << 8 | std::uint64_t{foe->rooter} << 40);
      for (const fighting::Contribution& c : foe->contributions) {
        mix_status(hash, std::uint64_t{c.id} | std::uint64_t{c.skill} << 32);
        mix_status(hash, c.share);
      }
    }
    if (const auto* gear = world.get<fighting::Gear>(entity)) {
      for (const double v : gear->experience) mix_status(hash, v);
    }
    if (const auto* vitals = world.get<fighting::Vitals>(entity)) mix_status(hash, vitals->mana);
  }
  for (const std::uint8_t byte : ov_sim::testing::resource_bytes(world)) mix_status(hash, std::uint64_t{byte});
  return hash;
}

// A mixed field for a run in rain: three casters of different standing (one near a level), foes of every kind
// with and without a level, burning and brambled by a caster, by a player who is gone or by nobody, some dying
// of it, a few dummies, dead foes and foes that give no credit. Returns the foes' ids in the order they were
// entered.
std::vector<std::uint32_t> set_mixed_field(Field& f) {
  const std::uint32_t second = f.w.add_player(5.0, 0.0);
  f.w.world.insert(f.w.entity(second), fighting::Vitals{.mana = 500.0}, fighting::Gear{});
  const std::uint32_t third = f.w.add_player(9.0, 0.0);
  f.w.world.insert(f.w.entity(third), fighting::Vitals{.mana = 500.0}, fighting::Gear{});
  const auto& thresholds = f.w.world.resource<LevelCurve>().thresholds;
  EXPECT_GT(thresholds.size(), 8u);
  f.w.get<fighting::Gear>(second)->experience = {thresholds[3] + 1.0, 0.0, thresholds[2], thresholds[4] - 0.05};
  f.w.get<fighting::Gear>(third)->experience = {0.0, thresholds[7], 0.0, thresholds[6] - 0.3};
  const std::uint32_t gone = 999999;
  const std::uint32_t sources[] = {f.caster, second, third, gone, 0};
  const std::uint8_t kinds[] = {components::kKindPerson, components::kKindSkeleton, 3, kUntouchedKind,
                                components::kKindWolf, components::kKindBear};
  std::vector<std::uint32_t> foes;
  for (std::uint32_t k = 0; k < 240; ++k) {
    const std::uint8_t kind = kinds[k % 6];
    fighting::Foe foe{.burn_time = 0.5 + 0.25 * (k % 11), .burner = sources[k % 5], .slow_time = 0.1 * (k % 4),
                      .root_time = (k % 3 == 0) ? 0.0 : 0.3 * (k % 13), .root_harm = 0.5 + 0.5 * (k % 3),
                      .root_held = 0.05 * (k % 7), .rooter = sources[(k / 5) % 5],
                      .stored_health = 20.0 + (k % 40)};
    foe.hold_time = 0.02 * (k % 5);
    foe.engage_cooldown = 0.07 * (k % 3);
    if (k % 4 != 0) {
      foe.damage_factor = 1.0;
      foe.foe_level = k % 9;
    }
    if (k % 17 == 0) foe.no_award = 1;
    if (k % 23 == 0) foe.state = fighting::kFoeKilled;
    const double health = 2.0 + (k % 40);
    foes.push_back(f.add_foe(kind, health, std::move(foe), kind == components::kKindPerson && k % 12 == 0));
  }
  return foes;
}

// The digest of the end state was taken from the straightforward form of the system; any change to the order or
// arithmetic shows here.
constexpr std::uint64_t kMixedFieldDigest = 0x4e6c38ff57dda382ull;

TEST(CombatStatus, AMixedFieldEndsInThePinnedState) {
  Field f(0.4);
  set_mixed_field(f);
  f.run(300);
  EXPECT_GT(f.w.sent<combat::FoeSlain>().size(), 10u);
  EXPECT_GE(f.w.sent<combat::SkillLevelUp>().size(), 2u);
  EXPECT_EQ(field_hash(f.w.world), kMixedFieldDigest);
}

// A component that only moves a foe out of its table and back, to the table's end.
struct ReorderMark {};

// The foes are handled in the order of their ids whatever the order of the rows that hold them: the same field
// with its rows rearranged (a foe taken out of its table and put back goes to the end) ends in the same state.
TEST(CombatStatus, TheOrderOfTheRowsDoesNotMatter) {
  const struct {
    const char* name;
    // Where the k-th foe of n goes in the order in which the foes are moved to the end of their tables.
    std::uint32_t (*place)(std::uint32_t k, std::uint32_t n);
  } cases[] = {
      {"reversed", [](std::uint32_t k, std::uint32_t n) { return n - 1 - k; }},
      {"scattered", [](std::uint32_t k, std::uint32_t n) { return (k * 97u + 13u) % n; }},
      {"every third first", [](std::uint32_t k, std::uint32_t n) { return k % 3 == 0 ? k / 3 : n / 3 + k; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Field f(0.4);
    const std::vector<std::uint32_t> foes = set_mixed_field(f);
    const std::uint32_t n = static_cast<std::uint32_t>(foes.size());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> order;
    for (std::uint32_t k = 0; k < n; ++k) order.emplace_back(c.place(k, n), foes[k]);
    std::sort(order.begin(), order.end());
    // Half way through the run as well, so that a walk that has learnt the old order meets the new one.
    for (int half = 0; half < 2; ++half) {
      for (const auto& [place, id] : order) {
        f.w.world.insert(f.w.entity(id), ReorderMark{});
        f.w.world.remove<ReorderMark>(f.w.entity(id));
      }
      f.run(150);
    }
    EXPECT_EQ(field_hash(f.w.world), kMixedFieldDigest);
  }
}

TEST(CombatStatus, BramblesStrikeEveryHalfSecondFromTheFirstRun) {
  struct Case {
    const char* name;
    double left;
    int ticks;
    double want_lost;
  };
  const Case cases[] = {
      {"the first blow comes on the first run", 4.0, 1, 6.0},
      {"then one every 15 ticks", 4.0, 16, 12.0},
      {"0.01 s left with the tick due still strikes", 0.01, 1, 6.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f;
    const std::uint32_t wolf = f.add_foe(components::kKindWolf, 100.0,
                                         {.root_time = c.left, .root_harm = 2.0, .rooter = f.caster});
    f.run(c.ticks);
    EXPECT_NEAR(100.0 - f.health(wolf), c.want_lost, 1e-9);
  }
}

TEST(CombatStatus, RainShortensTheBurning) {
  struct Case {
    double rain;
    int ticks;
  };
  // The running difference leaves a sliver of a tick at the end, which burns one tick more in either weather.
  for (const Case& c : {Case{0.0, 31}, Case{1.0, 16}}) {
    SCOPED_TRACE(c.rain);
    Field f(c.rain);
    const std::uint32_t bear = f.add_foe(components::kKindBear, 100.0,
                                         {.burn_time = 1.0, .burner = f.caster, .stored_health = 100.0});
    int burning = 0;
    while (f.effects(bear).burn_time > 0.0 && burning < 100) {
      f.run(1);
      ++burning;
    }
    EXPECT_EQ(burning, c.ticks);
    EXPECT_NEAR(f.health(bear), 100.0 - c.ticks * 5.0 / 30.0, 1e-9);
    ASSERT_EQ(f.effects(bear).contributions.size(), 1u);
    EXPECT_NEAR(f.effects(bear).contributions[0].share, c.ticks * 5.0 / 30.0 / 100.0, 1e-9);
  }
}

TEST(CombatStatus, EachKindMeetsTheEffectsItsOwnWay) {
  struct Case {
    const char* name;
    std::uint8_t kind;
    bool dummy;
    std::uint8_t state;
    std::uint32_t source;  // 0: no caster
    double health;
    double want_health;
    double want_burn_left;
    double want_bramble_left;
  };
  const double tick = 1.0 / 30.0;
  const Case cases[] = {
      // The bramble blow that empties a dummy refills it at once; the burning then takes its tick's harm.
      {"a burning dummy is refilled", 1, true, 0, 1, 0.1, 100.0 - 5.0 / 30.0, 1.0 - tick, 1.0 - tick},
      {"a dummy's casterless brambles do nothing, it still burns", 1, true, 0, 0, 50.0, 50.0 - 5.0 / 30.0,
       1.0 - tick, 1.0 - tick},
      {"kind 4 keeps its burning, only the brambles count down", 4, false, 0, 0, 50.0, 50.0, 1.0, 1.0 - tick},
      {"a dead foe loses its brambles and keeps its burning", 5, false, fighting::kFoeKilled, 1, 50.0, 50.0, 1.0,
       0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f;
    const std::uint32_t foe = f.add_foe(c.kind, c.health,
                                        {.burn_time = 1.0, .burner = c.source, .slow_time = 1.0, .root_time = 1.0,
                                         .root_harm = 1.0, .root_held = 0.0, .rooter = c.source},
                                        c.dummy);
    f.w.get<fighting::Foe>(foe)->state = c.state;
    f.run(1);
    EXPECT_NEAR(f.health(foe), c.want_health, 1e-9);
    EXPECT_NEAR(f.effects(foe).burn_time, c.want_burn_left, 1e-12);
    EXPECT_NEAR(f.effects(foe).root_time, c.want_bramble_left, 1e-12);
  }
}

TEST(CombatStatus, AHealedFoeIsNotCreditedForBurning) {
  Field f;
  const std::uint32_t wolf = f.add_foe(components::kKindWolf, 90.0,
                                       {.burn_time = 1.0, .burner = f.caster, .stored_health = 80.0});
  f.run(1);
  EXPECT_TRUE(f.effects(wolf).contributions.empty());
  EXPECT_EQ(f.effects(wolf).stored_health, 80.0);
}

TEST(CombatStatus, AFoeTheEffectsKillIsKilledOnce) {
  struct Case {
    const char* name;
    std::uint32_t bramble_source;  // 0: the brambles' caster is gone
  };
  for (const Case& c : {Case{"by the caster's bramble blow", 1}, Case{"by casterless brambles", 0}}) {
    SCOPED_TRACE(c.name);
    Field f;
    const std::uint32_t skeleton = f.add_foe(components::kKindSkeleton, 1.0,
                                             {.burn_time = 2.0, .burner = f.caster, .root_time = 2.0, .root_harm = 1.0,
                                              .rooter = c.bramble_source, .stored_health = 1.0});
    f.run(2);
    EXPECT_EQ(f.w.sent<combat::FoeSlain>().size(), 1u);
    EXPECT_EQ(f.w.get<fighting::Foe>(skeleton)->state, fighting::kFoeKilled);
    EXPECT_EQ(f.effects(skeleton).burn_time, 2.0) << "the burning did not run on the dead foe";
  }
}

}  // namespace
}  // namespace ov_sim::systems::acts
