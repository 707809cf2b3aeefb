/*
 * Runs the stone builder on small synthetic stream chunks and checks three things: the rules that
 * decide where a stone may lie, the formulas behind those rules, and the repeatability of a whole
 * build. The helpers assemble one chunk with its neighbourhood and, where wanted, a one-region
 * map, then reduce a build to a count or a 64-bit digest. The formula tests call the pure
 * functions with hand-worked numbers, while the placement tests read the stones back and compare
 * them with the stream's shape. The ground cover tests stand apart and need no stones.
 */
#include "ov_world/stream_stones.hpp"

#include "ov_world/cover/weights.hpp"
#include "ov_world/sample/layer_writers.hpp"
#include "ov_world/testing/stream_chunks.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <thread>

namespace ov_world::stream_stones {
namespace {

bool pine_is_tree(std::string_view name) { return name.ends_with("/tree"); }

// The inputs of chunk (i, j) of a column of stream chunks of one shape, with its neighbours.
StoneInputs stream_inputs(ChunkCoord c, const testing::StreamShape& shape,
                          std::shared_ptr<const regions::RegionMap> map = nullptr) {
  // The 3 × 3 block of chunks includes c itself, so the loop has to run before the lookup that
  // sets the centre chunk; operator[] on a missing key would insert a null pointer.
  StoneInputs in;
  in.coord = c;
  for (std::int32_t dj = -1; dj <= 1; ++dj) {
    for (std::int32_t di = -1; di <= 1; ++di) {
      const ChunkCoord n{c.i + di, c.j + dj};
      in.neighbours[n] = std::make_shared<const chunk_data::ChunkData>(testing::stream_chunk_data(n, shape));
    }
  }
  in.chunk = in.neighbours[c];
  in.regions = std::move(map);
  in.is_tree = &pine_is_tree;
  return in;
}

std::shared_ptr<const regions::RegionMap> forest_map() {
  // A size of 1024 with cells of 256 needs four rows of four cells.
  auto map = regions::RegionMap::parse(sample::write_regions(
      {.size = "1024", .cell = "256", .seed = "77", .names = {"forest"}, .rows = {"0000", "0000", "0000", "0000"}}));
  // An ASSERT cannot be used in a function that returns a value, so a failed parse is recorded
  // here and the test goes on with a default map.
  EXPECT_TRUE(map.has_value());
  return std::make_shared<const regions::RegionMap>(map.value_or(regions::RegionMap{}));
}

std::size_t stone_count(const BuiltStones& b) {
  std::size_t n = 0;
  for (const auto& block : b.blocks) n += block.size();
  return n;
}

// FNV-1a, fed the low byte of each word first. Each block's stone count goes in before its stones,
// so a stone that moves from the end of one block to the start of the next changes the digest. The
// order of blocks, stones and fields is part of the pinned values.
std::uint64_t digest(const BuiltStones& b) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  const auto eat = [&h](std::uint64_t v) {
    for (int k = 0; k < 8; ++k) h = (h ^ ((v >> (8 * k)) & 0xFF)) * 0x100000001B3ull;
  };
  for (std::size_t k = 0; k < 16; ++k) {
    eat(b.blocks[k].size());
    for (const StoneRecord& s : b.blocks[k]) {
      // Hashing bit patterns catches a change in the last bit, and tells 0.0 from -0.0.
      for (const double v : {s.x, s.z, s.water, s.size, s.height, s.ground, s.yaw, s.flow, s.pick})
        eat(std::bit_cast<std::uint64_t>(v));
    }
    for (const float w : b.tree_weights[k]) eat(std::bit_cast<std::uint32_t>(w));
  }
  return h;
}

TEST(StreamStones, AcceptanceFollowsNoiseAndFlow) {
  struct Case {
    double n, flow, p;
  };
  // Full flow widens the contrast: the low end falls from 0.03 to 0.018 and the top rises from
  // 0.35 to 0.525. Noise 0.8 and 0.95 give the same share, so the curve is flat up there.
  for (const Case c : {Case{0.3, 0.0, 0.03}, Case{0.8, 1.0, 0.525}, Case{0.95, 1.0, 0.525}, Case{0.3, 1.0, 0.018},
                       Case{0.74, 0.0, 0.35}}) {
    EXPECT_NEAR(stone_acceptance(c.n, c.flow), c.p, 1e-12) << c.n << " " << c.flow;
  }
  EXPECT_EQ(flow_factor(0.025), 0.0);
  EXPECT_EQ(flow_factor(0.08), 1.0);
}

TEST(StreamStones, TreeWeightsFromRegionAndTrees) {
  struct Case {
    float w, trees, weight;
  };
  // 5.4 trees already count in full: 5.4 / 12 = 0.45, and 0.45 / 0.45 = 1, so w = 0.5 stays 0.5.
  // No trees leave 0.35 of w, the cut-off at 0.002 is inclusive, and w = 4 is capped at 1.
  for (const Case c : {Case{0.002f, 12.0f, 0.0f}, Case{0.0f, 5.0f, 0.0f}, Case{1.0f, 0.0f, 0.35f},
                       Case{1.0f, 12.0f, 1.0f}, Case{0.5f, 5.4f, 0.5f}, Case{4.0f, 1.0f, 1.0f}}) {
    EXPECT_NEAR(tree_weight(c.w, c.trees), c.weight, 1e-6f) << c.w << " " << c.trees;
  }
}

TEST(StreamStones, StonesLieOnlyInShallowFlowingWaterNearABank) {
  struct Case {
    const char* name;
    testing::StreamShape shape;
    bool stones;
  };
  // The depth limit is 0.6 + 0.3 F. At slope 0.03 F is about 0.023 and the limit 0.607 m, so 0.7 m
  // is refused; at 0.07 F is about 0.913 and the limit 0.874 m, which admits 0.7 m but not 0.95 m.
  const std::vector<Case> cases = {
      {"6 m stream", {}, true},
      // A cell's water is the highest of its corners, so a 0.005 m bed is up to 0.035 m under water.
      {"too shallow", {.depth = 0.005}, false},
      {"too deep", {.depth = 0.95, .slope = 0.07}, false},
      {"0.7 m in slow water", {.depth = 0.7, .slope = 0.03}, false},
      {"0.7 m in fast water", {.depth = 0.7, .slope = 0.07}, true},
      {"level water", {.slope = 0.0}, false},
      {"still water", {.slope = 0.003}, false},
  };
  for (const Case& c : cases) {
    const BuiltStones b = build_stream_stones(stream_inputs({0, 0}, c.shape));
    EXPECT_EQ(stone_count(b) > 0, c.stones) << c.name << ": " << stone_count(b);
    for (std::size_t k = 0; k < 16; ++k) {
      // Must stop the test on a mismatch: back() below is defined only because a block with stones
      // has as many weights.
      ASSERT_EQ(b.tree_weights[k].size(), b.blocks[k].size()) << c.name;
      // Block 6 is column 2, row 1, so it starts at x = 32, z = 16. The ranges are half open, so a
      // stone on a border belongs to one block only.
      const double bx = 16.0 * static_cast<double>(k % 4), bz = 16.0 * static_cast<double>(k / 4);
      for (const StoneRecord& s : b.blocks[k]) {
        EXPECT_TRUE(s.x >= bx && s.x < bx + 16.0 && s.z >= bz && s.z < bz + 16.0) << c.name;
        const double depth = s.water - s.ground;
        EXPECT_TRUE(depth >= 0.04 && depth <= 0.6 + 0.3 * flow_factor(c.shape.slope) + 1e-4) << c.name << " " << depth;
        EXPECT_LE(s.height, 0.9 * s.size + 1e-12);
        EXPECT_TRUE(s.pick >= 0.0 && s.pick < 1.0);
        // The water runs toward +z down its slope; the stones face down the surface gradient.
        EXPECT_NEAR(s.yaw, std::atan2(c.shape.slope, 0.0), 1e-3) << c.name;
        EXPECT_EQ(b.tree_weights[k].back(), 0.0f) << "no region map, no tree weight";
      }
    }
  }
}

TEST(StreamStones, AWideStreamKeepsItsStonesNearTheBanks) {
  // In a 6 m stream no point is over 3 m from a bank, so the 5 m rule shows only in a wider one.
  // Here the banks lie 8 m from the centre line at x = 32, and with 1 m of tolerance stones must
  // keep 2 m from it.
  const testing::StreamShape wide{.width = 16.0, .depth = 0.4, .slope = 0.07};
  const BuiltStones b = build_stream_stones(stream_inputs({0, 0}, wide));
  ASSERT_GT(stone_count(b), 0u);
  for (const auto& block : b.blocks) {
    for (const StoneRecord& s : block) EXPECT_GE(std::fabs(s.x - 32.0), 8.0 - 5.0 - 1.0) << s.x;
  }
}

TEST(StreamStones, DigestsAreTheSameOnEveryThreadAndTheSeedMatters) {
  const auto map = forest_map();
  std::vector<StoneInputs> inputs = {stream_inputs({0, 0}, {}, map), stream_inputs({-1, 2}, {.slope = 0.07}, map),
                                     stream_inputs({3, -1}, {.slope = 0.0}, map)};
  std::vector<std::uint64_t> once;
  for (const StoneInputs& in : inputs) once.push_back(digest(build_stream_stones(in)));
  // Pinned: the stream chunk (6 m wide, falling 0.03), a steeper one and still water. A change here is a
  // change of where the stones lie in every world.
  EXPECT_EQ(once, (std::vector<std::uint64_t>{0xd4defe38b3956964ull, 0x1fff84b19f848a7bull, 0x8421ae126c7ced25ull}))
      << std::hex << once[0] << " " << once[1] << " " << once[2];
  for (const unsigned workers : {1u, 8u}) {
    // Sized before the threads start, so each worker appends to its own vector without a lock and
    // the outer one never reallocates.
    std::vector<std::vector<std::uint64_t>> got(workers);
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w) {
      // w is copied because the loop changes it while threads run; the rest is shared by reference
      // and outlives them through the joins.
      threads.emplace_back([&, w] {
        for (const StoneInputs& in : inputs) got[w].push_back(digest(build_stream_stones(in)));
      });
    }
    for (std::thread& t : threads) t.join();
    for (const auto& g : got) EXPECT_EQ(g, once) << workers << " workers";
  }
  const BuiltStones stream = build_stream_stones(inputs[0]);
  ASSERT_GT(stone_count(stream), 0u);
  // Level water has no stones, so the third pinned digest hashes sixteen zero counts.
  EXPECT_EQ(stone_count(build_stream_stones(inputs[2])), 0u);
  // In the forest every stone has a tree weight, and the tree row beside the stream raises it.
  StoneInputs treeless = inputs[0];
  treeless.is_tree = nullptr;
  const BuiltStones bare = build_stream_stones(treeless);
  // Trees affect weights, not places; the weights can be compared index by index only if the
  // stones match.
  ASSERT_EQ(bare.blocks, stream.blocks);
  bool raised = false;
  for (std::size_t k = 0; k < 16; ++k) {
    for (std::size_t s = 0; s < stream.tree_weights[k].size(); ++s) {
      EXPECT_GT(bare.tree_weights[k][s], 0.0f);
      // Equality is allowed for a stone with no tree near it; the flag demands that at least one
      // weight rises.
      EXPECT_GE(stream.tree_weights[k][s], bare.tree_weights[k][s]);
      raised = raised || stream.tree_weights[k][s] > bare.tree_weights[k][s];
    }
  }
  EXPECT_TRUE(raised);
  auto reseeded = regions::RegionMap(*map);
  reseeded.seed = 78;
  StoneInputs other = inputs[0];
  other.regions = std::make_shared<const regions::RegionMap>(reseeded);
  EXPECT_NE(digest(build_stream_stones(other)), once[0]);
}

