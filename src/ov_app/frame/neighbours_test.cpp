/*
 * These tests check the helpers the presenters share by comparing them with small worlds, names
 * and byte strings built by hand. The neighbourhood tests put entities into a chunk index
 * themselves, then compare the plain look-up with known contents and the cached look-up with a
 * fresh plain one. The remaining tests pin down the tree-name rule, the order of equal and unusual
 * sort keys, the exact hash values and the byte layout of the "png" lane's messages.
 */
#include "ov_app/frame/neighbours.hpp"

#include "ov_platform/wire/writer.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>

namespace ov_app::neighbours {
namespace {

// Of the four chunks in play, just (5, 5) has content to show. Chunk (6, 5) would be entry 5 but
// has no content yet, and (4, 6) would be entry 6 but its entity is despawned while the index
// still names it. Both must read as null with id 0, like the places the index does not know.
TEST(ChunkNeighbours, LoadedNeighboursOnlyAndNoStaleContent) {
  ov_ecs::World world;
  world.init_resource<ov_world::streaming::ChunkIndex>();
  EXPECT_EQ(chunk_neighbours(world, 0, 0).contents, (std::array<const ov_world::chunk_data::ChunkData*, 9>{}));
  auto& index = world.resource_mut<ov_world::streaming::ChunkIndex>();
  ov_world::chunk_data::ChunkData centre;
  centre.coord = {5, 5};
  const auto content = ov_world::chunk_data::ChunkContent::make(centre);
  index.chunks[{5, 5}] = world.spawn(content);
  index.chunks[{6, 5}] = world.spawn(ov_world::streaming::Chunk{});  // no content yet
  const ov_ecs::Entity gone = world.spawn(ov_world::chunk_data::ChunkContent::make({}));
  index.chunks[{4, 6}] = gone;
  world.despawn(gone);
  const ChunkNeighbours n = chunk_neighbours(world, 5, 5);
  EXPECT_EQ(n.i, 5);
  // Entry 4 is the chunk itself, since 4 mod 3 and 4 div 3 are both 1 and cancel the − 1.
  // Comparing addresses shows that the look-up points at the very data the local handle holds, not
  // at a copy of it.
  EXPECT_EQ(n.contents[4], content.data().get());
  EXPECT_EQ(n.content_ids[4], content.id());
  for (std::size_t k : {0, 1, 2, 3, 5, 6, 7, 8}) {
    EXPECT_EQ(n.contents[k], nullptr) << k;
    EXPECT_EQ(n.content_ids[k], 0u) << k;
  }
  // Entry 0 is the chunk (i − 1, j − 1): seen from (6, 6), the centre chunk (5, 5).
  const ChunkNeighbours seen = chunk_neighbours(world, 6, 6);
  EXPECT_EQ(seen.contents[0], content.data().get());
  EXPECT_EQ(seen.content_ids[0], content.id());
}

TEST(ChunkNeighbours, AKeptNeighbourhoodFollowsEveryChangeOfTheIndexAndItsEntities) {
  ov_ecs::World world;
  world.init_resource<ov_world::streaming::ChunkIndex>();
  const auto chunk_at = [](std::int32_t i, std::int32_t j) {
    ov_world::chunk_data::ChunkData data;
    data.coord = {i, j};
    return ov_world::chunk_data::ChunkContent::make(std::move(data));
  };
  auto& index = world.resource_mut<ov_world::streaming::ChunkIndex>();
  index.chunks[{0, 0}] = world.spawn(chunk_at(0, 0));
  // This entity enters the index before it has content, so the later insert changes the entity
  // alone and leaves the index's generation at 1. The despawn of `leaving` below works the same
  // way. The cache has to notice both without help from the generation.
  const ov_ecs::Entity pending = world.spawn(ov_world::streaming::Chunk{});
  index.chunks[{1, 0}] = pending;
  const ov_ecs::Entity leaving = world.spawn(chunk_at(0, 1));
  index.chunks[{0, 1}] = leaving;
  index.generation = 1;

  // One cache serves all the steps, so whatever it wrongly keeps from one step shows up in the
  // next.
  NeighboursCache cache;
  // Each step changes the world as the streaming may (or asks for another chunk); the kept neighbourhood
  // must then be the one looked up afresh.
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"first ask", [] {}},
      {"nothing changed", [] {}},
      {"a pending chunk's content arrives", [&] { world.insert(pending, chunk_at(1, 0)); }},
      {"an entity goes while the index still names it", [&] { world.despawn(leaving); }},
      {"a chunk comes into the index",
       [&] {
         auto& changed = world.resource_mut<ov_world::streaming::ChunkIndex>();
         changed.chunks.emplace(ov_world::ChunkCoord{-1, -1}, world.spawn(chunk_at(-1, -1)));
         // The generation is how the cache learns that the index itself changed, so whoever edits
         // `chunks` must count it up as well.
         ++changed.generation;
       }},
      {"another content on the same entity", [&] { world.insert(pending, chunk_at(1, 0)); }},
  };
  for (const auto& [name, step] : steps) {
    step();
    // The first (0, 0) asks for the same chunk as the last ask of the step before, so just the
    // step's change can make the record out of date. Going to (1, 1) and back then checks that a
    // record made for another chunk is not handed out.
    for (const auto& [i, j] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{0, 0}}) {
      const ChunkNeighbours& kept = cached_neighbours(world, i, j, cache);
      const ChunkNeighbours fresh = chunk_neighbours(world, i, j);
      EXPECT_EQ(kept.i, i) << name;
      EXPECT_EQ(kept.j, j) << name;
      EXPECT_EQ(kept.contents, fresh.contents) << name << " at " << i << ", " << j;
      EXPECT_EQ(kept.content_ids, fresh.content_ids) << name << " at " << i << ", " << j;
    }
  }
  // Equal records would also pass if both look-ups found nothing, so these lines name the expected
  // entries. Seen from (0, 0), entry 5 is (1, 0), entry 7 is (0, 1) and entry 0 is (−1, −1).
  EXPECT_NE(cached_neighbours(world, 0, 0, cache).contents[5], nullptr) << "the arrived content";
  EXPECT_EQ(cached_neighbours(world, 0, 0, cache).contents[7], nullptr) << "the gone entity";
  EXPECT_NE(cached_neighbours(world, 0, 0, cache).contents[0], nullptr) << "the chunk come in";
}

