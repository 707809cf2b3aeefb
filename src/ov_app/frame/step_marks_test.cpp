#include "ov_app/frame/step_marks.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ov_app::step_marks {
namespace {

struct Read {
  int value = 0;
};
struct AlsoRead {
  int value = 0;
};
struct NotRead {
  int value = 0;
};
struct Key {
  int a = 0;
  friend bool operator==(const Key&, const Key&) = default;
};
using Marks = StepMarks<Key, Read, AlsoRead>;

// A step over the world: counts its runs, skipping those whose inputs its marks find unchanged.
struct Step {
  Marks marks;
  int runs = 0;
  void frame(ov_ecs::World& world, Key key) {
    if (marks.unchanged(world, key)) return;
    ++runs;
    marks.ran(world, key);
  }
};

TEST(StepMarks, AStepIsLeftOutOnlyAfterTwoRunsWithTheSameInputs) {
  ov_ecs::World world;
  world.insert_resource(Read{});
  Step step;
  for (int frame = 0; frame < 6; ++frame) step.frame(world, {1});
  EXPECT_EQ(step.runs, 2) << "the second run finds its inputs as the first left them";
  step.frame(world, {2});
  step.frame(world, {2});
  step.frame(world, {2});
  EXPECT_EQ(step.runs, 4);
}

// Each way an input can change, after the step has been left out for some frames: the next frame runs it, and
// so does the one after (its inputs are new to it), then it is left out again.
TEST(StepMarks, AnInputChangedAfterFramesLeftOutIsTakenUp) {
  struct Case {
    std::string name;
    std::function<void(ov_ecs::World&)> change;
    Key key{1};
  };
  const std::vector<Case> cases = {
      {"resource_mut", [](ov_ecs::World& w) { w.resource_mut<Read>().value = 5; }},
      {"resource_mut writing the same value", [](ov_ecs::World& w) { w.resource_mut<Read>().value = 0; }},
      {"get_resource_mut of the other", [](ov_ecs::World& w) { w.get_resource_mut<AlsoRead>()->value = 1; }},
      {"insert_resource over it", [](ov_ecs::World& w) { w.insert_resource(Read{3}); }},
      {"a handle written", [](ov_ecs::World& w) { w.get_resource_handle<Read>()->get_mut().value = 2; }},
      {"resource_scope", [](ov_ecs::World& w) { w.resource_scope<AlsoRead>([](ov_ecs::World&, AlsoRead&) {}); }},
      {"taken away", [](ov_ecs::World& w) { static_cast<void>(w.remove_resource<AlsoRead>()); }},
      {"the key", [](ov_ecs::World&) {}, Key{9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ov_ecs::World world;
    world.insert_resource(Read{});
    world.insert_resource(AlsoRead{});
    Step step;
    for (int frame = 0; frame < 5; ++frame) step.frame(world, {1});
    ASSERT_EQ(step.runs, 2);
    c.change(world);
    step.frame(world, c.key);
    EXPECT_EQ(step.runs, 3) << "the frame after the change";
    step.frame(world, c.key);
    EXPECT_EQ(step.runs, 4) << "the first frame with the new inputs was the first of two";
    step.frame(world, c.key);
    step.frame(world, c.key);
    EXPECT_EQ(step.runs, 4) << "then left out again";
  }
}

TEST(StepMarks, AResourceAddedOrWrittenInTheTickOfTheLastRunIsSeen) {
  ov_ecs::World world;
  world.insert_resource(Read{});
  Step step;
  for (int frame = 0; frame < 3; ++frame) step.frame(world, {1});
  ASSERT_EQ(step.runs, 2);
  // No query or system moves the world's tick between these: the run moved it on itself.
  world.insert_resource(AlsoRead{});
  step.frame(world, {1});
  EXPECT_EQ(step.runs, 3) << "a resource the step reads came";
  step.frame(world, {1});
  step.frame(world, {1});
  ASSERT_EQ(step.runs, 4);
  world.resource_mut<AlsoRead>().value = 7;
  step.frame(world, {1});
  EXPECT_EQ(step.runs, 5);
}

TEST(StepMarks, ResourcesTheStepDoesNotReadAndReadsLeaveItOut) {
  ov_ecs::World world;
  world.insert_resource(Read{});
  world.insert_resource(NotRead{});
  Step step;
  for (int frame = 0; frame < 3; ++frame) step.frame(world, {1});
  ASSERT_EQ(step.runs, 2);
  world.resource_mut<NotRead>().value = 4;
  static_cast<void>(world.resource<Read>());
  static_cast<void>(world.get_resource_handle<Read>());  // a handle not written marks nothing
  step.frame(world, {1});
  EXPECT_EQ(step.runs, 2);
  step.marks.forget();
  step.frame(world, {1});
  EXPECT_EQ(step.runs, 3) << "forgotten runs count for nothing";
}

// Any one entry of a ground mark told apart: the generation, and each of the nine contents by address and by id.
TEST(GroundMark, EveryEntryCounts) {
  std::array<int, 9> chunks{};
  neighbours::ChunkNeighbours around;
  for (std::size_t k = 0; k < 9; ++k) {
    around.contents[k] = reinterpret_cast<const ov_world::chunk_data::ChunkData*>(&chunks[k]);
    around.content_ids[k] = static_cast<std::uint32_t>(k + 1);
  }
  ov_world::streaming::ChunkIndex index;
  index.generation = 4;
  GroundMark base;
  base.read(&index, around);
  GroundMark same;
  same.read(&index, around);
  EXPECT_TRUE(base == same);
  GroundMark other_generation = base;
  other_generation.index_generation = 5;
  EXPECT_FALSE(base == other_generation);
  for (std::size_t k = 0; k < 9; ++k) {
    SCOPED_TRACE(k);
    GroundMark other_content = base;
    other_content.contents[k] = nullptr;
    EXPECT_FALSE(base == other_content);
    GroundMark other_id = base;
    other_id.content_ids[k] = 0;
    EXPECT_FALSE(base == other_id);
  }
}

}  // namespace
}  // namespace ov_app::step_marks
