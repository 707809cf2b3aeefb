// The chunk layer driven frame by frame over a real data folder, with real reader threads and decode jobs.
#include "ov_platform/testing/helpers.hpp"
#include "ov_platform/wire/writer.hpp"
#include "ov_world/chunk_loading.hpp"
#include "ov_world/chunk_wire.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/sample_world.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/streaming.hpp"
#include "ov_world/testing/play_world.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <thread>

namespace ov_world::driver_cases {
namespace {

using streaming::Chunk;
using streaming::ChunkIndex;
using testing::PlayWorld;

// One sample world for every test here: writing it takes longer than streaming it.
class StreamingDriver : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<ov_platform::testing::ScratchDir>();
    sample::write_sample_world(dir_->path());
  }
  static void TearDownTestSuite() { dir_.reset(); }
  static const std::filesystem::path& data() { return dir_->path(); }

  static inline std::unique_ptr<ov_platform::testing::ScratchDir> dir_;
};

const ChunkIndex& index_of(PlayWorld& play) { return play.world.resource<ChunkIndex>(); }

// The columns i of the chunk entities.
std::map<std::int32_t, int> columns(PlayWorld& play) {
  std::map<std::int32_t, int> out;
  for (const auto& [coord, entity] : index_of(play).chunks) ++out[coord.i];
  return out;
}

TEST_F(StreamingDriver, AStillFocusSettlesWith289LoadedChunksAndNeverMoreThanEightReads) {
  PlayWorld play(data(), {.x = 32, .z = 32}, Heading{1, 0});
  // Reads in flight are highest right after a pass, before the replies of the frame are taken.
  std::size_t most_reads = 0;
  play.schedule.add_systems(ov_ecs::system("reads in flight",
                                           [&most_reads](ov_ecs::Res<ChunkIndex> index) {
                                             most_reads = std::max(most_reads, index->pending.size());
                                           })
                                .after(&streaming::stream_chunks)
                                .before(&streaming::receive_files));
  ASSERT_TRUE(play.settle());
  EXPECT_EQ(most_reads, 8u);
  EXPECT_EQ(play.chunk_count(), 289u);
  EXPECT_EQ(play.content_count(), 289u);
  EXPECT_EQ(play.pending(), 0u);
  // The listed block decodes to full chunks, every other chunk to empty content.
  std::size_t full = 0;
  for (const auto& [coord, entity] : index_of(play).chunks) {
    const auto* content = play.world.get<chunk_data::ChunkContent>(entity);
    ASSERT_NE(content, nullptr) << fmt::format("{}", coord);
    EXPECT_EQ(content->data()->coord, coord);
    if (!content->data()->placements.empty()) ++full;
  }
  EXPECT_EQ(full, 49u);
  // A settled world stays settled: another frame adds nothing and changes nothing.
  const std::uint64_t generation = index_of(play).generation;
  play.frame();
  EXPECT_EQ(play.pending(), 0u);
  EXPECT_EQ(index_of(play).generation, generation);
}

TEST_F(StreamingDriver, StepsEastRemoveOnlyChunksBeyondOneExtraRing) {
  PlayWorld play(data(), {.x = 32, .z = 32});
  ASSERT_TRUE(play.settle());
  play.move_focus({.x = 96, .z = 32});  // focus chunk 1: column -8 is 9 rings away and stays
  ASSERT_TRUE(play.settle());
  EXPECT_EQ(columns(play).begin()->first, -8);
  EXPECT_EQ(columns(play).rbegin()->first, 9);
  play.move_focus({.x = 160, .z = 32});  // focus chunk 2: column -8 goes, -7 stays, 10 is made
  play.frame();
  const auto after = columns(play);
  EXPECT_FALSE(after.contains(-8));
  EXPECT_EQ(after.at(-7), 17);
  EXPECT_EQ(after.at(10), 17);
  EXPECT_EQ(play.chunk_count(), index_of(play).chunks.size());  // the despawns took effect
}

TEST_F(StreamingDriver, TheOriginJumpsOnlyPast1024Metres) {
  PlayWorld play(data(), {.x = 0, .z = 0});
  play.move_focus({.x = 1024, .z = 0});
  play.frame();
  EXPECT_EQ(play.world.resource<origin::RenderOrigin>(), (origin::RenderOrigin{{0, 0, 0}, 0}));
  play.move_focus({.x = 1024.001, .z = 0});
  play.frame();
  EXPECT_EQ(play.world.resource<origin::RenderOrigin>(), (origin::RenderOrigin{{1024, 0, 0}, 1}));
}

