#include "ov_ecs/commands.hpp"

#include "ov_ecs/ecs.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <tuple>
#include <vector>

// Every allocation of this test program is counted, so that tests can check that a path allocates nothing.
namespace {
thread_local std::size_t g_allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align) {
  ++g_allocations;
  const auto a = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;  // the size must be a multiple
  throw std::bad_alloc();
}
// These replacements take their memory from malloc, so free is the matching release; GCC, seeing new and delete
// inlined together, cannot tell that they were replaced.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace ov_ecs {
namespace {

struct Position {
  float x = 0;
};
struct Armour {
  int points = 0;
};
struct Log {
  std::vector<std::string> lines;
};

std::vector<std::string> g_warnings;
void keep_warning(std::string_view message) { g_warnings.emplace_back(message); }

TEST(Commands, AreAppliedInQueueOrderWithReservedIds) {
  World world;
  CommandQueue queue;
  Commands commands(queue, world);
  const Entity first = commands.spawn(Position{1}).id();
  const Entity second = commands.spawn(Position{2}, Armour{3}).id();
  commands.entity(first).insert(Armour{7}).remove<Position>();
  commands.insert_resource(Log{{"made"}});
  EXPECT_FALSE(world.contains(first));  // reserved, not yet spawned
  EXPECT_LT(first.index(), second.index());
  queue.apply(world);
  EXPECT_TRUE(world.contains(first));
  EXPECT_FALSE(world.has<Position>(first));
  EXPECT_EQ(world.get<Armour>(first)->points, 7);
  EXPECT_EQ(world.get<Armour>(second)->points, 3);
  EXPECT_EQ(world.resource<Log>().lines.front(), "made");
  EXPECT_TRUE(queue.empty());
}

TEST(Commands, RemoveOrDespawnOfAGoneEntityWarnsAndGoesOn) {
  World world;
  CommandQueue queue;
  Commands commands(queue, world);
  const Entity gone = world.spawn(Position{});
  world.despawn(gone);
  commands.entity(gone).remove<Position>();
  commands.entity(gone).despawn();
  const Entity after = commands.spawn(Armour{1}).id();
  g_warnings.clear();
  const WarningHandler before = set_warning_handler(&keep_warning);
  queue.apply(world);
  set_warning_handler(before);
  EXPECT_EQ(g_warnings.size(), 2u);
  EXPECT_TRUE(world.contains(after));
}

TEST(CommandsDeathTest, InsertOrSpawnOnAGoneEntityStopsNamingItsGeneration) {
  World world;
  CommandQueue queue;
  Commands commands(queue, world);
  const Entity gone = world.spawn(Position{});
  world.despawn(gone);
  commands.entity(gone).insert(Armour{});
  EXPECT_DEATH(queue.apply(world), "entity 0v0 .*current_generation: 1");

  CommandQueue spawns;
  Commands spawner(spawns, world);
  const Entity reserved = spawner.spawn(Position{}).id();
  world.spawn_reserved(reserved, Armour{});  // someone else spawned on it first
  EXPECT_DEATH(spawns.apply(world), "Could not spawn entity .*: AlreadySpawned");
}

TEST(Commands, DroppedUnappliedCommandsFreeWhatTheyHold) {
  World world;
  auto owned = std::make_shared<int>(1);
  {
    CommandQueue queue;
    Commands commands(queue, world);
    commands.spawn(std::shared_ptr<int>(owned));
    EXPECT_EQ(owned.use_count(), 2);
  }
  EXPECT_EQ(owned.use_count(), 1);
}

TEST(Commands, ManyCommandsSpanSeveralBlocks) {
  World world;
  CommandQueue queue;
  Commands commands(queue, world);
  for (int i = 0; i < 5000; ++i) commands.spawn(Position{static_cast<float>(i)});
  queue.apply(world);
  EXPECT_EQ(world.entity_count(), 5000u);
  QueryState<const Position&> state(world);
  float expected = 0;
  bool in_order = true;
  for (auto [p] : state.query(world)) {
    in_order &= p.x == expected;
    expected += 1;
  }
  EXPECT_TRUE(in_order);
}

// Records of every size and alignment follow one another in the blocks; each command must come back whole, in
// order and aligned as its type needs wherever in a block it fell, the over-aligned ones included.
TEST(Commands, CommandsOfMixedSizesAndAlignmentsComeBackWholeAlignedAndInOrder) {
  struct alignas(16) Wide {
    double a;
    double b;
  };
  World world;
  CommandQueue queue;
  std::vector<std::string> seen;
  std::vector<std::string> expected;
  for (int i = 0; i < 3000; ++i) {
    if (i % 3 == 0) {
      const char c = static_cast<char>('a' + i % 26);
      queue.push([&seen, c](World&) { seen.emplace_back(1, c); });
      expected.emplace_back(1, static_cast<char>('a' + i % 26));
    } else if (i % 3 == 1) {
      const Wide wide{i * 0.5, -i * 0.25};
      queue.push([&seen, wide](World&) {
        const bool aligned = reinterpret_cast<std::uintptr_t>(&wide) % alignof(Wide) == 0;
        seen.push_back(fmt::format("{} {} {}", wide.a, wide.b, aligned));
      });
      expected.push_back(fmt::format("{} {} true", i * 0.5, -i * 0.25));
    } else {
      const std::array<std::uint32_t, 3> three{static_cast<std::uint32_t>(i), 7, 9};
      queue.push([&seen, three](World&) { seen.push_back(fmt::format("{},{},{}", three[0], three[1], three[2])); });
      expected.push_back(fmt::format("{},7,9", i));
    }
  }
  queue.apply(world);
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(queue.empty());
}

// ---- Hooks ----

std::vector<std::string> g_hook_calls;

void on_add(DeferredWorld& world, Entity e) {
  g_hook_calls.push_back(fmt::format("add {}", world.get<Armour>(e)->points));
}
void on_insert(DeferredWorld& world, Entity e) {
  g_hook_calls.push_back(fmt::format("insert {}", world.get<Armour>(e)->points));
}
void on_replace(DeferredWorld& world, Entity e) {
  g_hook_calls.push_back(fmt::format("replace {}", world.get<Armour>(e)->points));
}
void on_remove(DeferredWorld& world, Entity e) {
  g_hook_calls.push_back(fmt::format("remove {}", world.get<Armour>(e)->points));
}

TEST(Hooks, RunOnAddInsertReplaceAndRemoveSeeingTheRightValues) {
  World world;
  world.set_component_hooks<Armour>(
      {.on_add = &on_add, .on_insert = &on_insert, .on_replace = &on_replace, .on_remove = &on_remove});
  g_hook_calls.clear();
  const Entity e = world.spawn(Position{}, Armour{1});
  world.insert(e, Armour{2});
  world.remove<Armour>(e);
  world.insert(e, Armour{3});
  world.despawn(e);
  EXPECT_EQ(g_hook_calls, (std::vector<std::string>{"add 1", "insert 1", "replace 1", "insert 2", "replace 2",
                                                    "remove 2", "add 3", "insert 3", "replace 3", "remove 3"}));
}

struct Shield {
  int owner_points = 0;
};

// Gives every armoured entity a shield that copies the armour's points, through a command.
void give_shield(DeferredWorld& world, Entity e) {
  const int points = world.get<Armour>(e)->points;
  world.commands().entity(e).insert(Shield{points});
}

TEST(Hooks, TheirCommandsAreAppliedBeforeTheNextBundleIsInserted) {
  World world;
  world.set_component_hooks<Armour>({.on_insert = &give_shield});
  const Entity a = world.spawn(Position{});
  const Entity b = world.spawn(Position{});
  world.insert(a, Armour{4});
  // Before b's insert the shield of a is already there.
  EXPECT_EQ(world.get<Shield>(a)->owner_points, 4);
  EXPECT_FALSE(world.has<Shield>(b));
  world.insert(b, Armour{5});
  EXPECT_EQ(world.get<Shield>(b)->owner_points, 5);
}

struct Badge {
  int level = 0;
};

// Shields get a badge through a command: a hook of a component added by a hook's command.
void give_badge(DeferredWorld& world, Entity e) { world.commands().entity(e).insert(Badge{1}); }

// Queued through the world's own queue and applied by one flush, each insert's hooks and their commands (two
// levels deep) run before the next queued command: the second armour's observer sees the first entity complete.
TEST(Hooks, TheirCommandsQueuedDuringAFlushApplyBeforeTheNextQueuedCommand) {
  struct Case {
    const char* name;
    bool spawn;  // queue spawns rather than inserts into existing entities
  };
  for (const Case& c : {Case{"inserts", false}, Case{"spawns", true}}) {
    SCOPED_TRACE(c.name);
    World world;
    world.set_component_hooks<Armour>({.on_insert = &give_shield});
    world.set_component_hooks<Shield>({.on_add = &give_badge});
    std::vector<Entity> armoured;
    std::vector<std::string> seen;
    world.add_observer<Armour>(ComponentEvent::Insert, [&](DeferredWorld& w, Entity e) {
      std::string line = fmt::format("armour {}:", w.get<Armour>(e)->points);
      for (Entity earlier : armoured) {
        line += fmt::format(" {}{}", w.get<Shield>(earlier) != nullptr ? "S" : "-",
                            w.get<Badge>(earlier) != nullptr ? "B" : "-");
      }
      armoured.push_back(e);
      seen.push_back(std::move(line));
    });
    Commands commands = world.commands();
    for (int points = 1; points <= 3; ++points) {
      if (c.spawn) {
        commands.spawn(Position{}, Armour{points});
      } else {
        commands.entity(world.spawn(Position{})).insert(Armour{points});
      }
    }
    world.flush();
    EXPECT_EQ(seen, (std::vector<std::string>{"armour 1:", "armour 2: SB", "armour 3: SB SB"}));
    EXPECT_TRUE(world.command_queue().empty());
    for (Entity e : armoured) EXPECT_EQ(world.get<Badge>(e)->level, 1);
  }
}

TEST(Observers, RunAfterTheHookInTheOrderAdded) {
  World world;
  world.set_component_hooks<Armour>({.on_add = &on_add});
  std::vector<std::string> seen;
  world.add_observer<Armour>(ComponentEvent::Add, [&](DeferredWorld& w, Entity e) {
    seen.push_back(fmt::format("first {}", w.get<Armour>(e)->points));
  });
  world.add_observer<Armour>(ComponentEvent::Add, [&](DeferredWorld&, Entity) { seen.push_back("second"); });
  world.add_observer<Armour>(ComponentEvent::Remove, [&](DeferredWorld& w, Entity e) {
    seen.push_back(fmt::format("removing {}", w.get<Armour>(e)->points));
    w.commands().entity(e).insert(Position{9});
  });
  g_hook_calls.clear();
  const Entity e = world.spawn(Armour{6});
  world.remove<Armour>(e);
  EXPECT_EQ(g_hook_calls, (std::vector<std::string>{"add 6"}));
  EXPECT_EQ(seen, (std::vector<std::string>{"first 6", "second", "removing 6"}));
  EXPECT_EQ(world.get<Position>(e)->x, 9);  // the observer's command ran before remove returned
}

// ---- Removed-component readers ----

TEST(RemovedComponents, EachSystemReadsEveryRemovalOnceWithItsOwnCursor) {
  World world;
  const Entity a = world.spawn(Armour{1});
  const Entity b = world.spawn(Armour{2}, Position{});
  std::vector<std::vector<Entity>> first_reads;
  std::vector<std::vector<Entity>> second_reads;
  Schedule schedule("tick");
  schedule.add_systems(chain(system("first",
                                    [&](RemovedComponents<Armour> removed) {
                                      const auto read = removed.read();
                                      first_reads.emplace_back(read.begin(), read.end());
                                    }),
                             system("remover",
                                    [&](Commands commands, Local<int> runs) {
                                      if (++*runs == 2) commands.entity(b).despawn();
                                    }),
                             system("second", [&](RemovedComponents<Armour> removed) {
                               const auto read = removed.read();
                               second_reads.emplace_back(read.begin(), read.end());
                             })));
  schedule.run(world);  // readers start tracking now: nothing yet
  world.remove<Armour>(a);
  schedule.run(world);  // both see a; the despawn of b reaches only the later reader this run
  schedule.run(world);  // the first reader sees b one run later
  schedule.run(world);
  EXPECT_EQ(first_reads, (std::vector<std::vector<Entity>>{{}, {a}, {b}, {}}));
  EXPECT_EQ(second_reads, (std::vector<std::vector<Entity>>{{}, {a, b}, {}, {}}));
}

// The removals a reader sees over its reads, in order.
std::vector<Entity> read_all(RemovedComponents<Armour> removed) {
  const auto read = removed.read();
  return {read.begin(), read.end()};
}

TEST(RemovedComponents, AReaderInAScheduleThatRunsLessOftenSeesEveryRemoval) {
  World world;
  std::vector<Entity> armoured;
  for (int i = 0; i < 40; ++i) armoured.push_back(world.spawn(Armour{i}));
  std::vector<Entity> seen_by_tick;
  std::vector<Entity> seen_by_paused;
  Schedule tick("tick");
  tick.add_systems(system("tick reader", [&](RemovedComponents<Armour> removed) {
    for (Entity e : removed.read()) seen_by_tick.push_back(e);
  }));
  Schedule paused("paused");
  paused.add_systems(system("paused reader", [&](RemovedComponents<Armour> removed) {
    for (Entity e : removed.read()) seen_by_paused.push_back(e);
  }));
  tick.run(world);
  paused.run(world);
  for (std::size_t i = 0; i < armoured.size(); ++i) {
    if (i % 2 == 0) {
      world.remove<Armour>(armoured[i]);
    } else {
      world.despawn(armoured[i]);
    }
    tick.run(world);
    if (i % 7 == 6) paused.run(world);
  }
  paused.run(world);
  EXPECT_EQ(seen_by_tick, armoured);
  EXPECT_EQ(seen_by_paused, armoured);
}

TEST(RemovedComponents, RecordsAreKeptUntilEveryLiveReaderHasPassedThem) {
  World world;
  const TypeId armour = type_id<Armour>();
  auto early = world.add_removal_reader(armour);
  std::vector<Entity> removed;
  for (int i = 0; i < 100; ++i) {
    removed.push_back(world.spawn(Armour{i}));
    world.despawn(removed.back());
  }
  auto late = world.add_removal_reader(armour);  // sees only what comes after it
  EXPECT_EQ(read_all(RemovedComponents<Armour>(world.removed_log(armour), late.get())), std::vector<Entity>{});
  // Many rounds in which the late reader keeps up and the early one never reads: nothing is dropped for it.
  for (int round = 0; round < 50; ++round) {
    for (int i = 0; i < 20; ++i) {
      removed.push_back(world.spawn(Armour{i}));
      world.despawn(removed.back());
    }
    EXPECT_EQ(read_all(RemovedComponents<Armour>(world.removed_log(armour), late.get())).size(), 20u);
  }
  EXPECT_EQ(read_all(RemovedComponents<Armour>(world.removed_log(armour), early.get())), removed);
  // Once both have read, or a reader is gone, the records no longer grow with the removals.
  early.reset();
  const std::size_t capacity = world.removed_log(armour)->entities.capacity();
  for (int round = 0; round < 200; ++round) {
    for (int i = 0; i < 20; ++i) world.despawn(world.spawn(Armour{i}));
    read_all(RemovedComponents<Armour>(world.removed_log(armour), late.get()));
  }
  EXPECT_EQ(world.removed_log(armour)->entities.capacity(), capacity);
}

TEST(RemovedComponents, PastTheLimitTheOldestRecordsAreDroppedWithAWarning) {
  World world;
  world.set_removal_record_limit(64);
  const TypeId armour = type_id<Armour>();
  auto idle = world.add_removal_reader(armour);  // a reader whose schedule never runs
  std::vector<Entity> removed;
  g_warnings.clear();
  const WarningHandler before = set_warning_handler(&keep_warning);
  for (int i = 0; i < 1000; ++i) {
    removed.push_back(world.spawn(Armour{i}));
    world.remove<Armour>(removed.back());
  }
  set_warning_handler(before);
  EXPECT_LE(world.removed_log(armour)->entities.size(), 64u);
  EXPECT_LE(world.removed_log(armour)->entities.capacity(), 64u);
  ASSERT_FALSE(g_warnings.empty());
  EXPECT_NE(g_warnings.front().find("removal records of ov_ecs::(anonymous namespace)::Armour"), std::string::npos)
      << g_warnings.front();
  // What is left is the newest removals, in order.
  const std::vector<Entity> kept = read_all(RemovedComponents<Armour>(world.removed_log(armour), idle.get()));
  ASSERT_GE(kept.size(), 32u);
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), removed.end() - static_cast<std::ptrdiff_t>(kept.size())));
}

