/*
 * Drives World through its public calls and checks what can be read back: entities, components,
 * resources, change ticks, warnings and fatal errors. Nearly every test builds a World of its own,
 * changes it, then looks up the ids it kept, so a stale id or a value lost in a move between
 * tables shows up as a failed look-up. The small structs serve as components and resources, and a
 * few are reserved for single tests because the order in which types are first used matters there.
 * Apart from type ids, the state shared at file level is the list of warnings, which its test
 * clears before use.
 */
#include "ov_ecs/world.hpp"

#include "ov_ecs/commands.hpp"
#include "ov_ecs/query.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace ov_ecs {
namespace {

struct Position {
  float x = 0;
  float y = 0;
  friend bool operator==(const Position&, const Position&) = default;
};
struct Velocity {
  float x = 0;
  float y = 0;
};
struct Name {
  std::string text;
};
struct Marker {};
// Serves as a resource in most tests and as an ordinary component in the table-move test.
struct Clock {
  int ticks = 0;
  friend bool operator==(const Clock&, const Clock&) = default;
};

struct Creature {
  Position position;
  Velocity velocity;
  Name name;
  using ecs_bundle = Fields<&Creature::position, &Creature::velocity, &Creature::name>;
};

TEST(World, SpawnGetInsertRemoveDespawn) {
  World world;
  const Entity a = world.spawn(Position{1, 2}, Velocity{3, 4});
  const Entity b = world.spawn(Name{"b"});
  ASSERT_TRUE(world.contains(a));
  EXPECT_EQ(world.entity_count(), 2u);
  EXPECT_EQ(*world.get<Position>(a), (Position{1, 2}));
  EXPECT_EQ(world.get<Name>(a), nullptr);
  EXPECT_TRUE(world.has<Velocity>(a));
  EXPECT_FALSE(world.has<Velocity>(b));

  world.insert(a, Name{"a"}, Position{5, 6});  // adds one, replaces the other
  EXPECT_EQ(world.get<Name>(a)->text, "a");
  EXPECT_EQ(*world.get<Position>(a), (Position{5, 6}));
  EXPECT_EQ(world.get<Velocity>(a)->x, 3);

  world.remove<Velocity, Marker>(a);  // Marker is absent: ignored
  EXPECT_FALSE(world.has<Velocity>(a));
  EXPECT_EQ(world.get<Name>(a)->text, "a");

  // Taking a component hands its value to the caller and leaves the entity alive, even when, as
  // here, it was the only component.
  const std::optional<Name> taken = world.take<Name>(b);
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->text, "b");
  EXPECT_TRUE(world.contains(b));

  EXPECT_TRUE(world.despawn(a));
  EXPECT_FALSE(world.contains(a));
  EXPECT_EQ(world.get<Position>(a), nullptr);
  // The slot is reused with the next generation; the old id stays dead.
  const Entity c = world.spawn(Position{});
  // Slot reuse is certain here because a's slot is the only free one: b is still alive. The first
  // entity of a fresh world is 0v0, so c comes out as 0v1.
  EXPECT_EQ(c.index(), a.index());
  EXPECT_EQ(c.generation(), a.generation() + 1);
  EXPECT_FALSE(world.contains(a));
  EXPECT_EQ(Entity::from_bits(c.to_bits()), c);
  EXPECT_EQ(fmt::format("{}", Entity(12, 3)), "12v3");
}

TEST(World, EntityHandlesReadAndChangeOneEntity) {
  World world;
  const Entity e = world.spawn(Position{1, 1});
  ASSERT_TRUE(world.entity(e).has_value());
  EXPECT_EQ(world.entity(e)->get<Position>()->x, 1);
  EXPECT_EQ(world.entity(e)->location().archetype, world.location(e).archetype);
  auto handle = world.entity_mut(e);
  ASSERT_TRUE(handle.has_value());
  // Both chained calls change which components the entity has, so the handle has to follow the
  // entity as it moves and still read correctly afterwards.
  handle->insert(Velocity{2, 2}).remove<Position>();
  EXPECT_TRUE(handle->has<Velocity>());
  EXPECT_FALSE(handle->has<Position>());
  handle->get_mut<Velocity>()->x = 5;
  EXPECT_EQ(world.get<Velocity>(e)->x, 5);
  handle->despawn();
  EXPECT_FALSE(world.entity(e).has_value());
  EXPECT_FALSE(world.entity_mut(e).has_value());
}