TEST_F(StreamingDriver, MenusOnlyFreezesThePassesAndTheSettleCount) {
  PlayWorld play(data(), {.x = 32, .z = 32});
  play.world.resource_mut<MenusOnly>().value = true;
  for (int k = 0; k < 5; ++k) play.frame();
  EXPECT_TRUE(std::holds_alternative<streaming::ChunkCatalog::Unrequested>(
      play.world.resource<streaming::ChunkCatalog>().state));
  EXPECT_EQ(play.pending(), 0u);
  EXPECT_EQ(play.chunk_count(), 0u);

  play.world.resource_mut<MenusOnly>().value = false;
  play.frame();  // asks for the catalogue; until it is ready the count holds 1
  for (int k = 0; k < 3 && !play.world.resource<streaming::ChunkCatalog>().ready(); ++k) {
    EXPECT_GE(play.pending(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    play.frame();
  }
  ASSERT_TRUE(play.settle());
  const std::size_t made = play.chunk_count();
  play.world.resource_mut<MenusOnly>().value = true;
  play.move_focus({.x = 5000, .z = 5000});
  play.frame();
  EXPECT_EQ(play.pending(), 0u);
  EXPECT_EQ(play.chunk_count(), made);
}

TEST(StreamingDriverLateReply, AChunkUnloadedMidReadDropsItsReplyAndItsSuccessorGetsOnlyItsOwn) {
  // Chunk (0, 0) is listed but its file is missing when it is first asked for, and written before the chunk
  // is made again: the first reply (not found) must vanish without a word, the second fills the new entity.
  ov_platform::testing::ScratchDir dir;
  ov_platform::testing::write_text(dir.path() / "chunks/index.txt", "0 0\n");
  ov_platform::testing::CapturingLogger logger;
  const WorldPos far_away{.x = 10 * 64 + 32, .z = 10 * 64 + 32};
  const WorldPos home{.x = 32, .z = 32};
  PlayWorld play(dir.path(), far_away);
  play.world.resource_mut<streaming::StreamConfig>().rings = 0;
  ASSERT_TRUE(play.settle());

  // Only the load/unload system runs between the request and the unload, so no reply is taken meanwhile.
  ov_ecs::Schedule stream_only("stream only");
  stream_only.add_systems(ov_ecs::system<streaming::stream_chunks>());
  play.move_focus(home);
  stream_only.run(play.world);
  const ov_ecs::Entity first = index_of(play).chunks.at({0, 0});
  play.move_focus(far_away);
  stream_only.run(play.world);
  EXPECT_FALSE(play.world.contains(first));
  EXPECT_TRUE(index_of(play).pending.empty());

  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // lets the first read finish: not found
  const auto file = sample::write_chunk_file(sample::typical_chunk({0, 0}));
  ov_platform::testing::write_text(dir.path() / "chunks/0_0.bin", std::string(file.begin(), file.end()));
  play.move_focus(home);
  ASSERT_TRUE(play.settle());
  const ov_ecs::Entity second = index_of(play).chunks.at({0, 0});
  EXPECT_NE(second, first);
  const auto* content = play.world.get<chunk_data::ChunkContent>(second);
  ASSERT_NE(content, nullptr);
  EXPECT_FALSE(content->data()->placements.empty());
  for (const std::string& record : logger.records()) {
    EXPECT_EQ(record.find("ChunkCoord { i: 0, j: 0 }"), std::string::npos) << record;
  }
}

// What a settled world holds, field by field: each chunk's coordinate with its decoded content in its wire
// form (the content holds NaN water heights, which never compare equal as values).
std::map<ChunkCoord, std::vector<std::uint8_t>> settled_state(unsigned workers, const std::filesystem::path& data) {
  testing::WorkerPool pool(workers);
  PlayWorld play(data, {.x = -100, .z = 70}, Heading{0.6, -0.8}, &pool);
  EXPECT_TRUE(play.settle()) << workers << " workers";
  play.move_focus({.x = 300, .z = 70});
  EXPECT_TRUE(play.settle()) << workers << " workers";
  EXPECT_EQ(play.world.resource<chunk_file::ChunkDecodeLane>().lane.in_flight(), 0u);
  std::map<ChunkCoord, std::vector<std::uint8_t>> out;
  for (const auto& [coord, entity] : index_of(play).chunks) {
    const auto* content = play.world.get<chunk_data::ChunkContent>(entity);
    if (content == nullptr) continue;
    ov_platform::wire::Writer bytes;
    chunk_wire::write_chunk_data(*content->data(), bytes);
    out.emplace(coord, bytes.take());
  }
  return out;
}

TEST_F(StreamingDriver, OneWorkerAndEightEndInTheSameState) {
  const auto one = settled_state(1, data());
  const auto eight = settled_state(8, data());
  // Columns -5 to 12: the 17 columns around focus chunk 4 and the column 9 rings away that stays.
  EXPECT_EQ(one.size(), 18u * 17u);
  EXPECT_TRUE(one == eight);
}

}  // namespace
}  // namespace ov_world::driver_cases
