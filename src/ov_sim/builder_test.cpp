/*
 * Checks new_simulation from outside: tests build a simulation from an OptionsRecord, compare the
 * resources in its world with worked-out values, and run its schedules to see that time moves with
 * ticks and stands still in paused runs. The local `step` plays the caller's tick, and
 * spawn_beings puts the same beings into several worlds so that their resources can be compared
 * byte by byte. The death tests at the end expect a schedule conflict, and a read from a channel
 * nobody opened, to stop the program with a message that names the cause.
 */
#include "ov_sim/builder.hpp"

#include "ov_rules/weather.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/act_events.hpp"
#include "ov_sim/records/camps.hpp"
#include "ov_sim/records/doors.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/foe_events.hpp"
#include "ov_sim/records/inn_events.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/records/talk_events.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/save.hpp"
#include "ov_sim/schedule.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/spatial.hpp"
#include "ov_sim/testing/resource_bytes.hpp"
#include "ov_sim/tuning.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_sim {
namespace {

using ov_rules::weather::Climate;
using ov_rules::weather::WeatherKind;
using ov_rules::weather::WeatherTimeline;

OptionsRecord record_with(std::uint32_t seed, WorldOptions options = WorldOptions::offline_start()) {
  return OptionsRecord{.seed = seed, .options = options};
}

// One tick as the simulation step runs it: the tick schedule, the tick count, the events drained.
void step(Simulation& sim) {
  // Order matters: the count is read after the run, so it includes this tick and the first step
  // gives 1. Draining last hands over the events this tick's systems sent; drained before the run,
  // they would show one step late.
  sim.tick_schedule.run(sim.world);
  sim.last_tick = sim.world.resource<SimClock>().ticks;
  events::drain_events(sim.world.resource_mut<events::Events>(), sim.last_events);
}

TEST(NewSimulation, StartsWithNoTicksAndNoEvents) {
  Simulation sim = new_simulation(record_with(7));
  EXPECT_EQ(sim.last_tick, 0u);
  EXPECT_TRUE(sim.last_events.empty());
  EXPECT_EQ(sim.world.resource<SimClock>().ticks, 0u);
  const events::Events& events = sim.world.resource<events::Events>();
  EXPECT_TRUE(events.log.empty());
  for (const auto& [key, channel] : events.channels) EXPECT_EQ(channel->size(), 0u);
  EXPECT_EQ(sim.tick_schedule.name(), "tick");
  EXPECT_EQ(sim.paused_schedule.name(), "paused");
}

TEST(NewSimulation, SetsTheClocksFromTheTimeOfDay) {
  struct Case {
    TimeOfDay time;
    double phase;
    double hour;
  };
  // The three rows fit hour = 24 * phase + 6.48: phase 0 gives 6.48, 0.23 gives 5.52 + 6.48 = 12
  // and 0.73 gives 17.52 + 6.48 = 24. The hour is compared within a few rounding steps, while the
  // phase has to match exactly.
  for (const Case& c :
       {Case{TimeOfDay::Cycle, 0.0, 6.48}, Case{TimeOfDay::Day, 0.23, 12.0}, Case{TimeOfDay::Night, 0.73, 24.0}}) {
    WorldOptions options;
    options.timeOfDay = c.time;
    const Simulation sim = new_simulation(record_with(1, options));
    EXPECT_EQ(sim.world.resource<SimClock>().day_phase, c.phase);
    const DayClock& day = sim.world.resource<DayClock>();
    EXPECT_DOUBLE_EQ(day.hour, c.hour);
    EXPECT_EQ(day.day, 0u);
    EXPECT_FALSE(day.started);
  }
  // EXPECT_DOUBLE_EQ above would also accept a value one rounding step below 24. Here the hour has
  // to be 24.0 itself, so neither such a value nor a wrap to 0 at midnight passes.
  WorldOptions night;
  night.timeOfDay = TimeOfDay::Night;
  EXPECT_EQ(new_simulation(record_with(1, night)).world.resource<DayClock>().hour, 24.0);  // exactly, not 0
}

TEST(NewSimulation, DerivesTheRandomStatesFromTheSeed) {
  struct Case {
    std::uint32_t seed;
    std::uint32_t rng, wild, beast;
  };
  // Each expected state is the seed XORed with the value in the seed 0 row. For rng, 0x12345678 ^
  // 0x51ED = 0x12340795, and seed 0xFFFFFFFF flips all the bits, giving 0xFFFFAE12. Three
  // different constants keep the three generators of one seed from starting in the same state.
  for (const Case& c : {Case{0, 0x51ED, 0x77696C64, 0x62656173}, Case{0xFFFFFFFF, 0xFFFFAE12, 0x8896939B, 0x9D9A9E8C},
                        Case{0x12345678, 0x12340795, 0x655D3A1C, 0x7051370B}}) {
    const Simulation sim = new_simulation(record_with(c.seed));
    EXPECT_EQ(sim.world.resource<WorldSeed>().value, c.seed);
    EXPECT_EQ(sim.world.resource<SimRng>().state, c.rng) << c.seed;
    EXPECT_EQ(sim.world.resource<Wildlife>().rng, c.wild) << c.seed;
    const Beasts& beasts = sim.world.resource<Beasts>();
    EXPECT_EQ(beasts.rng, c.beast) << c.seed;
    EXPECT_EQ(beasts.day, 0u);
    EXPECT_EQ(beasts.last_hour, -1.0);
  }
}

TEST(SimRng, DrawsMoveTheStateOnByOneMulberryStep) {
  SimRng rng{0};
  const double first = rng.draw();
  EXPECT_EQ(rng.state, 0x6D2B79F5u);
  std::uint32_t state = 0x6D2B79F5u;
  // The draw added 0x6D2B79F5 to the state, so taking it off again brings this copy back to 0, the
  // state before the draw. From there mulberry32_draw has to give the same number as SimRng::draw
  // did.
  state -= 0x6D2B79F5u;
  EXPECT_EQ(first, ov_base::mulberry32_draw(state));
  EXPECT_GE(first, 0.0);
  EXPECT_LT(first, 1.0);
}

TEST(NewSimulation, OnlyAWavesGameHoldsTheWaveStateAndTheRun) {
  WorldOptions exploration;
  exploration.type = GameType::Exploration;
  const Simulation explore = new_simulation(record_with(3, exploration));
  EXPECT_FALSE(explore.world.contains_resource<WaveState>());
  EXPECT_FALSE(explore.world.contains_resource<run::Run>());

  WorldOptions waves = exploration;
  waves.type = GameType::Waves;
  waves.startWave = 10;
  waves.firstWaveDelay = 0;
  const Simulation sim = new_simulation(record_with(3, waves));
  ASSERT_TRUE(sim.world.contains_resource<WaveState>());
  ASSERT_TRUE(sim.world.contains_resource<run::Run>());
  // The counter starts one below startWave: 10 gives 9, so the next number up is the wave asked
  // for.
  EXPECT_EQ(sim.world.resource<WaveState>().wave, 9u);
  EXPECT_EQ(sim.world.resource<WaveState>().next_wave_in, 0.0);
  EXPECT_EQ(sim.world.resource<run::Run>(), run::Run{});
}

TEST(NewSimulation, KeepsTheOptionsAndFoldsThemIntoTheTuning) {
  WorldOptions options = WorldOptions::menu_scene();
  options.enemyHealth = 250;
  options.firstWaveDelay = 9;
  const Simulation sim = new_simulation(record_with(11, options));
  // The options are kept twice: WorldOptions as given, and Tuning with them worked in. An
  // enemyHealth of 250 is not copied as it is but shows up as a bear_health of 750, while a
  // firstWaveDelay of 9 arrives as 9.0.
  EXPECT_EQ(sim.world.resource<WorldOptions>(), options);
  const Tuning& tuning = sim.world.resource<Tuning>();
  EXPECT_EQ(tuning.bear_health, 750.0);
  EXPECT_EQ(tuning.first_wave_delay, 9.0);
}

TEST(NewSimulation, BuildsTheLevelCurveFromTheTuningsProgressGroup) {
  const Simulation sim = new_simulation(record_with(0));
  const LevelCurve& curve = sim.world.resource<LevelCurve>();
  // Stops the test on a wrong size, because the lines below read six elements from the start, and
  // a shorter vector would be read past its end.
  ASSERT_EQ(curve.thresholds.size(), 1001u);
  const std::vector<double> first(curve.thresholds.begin(), curve.thresholds.begin() + 6);
  EXPECT_EQ(first, (std::vector<double>{0, 18, 64, 205, 487, 952}));
  EXPECT_EQ(curve.params, ov_rules::progress::kDefaultProgressParams);
  EXPECT_EQ(progress_params(sim.world.resource<Tuning>()), ov_rules::progress::kDefaultProgressParams);
}

TEST(NewSimulation, StartsTheWeatherTimelineWithOneSegment) {
  struct Case {
    Climate climate;
    WeatherKind kind;
  };
  for (const Case& c : {Case{Climate::Clear, WeatherKind::Clear}, Case{Climate::Dynamic, WeatherKind::Clear},
                        Case{Climate::Rainy, WeatherKind::Cloudy}}) {
    WorldOptions options;
    options.weather = c.climate;
    const Simulation sim = new_simulation(record_with(42, options));
    const WeatherTimeline& timeline = sim.world.resource<WeatherTimeline>();
    ASSERT_EQ(timeline.segments.size(), 1u);
    EXPECT_EQ(timeline.segments[0].start, -1'000'000'000.0);
    EXPECT_EQ(timeline.segments[0].blend, 1.0);
    EXPECT_EQ(timeline.segments[0].kind, c.kind);
    EXPECT_EQ(timeline.seed, 42u);
    EXPECT_EQ(timeline.climate, c.climate);
  }
}

TEST(NewSimulation, StartsTheWorldEmptyAndCalm) {
  const Simulation sim = new_simulation(record_with(5));
  const ids::Ids& ids = sim.world.resource<ids::Ids>();
  EXPECT_EQ(ids.next, 1u);  // the first being spawned gets id 1
  EXPECT_TRUE(ids.map.empty());
  const ground::Ground& ground = sim.world.resource<ground::Ground>();
  // The cast gives null unless the object behind `access` is an EmptyWorld, so this pins the
  // concrete type and not just flat ground at one point.
  EXPECT_NE(dynamic_cast<const EmptyWorld*>(ground.access.get()), nullptr);
  EXPECT_EQ(ground->height_at(123.0, -45.0), 0.0);
  EXPECT_TRUE(sim.world.resource<ground::OpenDoors>().ids.empty());
  EXPECT_EQ(sim.world.resource<spatial::Nearby>(), spatial::Nearby{});
  EXPECT_EQ(sim.world.resource<boating::WaterWaves>(), boating::WaterWaves{});
  EXPECT_EQ(sim.world.resource<save::SaveCarry>(), save::SaveCarry{});
}

TEST(NewSimulation, TheTickScheduleHoldsTheSystemsThatExistInTheirOrder) {
  Simulation sim = new_simulation(record_with(0));
  std::vector<std::string> expected;
  for (const SystemRow& row : tick_system_rows()) {
    if (row.make == nullptr) continue;
    // A schedule of one system in a world of its own gives the name the framework has for that
    // system, without any influence from other rows. The names are gathered in row order, so the
    // comparison below fails when the real schedule lacks a system, has one more or runs them in
    // another order.
    ov_ecs::Schedule one("one");
    one.add_systems(row.make());
    ov_ecs::World world;
    ASSERT_TRUE(one.initialize(world).has_value()) << row.what;
    expected.push_back(one.system_order().at(0));
  }
  EXPECT_EQ(sim.tick_schedule.system_order(), expected);
  // The paused schedule holds no clock: nothing of set `Clock` is among its places.
  for (const SystemRow& row : paused_system_rows()) EXPECT_NE(row.set, SimSet::Clock);
}

TEST(NewSimulation, TicksAdvanceTheClockAndPausedRunsDoNot) {
  WorldOptions options;
  // Cycle starts the day at phase 0, so a phase above 0 proves that the ticks moved it; Day would
  // start at 0.23 and pass without moving.
  options.timeOfDay = TimeOfDay::Cycle;
  Simulation sim = new_simulation(record_with(0, options));
  for (int i = 0; i < 3; ++i) step(sim);
  EXPECT_EQ(sim.last_tick, 3u);
  const SimClock after_ticks = sim.world.resource<SimClock>();
  EXPECT_GT(after_ticks.day_phase, 0.0);
  for (int i = 0; i < 5; ++i) sim.paused_schedule.run(sim.world);
  EXPECT_EQ(sim.world.resource<SimClock>(), after_ticks);

  // The caller moves the simulation into its holder; the schedules keep working on the moved world.
  Simulation held = std::move(sim);
  step(held);
  // Three ticks before the move and one after it: the five paused runs add nothing to the count.
  EXPECT_EQ(held.last_tick, 4u);
}

// Spawns a player and a few foes, one of them held, with ids from the id map.
void spawn_beings(ov_ecs::World& world) {
  ids::Ids& ids = world.resource_mut<ids::Ids>();
  auto add = [&](std::uint8_t kind, double x, double z, auto... more) {
    // `next` is 1 in a new world, so the player gets id 1 and the other three 2 to 4, leaving
    // `next` at 5. Two new worlds filled by this function therefore hold the same ids, which the
    // byte comparison relies on.
    const std::uint32_t id = ids.next++;
    const ov_ecs::Entity entity =
        world.spawn(components::Id{id}, components::Kind{kind},
                    components::Body{.x = x, .y = 1.0, .z = z, .vx = 0.5, .vz = -0.25, .radius = 0.4}, more...);
    ids.map.emplace(id, entity);
  };
  add(components::kKindPlayer, 0.0, 0.0, components::Player{}, fighting::Combat{});
  add(std::uint8_t{5}, -3.5, 7.25, fighting::Combat{}, fighting::Foe{.hold_time = 0.5});
  add(std::uint8_t{5}, 12.0, -4.0, fighting::Combat{}, fighting::Foe{});
  add(std::uint8_t{7}, 2.0, 2.0);
}

TEST(NewSimulation, SameOptionsAndTicksGiveByteIdenticalResources) {
  WorldOptions options = WorldOptions::menu_scene();
  options.type = GameType::Waves;
  const OptionsRecord record = record_with(0xC0FFEE, options);
  Simulation a = new_simulation(record);
  Simulation b = new_simulation(record);
  spawn_beings(a.world);
  spawn_beings(b.world);
  EXPECT_EQ(testing::resource_bytes(a.world), testing::resource_bytes(b.world));
  for (int i = 0; i < 300; ++i) step(a);
  // `b` has not run yet, so the bytes must differ. This shows that resource_bytes picks up what
  // ticks change; without it, the equality after `b` has caught up could also hold for bytes that
  // never vary.
  EXPECT_NE(testing::resource_bytes(a.world), testing::resource_bytes(b.world));
  for (int i = 0; i < 300; ++i) step(b);
  EXPECT_EQ(testing::resource_bytes(a.world), testing::resource_bytes(b.world));
  EXPECT_EQ(a.last_tick, 300u);

  // A different seed shows in the bytes.
  Simulation c = new_simulation(record_with(0xC0FFEF, options));
  spawn_beings(c.world);
  for (int i = 0; i < 300; ++i) step(c);
  EXPECT_NE(testing::resource_bytes(a.world), testing::resource_bytes(c.world));
}

TEST(StartingSteps, ListEveryResourceAndChannelOfTheBuildInOrder) {
  const auto steps = starting_steps();
  ASSERT_EQ(steps.size(), 85u);
  EXPECT_EQ(steps.front().what, "LevelCurve");
  EXPECT_EQ(steps.back().what, "WeatherTimeline");
  std::size_t channels = 0;
  // Counts by label, so a row without code counts too. The 22 include the repeated doorLocked and
  // enemyDied rows, which is why they stand for 20 distinct channels.
  for (const StartingStep& step : steps) channels += step.what.starts_with("channel ") ? 1 : 0;
  EXPECT_EQ(channels, 22u);
}

}  // namespace
}  // namespace ov_sim

