/*
 * Checks the scratch kept in a world between frames: held query state, the reusable id set and the
 * focus position. Each test makes its own worlds, and since the scratch lives in a world's
 * resources, it starts without any. The scope tests also exercise the thread's record of the open
 * scope, which has to give way to an inner scope on another world and come back after it.
 */
#include "ov_app/frame/sync_scratch.hpp"

#include <gtest/gtest.h>

namespace ov_app::sync_scratch {
namespace {

// An extra component with no data: adding it puts an entity into a different archetype from one
// without it.
struct Marker {};

using Chunks = ov_ecs::Query<ov_ecs::Entity, const ov_world::streaming::Chunk&>;

TEST(WithHeld, BuildsOnFirstUseAndSeesArchetypesMadeSince) {
  ov_ecs::World world;
  world.spawn(ov_world::streaming::Chunk{});
  const auto count = [&] {
    return with_held<ov_ecs::Entity, const ov_world::streaming::Chunk&>(
        world, [](const Chunks& chunks, ov_ecs::World&) { return chunks.count(); });
  };
  // Asked before the first `count()`, since that call creates the resource. The inner brackets
  // keep the commas of the template arguments from splitting the macro's argument.
  EXPECT_FALSE((world.contains_resource<Held<ov_ecs::Entity, const ov_world::streaming::Chunk&>>()));
  EXPECT_EQ(count(), 1u);
  // The address is kept to tell a state that was updated from one that was rebuilt, which the
  // counts alone would not show.
  const auto* built = world.resource<Held<ov_ecs::Entity, const ov_world::streaming::Chunk&>>().state.get();
  ASSERT_NE(built, nullptr);
  world.spawn(ov_world::streaming::Chunk{}, Marker{});  // a new archetype after the state was built
  EXPECT_EQ(count(), 2u);
  EXPECT_EQ(count(), 2u);
  EXPECT_EQ((world.resource<Held<ov_ecs::Entity, const ov_world::streaming::Chunk&>>().state.get()), built)
      << "the state is brought up to date where it was built, not made again";
}

TEST(AliveKeys, EachTakeStartsEmptyAndKeepsItsStorage) {
  ov_ecs::World world;
  KeySet keys = take_alive_keys(world);
  EXPECT_TRUE(keys.empty());
  for (std::uint64_t k = 0; k < 100; ++k) keys.insert(k);
  // Read before the set is moved away. A hundred ids make the table grow, so a newly made set
  // would show a different count below.
  const std::size_t buckets = keys.bucket_count();
  put_alive_keys(world, std::move(keys));
  const KeySet again = take_alive_keys(world);
  EXPECT_TRUE(again.empty()) << "the second user does not see the first one's ids";
  EXPECT_EQ(again.bucket_count(), buckets);
  // While the set is out, the resource holds an empty one left by the exchange in
  // `take_alive_keys`.
  EXPECT_TRUE(world.resource<AliveKeys>().keys.empty());
}

TEST(FocusPosition, NoneThenTheFirstStoredAndOneMadeLater) {
  ov_ecs::World world;
  EXPECT_FALSE(focus_position(world).has_value());
  world.spawn(ov_world::WorldPos{1, 2, 3}, Marker{});  // not a focus
  EXPECT_FALSE(focus_position(world).has_value());
  const ov_ecs::Entity first = world.spawn(ov_world::streaming::StreamFocus{}, ov_world::WorldPos{4, 5, 6});
  // Same archetype as `first` but a later row, so it is not the answer while `first` is still a
  // focus.
  world.spawn(ov_world::streaming::StreamFocus{}, ov_world::WorldPos{7, 8, 9});
  EXPECT_EQ(focus_position(world), (ov_world::WorldPos{4, 5, 6}));
  EXPECT_EQ(focus_position(world), (ov_world::WorldPos{4, 5, 6}));
  // A focus that moved is read where it is now; one that lost its mark gives way to the next.
  *world.get_mut<ov_world::WorldPos>(first) = {4, 5, 7};
  EXPECT_EQ(focus_position(world), (ov_world::WorldPos{4, 5, 7}));
  // Removing the component moves `first` to an archetype the query does not match, which leaves
  // the second focus.
  world.remove<ov_world::streaming::StreamFocus>(first);
  EXPECT_EQ(focus_position(world), (ov_world::WorldPos{7, 8, 9}));
  // The held state belongs to its world, so this one builds its own, and the first question finds
  // no match.
  ov_ecs::World other;
  other.spawn(ov_world::WorldPos{1, 1, 1});
  EXPECT_FALSE(focus_position(other).has_value());
  other.spawn(ov_world::WorldPos{2, 2, 2}, ov_world::streaming::StreamFocus{}, Marker{});
  EXPECT_EQ(focus_position(other), (ov_world::WorldPos{2, 2, 2})) << "found through an archetype made later";
}

TEST(FrameFocusScope, HoldsThePositionFoundAtItsStartAndLetsItGoAtItsEnd) {
  ov_ecs::World world;
  const ov_ecs::Entity focus = world.spawn(ov_world::streaming::StreamFocus{}, ov_world::WorldPos{4, 5, 6});
  {
    const FrameFocusScope scope(world);
    *world.get_mut<ov_world::WorldPos>(focus) = {1, 1, 1};
    EXPECT_EQ(focus_position(world), (ov_world::WorldPos{4, 5, 6})) << "found once, at the scope's start";
  }
  EXPECT_EQ(focus_position(world), (ov_world::WorldPos{1, 1, 1})) << "read live again after the scope";
  world.despawn(focus);
  {
    const FrameFocusScope scope(world);
    world.spawn(ov_world::streaming::StreamFocus{}, ov_world::WorldPos{2, 2, 2});
    // Having found nothing is an answer too: the open scope returns its empty position and does
    // not walk the query again, so the new focus stays unseen until the end.
    EXPECT_FALSE(focus_position(world).has_value()) << "a scope that found none holds none";
  }
  EXPECT_EQ(focus_position(world), (ov_world::WorldPos{2, 2, 2}));
}

TEST(FrameFocusScope, AnswersForItsOwnWorldOnly) {
  ov_ecs::World world;
  ov_ecs::World other;
  world.spawn(ov_world::streaming::StreamFocus{}, ov_world::WorldPos{4, 5, 6});
  const ov_ecs::Entity moved = other.spawn(ov_world::streaming::StreamFocus{}, ov_world::WorldPos{1, 1, 1});
  const FrameFocusScope scope(world);
  // The open scope is recorded with its world's address, which does not match `other`, and `other`
  // has no held `FrameFocus`, so the query is walked.
  EXPECT_EQ(focus_position(other), (ov_world::WorldPos{1, 1, 1})) << "another world is walked";
  {
    const FrameFocusScope inner(other);
    *other.get_mut<ov_world::WorldPos>(moved) = {2, 2, 2};
    EXPECT_EQ(focus_position(other), (ov_world::WorldPos{1, 1, 1})) << "the inner scope holds its own";
    // The thread's record now names `other`, so this answer comes from the `FrameFocus` resource
    // still held in `world`.
    EXPECT_EQ(focus_position(world), (ov_world::WorldPos{4, 5, 6})) << "the outer scope still holds its own";
  }
  EXPECT_EQ(focus_position(other), (ov_world::WorldPos{2, 2, 2})) << "read live again after the inner scope";
  // The inner scope's end put the outer world and its position back into the thread's record.
  EXPECT_EQ(focus_position(world), (ov_world::WorldPos{4, 5, 6}));
}

TEST(FrameFocusScopeDeath, OneOpenedInsideAnotherStopsTheProgram) {
  ov_ecs::World world;
  const FrameFocusScope outer(world);
  // The check is made for each world: `held` is already set in this one, so the constructor stops
  // before it changes the position. The statement runs in a child process, and `outer` ends
  // normally here.
  EXPECT_DEATH({ const FrameFocusScope inner(world); }, "frame focus: a scope opened inside another");
}

}  // namespace
}  // namespace ov_app::sync_scratch
