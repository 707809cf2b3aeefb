/*
 * These tests fix the behaviour of separate helpers: the lookup of a chunk and its eight
 * neighbours, the tree rule on kind names, a sort that accepts NaN, two hashes, and the byte forms
 * of the PNG request and answer. They share no state.
 */
#include "ov_app/neighbours.hpp"

#include "ov_platform/wire/writer.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ov_app::neighbours {
namespace {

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
  // The index keeps naming this entity after the despawn, so the lookup has to notice the dead
  // handle and leave its entry null with id 0.
  const ov_ecs::Entity gone = world.spawn(ov_world::chunk_data::ChunkContent::make({}));
  index.chunks[{4, 6}] = gone;
  world.despawn(gone);
  const ChunkNeighbours n = chunk_neighbours(world, 5, 5);
  EXPECT_EQ(n.i, 5);
  // Addresses are compared, not fields: the entry points at the very data the spawned content
  // holds.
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

TEST(IsTreeKind, ByFormAndSpecies) {
  struct Case {
    std::string_view name;
    bool tree;
  };
  // The form after the slash is matched by its beginning: `giantOld` and `tree#2` pass, `gian` is
  // too short. `juniper` is excluded as a whole word, since `juniperus` still counts as a tree.
  for (const Case c : {Case{"oak/tree", true}, {"oak/tree#2", true}, {"oak/tall#3", true}, {"oak/giant", true},
                       {"oak/giantOld", true}, {"oak/gian", false}, {"oak/tree/young", true}, {"shrubs/tall", false},
                       {"juniper/tree", false}, {"juniperus/tree", true}, {"fallen/tree", false}, {"oak/bush", false},
                       {"oak", false}, {"", false}}) {
    EXPECT_EQ(is_tree_kind(c.name), c.tree) << c.name;
  }
}

TEST(SortRanked, TotalOrderAndStable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<std::pair<double, int>> records{{nan, 0}, {1.0, 1}, {-0.0, 2}, {-nan, 3}, {0.0, 4}, {-inf, 5},
                                              {1.0, 6}, {inf, 7}};
  sort_ranked(records, [](const auto& r) { return r.first; });
  std::vector<int> order;
  for (const auto& r : records) order.push_back(r.second);
  // Negative NaN sorts first and positive NaN last, with −0.0 before 0.0. The two records ranked
  // 1.0 keep their input order, 1 then 6.
  EXPECT_EQ(order, (std::vector<int>{3, 5, 2, 4, 1, 6, 7, 0}));
}

TEST(Hashes, OneWordIsItsRotatedProduct) {
  EXPECT_EQ(IdHash{}(3), std::rotl(3u * 0xf1357aea2e62a9c5u, 26));
  // The first word's rotated product is XORed with the second word, then multiplied and rotated
  // again; the products wrap modulo 2^64.
  const std::uint64_t h = (std::rotl(7u * 0xf1357aea2e62a9c5u, 26) ^ 9u) * 0xf1357aea2e62a9c5u;
  EXPECT_EQ(PairHash{}({7, 9}), std::rotl(h, 26));
}

TEST(PngAnswer, DecodesBothFormsAndRefusesLeftOverBytes) {
  ov_platform::wire::Writer ok;
  // Tag 0 marks a picture: the sizes 2 and 1, then 2 × 1 × 4 = 8 bytes of pixels.
  ok.write_u8(0);
  ok.write_i32(2);
  ok.write_i32(1);
  ok.write_bytes(std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8});
  std::vector<std::uint8_t> bytes = ok.take();
  const auto picture = decode_png_answer(bytes);
  ASSERT_TRUE(picture.has_value()) << picture.error();
  EXPECT_EQ(std::get<PngPicture>(*picture), (PngPicture{2, 1, {1, 2, 3, 4, 5, 6, 7, 8}}));
  bytes.push_back(0);
  EXPECT_EQ(decode_png_answer(bytes).error(), "1 bytes left over");

  ov_platform::wire::Writer failed;
  // Tag 1 carries a failure message. Decoding it succeeds and yields `PngFailed`, whereas a
  // malformed answer, such as the empty one below, is an error of the decoding itself.
  failed.write_u8(1);
  failed.write_string("not a PNG file");
  EXPECT_EQ(std::get<PngFailed>(*decode_png_answer(failed.take())).message, "not a PNG file");
  EXPECT_FALSE(decode_png_answer({}).has_value());

  ov_platform::wire::Writer request;
  request.write_bytes(std::vector<std::uint8_t>{9, 9});
  // The request is the byte string alone, with no tag before it.
  EXPECT_EQ(encode_png_request(std::vector<std::uint8_t>{9, 9}), request.take());
}

}  // namespace
}  // namespace ov_app::neighbours