namespace ov_sim {
namespace {

TEST(NewSimulationDeathTest, AnUnorderedWriterBesideTheTickSystemsFailsTheBuild) {
  auto add_writer_and_build = [] {
    Simulation sim = new_simulation(OptionsRecord{});
    // Outside every set, writing the options the clock system reads.
    sim.tick_schedule.add_systems(ov_ecs::system("options writer", [](ov_ecs::ResMut<WorldOptions>) {}));
    // new_simulation has built this schedule already; the second build takes in the added system.
    // Its parameter alone declares write access to WorldOptions, so the conflict is found although
    // the body is empty and no tick runs.
    build_sim_schedule(sim.tick_schedule, sim.world);
  };
  EXPECT_DEATH(add_writer_and_build(), "the tick schedule doesn't build: .*options writer");
}

// Reads `E` from a registry that nobody listened to, so that the failure shows the name of `E`.
template <class E>
void read_unheard() {
  // The function takes no arguments whatever `E` is, so its instantiations share one pointer type
  // and fit the table in the test below.
  const events::Events none;
  static_cast<void>(events::read<E>(none));
}

// The twenty channels the build opens go by the names its build steps and the law give them; a read without a
// channel names the event as they do.
TEST(NewSimulationDeathTest, AReadWithoutAChannelNamesEachChannelOfTheBuildByItsName) {
  struct Case {
    const char* name;
    void (*read)();
  };
  const Case cases[] = {
      {"doorLocked", &read_unheard<events::DoorBarred>},
      {"hit", &read_unheard<systems::combat::BlowLanded>},
      {"enemyDied", &read_unheard<systems::combat::FoeSlain>},
      {"campCleared", &read_unheard<systems::foes::camps::CampCleared>},
      {"talk", &read_unheard<systems::trade::TalkLine>},
      {"waveCleared", &read_unheard<systems::foes::waves::WaveCleared>},
      {"defeated", &read_unheard<systems::acts::PartyDefeated>},
      {"victory", &read_unheard<systems::foes::waves::FinalWaveCleared>},
      {"rested", &read_unheard<systems::life::InnNight>},
      {"hurt", &read_unheard<systems::combat::PlayerHurt>},
      {"chestOpened", &read_unheard<systems::items::ChestOpened>},
      {"died", &read_unheard<systems::combat::PlayerDied>},
      {"downed", &read_unheard<systems::combat::PlayerDowned>},
      {"offence", &read_unheard<events::Offence>},
      {"buildingLeft", &read_unheard<systems::doors::LeftRoom>},
      {"buildingEntered", &read_unheard<systems::doors::EnteredRoom>},
      {"roomEntered", &read_unheard<systems::doors::ChangedFloor>},
      {"doorOpened", &read_unheard<events::DoorOpened>},
      {"containerOpened", &read_unheard<events::ContainerSearched>},
      {"beastKilled", &read_unheard<systems::combat::BeastSlain>},
  };
  for (const Case& c : cases) {
    // The backticks on both sides make the whole name match. EXPECT_DEATH runs the call in a child
    // process, so the loop goes on to the next name after each stop.
    EXPECT_DEATH(c.read(), std::string("no channel for `") + c.name + "`: listen to it when building the sim")
        << c.name;
  }
}

}  // namespace
}  // namespace ov_sim