TEST(GroundCoverShare, WeighsLowCoverAgainstTallCover) {
  const auto index = [](std::string_view name) { return cover::weights::kind_index(name); };
  struct Case {
    const char* name;
    std::vector<std::pair<std::string_view, double>> weights;
    double c, share;
  };
  // Most rows set the tall cover equal to the low kind's weighted value, which makes the share f /
  // (f + f) = 0.5.
  const std::vector<Case> cases = {
      {"tall grass only", {{"tallGrass", 1.0}}, 0.5, 0.0},
      {"sphagnum only", {{"sphagnum", 1.0}}, 0.5, 1.0},
      {"nothing", {}, 0.5, 0.0},
      {"too little", {{"sphagnum", 0.0005}, {"tallGrass", 0.0005}}, 0.5, 0.0},
      // c = 0: moss 0.75, berries 1.45, heath 0.2 of their weights; c = 1: 1.25, 0.55, 1.5.
      {"moss at c 0", {{"mossCushion", 1.0}, {"tallGrass", 0.75}}, 0.0, 0.5},
      {"berries at c 0", {{"bilberry", 1.0}, {"seedGrass", 1.45}}, 0.0, 0.5},
      {"heath at c 0", {{"reindeerLichen", 1.0}, {"moorGrass", 0.2}}, 0.0, 0.5},
      {"moss at c 1", {{"sphagnum", 1.0}, {"tallGrass", 1.25}}, 1.0, 0.5},
      {"berries at c 1", {{"bilberry", 1.0}, {"tallGrass", 0.55}}, 1.0, 0.5},
      {"heath at c 1", {{"reindeerLichen", 1.0}, {"tallGrass", 1.5}}, 1.0, 0.5},
      {"litter by its factor", {{"beechLitter", 1.0}, {"tallGrass", 1.4}}, 0.3, 0.5},
      {"ferns by theirs", {{"heather", 1.0}, {"ladyFern", 1.0}}, 0.0, 0.16 / 0.36},
  };
  for (const Case& c : cases) {
    std::array<double, cover::kPlantKindCount> w{};
    for (const auto& [name, v] : c.weights) w[index(name)] = v;
    EXPECT_NEAR(cover_share_of(w, c.c), c.share, 1e-12) << c.name;
  }
}

TEST(GroundCoverShare, CachesEachLatticePointAndClampsOntoTheChunk) {
  const auto chunk = std::make_shared<const chunk_data::ChunkData>(testing::stream_chunk_data({1, 1}));
  CoverShare share({1, 1}, cover::ground_layers(chunk, nullptr), 5);
  ASSERT_TRUE(share.has_layers());
  const double inside = share.ground_cover_share(9, 9);
  EXPECT_EQ(share.ground_cover_share(9, 9), inside);
  EXPECT_EQ(share.computed(), 1u);
  // Chunk (1, 1) spans lattice points 8 to 16 on both axes, so the first three points fall outside
  // it and (8, 16) lies on its edge. Four new points after the one cached above make five computed
  // shares.
  for (const auto& [a, b] : {std::pair{0, 0}, std::pair{-30, 4}, std::pair{20, 20}, std::pair{8, 16}}) {
    const double v = share.ground_cover_share(a, b);
    EXPECT_TRUE(v >= 0.0 && v <= 1.0) << a << " " << b;
  }
  EXPECT_EQ(share.computed(), 5u);
}

}  // namespace
}  // namespace ov_world::stream_stones
