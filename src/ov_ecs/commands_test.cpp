#include "ov_ecs/commands.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ov_ecs/ecs.hpp"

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

TEST(RemovedComponents, RecordsAreDroppedAfterTwoRuns) {
  World world;
  world.track_removals(type_id<Armour>());
  const Entity a = world.spawn(Armour{1});
  world.remove<Armour>(a);
  EXPECT_EQ(world.removed_log(type_id<Armour>())->entities.size(), 1u);
  world.swap_removal_buffers();
  EXPECT_EQ(world.removed_log(type_id<Armour>())->entities.size(), 1u);
  world.swap_removal_buffers();
  EXPECT_EQ(world.removed_log(type_id<Armour>())->entities.size(), 0u);
}

}  // namespace
}  // namespace ov_ecs
