/*
 * Exercises schedules through their public interface: a test describes systems and sets, builds
 * them with initialize or lets run build on demand, then compares the run order, the data written
 * or the text of the warnings and errors. Function systems sharing the SimClock, WorldOptions and
 * Log resources supply real data conflicts, while lambdas cover cases that need captures or a
 * chosen name. Systems leave evidence of having run in Log, in resources or in captured variables.
 * Warnings travel through a replaceable handler into the global g_warnings, so a test that reads
 * them clears the vector, installs the handler, builds and restores the former handler. Expected
 * messages contain type, system and enumerator names, so a rename here also changes those strings.
 */
#include "ov_ecs/schedule.hpp"

#include "ov_ecs/ecs.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_ecs_test {

using ov_ecs::Commands;
using ov_ecs::Entity;
using ov_ecs::Local;
using ov_ecs::Option;
using ov_ecs::Query;
using ov_ecs::Res;
using ov_ecs::ResMut;
using ov_ecs::With;
using ov_ecs::Without;
using ov_ecs::World;

enum class TestSet : std::uint8_t { First, Middle, Last };

// With the default day_length of 1, ticks equals the number of times clock_system has run, unless
// stray_writer resets it.
struct SimClock {
  int ticks = 0;
};
struct WorldOptions {
  int day_length = 1;
};
// Systems append here, so the lines show the order in which they ran. Taking ResMut<Log> also
// makes any two such systems conflict, which forces an order between them when ambiguities are
// errors.
struct Log {
  std::vector<std::string> lines;
};
struct Body {
  float x = 0;
};
struct Player {};
struct Foe {};
struct Health {
  int current = 0;
  friend bool operator==(const Health&, const Health&) = default;
};

// Writes SimClock and reads WorldOptions, so it conflicts with the other systems here that touch
// the clock, and both resources must exist before it runs.
void clock_system(ResMut<SimClock> clock, Res<WorldOptions> options) { clock->ticks += options->day_length; }
void day_system(Res<SimClock> clock, ResMut<Log> log) { log->lines.push_back(fmt::format("day {}", clock->ticks)); }
// The clock parameter has no name because its value is not used; it still declares a read of
// SimClock, which makes this system conflict with an unordered clock writer.
void history_system(Res<SimClock>, ResMut<Log> log) { log->lines.push_back("history"); }
void stray_writer(ResMut<SimClock> clock) { clock->ticks = 0; }

// Call this before running a system that takes one of these resources through Res or ResMut; a
// missing one stops the program, as the death test shows.
void add_resources(World& world) {
  world.insert_resource(SimClock{});
  world.insert_resource(WorldOptions{});
  world.insert_resource(Log{});
}

// Naming one setting leaves the others at their defaults, so redundant memberships and orderings
// remain warnings while ambiguities fail the build. The chain orders the three sets even while
// they hold no systems.
ov_ecs::Schedule sim_schedule() {
  ov_ecs::Schedule schedule("tick");
  schedule.set_build_settings({.ambiguity_detection = ov_ecs::LogLevel::Error});
  schedule.configure_sets(ov_ecs::sets(TestSet::First, TestSet::Middle, TestSet::Last).chain());
  return schedule;
}

TEST(Schedule, SetsRunInTheirChainedOrderAndSystemsInTheirGroupOrder) {
  World world;
  add_resources(world);
  ov_ecs::Schedule schedule = sim_schedule();
  schedule.add_systems(
      ov_ecs::chain(ov_ecs::system<clock_system>(), ov_ecs::system<history_system>()).in_set(TestSet::Last));
  // Added last but placed in the first set, so this system must move ahead of the two above;
  // keeping the order of adding would fail the test.
  schedule.add_systems(ov_ecs::system<day_system>().in_set(TestSet::First));
  const auto built = schedule.initialize(world);
  // GoogleTest evaluates the streamed message only when the assertion fails, so error() is not
  // called on a result that holds no error.
  ASSERT_TRUE(built.has_value()) << built.error().description;
  EXPECT_EQ(schedule.system_order(), (std::vector<std::string>{"ov_ecs_test::day_system", "ov_ecs_test::clock_system",
                                                               "ov_ecs_test::history_system"}));
  schedule.run(world);
  schedule.run(world);
  // In run one day_system reads 0 before clock_system adds 1, and in run two it reads 1 before the
  // second increment, so the lines show day 0 and day 1 while ticks ends at 2.
  EXPECT_EQ(world.resource<Log>().lines, (std::vector<std::string>{"day 0", "history", "day 1", "history"}));
  EXPECT_EQ(world.resource<SimClock>().ticks, 2);
}

