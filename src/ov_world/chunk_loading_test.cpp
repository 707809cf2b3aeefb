/*
 * Runs `load_chunk_files` frame by frame with the job pool replaced by a queue, so a decode
 * happens only when a test asks for it. The usual order is to spawn a chunk, run a frame to start
 * its job, call `run_held`, then run another frame to take the result and put the content on the
 * entity. Between these steps the tests look at the jobs in flight, the log and the lane's
 * bookkeeping, or despawn a chunk while its job is held.
 */
#include "ov_world/chunk_loading.hpp"

#include "ov_platform/testing/helpers.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace ov_world::loading_cases {
namespace {

using chunk_data::ChunkContent;
using chunk_file::ChunkDecodeLane;
using streaming::Chunk;

// A world with the loading system alone, whose decode jobs wait until the test runs them.
struct Loading {
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"loading"};
  // Shared because `std::function` needs a copyable callable and a deque of move-only jobs can't
  // be copied; the lambda in `start_job` and the test reach the same queue through it.
  std::shared_ptr<std::deque<std::move_only_function<void()>>> held =
      std::make_shared<std::deque<std::move_only_function<void()>>>();

  Loading() {
    world.insert_resource(ChunkDecodeLane{});
    world.insert_resource(settle::Pending{});
    world.resource_mut<ChunkDecodeLane>().start_job = [held = held](std::move_only_function<void()> job) {
      held->push_back(std::move(job));
    };
    schedule.add_systems(ov_ecs::system<chunk_file::load_chunk_files>());
  }
  // One frame of the system: the counter reset, then a run.
  std::uint32_t frame() {
    // The system adds its jobs in flight to the counter, so without the reset two frames with 50
    // held jobs would read 100.
    world.resource_mut<settle::Pending>().reset();
    schedule.run(world);
    return world.resource<settle::Pending>().get();
  }
  void run_held() {
    while (!held->empty()) {
      // The job leaves the queue before it runs, so the queue is consistent if the job adds
      // another one.
      auto job = std::move(held->front());
      held->pop_front();
      job();
    }
  }
  // Empty bytes still count as a loaded file: the chunk gets a job and ends up with content that
  // has no placements.
  ov_ecs::Entity chunk(ChunkCoord c, std::vector<std::uint8_t> bytes = {}) {
    return world.spawn(Chunk{Chunk::Loaded{std::move(bytes)}, c});
  }
};

TEST(LoadChunkFiles, StartsOneJobPerChunkAndInsertsItsContentOnce) {
  Loading l;
  const ov_ecs::Entity waiting = l.world.spawn(Chunk{Chunk::Requested{3}, {9, 9}});
  std::vector<ov_ecs::Entity> chunks;
  for (std::int32_t k = 0; k < 50; ++k) chunks.push_back(l.chunk({k, 0}));
  EXPECT_GE(l.frame(), 50u);
  EXPECT_EQ(l.held->size(), 50u);  // none for the chunk still waiting for its file
  // `requested` already holds these 50 entities, so the second frame starts no job for them.
  EXPECT_EQ(l.frame(), 50u);       // nothing new while the jobs run
  EXPECT_EQ(l.held->size(), 50u);
  l.run_held();
  // This frame takes all 50 results, so none is in flight. The entities still lack content while
  // the system runs, and only their entries in `requested` prevent a second round of jobs.
  EXPECT_EQ(l.frame(), 0u);
  EXPECT_TRUE(l.held->empty());
  for (const ov_ecs::Entity e : chunks) ASSERT_NE(l.world.get<ChunkContent>(e), nullptr);
  EXPECT_EQ(l.world.get<ChunkContent>(waiting), nullptr);
  // Now the chunks have content and no longer match `WaitingChunks`, so the sweep at the end of
  // the system removes them from `requested`.
  l.frame();
  EXPECT_TRUE(l.held->empty());
  EXPECT_TRUE(l.world.resource<ChunkDecodeLane>().requested.empty());  // swept once the content was there
  // Ids are fresh per content, later ones larger.
  EXPECT_LT(l.world.get<ChunkContent>(chunks[0])->id(), l.world.get<ChunkContent>(chunks[1])->id());
}

TEST(LoadChunkFiles, LogsAProblemOnceAndInsertsTheEmptyContent) {
  ov_platform::testing::CapturingLogger logger;
  Loading l;
  auto bytes = sample::write_chunk_file(sample::typical_chunk({3, -2}));
  // Changing the fourth byte is enough for the reader to report that OVCH is missing.
  bytes[3] = 'X';
  const ov_ecs::Entity corrupt = l.chunk({3, -2}, bytes);
  // A sound file at the wrong coordinate: the mismatch is logged, yet its placements are kept,
  // unlike those of the corrupt file.
  const ov_ecs::Entity elsewhere = l.chunk({4, -2}, sample::write_chunk_file(sample::typical_chunk({3, -2})));
  l.frame();
  l.run_held();
  l.frame();
  EXPECT_EQ(logger.records(),
            (std::vector<std::string>{
                "ERROR ov_world::chunk_file: chunk ChunkCoord { i: 3, j: -2 }: not a chunk file (no OVCH)",
                "ERROR ov_world::chunk_file: chunk ChunkCoord { i: 4, j: -2 }: its file says it is ChunkCoord { i: 3, j: -2 }"}));
  EXPECT_TRUE(l.world.get<ChunkContent>(corrupt)->data()->placements.empty());
  EXPECT_FALSE(l.world.get<ChunkContent>(elsewhere)->data()->placements.empty());
}

TEST(LoadChunkFiles, AResultForAChunkThatWentIsDroppedSilentlyAndItsSuccessorGetsItsOwnJob) {
  ov_platform::testing::CapturingLogger logger;
  Loading l;
  auto corrupt = std::vector<std::uint8_t>(30, 7);  // would log a problem if its result were taken in
  const ov_ecs::Entity first = l.chunk({1, 1}, corrupt);
  EXPECT_EQ(l.frame(), 1u);
  // The job is still held here, so its ticket in `requests` points to an entity that is gone.
  l.world.despawn(first);
  // Bookkeeping goes by entity, not by coordinate, so a new chunk at 1, 1 isn't taken for the old
  // one.
  const ov_ecs::Entity second = l.chunk({1, 1});
  EXPECT_EQ(l.frame(), 2u);  // the old job still counts until its result is taken
  l.run_held();
  EXPECT_EQ(l.frame(), 0u);
  EXPECT_TRUE(logger.records().empty());
  ASSERT_NE(l.world.get<ChunkContent>(second), nullptr);
  EXPECT_TRUE(l.world.get<ChunkContent>(second)->data()->placements.empty());
  // A ticket is erased before its chunk is looked up, so the dropped result leaves no entry behind
  // either.
  EXPECT_TRUE(l.world.resource<ChunkDecodeLane>().requests.empty());
}

TEST(ChunkContent, ACopySharesTheRecordAndOutlivesTheEntity) {
  Loading l;
  const ov_ecs::Entity e = l.chunk({0, 0}, sample::write_chunk_file(sample::typical_chunk({0, 0})));
  l.frame();
  l.run_held();
  l.frame();
  const ChunkContent held = *l.world.get<ChunkContent>(e);
  EXPECT_EQ(held.attachment, l.world.get<ChunkContent>(e)->attachment);
  l.world.despawn(e);
  // The despawn gave up the entity's share and the lane kept none, so the copy is the last owner.
  EXPECT_EQ(held.attachment.use_count(), 1);
  EXPECT_FALSE(held.data()->placements.empty());
}

}  // namespace
}  // namespace ov_world::loading_cases
