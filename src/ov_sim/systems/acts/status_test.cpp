#include "ov_sim/systems/acts/status.hpp"

#include "ov_sim/testing/acts_world.hpp"

#include <gtest/gtest.h>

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