TEST(Schedule, RunsBeforeFollowsChainsAndSetsButNotTheOrderOfAdding) {
  World world;
  add_resources(world);
  // Ambiguity detection keeps its default of Ignore here, because clock_system and stray_writer
  // both write SimClock and are deliberately left without an order.
  ov_ecs::Schedule schedule("tick");
  schedule.configure_sets(ov_ecs::sets(TestSet::First, TestSet::Middle, TestSet::Last).chain());
  EXPECT_FALSE(schedule.runs_before("ov_ecs_test::day_system", "ov_ecs_test::clock_system"));  // not built yet
  schedule.add_systems(ov_ecs::group(ov_ecs::system<clock_system>(), ov_ecs::system<stray_writer>()));
  schedule.add_systems(
      ov_ecs::chain(ov_ecs::system<day_system>(), ov_ecs::system<history_system>()).in_set(TestSet::First));
  const auto built = schedule.initialize(world);
  ASSERT_TRUE(built.has_value()) << built.error().description;
  EXPECT_TRUE(schedule.runs_before("ov_ecs_test::day_system", "ov_ecs_test::history_system"));
  EXPECT_FALSE(schedule.runs_before("ov_ecs_test::history_system", "ov_ecs_test::day_system"));
  // A group orders nothing, though its systems run in the order they were added.
  EXPECT_FALSE(schedule.runs_before("ov_ecs_test::clock_system", "ov_ecs_test::stray_writer"));
  EXPECT_FALSE(schedule.runs_before("ov_ecs_test::stray_writer", "ov_ecs_test::clock_system"));
  // A name that matches no system gives false rather than an error.
  EXPECT_FALSE(schedule.runs_before("ov_ecs_test::day_system", "no such system"));
}

// It has no enumerators, but the fixed underlying type makes every value from 0 to 255 valid, so a
// loop can cast numbers to distinct set labels.
enum class BigSet : std::uint8_t {};

TEST(Schedule, TwentyChainedSetsOfChainedGroupsRunStrictlyInOrder) {
  World world;
  add_resources(world);
  ov_ecs::Schedule schedule("tick");
  schedule.set_build_settings({.ambiguity_detection = ov_ecs::LogLevel::Error});
  // Makes nineteen separate links, 0 before 1 up to 18 before 19, so the order of distant sets
  // follows only through the sets between them.
  for (int k = 1; k < 20; ++k) {
    schedule.configure_sets(ov_ecs::set(static_cast<BigSet>(k - 1)).before(static_cast<BigSet>(k)));
  }
  // Added last set first, so that only the ordering can put them right.
  for (int set = 19; set >= 0; --set) {
    // The inner lambda copies set and i because the systems run after both loop variables are
    // gone; capturing them by reference would leave dangling references.
    auto writer = [set](int i) {
      return ov_ecs::system(fmt::format("s{}.{}", set, i),
                            [set, i](ResMut<Log> log) { log->lines.push_back(fmt::format("{}.{}", set, i)); });
    };
    // All eighty systems write Log and ambiguities are errors, so a single pair left without an
    // order would already fail the build, before the lines are compared.
    schedule.add_systems(ov_ecs::chain(writer(0), writer(1), writer(2), writer(3)).in_set(static_cast<BigSet>(set)));
  }
  const auto built = schedule.initialize(world);
  ASSERT_TRUE(built.has_value()) << built.error().description;
  schedule.run(world);
  std::vector<std::string> expected;
  for (int set = 0; set < 20; ++set) {
    for (int i = 0; i < 4; ++i) expected.push_back(fmt::format("{}.{}", set, i));
  }
  EXPECT_EQ(world.resource<Log>().lines, expected);
  // No system here queues commands, so the many orderings alone must not create sync points.
  EXPECT_EQ(schedule.sync_point_count(), 0u);
}

TEST(Schedule, AnUnorderedWriterOfATickResourceFailsTheBuildNamingBothSystemsAndTheData) {
  World world;
  add_resources(world);
  ov_ecs::Schedule schedule = sim_schedule();
  schedule.add_systems(ov_ecs::system<day_system>().in_set(TestSet::First));
  // The chain of sets says nothing about a system outside them, so this writer of SimClock has no
  // order against day_system, which reads it.
  schedule.add_systems(ov_ecs::system<stray_writer>());  // outside every set
  const auto built = schedule.initialize(world);
  ASSERT_FALSE(built.has_value());
  EXPECT_EQ(built.error().kind, ov_ecs::ScheduleBuildError::Kind::Ambiguity);
  // The whole text is compared, which fixes the short names, the singular "1 pair" and the listing
  // of sets in the same order as the two systems.
  EXPECT_EQ(built.error().description,
            "schedule \"tick\": 1 pair of systems with conflicting data access have no order between them; order them "
            "with before, after or chain:\n"
            " -- day_system and stray_writer\n"
            "    conflict on: resource SimClock\n"
            "    in sets: TestSet::First / no set");
  // Ordering it resolves the ambiguity.
  ov_ecs::Schedule ordered = sim_schedule();
  ordered.add_systems(ov_ecs::system<day_system>().in_set(TestSet::First));
  // Ordering against the set is enough: it applies to day_system through its membership in First.
  ordered.add_systems(ov_ecs::system<stray_writer>().after(TestSet::First));
  EXPECT_TRUE(ordered.initialize(world).has_value());
}

