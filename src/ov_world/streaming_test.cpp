/*
 * Drives a play world over small scratch folders and checks what chunk streaming logs, makes and
 * removes. The catalogue cases write an index, let the world settle, then compare the listed set
 * and the captured log records. The pass cases stop at a chosen frame, or run `stream_chunks` in a
 * schedule of its own, to see its effect before any reply changes it. Expected counts come from
 * squares of 2 × rings + 1 chunks a side, such as 17 × 17 = 289 for eight rings, and from the 25
 * arena chunks a ready catalogue holds whatever the index says.
 */
#include "ov_world/streaming.hpp"

#include "ov_platform/testing/helpers.hpp"
#include "ov_world/chunk_loading.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/testing/play_world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ov_world::streaming_cases {
namespace {

using streaming::ChunkCatalog;
using streaming::ChunkIndex;
using testing::PlayWorld;

const ChunkIndex& index_of(PlayWorld& play) { return play.world.resource<ChunkIndex>(); }

// Keeps only the records of the streaming module, in log order, so that other modules' output
// cannot upset the exact comparisons.
std::vector<std::string> streaming_records(const ov_platform::testing::CapturingLogger& logger) {
  std::vector<std::string> out;
  for (const std::string& r : logger.records()) {
    if (r.find(" ov_world::streaming: ") != std::string::npos) out.push_back(r);
  }
  return out;
}

std::string forty_line_index() {
  std::string text;
  for (int k = 0; k < 39; ++k) text += fmt::format("{} 0\n", k);
  return text + "1 2 3\n";
}

TEST(ChunkCatalog, EveryOutcomeEndsReadyWithAtLeastTheArena) {
  struct Case {
    std::string name;
    std::optional<std::string> index;  // nothing: no file; "/": a folder in its place, so the read fails
    std::vector<std::string> records;
    std::size_t chunks;
  };
  // Sizes are the 25 arena chunks plus the listed ones outside the arena: two more give 27. A
  // rejected index falls back to 25, even when earlier lines were valid, as with "1 1" before
  // 2147483648, one past the largest 32-bit value.
  const std::vector<Case> cases = {
      {"two listed", "1 2\n-3 4\n", {"INFO ov_world::streaming: chunk catalog: 27 chunks with files"}, 27},
      {"empty file", "", {"INFO ov_world::streaming: chunk catalog: 25 chunks with files"}, 25},
      {"the arena listed counts once",
       [] {
         // The same 5 × 5 block that the catalogue adds by itself, so the set stays at 25 instead
         // of growing to 50.
         std::string t;
         for (int j = 300; j <= 304; ++j) {
           for (int i = 300; i <= 304; ++i) t += fmt::format("{} {}\n", i, j);
         }
         return t;
       }(),
       {"INFO ov_world::streaming: chunk catalog: 25 chunks with files"},
       25},
      {"a bad line at 40 voids lines 1 to 39",
       forty_line_index(),
       {R"(ERROR ov_world::streaming: chunks/index.txt: line 40: expected "i j", got "1 2 3")",
        "INFO ov_world::streaming: chunk catalog: 25 chunks with files"},
       25},
      {"2147483648 is out of range",
       "1 1\n2147483648 0\n",
       {R"(ERROR ov_world::streaming: chunks/index.txt: line 2: expected "i j", got "2147483648 0")",
        "INFO ov_world::streaming: chunk catalog: 25 chunks with files"},
       25},
      {"no file",
       std::nullopt,
       {"WARN ov_world::streaming: no chunks/index.txt: every chunk is empty",
        "INFO ov_world::streaming: chunk catalog: 25 chunks with files"},
       25},
  };
  for (const Case& c : cases) {
    ov_platform::testing::ScratchDir dir;
    if (c.index) ov_platform::testing::write_text(dir.path() / "chunks/index.txt", *c.index);
    ov_platform::testing::CapturingLogger logger;
    // The focus is in chunk (-79, -79), so eight rings reach only -87 to -71 on each axis. No
    // listed or arena chunk lies there, and no missing chunk file can add a warning to the
    // expected records.
    PlayWorld play(dir.path(), {.x = -5000, .z = -5000});
    ASSERT_TRUE(play.settle()) << c.name;
    const auto* ready = std::get_if<ChunkCatalog::Ready>(&play.world.resource<ChunkCatalog>().state);
    ASSERT_NE(ready, nullptr) << c.name;
    EXPECT_EQ(ready->chunks.size(), c.chunks) << c.name;
    EXPECT_EQ(streaming_records(logger), c.records) << c.name;
  }
}

TEST(ChunkCatalog, AFailedReadIsLoggedWithItsMessage) {
  ov_platform::testing::ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "chunks/index.txt");  // a folder cannot be read as a file
  ov_platform::testing::CapturingLogger logger;
  PlayWorld play(dir.path(), {.x = -5000, .z = -5000});
  ASSERT_TRUE(play.settle());
  const auto records = streaming_records(logger);
  ASSERT_EQ(records.size(), 2u);
  // Only the prefix is compared; the message after it comes from the failed read.
  EXPECT_TRUE(records[0].starts_with("ERROR ov_world::streaming: chunks/index.txt: ")) << records[0];
  EXPECT_EQ(records[1], "INFO ov_world::streaming: chunk catalog: 25 chunks with files");
}

