// A world is used by one thread at a time, but not always the same one: a world built on one thread and looked
// up on another finds its components and marks them changed, the other thread's first look-up of each type
// included.
#include "ov_ecs/world.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace ov_ecs {
namespace {

// Looked up by no thread but the workers below.
struct Stamina {
  std::int32_t points = 0;
};
struct Ward {
  std::int32_t rating = 0;
};

TEST(WorldThreads, AnotherThreadsFirstLookUpsFindTheComponents) {
  World world;
  std::vector<Entity> entities;
  for (std::int32_t i = 0; i < 100; ++i) {
    entities.push_back(i % 2 == 0 ? world.spawn(Stamina{i}, Ward{2 * i}) : world.spawn(Stamina{i}));
  }
  const Tick spawned = world.change_tick();
  world.increment_change_tick();

  std::int32_t found = 0;
  std::int32_t warded = 0;
  std::thread worker([&] {
    for (const Entity e : entities) {
      if (Stamina* stamina = world.get_mut<Stamina>(e)) found += stamina->points;
      if (const Ward* ward = world.get<Ward>(e)) warded += ward->rating;
    }
  });
  worker.join();

  EXPECT_EQ(found, 99 * 100 / 2);
  EXPECT_EQ(warded, 2 * (98 * 50 / 2));
  for (const Entity e : entities) {
    EXPECT_EQ(world.component_ticks<Stamina>(e)->added, spawned);
    EXPECT_EQ(world.component_ticks<Stamina>(e)->changed, world.change_tick());
  }
}

TEST(WorldThreads, ThreadsLookingUpTheSameNewTypesInTheirOwnWorldsAgree) {
  // Each thread spawns into and looks up its own world; the types are shared, and each thread learns their ids
  // on its own.
  struct Fresh {
    std::int32_t value = 0;
  };
  constexpr int kThreads = 8;
  std::vector<std::int32_t> sums(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&sums, t] {
      World world;
      std::vector<Entity> entities;
      for (std::int32_t i = 0; i < 50; ++i) entities.push_back(world.spawn(Fresh{i + t}));
      for (const Entity e : entities) sums[static_cast<std::size_t>(t)] += world.get<Fresh>(e)->value;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(sums[static_cast<std::size_t>(t)], 49 * 50 / 2 + 50 * t);
}

}  // namespace
}  // namespace ov_ecs