TEST(Schedule, ReadersAndDisjointQueriesAreNotAmbiguous) {
  World world;
  add_resources(world);
  ov_ecs::Schedule schedule = sim_schedule();
  // Readers of SimClock do not conflict with each other. The three Body queries are kept apart
  // pair by pair: "read b" excludes both markers, and "foes" requires Foe but excludes Player,
  // which "players" requires.
  schedule.add_systems(
      ov_ecs::group(ov_ecs::system("read a", [](Res<SimClock>) {}),
                    ov_ecs::system("read b", [](Res<SimClock>, Query<const Body&, Without<Player>, Without<Foe>>) {}),
                    ov_ecs::system("players", [](Query<Body&, With<Player>>) {}),
                    ov_ecs::system("foes", [](const Query<Body&, With<Foe>, Without<Player>>&) {})));
  const auto ok = schedule.initialize(world);
  EXPECT_TRUE(ok.has_value()) << ok.error().description;

  ov_ecs::Schedule clash = sim_schedule();
  // The filter on "watcher" does not separate the two, because "mover" has no filter and so also
  // writes the bodies of players.
  clash.add_systems(ov_ecs::group(ov_ecs::system("mover", [](Query<Body&>) {}),
                                  ov_ecs::system("watcher", [](Query<const Body&, With<Player>>) {})));
  const auto built = clash.initialize(world);
  ASSERT_FALSE(built.has_value());
  EXPECT_NE(built.error().description.find(" -- mover and watcher\n    conflict on: component Body"),
            std::string::npos);
}

TEST(Schedule, OrFiltersTakePartInAmbiguityChecks) {
  World world;
  add_resources(world);
  struct Case {
    std::string_view name;
    // A function that makes the system, not the system itself, since SystemConfigs holds a
    // unique_ptr and could not be moved out of the const table.
    std::function<ov_ecs::SystemConfigs()> other;
    std::string_view conflict;  // empty: no ambiguity
  };
  // An Or is kept apart from another query only if each of its branches is. Excluding Player and
  // Foe rules out both branches of the first query; excluding Player alone still leaves an entity
  // that has just Foe, so the clash on Body stands. With tests presence and reads no data, whereas
  // Changed reads the component's ticks and so conflicts with a writer.
  const Case cases[] = {
      {"a writer of the bodies of neither players nor foes",
       [] { return ov_ecs::system("other", [](Query<Body&, Without<Player>, Without<Foe>>) {}); }, ""},
      {"a writer of the bodies of all but players",
       [] { return ov_ecs::system("other", [](Query<Body&, Without<Player>>) {}); }, "component Body"},
      {"a writer of Player and Foe: With branches read nothing",
       [] { return ov_ecs::system("other", [](Query<Player&>, Query<Foe&>) {}); }, ""},
      {"a writer of Health, whose ticks a Changed branch reads",
       [] { return ov_ecs::system("other", [](Query<Health&>) {}); }, "component Health"},
  };
  for (const Case& c : cases) {
    ov_ecs::Schedule schedule = sim_schedule();
    schedule.add_systems(ov_ecs::group(
        ov_ecs::system("either", [](Query<const Body&, ov_ecs::Or<With<Player>, With<Foe>>>,
                                    Query<Entity, ov_ecs::Or<ov_ecs::Changed<Health>, With<Foe>>, Without<Body>>) {}),
        c.other()));
    const auto built = schedule.initialize(world);
    if (c.conflict.empty()) {
      EXPECT_TRUE(built.has_value()) << c.name << ": " << built.error().description;
    } else {
      ASSERT_FALSE(built.has_value()) << c.name;
      EXPECT_NE(built.error().description.find(fmt::format("conflict on: {}", c.conflict)), std::string::npos)
          << c.name << ": " << built.error().description;
    }
  }
  // Inside one system as well.
  ov_ecs::Schedule own("tick");
  own.add_systems(ov_ecs::system(
      "apart", [](Query<Body&, ov_ecs::Or<With<Player>, With<Foe>>>, Query<Body&, Without<Player>, Without<Foe>>) {}));
  EXPECT_TRUE(own.initialize(world).has_value());
  // The schedule has already been built once, and the next initialize must take in this addition.
  // An entity with Foe matches both queries, so they can reach the same Body.
  own.add_systems(
      ov_ecs::system("overlapping", [](Query<Body&, ov_ecs::Or<With<Player>, With<Foe>>>, Query<Body&, With<Foe>>) {}));
  const auto built = own.initialize(world);
  ASSERT_FALSE(built.has_value());
  EXPECT_NE(built.error().description.find("system overlapping: two of its queries access the component "
                                           "ov_ecs_test::Body"),
            std::string::npos)
      << built.error().description;
}