TEST(IsTreeKind, ByFormAndSpecies) {
  struct Case {
    std::string_view name;
    bool tree;
  };
  // The near misses mark the edges of the rule: "juniperus" is accepted because the species is
  // compared whole and not by its beginning, and "oak/gian" is one letter short. A "#" suffix or a
  // further "/" part does not change the form, and a name without a form is no tree.
  for (const Case c : {Case{"oak/tree", true}, {"oak/tree#2", true}, {"oak/tall#3", true}, {"oak/giant", true},
                       {"oak/giantOld", true}, {"oak/gian", false}, {"oak/tree/young", true}, {"shrubs/tall", false},
                       {"juniper/tree", false}, {"juniperus/tree", true}, {"fallen/tree", false}, {"oak/bush", false},
                       {"oak", false}, {"", false}}) {
    EXPECT_EQ(is_tree_kind(c.name), c.tree) << c.name;
  }
}

TEST(SortRanked, TotalOrderAndStable) {
  // Negating a NaN sets its sign bit, and the total order puts such a NaN below −inf and the
  // positive one above +inf. A plain `<` could not place either of them.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<std::pair<double, int>> records{{nan, 0}, {1.0, 1}, {-0.0, 2}, {-nan, 3}, {0.0, 4}, {-inf, 5},
                                              {1.0, 6}, {inf, 7}};
  sort_ranked(records, [](const auto& r) { return r.first; });
  std::vector<int> order;
  for (const auto& r : records) order.push_back(r.second);
  // −0.0 (2) comes before 0.0 (4) although `==` calls them equal, and the two records with key 1.0
  // stay in their first order, 1 before 6.
  EXPECT_EQ(order, (std::vector<int>{3, 5, 2, 4, 1, 6, 7, 0}));
}

TEST(Hashes, OneWordIsItsRotatedProduct) {
  // The state starts at 0, so the first word meets no earlier bits and is just multiplied, modulo
  // 2^64, and rotated.
  EXPECT_EQ(IdHash{}(3), std::rotl(3u * 0xf1357aea2e62a9c5u, 26));
  const std::uint64_t h = (std::rotl(7u * 0xf1357aea2e62a9c5u, 26) ^ 9u) * 0xf1357aea2e62a9c5u;
  EXPECT_EQ(PairHash{}({7, 9}), std::rotl(h, 26));
}

TEST(PngAnswer, DecodesBothFormsAndRefusesLeftOverBytes) {
  ov_platform::wire::Writer ok;
  ok.write_u8(0);
  ok.write_i32(2);
  ok.write_i32(1);
  ok.write_bytes(std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8});
  std::vector<std::uint8_t> bytes = ok.take();
  const auto picture = decode_png_answer(bytes);
  ASSERT_TRUE(picture.has_value()) << picture.error();
  // The leading 0 marks a picture, then come width 2, height 1 and the pixel data, here 8 bytes
  // for 2 pixels.
  EXPECT_EQ(std::get<PngPicture>(*picture), (PngPicture{2, 1, {1, 2, 3, 4, 5, 6, 7, 8}}));
  bytes.push_back(0);
  EXPECT_EQ(decode_png_answer(bytes).error(), "1 bytes left over");

  ov_platform::wire::Writer failed;
  failed.write_u8(1);
  failed.write_string("not a PNG file");
  // A failure message from the lane is itself a well-formed answer: decoding succeeds and yields
  // `PngFailed`. The error side is kept for bytes that do not parse, such as the empty input
  // below.
  EXPECT_EQ(std::get<PngFailed>(*decode_png_answer(failed.take())).message, "not a PNG file");
  EXPECT_FALSE(decode_png_answer({}).has_value());

  ov_platform::wire::Writer request;
  request.write_bytes(std::vector<std::uint8_t>{9, 9});
  EXPECT_EQ(encode_png_request(std::vector<std::uint8_t>{9, 9}), request.take());
}

}  // namespace
}  // namespace ov_app::neighbours