// A folder whose index lists every chunk of the square around (0, 0) with eight rings; no file exists, so
// every read answers "not found".
void write_full_index(const std::filesystem::path& dir) {
  std::string text;
  for (int j = -8; j <= 8; ++j) {
    for (int i = -8; i <= 8; ++i) text += fmt::format("{} {}\n", i, j);
  }
  ov_platform::testing::write_text(dir / "chunks/index.txt", text);
}

// With every chunk in range listed, each new entity needs a read, so the limit of eight also stops
// the pass at eight entities.
TEST(StreamChunks, TheFirstPassStartsEightReadsForTheBestCandidatesAndNothingElse) {
  ov_platform::testing::ScratchDir dir;
  write_full_index(dir.path());
  PlayWorld play(dir.path(), {.x = 32, .z = 32}, Heading{1, 0});
  // Frames until the one that takes the catalogue; no pass has run after it yet.
  ASSERT_TRUE(ov_platform::testing::eventually([&] {
    play.frame();
    return play.world.resource<ChunkCatalog>().ready();
  }));
  // `stream_chunks` runs before `receive_files` in a frame, so the pass of this frame still saw no
  // catalogue.
  ASSERT_TRUE(index_of(play).chunks.empty());
  // The first pass alone, before any reply can be taken.
  ov_ecs::Schedule stream_only("stream only");
  stream_only.add_systems(ov_ecs::system<streaming::stream_chunks>());
  stream_only.run(play.world);
  const ChunkIndex& index = index_of(play);
  EXPECT_EQ(index.chunks.size(), 8u);
  EXPECT_EQ(index.pending.size(), 8u);
  // A pass cut short leaves no key; otherwise the next pass with the same focus would take the
  // work as done.
  EXPECT_FALSE(index.last_pass.has_value());
  const auto best = streaming::chunks_around(32, 32, 1, 0, 8);
  for (std::size_t k = 0; k < 8; ++k) EXPECT_TRUE(index.chunks.contains(best[k].coord)) << k;
}

TEST(StreamChunks, ChunksWithoutFilesAreAllMadeAtOnce) {
  ov_platform::testing::ScratchDir dir;  // no index: only the arena block has files
  PlayWorld play(dir.path(), {.x = -5000, .z = 7000});
  // Stops at the first frame that has chunks, so the full 289 below must come from a single pass:
  // chunks without files need no read and the limit does not hold them back.
  ASSERT_TRUE(ov_platform::testing::eventually([&] {
    play.frame();
    return !index_of(play).chunks.empty();
  }));
  EXPECT_EQ(index_of(play).chunks.size(), 289u);
  EXPECT_TRUE(index_of(play).pending.empty());
  EXPECT_TRUE(index_of(play).last_pass.has_value());
}

TEST(StreamChunks, AListedChunkWithoutAFileWarnsOnceAndLoadsEmpty) {
  ov_platform::testing::ScratchDir dir;
  ov_platform::testing::write_text(dir.path() / "chunks/index.txt", "5 7\n");
  ov_platform::testing::CapturingLogger logger;
  PlayWorld play(dir.path(), {.x = 5 * 64 + 10, .z = 7 * 64 + 10});
  // Set before the first frame, so only the focus chunk (5, 7) is ever made.
  play.world.resource_mut<streaming::StreamConfig>().rings = 0;
  ASSERT_TRUE(play.settle());
  // One more frame after settling, to catch a warning that repeats.
  play.frame();
  const auto records = streaming_records(logger);
  EXPECT_EQ(std::count(records.begin(), records.end(),
                       "WARN ov_world::streaming: chunk ChunkCoord { i: 5, j: 7 } is in the catalog but has no file"),
            1);
  const auto* content = play.world.get<chunk_data::ChunkContent>(index_of(play).chunks.at({5, 7}));
  ASSERT_NE(content, nullptr);
  EXPECT_TRUE(content->data()->placements.empty());
}

TEST(StreamChunks, RingsKeepOneExtraRingAndFollowTheSetting) {
  ov_platform::testing::ScratchDir dir;
  PlayWorld play(dir.path(), {.x = 32, .z = 32});
  ASSERT_TRUE(play.settle());
  ASSERT_EQ(index_of(play).chunks.size(), 289u);
  // The focus stands still; the changed ring count alone makes the pass key differ and the pass
  // run again.
  play.world.resource_mut<streaming::StreamConfig>().rings = 4;
  play.frame();
  EXPECT_EQ(index_of(play).chunks.size(), 121u);  // 11 × 11: up to 5 rings stay
  play.world.resource_mut<streaming::StreamConfig>().rings = 0;
  play.move_focus({.x = 96, .z = 32});
  play.frame();
  // Columns 0 to 2 and rows -1 to 1, all left over from the 11 × 11 square.
  EXPECT_EQ(index_of(play).chunks.size(), 9u);  // chunks within one ring of (1, 0) are kept
}

TEST(StreamChunks, TwoFociStopEverything) {
  ov_platform::testing::ScratchDir dir;
  PlayWorld play(dir.path(), {.x = 32, .z = 32});
  play.world.spawn(streaming::StreamFocus{}, WorldPos{.x = 900, .z = 900});
  // Nothing is expected to happen, so there is no event to wait for and a fixed number of frames
  // is run.
  for (int k = 0; k < 20; ++k) play.frame();
  EXPECT_TRUE(index_of(play).chunks.empty());
  EXPECT_EQ(play.world.resource<origin::RenderOrigin>().moves, 0u);
}

}  // namespace
}  // namespace ov_world::streaming_cases