TEST(Schedule, ASystemWhoseOwnParametersConflictDoesNotBuild) {
  World world;
  add_resources(world);
  ov_ecs::Schedule schedule("tick");
  // The unfiltered query also matches players, so both queries could write the same Body. The next
  // system avoids this with opposite filters and must be absent from the error.
  schedule.add_systems(ov_ecs::system("twice", [](Query<Body&>, Query<Body&, With<Player>>) {}));
  schedule.add_systems(ov_ecs::system("apart", [](Query<Body&, With<Player>>, Query<Body&, Without<Player>>) {}));
  schedule.add_systems(ov_ecs::system("resource", [](Res<SimClock>, ResMut<SimClock>) {}));
  const auto built = schedule.initialize(world);
  ASSERT_FALSE(built.has_value());
  // One error gathers both faulty systems in the order they were added. These messages spell types
  // with their namespace, unlike the ambiguity text, which uses short names by default.
  EXPECT_EQ(
      built.error().description,
      "schedule \"tick\": systems with conflicting parameters:\n"
      " -- system twice: two of its queries access the component ov_ecs_test::Body, one of them writing, and "
      "their filters do not keep them apart\n"
      " -- system resource: it accesses the resource ov_ecs_test::SimClock in two parameters, one of them writing");
}

TEST(Schedule, CyclesAreReportedWithTheirSystems) {
  World world;
  add_resources(world);
  ov_ecs::Schedule schedule("tick");
  // This system waits for the set Last, while the one added next is in Last and waits for this
  // one, which closes the cycle.
  schedule.add_systems(ov_ecs::system<clock_system>().after(TestSet::Last).in_set(TestSet::First));
  // The function pointer converts to a label equal to the one made by system<clock_system>():
  // function labels compare by address, and their differing display names play no part.
  schedule.add_systems(ov_ecs::system<history_system>().in_set(TestSet::Last).after(&clock_system));
  schedule.configure_sets(ov_ecs::set(TestSet::First).after(TestSet::Last));
  const auto built = schedule.initialize(world);
  ASSERT_FALSE(built.has_value());
  EXPECT_EQ(built.error().kind, ov_ecs::ScheduleBuildError::Kind::DependencyCycle);
  EXPECT_NE(built.error().description.find("clock_system"), std::string::npos) << built.error().description;
}

TEST(Schedule, SetsThatContainEachOtherOrASystemOrderedAgainstItsOwnSetDoNotBuild) {
  World world;
  add_resources(world);
  ov_ecs::Schedule nested("tick");
  nested.configure_sets(ov_ecs::set(TestSet::First).in_set(TestSet::Middle));
  nested.configure_sets(ov_ecs::set(TestSet::Middle).in_set(TestSet::First));
  const auto built = nested.initialize(world);
  ASSERT_FALSE(built.has_value());
  EXPECT_EQ(built.error().kind, ov_ecs::ScheduleBuildError::Kind::HierarchyCycle);

  ov_ecs::Schedule self("tick");
  // An ordering against a set applies to all its systems, and clock_system is one of them, so it
  // would have to run after itself.
  self.add_systems(ov_ecs::system<clock_system>().in_set(TestSet::First).after(TestSet::First));
  const auto ordered = self.initialize(world);
  ASSERT_FALSE(ordered.has_value());
  EXPECT_EQ(ordered.error().kind, ov_ecs::ScheduleBuildError::Kind::DependencyCycle);
  EXPECT_NE(ordered.error().description.find("clock_system is ordered before itself"), std::string::npos)
      << ordered.error().description;
}

// The handler is a free function with no object to hold its messages, hence a global. It must be
// cleared before a build, or warnings from an earlier one would be counted too.
std::vector<std::string> g_warnings;
// Copies the text into a string, so the stored warning does not depend on the storage behind the
// view.
void keep_warning(std::string_view message) { g_warnings.emplace_back(message); }