TEST(World, NamedBundlesSpawnAllTheirComponents) {
  World world;
  const Entity e = world.spawn(Creature{{1, 1}, {2, 2}, {"wolf"}}, Marker{});
  EXPECT_EQ(world.get<Name>(e)->text, "wolf");
  EXPECT_EQ(world.get<Velocity>(e)->x, 2);
  EXPECT_TRUE(world.has<Marker>(e));
}

TEST(World, SwapRemoveKeepsOtherEntitiesInPlace) {
  World world;
  std::vector<Entity> entities;
  for (int i = 0; i < 5; ++i)
    entities.push_back(world.spawn(Position{static_cast<float>(i), 0}, Name{std::to_string(i)}));
  // With rows 0 to 4 filled in order, despawning entity 1 lets the last row, entity 4, fill the
  // gap, leaving 0, 4, 2, 3. Entity 3 is then the last row, so its move out leaves no gap. If the
  // record of where entity 4 lives were not updated, its look-up below would read the wrong row.
  world.despawn(entities[1]);
  world.remove<Name>(entities[3]);
  for (int i : {0, 2, 4}) {
    EXPECT_EQ(world.get<Position>(entities[i])->x, static_cast<float>(i));
    EXPECT_EQ(world.get<Name>(entities[i])->text, std::to_string(i));
  }
  EXPECT_EQ(world.get<Position>(entities[3])->x, 3);
}

TEST(World, ReservedEntitiesExistOnceSpawned) {
  World world;
  // Reserving only hands out an id. The entity does not exist for look-ups until spawn_reserved
  // gives it its components.
  const Entity reserved = world.reserve_entity();
  EXPECT_FALSE(world.contains(reserved));
  world.spawn_reserved(reserved, Position{7, 7});
  EXPECT_TRUE(world.contains(reserved));
  EXPECT_EQ(world.get<Position>(reserved)->x, 7);
}

// Stored only by the test below, in a world of its own, so that the look-ups' world has no table of it.
struct StoredElsewhere {
  int value = 0;
};
// First looked up by the test below, then stored: a type the thread has an id for before any world has a table
// of it, so that the id is past the end of the world's lists.
struct StoredAfterLookUps {
  int value = 0;
};