int g_removal_hook_calls = 0;
void count_removal_hook(DeferredWorld&, Entity) { ++g_removal_hook_calls; }

TEST(RemovedComponents, RecordingRemovalsAllocatesNothingOnceTheStorageHasGrown) {
  struct Case {
    const char* name;
    bool hooks;    // Armour has replace and remove hooks
    bool despawn;  // the entities are despawned rather than losing Armour
  };
  for (const Case& c : {Case{"remove", false, false}, Case{"remove with hooks", true, false},
                        Case{"despawn", false, true}, Case{"despawn with hooks", true, true}}) {
    SCOPED_TRACE(c.name);
    World world;
    if (c.hooks)
      world.set_component_hooks<Armour>({.on_replace = &count_removal_hook, .on_remove = &count_removal_hook});
    auto reader = world.add_removal_reader(type_id<Armour>());
    std::vector<Entity> entities;
    for (int i = 0; i < 1000; ++i) entities.push_back(world.spawn(Position{}, Armour{i}));
    std::size_t allocations = 0;
    g_removal_hook_calls = 0;
    for (int round = 0; round < 4; ++round) {
      const std::size_t before = g_allocations;
      for (Entity e : entities) {
        if (c.despawn) {
          world.despawn(e);
        } else {
          world.remove<Armour>(e);
        }
      }
      if (round >= 2) allocations += g_allocations - before;  // the first rounds grow the storage
      EXPECT_EQ(RemovedComponents<Armour>(world.removed_log(type_id<Armour>()), reader.get()).read().size(), 1000u);
      for (Entity& e : entities) {
        if (c.despawn) {
          e = world.spawn(Position{}, Armour{});
        } else {
          world.insert(e, Armour{});
        }
      }
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(g_removal_hook_calls, c.hooks ? 8000 : 0);
  }
}

// A schedule's run is per-tick work: once built (and its queries have seen the tables), running it costs no
// allocation for any kind of parameter, nor for the sync point of a system that may queue commands.
TEST(Schedule, RunningABuiltScheduleAllocatesNothing) {
  World world;
  world.insert_resource(Armour{});
  auto reader = world.add_removal_reader(type_id<Armour>());
  for (int i = 0; i < 100; ++i) world.spawn(Position{static_cast<float>(i)}, Armour{i});
  std::size_t reads = 0;
  Schedule schedule("tick");
  schedule.add_systems(
      ov_ecs::chain(ov_ecs::system("writer",
                                   [](ResMut<Armour> armour, Query<Position&> positions) {
                                     ++armour->points;
                                     for (auto [p] : positions) p.x += 1;
                                   }),
                    ov_ecs::system("queuer", [](Commands) {}),
                    ov_ecs::system("reader",
                                   [&](Res<Armour> armour, Option<Res<Log>> log, Query<Entity, Changed<Position>> moved,
                                       RemovedComponents<Armour> removed, Local<std::size_t> runs) {
                                     reads += static_cast<std::size_t>(armour->points > 0) + moved.count() +
                                              removed.read().size() + static_cast<std::size_t>(log ? 1 : 0);
                                     ++*runs;
                                   }),
                    ov_ecs::system("exclusive", [](World& w) { w.resource_mut<Armour>().points += 1; })));
  schedule.run(world);  // builds the schedule and lets every query see the tables
  const std::size_t before = g_allocations;
  for (int run = 0; run < 10; ++run) schedule.run(world);
  EXPECT_EQ(g_allocations - before, 0u);
  EXPECT_EQ(reads, 11u * 101u);  // every run sees the resource and the 100 moved entities
  EXPECT_EQ(schedule.sync_point_count(), 1u);
}

TEST(World, AddingAndRemovingComponentsAllocatesNothingOnceTheTablesHaveGrown) {
  for (const bool bundle : {false, true}) {
    SCOPED_TRACE(bundle ? "a bundle of two" : "one component");
    World world;
    std::vector<Entity> entities;
    for (int i = 0; i < 1000; ++i) entities.push_back(world.spawn(Position{}));
    std::size_t allocations = 0;
    for (int round = 0; round < 4; ++round) {
      const std::size_t before = g_allocations;
      for (Entity e : entities) {
        if (bundle) {
          world.insert(e, std::tuple{Armour{round}, Log{}});
        } else {
          world.insert(e, Armour{round});
        }
      }
      for (Entity e : entities) {
        if (bundle) {
          world.remove<Armour, Log>(e);
        } else {
          world.remove<Armour>(e);
        }
      }
      if (round >= 1) allocations += g_allocations - before;  // the first round grows the tables
    }
    EXPECT_EQ(allocations, 0u);
  }
}

// A component kept in a sparse set.
struct Frozen {
  int turns = 0;
  static constexpr Storage kStorage = Storage::SparseSet;
};

TEST(World, SparseComponentsAreAddedAndRemovedWithoutAllocatingOnceTheirSetsHaveGrown) {
  enum class Way { One, MixedBundle, Commands, DespawnAndSpawn };
  for (const Way way : {Way::One, Way::MixedBundle, Way::Commands, Way::DespawnAndSpawn}) {
    SCOPED_TRACE(static_cast<int>(way));
    World world;
    world.track_removals(type_id<Frozen>());
    std::vector<Entity> entities;
    for (int i = 0; i < 1000; ++i) {
      // Despawned from the first round on with the component, so that its first round grows what that needs.
      entities.push_back(way == Way::DespawnAndSpawn ? world.spawn(Position{}, Frozen{}) : world.spawn(Position{}));
    }
    CommandQueue queue;
    Commands commands(queue, world);
    std::size_t allocations = 0;
    for (int round = 0; round < 4; ++round) {
      const std::size_t before = g_allocations;
      for (Entity& e : entities) {
        switch (way) {
          case Way::One:
            world.insert(e, Frozen{round});
            world.remove<Frozen>(e);
            break;
          case Way::MixedBundle:
            world.insert(e, Frozen{round}, Armour{round});
            world.remove<Frozen, Armour>(e);
            break;
          case Way::Commands:
            commands.entity(e).insert(Frozen{round});
            break;
          case Way::DespawnAndSpawn:
            world.despawn(e);
            e = world.spawn(Position{}, Frozen{round});
            break;
        }
      }
      if (way == Way::Commands) {
        queue.apply(world);
        for (Entity e : entities) commands.entity(e).remove<Frozen>();
        queue.apply(world);
      }
      if (round >= 1) allocations += g_allocations - before;  // the first round grows the sets, tables and queue
    }
    EXPECT_EQ(allocations, 0u);
  }
}

// What the world holds of Frozen, for the log of a test: "a1 b- c3".
const World* g_frozen_world = nullptr;
std::vector<Entity> g_frozen_of;
std::vector<std::string> g_frozen_log;
std::string frozen_state() {
  std::string text;
  for (std::size_t i = 0; i < g_frozen_of.size(); ++i) {
    const Frozen* frozen = g_frozen_world->get<Frozen>(g_frozen_of[i]);
    text += fmt::format("{}{}{}", i == 0 ? "" : " ", static_cast<char>('a' + i),
                        frozen != nullptr ? std::to_string(frozen->turns) : "-");
  }
  return text;
}
void log_frozen_warning(std::string_view) { g_frozen_log.push_back("warning: " + frozen_state()); }

// Sparse inserts and removals queued in a row are applied together, yet each in its place: a command of another
// kind between them, a removal of a gone entity (its warning) and the queue's own moves see exactly the commands
// before them done. Through a queue of its own and through the world's, which a running command is part of.
TEST(Commands, SparseCommandsInARowApplyInOrderAroundWhatComesBetween) {
  for (const bool own : {false, true}) {
    SCOPED_TRACE(own ? "world's queue" : "own queue");
    World world;
    g_frozen_world = &world;
    g_frozen_of = {world.spawn(Position{}), world.spawn(Position{}), world.spawn(Position{})};
    g_frozen_log.clear();
    const Entity gone = world.spawn(Position{});
    world.despawn(gone);
    const auto [a, b, c] = std::array{g_frozen_of[0], g_frozen_of[1], g_frozen_of[2]};
    CommandQueue queue;
    Commands first = own ? world.commands() : Commands(queue, world);
    first.entity(a).insert(Frozen{1});
    first.entity(b).insert(Frozen{2});
    // The rest goes on in the stretch that is open, after the queue has moved.
    CommandQueue moved = own ? CommandQueue() : std::move(queue);
    Commands commands = own ? world.commands() : Commands(moved, world);
    commands.entity(c).insert(Frozen{3});
    commands.queue([](World&) { g_frozen_log.push_back("between: " + frozen_state()); });
    commands.entity(a).insert(Frozen{4});  // replaces
    commands.entity(b).remove<Frozen>();
    commands.entity(gone).remove<Frozen>();
    commands.entity(c).remove<Frozen>();
    commands.entity(b).remove<Frozen>();  // already gone: nothing
    const WarningHandler before = set_warning_handler(&log_frozen_warning);
    if (own) {
      world.flush();
    } else {
      moved.apply(world);
    }
    set_warning_handler(before);
    g_frozen_log.push_back("after: " + frozen_state());
    EXPECT_EQ(g_frozen_log, (std::vector<std::string>{"between: a1 b2 c3", "warning: a4 b- c3", "after: a4 b- c-"}));
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(moved.empty());
    EXPECT_TRUE(world.command_queue().empty());
    g_frozen_world = nullptr;
  }
}

// When a's Frozen is added, its hook queues b's: that insert is applied before the queued insert into b, which
// then replaces it.
void freeze_partner(DeferredWorld& world, Entity e) {
  g_frozen_log.push_back(fmt::format("add {}", world.get<Frozen>(e)->turns));
  if (e == g_frozen_of[0]) world.commands().entity(g_frozen_of[1]).insert(Frozen{100});
}
void log_frozen_replace(DeferredWorld& world, Entity e) {
  g_frozen_log.push_back(fmt::format("replace {}", world.get<Frozen>(e)->turns));
}

TEST(Hooks, CommandsOfAHookInARowOfLikeCommandsApplyBeforeTheNextOfThem) {
  for (const bool own : {false, true}) {
    SCOPED_TRACE(own ? "world's queue" : "own queue");
    World world;
    world.set_component_hooks<Frozen>({.on_add = &freeze_partner, .on_replace = &log_frozen_replace});
    g_frozen_of = {world.spawn(Position{}), world.spawn(Position{}), world.spawn(Position{})};
    g_frozen_log.clear();
    CommandQueue queue;
    Commands commands = own ? world.commands() : Commands(queue, world);
    for (int i = 0; i < 3; ++i) commands.entity(g_frozen_of[static_cast<std::size_t>(i)]).insert(Frozen{i + 1});
    if (own) {
      world.flush();
    } else {
      queue.apply(world);
    }
    EXPECT_EQ(g_frozen_log, (std::vector<std::string>{"add 1", "add 100", "replace 100", "add 3"}));
    EXPECT_EQ(world.get<Frozen>(g_frozen_of[1])->turns, 2);
    EXPECT_TRUE(world.command_queue().empty());
  }
}

}  // namespace
}  // namespace ov_ecs