TEST(Schedule, RedundantMembershipsAreWarningsOnly) {
  World world;
  add_resources(world);
  ov_ecs::Schedule schedule = sim_schedule();
  schedule.configure_sets(ov_ecs::set(TestSet::Middle).in_set(TestSet::Last));
  schedule.add_systems(ov_ecs::system<history_system>().in_set(TestSet::Middle).in_set(TestSet::Last));
  g_warnings.clear();
  const auto before = ov_ecs::set_warning_handler(&keep_warning);
  const auto built = schedule.initialize(world);
  ov_ecs::set_warning_handler(before);
  // Middle is both before and inside Last: a cycle, not a warning. Use a clean hierarchy instead.
  EXPECT_FALSE(built.has_value());

  // Starts without the chained sets, so Middle can lie inside Last without also being ordered
  // before it.
  ov_ecs::Schedule clean("tick");
  clean.configure_sets(ov_ecs::set(TestSet::Middle).in_set(TestSet::Last));
  clean.add_systems(ov_ecs::system<history_system>().in_set(TestSet::Middle).in_set(TestSet::Last));
  g_warnings.clear();
  ov_ecs::set_warning_handler(&keep_warning);
  EXPECT_TRUE(clean.initialize(world).has_value());
  ov_ecs::set_warning_handler(before);
  // Must be an ASSERT: it leaves the test when the count is wrong, so the index below is not used
  // on an empty vector.
  ASSERT_EQ(g_warnings.size(), 1u);
  EXPECT_EQ(g_warnings[0],
            "schedule \"tick\": redundant set memberships:\n -- history_system is in TestSet::Last directly and "
            "through TestSet::Middle");
}

// Makes a system without parameters. It touches no data, so it cannot cause an ambiguity and needs
// no resources in the world.
ov_ecs::SystemConfigs idle(const char* name) {
  return ov_ecs::system(name, [] {});
}
// Labels of this kind compare by name, so one can refer to a system that is added later.
ov_ecs::SetLabel label(const char* name) { return ov_ecs::SetLabel::named(name); }

// Builds the schedule and returns the warnings given meanwhile. A failed build yields one string
// with the reason, so a comparison with expected warnings fails and shows why.
std::vector<std::string> warnings_of_build(ov_ecs::Schedule& schedule, World& world) {
  g_warnings.clear();
  const auto before = ov_ecs::set_warning_handler(&keep_warning);
  const auto built = schedule.initialize(world);
  // Restored before the result is looked at, so both return paths leave the former handler in
  // place.
  ov_ecs::set_warning_handler(before);
  if (!built) return {"does not build: " + built.error().description};
  return g_warnings;
}

TEST(Schedule, OrderingsImpliedByOthersAreWarningsNamingBothNodes) {
  const std::string head = "schedule \"tick\": orderings already implied by others:";
  struct Case {
    std::string_view name;
    std::function<void(ov_ecs::Schedule&)> add;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"a set ordered before a set it already precedes through another",
       [](ov_ecs::Schedule& s) { s.configure_sets(ov_ecs::set(TestSet::First).before(TestSet::Last)); },
       {head + "\n -- TestSet::First before TestSet::Last (implied through TestSet::Middle)"}},
      {"a system ordered after an earlier set than its own",
       [](ov_ecs::Schedule& s) { s.add_systems(idle("y").in_set(TestSet::Last).after(TestSet::First)); },
       {head + "\n -- y after TestSet::First (implied through TestSet::Middle, TestSet::Last)"}},
      {"two systems ordered as their sets already are",
       [](ov_ecs::Schedule& s) {
         // Refers to y before it is added. The sets already give this order, since x is in First,
         // y is in Last, and First precedes Last through Middle.
         s.add_systems(idle("x").in_set(TestSet::First).before(label("y")));
         s.add_systems(idle("y").in_set(TestSet::Last));
       },
       {head + "\n -- x before y (implied through TestSet::First, TestSet::Middle, TestSet::Last)"}},
      {"an ordering given twice: the later copy is reported",
       [](ov_ecs::Schedule& s) {
         s.add_systems(idle("a").before(label("b")));
         // States the same edge from the other end. The message uses the wording of this later
         // statement, "b after a", not that of the first.
         s.add_systems(idle("b").after(label("a")));
       },
       {head + "\n -- b after a (already ordered directly)"}},
      {"a link skipped over in a chain, and an empty set stepped over",
       [](ov_ecs::Schedule& s) {
         // The chain gives a before b and b before c, so the direct a before c adds nothing.
         s.add_systems(ov_ecs::chain(idle("a").before(label("c")), idle("b"), idle("c")));
         // Middle holds no systems here, yet it still carries the order from First to Last.
         s.configure_sets(ov_ecs::set(TestSet::Last).after(TestSet::First));
       },
       {head + "\n -- a before c (implied through b)\n -- TestSet::Last after TestSet::First (implied through "
               "TestSet::Middle)"}},
      // A group is judged as a whole: its members' orderings are not implied through each other.
      {"a chain ordered before a set",
       [](ov_ecs::Schedule& s) { s.add_systems(ov_ecs::chain(idle("a"), idle("b")).before(TestSet::First)); },
       {}},
      {"chains of chains",
       [](ov_ecs::Schedule& s) {
         // The outer links join whole groups: a and b both precede c, and c precedes d and e. That
         // a reaches c through b does not make the link from the pair to c redundant.
         s.add_systems(
             ov_ecs::chain(ov_ecs::chain(idle("a"), idle("b")), idle("c"), ov_ecs::group(idle("d"), idle("e")))
                 .in_set(TestSet::Middle));
       },
       {}},
      // An ordering against a set holds for members it has not got yet, so a member that follows anyway does not
      // make it redundant; the other way round it does.
      {"a system ordered before a set and chained to its one member",
       [](ov_ecs::Schedule& s) {
         // Here the chain's link is the redundant one: a already precedes everything in Middle,
         // and b is in Middle.
         s.add_systems(ov_ecs::chain(idle("a").before(TestSet::Middle), idle("b").in_set(TestSet::Middle)));
       },
       {head + "\n -- a before b (implied through TestSet::Middle)"}},
  };
  for (const Case& c : cases) {
    // A fresh world and schedule for each case keep one case's systems and orderings out of the
    // next.
    World world;
    ov_ecs::Schedule schedule = sim_schedule();
    c.add(schedule);
    EXPECT_EQ(warnings_of_build(schedule, world), c.warnings) << c.name;
  }
}