TEST(World, LookUpsOfIdsThatNameNoComponentFindNothing) {
  World elsewhere;
  elsewhere.spawn(StoredElsewhere{1});
  World world;
  const Entity with = world.spawn(Position{1, 1});
  const Entity gone = world.spawn(Position{2, 2});
  world.despawn(gone);
  const Entity reused = world.spawn(Position{3, 3});  // gone's slot, one generation on
  // In tables made after the last one with Position, and before it.
  const Entity later = world.spawn(Name{"later"});
  const Entity earlier = world.spawn(Marker{});
  world.spawn(Position{}, Velocity{});
  const Entity reserved = world.reserve_entity();
  // The despawned case below is meaningful only if a live entity now holds the same slot: then
  // nothing but the generation tells gone from reused, and a look-up that ignored it would return
  // reused's Position.
  ASSERT_EQ(reused.index(), gone.index());

  struct Case {
    const char* name;
    Entity entity;
  };
  for (const Case& c : {Case{"an index past the end", Entity(1'000'000, 0)},
                        Case{"an index past the end, no generation", Entity(1'000'000, 0xFFFF'FFFF)},
                        Case{"a despawned entity", gone}, Case{"a reserved entity not yet spawned", reserved},
                        Case{"an entity of a later table without the component", later},
                        Case{"an entity of an earlier table without the component", earlier},
                        Case{"the placeholder", Entity::placeholder()}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(world.get<Position>(c.entity), nullptr);
    EXPECT_EQ(world.get_mut<Position>(c.entity), nullptr);
    // The by-id look-ups take the component type as a run-time value and have to miss in the same
    // cases as the typed ones.
    EXPECT_EQ(world.get_by_id(c.entity, type_id<Position>()), nullptr);
    EXPECT_EQ(world.get_mut_by_id(c.entity, type_id<Position>()), nullptr);
  }
  EXPECT_EQ(world.get<StoredElsewhere>(with), nullptr);
  EXPECT_EQ(world.get_mut<StoredElsewhere>(with), nullptr);
  // Here the entity is alive and it is the component id that names nothing.
  EXPECT_EQ(world.get_by_id(with, kNoType), nullptr);
  // Between the misses, the ids that do name one find it.
  EXPECT_EQ(world.get<Position>(with)->x, 1);
  EXPECT_EQ(world.get_mut<Position>(reused)->x, 3);
  EXPECT_EQ(world.get<Name>(later)->text, "later");
  // Ids carry no mark of their world: 0v0 is the first entity of both worlds, so it is the same id
  // as with, yet only here does it lead to a StoredElsewhere.
  EXPECT_EQ(elsewhere.get<StoredElsewhere>(Entity(0, 0))->value, 1);
  // A type with no table anywhere yet: found nowhere, the second time through the id this thread now has, and
  // found once stored.
  EXPECT_EQ(world.get<StoredAfterLookUps>(with), nullptr);
  EXPECT_EQ(world.get_mut<StoredAfterLookUps>(with), nullptr);
  EXPECT_EQ(world.get<StoredAfterLookUps>(with), nullptr);
  // The earlier misses must not be remembered as a lasting answer: once the type is stored, the
  // same look-ups have to find it.
  world.insert(with, StoredAfterLookUps{4});
  EXPECT_EQ(world.get<StoredAfterLookUps>(with)->value, 4);
  EXPECT_EQ(world.get_mut<StoredAfterLookUps>(with)->value, 4);
  EXPECT_EQ(world.get<Position>(with)->x, 1);
}

// Asked for first by the test below, each through one kind of look-up.
struct FirstAskedByGet {};
struct FirstAskedByGetMut {};
struct FirstAskedAfter {};

// If the first id handed out is n, get takes n, get_mut n + 1 and FirstAskedAfter n + 2. The
// type_id calls run in the opposite order on purpose: had the look-ups assigned nothing, after
// would receive the lowest id and both expectations would fail. Using any of these types earlier
// in the program would break the sequence.
TEST(World, ALookUpGivesATypeItsIdAtThatFirstUse) {
  World world;
  const Entity e = world.spawn(Position{});
  EXPECT_EQ(world.get<FirstAskedByGet>(e), nullptr);
  // The type must get its id even though the entity look-up fails.
  EXPECT_EQ(world.get_mut<FirstAskedByGetMut>(Entity(1'000'000, 0)), nullptr);  // an entity that does not exist
  const TypeId after = type_id<FirstAskedAfter>();
  const TypeId by_get_mut = type_id<FirstAskedByGetMut>();
  const TypeId by_get = type_id<FirstAskedByGet>();
  EXPECT_EQ(by_get_mut, by_get + 1);
  EXPECT_EQ(after, by_get_mut + 1);
}

TEST(WorldDeathTest, SpawningOnADeadOrLiveEntityStops) {
  World world;
  const Entity e = world.spawn(Position{});
  world.despawn(e);
  // EXPECT_DEATH runs its statement in a child process, so this world is unchanged afterwards and
  // the test can go on using it. The pattern is a regular expression, hence the escaped braces.
  EXPECT_DEATH(world.spawn_reserved(e, Position{}),
               "Could not spawn entity 0v0: InvalidEntityError \\{ entity: 0v0, current_generation: 1 \\}");
  // Takes the slot freed by e, which makes it 0v1, while e remains 0v0 in the insert check below.
  const Entity live = world.spawn(Position{});
  EXPECT_DEATH(world.spawn_reserved(live, Position{}), "Could not spawn entity 0v1: AlreadySpawned");
  EXPECT_DEATH(world.insert(e, Velocity{}),
               "Could not insert a bundle .*Velocity.* into entity 0v0 .*current_generation: 1");
}

std::vector<std::string> g_warnings;
// Copies the text into an owned string, so the stored warnings do not depend on how long the
// viewed message lives.
void keep_warning(std::string_view message) { g_warnings.emplace_back(message); }

TEST(World, RemovingFromOrDespawningADeadEntityWarns) {
  World world;
  const Entity e = world.spawn(Position{});
  world.despawn(e);
  g_warnings.clear();
  // The previous handler is put back before the assertions, so a failing ASSERT, which returns at
  // once, cannot leave this one installed for later tests.
  const WarningHandler before = set_warning_handler(&keep_warning);
  EXPECT_FALSE(world.despawn(e));
  world.remove<Position>(e);
  set_warning_handler(before);
  ASSERT_EQ(g_warnings.size(), 2u);
  EXPECT_EQ(g_warnings[0], "could not despawn entity 0v0: it does not exist");
  EXPECT_EQ(g_warnings[1],
            "could not remove ov_ecs::(anonymous namespace)::Position from entity 0v0: it does not exist");
}

TEST(World, ResourcesInsertReplaceInitRemove) {
  World world;
  EXPECT_FALSE(world.contains_resource<Clock>());
  EXPECT_EQ(world.get_resource<Clock>(), nullptr);
  world.init_resource<Clock>(Clock{3});
  world.init_resource<Clock>(Clock{9});  // only when absent
  EXPECT_EQ(world.resource<Clock>().ticks, 3);
  world.insert_resource(Clock{5});
  EXPECT_EQ(world.resource<Clock>().ticks, 5);
  world.resource_mut<Clock>().ticks += 1;
  EXPECT_EQ(world.resource<Clock>().ticks, 6);
  // Removal hands back the last value: 5 from the insert plus the 1 added through resource_mut.
  EXPECT_EQ(world.remove_resource<Clock>(), (Clock{6}));
  EXPECT_FALSE(world.contains_resource<Clock>());
}

// A resource that counts how many of its values are alive.
struct Counted {
  explicit Counted(std::shared_ptr<int> alive) : alive_(std::move(alive)) { ++*alive_; }
  // Copies the shared pointer instead of moving it, because the moved-from object is still
  // destroyed later and its destructor dereferences alive_. A move therefore raises the count by
  // one until the source is gone.
  Counted(Counted&& other) noexcept : alive_(other.alive_) { ++*alive_; }
  // Without assignment, a stored value can be replaced only by destroying it and constructing
  // another, and both of those are counted.
  Counted& operator=(Counted&&) = delete;
  ~Counted() { --*alive_; }
  std::shared_ptr<int> alive_;
};

TEST(World, EveryWayOfEndingAResourceDestroysItsValueOnce) {
  struct Case {
    const char* name;
    // A plain function pointer accepts only lambdas without captures, so the counter is passed as
    // an argument.
    void (*end)(World& world, std::shared_ptr<int> alive);
  };
  const Case cases[] = {
      {"the world goes", [](World& world, std::shared_ptr<int>) { World gone(std::move(world)); }},
      {"another world is moved over it",
       [](World& world, std::shared_ptr<int>) {
         World other;
         other.spawn(Position{});
         // The old contents of world have to be destroyed by the assignment itself, since world
         // outlives the check that follows.
         world = std::move(other);
       }},
      {"it is moved into another world that goes",
       [](World& world, std::shared_ptr<int>) {
         // Ends at the closing brace of the lambda, taking the resource it received with it.
         World other;
         other = std::move(world);
       }},
      {"it is removed", [](World& world, std::shared_ptr<int>) { world.remove_resource<Counted>(); }},
      {"it is replaced and the world goes",
       [](World& world, std::shared_ptr<int> alive) {
         // Replacing must destroy the first value. The second one then goes with the world below.
         world.insert_resource(Counted(alive));
         World gone(std::move(world));
       }},
      {"it is taken for a scope and the world goes",
       [](World& world, std::shared_ptr<int>) {
         world.resource_scope<Counted>([](World&, Counted&) {});
         World gone(std::move(world));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto alive = std::make_shared<int>(0);
    World world;
    world.insert_resource(Counted(alive));
    world.init_resource<Clock>();
    EXPECT_EQ(*alive, 1);
    c.end(world, alive);
    // Checked while world is still in scope, so its own destructor cannot hide a leak. A value
    // never destroyed leaves the count above 0, and one destroyed twice takes it below.
    EXPECT_EQ(*alive, 0);
  }
}

TEST(WorldDeathTest, MissingResourceStopsWithItsName) {
  World world;
  EXPECT_DEATH(world.resource<Clock>(),
               "Resource does not exist: ov_ecs::\\(anonymous namespace\\)::Clock \\(requested at .*world_test.cpp:");
  EXPECT_DEATH(world.resource_scope<Clock>([](World&, Clock&) {}),
               "Resource does not exist: .*Clock \\(taken for a resource scope");
}

TEST(World, ResourceScopeTakesTheResourceOutAndPutsItBack) {
  World world;
  world.insert_resource(Clock{1});
  // During the callback the resource is held outside the world, so the callback can use both at
  // once. Its return value is passed on to the caller, and the changed clock is stored again when
  // it ends.
  const int seen = world.resource_scope<Clock>([](World& w, Clock& clock) {
    EXPECT_FALSE(w.contains_resource<Clock>());
    clock.ticks = 2;
    return 40;
  });
  EXPECT_EQ(seen, 40);
  EXPECT_EQ(world.resource<Clock>().ticks, 2);
}

TEST(World, MutableAccessMarksChangedEvenWithoutAChangeButSetIfNeqDoesNot) {
  World world;
  world.insert_resource(Clock{1});
  const Entity e = world.spawn(Position{1, 1});
  const Tick spawned = world.change_tick();
  // Moves time on, so a mark made from here on differs from the one left by the spawn.
  world.increment_change_tick();

  world.get_mut<Position>(e);  // no write at all
  EXPECT_EQ(world.component_ticks<Position>(e)->added, spawned);
  EXPECT_EQ(world.component_ticks<Position>(e)->changed, world.change_tick());
  world.get_resource_mut<Clock>();
  EXPECT_EQ(world.resource_ticks<Clock>()->changed, world.change_tick());

  world.increment_change_tick();
  // Obtaining the handle must not mark the component by itself. Only a set_if_neq that finds a
  // different value does, so the first call below leaves the tick from before the last increment.
  auto position = world.get_mut_handle<Position>(e);
  ASSERT_TRUE(position.has_value());
  EXPECT_FALSE(position->set_if_neq(Position{1, 1}));
  EXPECT_NE(world.component_ticks<Position>(e)->changed, world.change_tick());
  EXPECT_TRUE(position->set_if_neq(Position{2, 1}));
  EXPECT_EQ(world.component_ticks<Position>(e)->changed, world.change_tick());
  auto clock = world.get_resource_handle<Clock>();
  EXPECT_FALSE(clock->set_if_neq(Clock{1}));
  EXPECT_NE(world.resource_ticks<Clock>()->changed, world.change_tick());
}

TEST(World, TickAgesAreClampedSoWrapAroundNeverLooksNew) {
  // A change made long ago, seen from far later, is older than any system's last run.
  EXPECT_TRUE(is_newer_than(10, 5, 12));
  EXPECT_FALSE(is_newer_than(5, 10, 12));
  // The results fit ages counted back from the third argument. Above, 10 and 5 seen from 12 are 2
  // and 7 old, so 10 is the newer. Here 2 is 3 old, while 0xFFFF'FFF0 is 21 old in wrapping 32-bit
  // arithmetic, so 2 is newer despite the smaller number of the two.
  EXPECT_TRUE(is_newer_than(2, 0xFFFF'FFF0u, 5));  // across the wrap
  Tick old = 1;
  // The tick is kMaxChangeAge + 100 old, 100 over the limit, so it is pulled forward to exactly
  // the limit: (kMaxChangeAge + 101) - kMaxChangeAge = 101.
  clamp_tick(old, 1 + kMaxChangeAge + 100);
  EXPECT_EQ(old, 101u);
}

TEST(World, SeveralWorldsAreIndependent) {
  World a;
  World b;
  EXPECT_NE(a.id(), b.id());
  const Entity ea = a.spawn(Position{1, 0});
  // Gives b an entity with the same id as ea, so the look-up in b misses because the component is
  // absent, not because the entity is.
  b.spawn(Name{"x"});
  EXPECT_TRUE(a.has<Position>(ea));
  EXPECT_FALSE(b.has<Position>(ea));
}

// Values of sizes the table moves copy in their own ways (1, 12 and 40 bytes, and one that owns memory).
struct Tiny {
  char c = 0;
};
struct Wide {
  std::array<std::uint64_t, 5> words{};
};

// Checks that every entity still has the components it should, with its own values and its spawn's added tick.
void expect_intact(const World& world, const std::vector<Entity>& entities, Tick spawned) {
  // Expected values come from the position in the list, so entities must be in spawn order. For i
  // = 2 that is Position{2, -2}, thirty 'c', 'C' and words[4] = 14. Absent components are passed
  // over, so a caller that needs to know whether one is there must ask has itself.
  for (std::size_t i = 0; i < entities.size(); ++i) {
    SCOPED_TRACE(i);
    const Entity e = entities[i];
    const auto n = static_cast<float>(i);
    if (const auto* p = world.get<Position>(e)) {
      EXPECT_EQ(*p, (Position{n, -n}));
    }
    if (const auto* name = world.get<Name>(e)) {
      EXPECT_EQ(name->text, std::string(30, static_cast<char>('a' + i)));
    }
    if (const auto* tiny = world.get<Tiny>(e)) {
      EXPECT_EQ(tiny->c, static_cast<char>('A' + i));
    }
    if (const auto* wide = world.get<Wide>(e)) {
      // The last of the five words is compared, so a copy that stopped short of the full 40 bytes
      // would be noticed.
      EXPECT_EQ(wide->words[4], i * 7);
    }
    if (world.has<Position>(e)) {
      EXPECT_EQ(world.component_ticks<Position>(e)->added, spawned);
    }
    if (world.has<Wide>(e)) {
      EXPECT_EQ(world.component_ticks<Wide>(e)->added, spawned);
    }
  }
}

TEST(World, EveryColumnKeepsItsValuesAndTicksThroughMovesBetweenTables) {
  World world;
  const Tick spawned = world.change_tick();
  std::vector<Entity> entities;
  for (std::size_t i = 0; i < 8; ++i) {
    const auto n = static_cast<float>(i);
    Wide wide;
    wide.words[4] = i * 7;
    entities.push_back(world.spawn(Tiny{static_cast<char>('A' + i)}, Position{n, -n},
                                   Name{std::string(30, static_cast<char>('a' + i))}, wide, Clock{}));
  }
  // From here a move that stamped components afresh would give them a later added tick than
  // spawned, which expect_intact would report.
  world.increment_change_tick();
  // Each step moves an entity out of the middle of its table, so the last row fills the gap.
  world.insert(entities[1], Velocity{});  // one component added
  expect_intact(world, entities, spawned);
  world.remove<Clock>(entities[0]);  // one component removed
  expect_intact(world, entities, spawned);
  world.remove<Velocity>(entities[2]);  // absent: nothing moves
  EXPECT_TRUE(world.has<Clock>(entities[2]));
  // The tuple is spread out: its elements become separate components of the entity.
  world.insert(entities[2], std::tuple{Marker{}, Velocity{}});  // a bundle added
  expect_intact(world, entities, spawned);
  world.remove<Name, Clock>(entities[3]);  // a bundle removed
  EXPECT_FALSE(world.has<Name>(entities[3]));
  expect_intact(world, entities, spawned);
  const std::optional<Name> taken = world.take<Name>(entities[4]);
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->text, std::string(30, 'e'));
  EXPECT_FALSE(world.has<Name>(entities[4]));
  expect_intact(world, entities, spawned);
  // Back along the same edges, now cached.
  world.insert(entities[0], Clock{3});
  world.remove<Velocity>(entities[1]);
  // Restores the text expect_intact expects at index 3, as 'a' + 3 is 'd'. The new added tick of
  // this Name is no trouble, since only those of Position and Wide are compared there.
  world.insert(entities[3], Name{std::string(30, 'd')});
  expect_intact(world, entities, spawned);
  EXPECT_EQ(*world.get<Clock>(entities[0]), Clock{3});
  // A component added again counts as new, unlike those carried along by a move, which keep their
  // original tick.
  EXPECT_EQ(world.component_ticks<Clock>(entities[0])->added, world.change_tick());
  for (const Entity e : entities) EXPECT_TRUE(world.has<Position>(e));
}

TEST(World, ComponentsWithOwnedDataSurviveTableGrowthAndMoves) {
  World world;
  std::vector<Entity> entities;
  for (int i = 0; i < 100; ++i) entities.push_back(world.spawn(Name{std::string(40, static_cast<char>('a' + i % 26))}));
  // Moves every second entity to another table, so the names checked next are split between moved
  // rows and rows that stayed behind or filled gaps. The letters repeat after 26: entity 27 has
  // 'b' again.
  for (int i = 0; i < 100; i += 2) world.insert(entities[i], Position{});
  for (int i = 0; i < 100; ++i) EXPECT_EQ(world.get<Name>(entities[i])->text[0], 'a' + i % 26);
  // A unique_ptr cannot be copied, so storing it and carrying it to another table both have to
  // work by moving.
  auto owned = std::make_unique<int>(5);
  const Entity e = world.spawn(std::move(owned));
  world.insert(e, Marker{});
  EXPECT_EQ(**world.get<std::unique_ptr<int>>(e), 5);
}

}  // namespace
}  // namespace ov_ecs