TEST(Schedule, RedundantOrderingsCanFailTheBuildOrBeIgnoredAndNeverChangeTheOrder) {
  World world;
  auto make = [](ov_ecs::LogLevel level) {
    ov_ecs::Schedule schedule("tick");
    schedule.set_build_settings({.ordering_redundancy = level});
    schedule.add_systems(ov_ecs::chain(idle("a").before(label("c")), idle("b"), idle("c")));
    // Added last but ordered first, so the expected order z, a, b, c shows that the orderings
    // still count when redundancies are ignored.
    schedule.add_systems(idle("z").before(label("a")));
    return schedule;
  };
  ov_ecs::Schedule error = make(ov_ecs::LogLevel::Error);
  const auto built = error.initialize(world);
  ASSERT_FALSE(built.has_value());
  EXPECT_EQ(built.error().kind, ov_ecs::ScheduleBuildError::Kind::OrderingRedundancy);
  // At error level the text is the same as the warning's; only the way it is reported differs.
  EXPECT_EQ(built.error().description,
            "schedule \"tick\": orderings already implied by others:\n -- a before c (implied through b)");

  ov_ecs::Schedule ignore = make(ov_ecs::LogLevel::Ignore);
  EXPECT_EQ(warnings_of_build(ignore, world), std::vector<std::string>{});
  EXPECT_EQ(ignore.system_order(), (std::vector<std::string>{"z", "a", "b", "c"}));
}

// The number tells which spawn command made the entity, so the order in which commands were
// applied can be read back.
struct Spawned {
  int order = 0;
};

TEST(Schedule, CommandsAreAppliedAtSyncPointsBeforeLaterSystemsAndAtTheEnd) {
  World world;
  add_resources(world);
  ov_ecs::Schedule schedule("tick");
  std::vector<std::size_t> seen_by_reader;
  std::vector<std::size_t> seen_by_same_run;
  schedule.add_systems(ov_ecs::chain(
      ov_ecs::system("spawner",
                     [&](Commands commands, Query<const Spawned&> spawned) {
                       seen_by_same_run.push_back(spawned.count());
                       commands.spawn(Spawned{1});
                       commands.spawn(Spawned{2});
                     }),
      ov_ecs::system("reader", [&](Query<const Spawned&> spawned) { seen_by_reader.push_back(spawned.count()); }),
      ov_ecs::system("late spawner", [](Commands commands) { commands.spawn(Spawned{3}); })));
  ASSERT_TRUE(schedule.initialize(world).has_value());
  // The reader comes after a system with queued commands, so a sync point precedes it. Nothing is
  // pending when "late spawner" starts, and the application at the end of the run is not counted.
  EXPECT_EQ(schedule.sync_point_count(), 1u);
  schedule.run(world);
  // The spawner counts before it queues anything, so it sees 0; the reader runs after the sync
  // point and sees both entities.
  EXPECT_EQ(seen_by_same_run, (std::vector<std::size_t>{0}));
  EXPECT_EQ(seen_by_reader, (std::vector<std::size_t>{2}));
  // The last system's commands were applied at the end of the run; spawns keep queue order.
  std::vector<int> orders;
  ov_ecs::QueryState<const Spawned&> all(world);
  for (auto [s] : all.query(world)) orders.push_back(s.order);
  EXPECT_EQ(orders, (std::vector<int>{1, 2, 3}));
}

TEST(Schedule, ChangeDetectionSpansRunsPerSystem) {
  World world;
  add_resources(world);
  const Entity a = world.spawn(Health{10});
  std::vector<std::string> events;
  ov_ecs::Schedule schedule("tick");
  schedule.add_systems(
      ov_ecs::chain(ov_ecs::system("toucher",
                                   [](Local<int> runs, Query<Entity, Health&> all) {
                                     // Each system has its own counter that starts at 0 and lasts
                                     // between runs, so this one acts in the second run alone.
                                     if (++*runs == 2)
                                       all.each([](Entity, Health&) {});  // touches without changing the value
                                   }),
                    ov_ecs::system("lazy writer",
                                   [](Local<int> runs, ov_ecs::Query<ov_ecs::Mut<Health>> lazy) {
                                     // Mut delays the marking until a value is really written, so
                                     // visiting Health in the third run with an equal value leaves
                                     // it unmarked.
                                     if (++*runs == 3)
                                       lazy.each([](ov_ecs::Mut<Health> h) { h.set_if_neq(Health{10}); });
                                   }),
                    ov_ecs::system("reader", [&](Query<Entity, ov_ecs::Changed<Health>> changed,
                                                 Query<Entity, ov_ecs::Added<Health>> added, Res<SimClock> clock) {
                      events.push_back(fmt::format("changed {} added {} clock {}", changed.count(), added.count(),
                                                   clock.is_changed()));
                    })));
  // No initialize call is needed, as run builds the schedule first.
  schedule.run(world);  // everything is new on the first run
  schedule.run(world);  // the writer's mutable access marks the component even with the same value
  schedule.run(world);  // set_if_neq with an equal value marks nothing
  world.insert(a, Health{5});
  schedule.run(world);  // a replacing insert counts as a change, not an addition
  // The clock counts as changed only in the first run, because nothing writes it after it was
  // inserted.
  EXPECT_EQ(events, (std::vector<std::string>{"changed 1 added 1 clock true", "changed 1 added 0 clock false",
                                              "changed 0 added 0 clock false", "changed 1 added 0 clock false"}));
}

// Counts the values alive, to follow a system's local state.
struct Tracked {
  static inline int alive = 0;
  Tracked() { ++alive; }
  // Declaring the copy operations suppresses the implicit moves, so moving a value also comes
  // through here and the count stays balanced.
  Tracked(const Tracked&) { ++alive; }
  Tracked& operator=(const Tracked&) = default;
  ~Tracked() { --alive; }
};

TEST(Schedule, ASystemsStateLivesFromItsFirstRunUntilTheScheduleEnds) {
  {
    ov_ecs::Schedule never_built("tick");
    never_built.add_systems(ov_ecs::system("tracked", [](Local<Tracked>) {}));
  }
  EXPECT_EQ(Tracked::alive, 0);  // a system never initialised has no state to end
  World world;
  {
    ov_ecs::Schedule schedule("tick");
    schedule.add_systems(ov_ecs::chain(ov_ecs::system("tracked", [](Local<Tracked>) {}),
                                       ov_ecs::system("tracked twice", [](Local<Tracked> first, Local<Tracked> second) {
                                         // Two parameters of the same Local type must refer to
                                         // separate values, so their addresses are compared.
                                         EXPECT_NE(&*first, &*second);
                                       })));
    EXPECT_EQ(Tracked::alive, 0);
    schedule.run(world);
    schedule.run(world);
    // One value for the first system and two for the second. A count that grew with the second run
    // would mean the state was created anew.
    EXPECT_EQ(Tracked::alive, 3);  // one value a parameter, kept from run to run
  }
  EXPECT_EQ(Tracked::alive, 0);
}

TEST(ScheduleDeathTest, AMissingResourceStopsTheRunNamingTheType) {
  World world;
  ov_ecs::Schedule schedule("tick");
  schedule.add_systems(ov_ecs::system<clock_system>());
  // The statement runs in a child process, which is expected to die. The pattern is a regular
  // expression, so the parentheses in the message are escaped.
  EXPECT_DEATH(schedule.run(world),
               "Resource does not exist: ov_ecs_test::SimClock \\(requested by system ov_ecs_test::clock_system\\)");
}

TEST(Schedule, OptionalResourcesMayBeMissing) {
  World world;
  int runs_without = 0;
  ov_ecs::Schedule schedule("tick");
  // Presence is looked up in each run: the first finds neither resource and counts, the second
  // finds Log and appends, and SimClock stays missing throughout.
  schedule.add_systems(ov_ecs::system("maybe", [&](Option<Res<SimClock>> clock, Option<ResMut<Log>> log) {
    if (!clock && !log) ++runs_without;
    if (log) log->lines.push_back("x");
  }));
  schedule.run(world);
  world.insert_resource(Log{});
  schedule.run(world);
  EXPECT_EQ(runs_without, 1);
  EXPECT_EQ(world.resource<Log>().lines.size(), 1u);
}

// Bundles several parameters into one. The ecs_params list names the fields by member pointer, so
// a field added here belongs there too.
struct FightParam {
  ResMut<Log> log;
  Res<SimClock> clock;
  Query<const Body&, With<Player>> players;
  // Excluding Player is what lets this writing query stand beside the reading one above: an entity
  // with both markers would otherwise match both.
  Query<Body&, With<Foe>, Without<Player>> foes;
  Commands commands;
  using ecs_params = ov_ecs::Fields<&FightParam::log, &FightParam::clock, &FightParam::players, &FightParam::foes,
                                    &FightParam::commands>;
};

// Gives every foe the x of the player being visited, so with several players the last one decides.
// The spawn is queued, not applied here.
void fight_system(FightParam fight) {
  for (auto [player] : fight.players) {
    fight.foes.each([&](Body& foe) { foe.x = player.x; });
  }
  fight.log->lines.push_back(fmt::format("fight at {}", fight.clock->ticks));
  fight.commands.spawn(Health{1});
}

TEST(Schedule, ParameterBundlesGroupResourcesQueriesAndCommands) {
  World world;
  add_resources(world);
  world.spawn(Body{4}, Player{});
  const Entity foe = world.spawn(Body{0}, Foe{});
  ov_ecs::Schedule schedule = sim_schedule();
  schedule.add_systems(ov_ecs::system<fight_system>().in_set(TestSet::Middle));
  schedule.add_systems(ov_ecs::system<clock_system>().in_set(TestSet::Last));
  ASSERT_TRUE(schedule.initialize(world).has_value());
  schedule.run(world);
  EXPECT_EQ(world.get<Body>(foe)->x, 4);
  // clock_system is in a later set, so the fight reads ticks before the first increment and logs
  // 0.
  EXPECT_EQ(world.resource<Log>().lines, (std::vector<std::string>{"fight at 0"}));
  ov_ecs::QueryState<const Health&> health(world);
  // Nothing runs after the fight that would need a sync point for its order of Health; the entity
  // is there because the queued commands have been applied by the end of the run.
  EXPECT_EQ(health.query(world).count(), 1u);
  // The bundle's access takes part in ambiguity detection.
  ov_ecs::Schedule clash = sim_schedule();
  // The bundle reads SimClock and stray_writer writes it, with no order between them in a group.
  clash.add_systems(ov_ecs::group(ov_ecs::system<fight_system>(), ov_ecs::system<stray_writer>()));
  EXPECT_FALSE(clash.initialize(world).has_value());
}

TEST(Schedule, ExclusiveSystemsTakeTheWorldAndConflictWithEveryAccess) {
  World world;
  add_resources(world);
  ov_ecs::Schedule schedule("tick");
  schedule.set_build_settings({.ambiguity_detection = ov_ecs::LogLevel::Error});
  schedule.add_systems(
      ov_ecs::chain(ov_ecs::system("restart", [](World& w) { w.spawn(Body{1}); }), ov_ecs::system<clock_system>()));
  // Has no order against the exclusive system, yet the build succeeds, since a system without any
  // access has nothing to conflict with.
  schedule.add_systems(ov_ecs::system("no access", [] {}));
  ASSERT_TRUE(schedule.initialize(world).has_value());
  schedule.run(world);
  EXPECT_EQ(world.entity_count(), 1u);

  ov_ecs::Schedule clash("tick");
  clash.set_build_settings({.ambiguity_detection = ov_ecs::LogLevel::Error});
  clash.add_systems(ov_ecs::group(ov_ecs::system("restart", [](World&) {}), ov_ecs::system<clock_system>()));
  const auto built = clash.initialize(world);
  ASSERT_FALSE(built.has_value());
  // An exclusive system may touch anything, so the conflict is reported as the whole world and not
  // as a list of resources.
  EXPECT_NE(built.error().description.find("conflict on: the whole world"), std::string::npos);
}

}  // namespace ov_ecs_test
