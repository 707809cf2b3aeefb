// The water reflection map: the tree classes by name, the map of a job (ground means, domes and cones, the
// canopy bottom, the density and its saturation, trees across the map's edge, an empty window), the
// system's requests (no map away from water, the 128 m hysteresis, new counts, answers of forgotten
// requests dropped) and the lane's byte forms.
#include "ov_app/present/water/chunks.hpp"
#include "ov_app/present/water/map.hpp"

#include "ov_app/testing/lane_world.hpp"
#include "ov_assets/paths.hpp"
#include "ov_platform/wire/writer.hpp"
#include "ov_render/face/models.hpp"
#include "ov_world/chunk_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace ov_app::water {
namespace {

using ov_world::ChunkCoord;
using ov_world::chunk_data::ChunkContent;
using ov_world::chunk_data::ChunkData;
using ov_world::chunk_data::Placement;

// The second part of a name can overrule the first: "oak/tree" is a tree but "oak/bush" is none,
// and "giant" takes "oak" and "pine" but not "spruce". What follows a "#" does not change the
// class.
TEST(TreeShape, ClassesModelNamesByTheirTwoParts) {
  const TreeShape conifer{1.0f, kConifer, 0.16f};
  // Broadleaf and bush share class and kind, so only the crown share separates them. It also
  // decides the density: a crown share of 0 keeps a bush out of it.
  const TreeShape broadleaf{2.0f, kBroadleafOrBush, 0.38f};
  const TreeShape bush{2.0f, kBroadleafOrBush, 0.0f};
  const TreeShape none{0.0f, kNotATree, 0.0f};
  const struct {
    const char* name;
    TreeShape shape;
  } cases[] = {
      {"oak/tree", broadleaf},        {"birdCherry/tree#v2", broadleaf}, {"giant/oak", broadleaf},
      {"spruce", conifer},            {"spruce/anything", conifer},      {"scotsPine/tall#x", conifer},
      {"giant/pine", conifer},        {"shrubs/hazel", bush},            {"shrubs", bush},
      {"meadow/bush", bush},          {"oak/bush", none},                {"giant/spruce", none},
      {"oak", none},                  {"meadow/grass", none},            {"town/kit#far", none},
      {"", none},
  };
  for (const auto& c : cases) EXPECT_EQ(tree_shape(c.name), c.shape) << c.name;
}

// A table of three tree models, each one variant 10 m tall and 2 m from its axis.
std::shared_ptr<const ov_platform::LaneAttachment> tree_table() {
  TreeModelTable table;
  // The box reads least x, y, z and then greatest x, y, z. At scale 1 it gives h = 10 and a reach
  // of 2 from the axis, the numbers the expected values below are worked from.
  const TreeModel model{{}, {models::PartBounds{-2.0f, 0.0f, -2.0f, 2.0f, 10.0f, 2.0f}}, 1};
  for (const char* path : {"baked/oak/tree.glb", "baked/giant/oak.glb", "baked/spruce.glb", "baked/shrubs/hazel.glb"}) {
    table.emplace(path, model);
  }
  return ov_platform::LaneAttachment::make(std::make_shared<const TreeModelTable>(std::move(table)));
}

// A flat grid of full size, since a chunk whose height count is not 65 × 65 adds no ground.
ChunkData ground_chunk(ChunkCoord c, float height = 0.0f) {
  ChunkData d;
  d.coord = c;
  d.heights.assign(ov_world::chunk_data::kGridCells, height);
  return d;
}

// The position counts from the chunk's corner, and `model` indexes the chunk's own `model_names`,
// not the tree table.
Placement tree_at(std::uint16_t model, float x, float y, float z) {
  Placement p;
  p.model = model;
  p.position = {x, y, z};
  return p;
}

std::shared_ptr<const ov_platform::LaneAttachment> content(ChunkData d) {
  return ov_platform::LaneAttachment::make(std::make_shared<const ChunkData>(std::move(d)));
}

// The point must lie inside the map: `at` checks only the combined index, so an x one metre past
// the east edge would read the next row's first texel. The reference points into `map`.
const ov_render::Vec4& texel(const ReflectionMap& map, double x, double z) {
  const auto tx = static_cast<std::size_t>(std::floor(x - map.origin_x));
  const auto tz = static_cast<std::size_t>(std::floor(z - map.origin_z));
  return map.texels.at(tz * map.size + tx);
}

TEST(ReflectionMap, AnEmptyWindowIsNoGroundEverywhere) {
  const ReflectionMap map = build_reflection_map({{nullptr, nullptr}, tree_table(), 300.5, -40.0});
  EXPECT_EQ(map.size, 512u);
  EXPECT_EQ(map.origin_x, 44.0) << "floor(300.5 - 256)";
  EXPECT_EQ(map.origin_z, -296.0);
  ASSERT_EQ(map.texels.size(), 512u * 512u);
  for (const ov_render::Vec4& t : map.texels) ASSERT_EQ(t, (ov_render::Vec4{-1000.0f, -1000.0f, 0.0f, 0.0f}));
}

TEST(ReflectionMap, GroundIsTheMeanOfEachSquareMetresCorners) {
  ChunkData d = ground_chunk({1, 0});
  // A chunk has 65 corners a side for its 64 squares, so the last square also has its own far
  // corners. With height a + 2b, square (a, b) has the mean a + 2b + 1.5.
  for (std::size_t b = 0; b < 65; ++b) {
    for (std::size_t a = 0; a < 65; ++a) d.heights[a + 65 * b] = static_cast<float>(a) + 2.0f * static_cast<float>(b);
  }
  ChunkData short_grid = ground_chunk({2, 0});
  short_grid.heights.resize(100);
  // Centre 256 puts the origin at (0, 0), so world coordinates and texel indices agree here and in
  // the tests below that use the same centre.
  const ReflectionMap map = build_reflection_map({{content(std::move(d)), content(std::move(short_grid))}, tree_table(), 256.0, 256.0});
  EXPECT_EQ(texel(map, 64.0, 0.0), (ov_render::Vec4{1.5f, 1.5f, 0.0f, 0.0f})) << "(0 + 1 + 2 + 3) / 4";
  EXPECT_EQ(texel(map, 64.0 + 10.0, 5.0)[0], 10.5f + 11.0f);
  // The chunk's last square, read from corners 63 and 64 on both axes.
  EXPECT_EQ(texel(map, 127.0, 63.0)[0], 63.5f + 127.0f);
  EXPECT_EQ(texel(map, 63.0, 0.0)[0], -1000.0f) << "outside the chunk";
  EXPECT_EQ(texel(map, 130.0, 0.0)[0], -1000.0f) << "a grid of the wrong size adds no ground";
}

TEST(ReflectionMap, DomesConesAndBushesWithTheirCanopyBottoms) {
  ChunkData d = ground_chunk({0, 0}, 1.0f);
  d.model_names = {"oak/tree", "spruce", "shrubs/hazel", "birch/tree"};  // birch: not in the table
  d.placements = {tree_at(0, 10.5, 2.0f, 10.5), tree_at(1, 30.5, 3.0f, 10.5), tree_at(2, 50.5, 4.0f, 10.5),
                  tree_at(3, 10.5, 0.0f, 40.5)};
  const ReflectionMap map = build_reflection_map({{content(std::move(d))}, tree_table(), 256.0, 256.0});
  // r = 2 × (1 + 1) × 0.5 × 0.85 = 1.7; at the texel holding the centre d = 0.
  const ov_render::Vec4 oak = texel(map, 10.5, 10.5);
  EXPECT_FLOAT_EQ(oak[1], 12.0f) << "the dome's top: base height + h";
  // The class can be read with floor because the density adds at most 0.45 to it.
  EXPECT_FLOAT_EQ(std::floor(oak[2]), 2.0f) << "broadleaf";
  EXPECT_FLOAT_EQ(oak[3], 2.0f + 0.9f * 3.8f) << "0.9 × the crown base over the tree's base";
  const ov_render::Vec4 spruce = texel(map, 30.5, 10.5);
  EXPECT_FLOAT_EQ(spruce[1], 13.0f);
  EXPECT_FLOAT_EQ(std::floor(spruce[2]), 1.0f) << "conifer";
  const ov_render::Vec4 bush = texel(map, 50.5, 10.5);
  EXPECT_FLOAT_EQ(bush[3], 4.0f) << "a bush's canopy begins at its base";
  // One metre from the centre: d = 1 / 1.7; the dome rises with sqrt(1 − d²), the cone with 1 − d.
  const double d1 = 1.0 / 1.7;
  // Here 3.8 is the crown base, 0.38 × 10, and 6.2 the rest of the height: 5.8 + 6.2 × 0.809 is
  // about 10.81. The cone in the next check comes to 4.6 + 8.4 × 0.412, about 8.06.
  EXPECT_NEAR(texel(map, 11.5, 10.5)[1], 2.0 + 3.8 + 6.2 * std::sqrt(1.0 - d1 * d1), 1e-5);
  EXPECT_NEAR(texel(map, 31.5, 10.5)[1], 3.0 + 1.6 + 8.4 * (1.0 - d1), 1e-5);
  EXPECT_EQ(texel(map, 12.5, 10.5)[1], 1.0f) << "past the radius: the ground";
  // The third value is compared with itself, so this checks only the ground, the top and the
  // bottom.
  EXPECT_EQ(texel(map, 10.5, 40.5), (ov_render::Vec4{1.0f, 1.0f, texel(map, 10.5, 40.5)[2], 0.0f}))
      << "a model absent from the table is no tree";
  // The bush stands 20 m from the spruce, beyond the reach of its blurred density, so any fraction
  // here could come only from the bush itself.
  EXPECT_LT(texel(map, 50.5, 10.5)[2] - 2.0f, texel(map, 10.5, 10.5)[2] - 2.0f) << "the bush adds no density";
}

TEST(ReflectionMap, GiantsCountFourInTheDensityWhichSaturates) {
  // Gives the third value far from the trees and its fraction under them. One oak at 28.5 falls in
  // the 8 m cell 24 to 32. The blur spreads it as 1/12 over the neighbouring cells, so the
  // fraction is 0.45 / 12 = 0.0375; a giant gives 0.15.
  const auto density_at = [](const char* name, int trees) {
    ChunkData d = ground_chunk({0, 0});
    d.model_names = {name};
    for (int k = 0; k < trees; ++k) d.placements.push_back(tree_at(0, 28.5f, 0.0f, 28.5f));
    const ReflectionMap map = build_reflection_map({{content(std::move(d))}, tree_table(), 256.0, 256.0});
    const ov_render::Vec4 t = texel(map, 100.5, 100.5);  // away from the canopy: class 0
    const ov_render::Vec4 under = texel(map, 28.5, 28.5);
    return std::pair{t[2], under[2] - std::floor(under[2])};
  };
  const auto [oak_far, oak] = density_at("oak/tree", 1);
  const auto [giant_far, giant] = density_at("giant/oak", 1);
  EXPECT_EQ(oak_far, 0.0f);
  EXPECT_EQ(giant_far, 0.0f);
  EXPECT_GT(oak, 0.0f);
  EXPECT_NEAR(giant, 4.0f * oak, 1e-6f);
  // Forty trees in one cell make 40 / 12, about 3.3, which is cut to 1.
  const auto [full_far, full] = density_at("oak/tree", 40);
  EXPECT_EQ(full_far, 0.0f);
  EXPECT_NEAR(full, 0.45f, 1e-6f) << "a crowded cell saturates at 1, so at 0.45 in B";
}

TEST(ReflectionMap, ATreeAcrossTheMapsEdgeIsDrawnWhereItLiesInside) {
  // Map origin (0, 0): the tree stands 0.5 m west of it in chunk (-1, 0).
  ChunkData d = ground_chunk({-1, 0});
  d.model_names = {"oak/tree"};
  d.placements = {tree_at(0, 63.5f, 0.0f, 10.5f)};
  // The tree's world x is 63.5 − 64 = −0.5. Texel 0 has its centre 1 m away, inside the radius of
  // 1.7, and its top is about 8.8. The chunk's own squares end at x 0, so none of them gives
  // ground here.
  const ReflectionMap map = build_reflection_map({{content(std::move(d))}, tree_table(), 256.0, 256.0});
  EXPECT_GT(texel(map, 0.5, 10.5)[1], 5.0f);
  EXPECT_EQ(texel(map, 0.5, 10.5)[0], -1000.0f) << "no ground of its own";
}

// A busy window: 3 × 3 chunks of sloped ground across the map's corner, each with forty trees of every class
// (giants too), some standing on each other's texels. The map's bytes are pinned: a faster build must keep
// every texel.
TEST(ReflectionMap, ABusyWindowKeepsItsBytes) {
  // The map begins at x −226, so its west edge cuts the chunks with i = −4, which begin at x −256.
  ReflectionMapJob job{{}, tree_table(), 30.25, -20.5};
  for (std::int32_t j = -4; j <= -2; ++j) {
    for (std::int32_t i = -4; i <= -2; ++i) {
      ChunkData d = ground_chunk({i, j});
      for (std::size_t k = 0; k < d.heights.size(); ++k) {
        d.heights[k] = 0.01f * static_cast<float>(k % 65) - 0.02f * static_cast<float>(k / 65) + 0.3f * i;
      }
      d.model_names = {"oak/tree", "spruce", "giant/oak", "shrubs/hazel", "birch/tree"};
      for (int k = 0; k < 40; ++k) {
        // For k = 0 the remainder keeps the sign of i: −4 gives x = −3.75, a tree standing west of
        // its own chunk. Placements need not lie within 0 to 64.
        Placement p = tree_at(static_cast<std::uint16_t>(k % 5), static_cast<float>((k * 13 + i) % 64) + 0.25f,
                              1.0f + 0.1f * static_cast<float>(k), static_cast<float>((k * 29 - j) % 64) + 0.75f);
        // Only x is scaled, so the radius takes the mean of two different scales.
        p.scale = {1.0f + 0.05f * static_cast<float>(k % 4), 1.0f, 1.0f};
        d.placements.push_back(p);
      }
      job.slots.push_back(content(std::move(d)));
    }
  }
  job.slots.push_back(nullptr);
  // Folds every encoded byte into one 64-bit number, in order and with unsigned wrap-around. As it
  // reads the encoded form, a change in the side, the origin or the byte layout also shows, not
  // only one in the texels.
  const auto digest = [](const ReflectionMap& map) {
    std::uint64_t h = 14695981039346656037ull;
    for (const std::uint8_t b : encode_reflection_map(map)) h = (h ^ b) * 1099511628211ull;
    return h;
  };
  EXPECT_EQ(digest(build_reflection_map(job)), 9343430432109309182u);
  EXPECT_EQ(digest(build_reflection_map_using(job, MapLanes::kPlain)), 9343430432109309182u) << "the plain steps";
  if (__builtin_cpu_supports("avx2")) {
    EXPECT_EQ(digest(build_reflection_map_using(job, MapLanes::kWide)), 9343430432109309182u) << "the 256-bit lanes";
  }
}

// The map of a job as the formula reads, a texel and a tree at a time in the plainest order: fill, ground,
// trees in slot and placement order over their whole box, the blurred density added last. The build is
// held to it bit for bit (its operations in the same order: the sample mixed across first, then down).
ReflectionMap plain_map(const ReflectionMapJob& job) {
  // Floors before the cast, which by itself would cut towards zero: −90.2 − 256 = −346.2 must
  // become −347, not −346.
  const auto x0 = static_cast<std::int64_t>(std::floor(job.centre_x - 256.0));
  const auto z0 = static_cast<std::int64_t>(std::floor(job.centre_z - 256.0));
  // The 8 m density cells begin two before the map's first. Mixing between cell centres can reach
  // one cell back, and the blur of that cell needs one more. The 69 cells a side are the map's 64
  // and the margins.
  const std::int64_t gx0 = static_cast<std::int64_t>(std::floor(static_cast<double>(x0) / 8.0)) - 2;
  const std::int64_t gz0 = static_cast<std::int64_t>(std::floor(static_cast<double>(z0) / 8.0)) - 2;
  ReflectionMap map{MapTexels(512 * 512, ov_render::Vec4{-1000.0f, -1000.0f, 0.0f, 0.0f}), 512, static_cast<double>(x0),
                    static_cast<double>(z0)};
  const auto at = [&](std::int64_t tx, std::int64_t tz) -> ov_render::Vec4& {
    return map.texels[static_cast<std::size_t>(tz * 512 + tx)];
  };
  // All ground goes in before any tree, because it overwrites all four values. In a single pass, a
  // later chunk's ground would erase a canopy that reaches over from an earlier chunk.
  for (const auto& slot : job.slots) {
    if (!slot) continue;
    const ChunkData& d = *slot->data<ChunkData>();
    if (d.heights.size() != 65 * 65) continue;
    for (std::int64_t tz = 0; tz < 512; ++tz) {
      for (std::int64_t tx = 0; tx < 512; ++tx) {
        const std::int64_t a = x0 + tx - std::int64_t{d.coord.i} * 64;
        const std::int64_t b = z0 + tz - std::int64_t{d.coord.j} * 64;
        if (a < 0 || a >= 64 || b < 0 || b >= 64) continue;
        const auto h = [&](std::int64_t u, std::int64_t v) { return d.heights[static_cast<std::size_t>(v * 65 + u)]; };
        // The order of the sum is part of the result: adding the four floats in another order can
        // round differently and break the bit-for-bit comparison.
        const float mean = (h(a, b) + h(a + 1, b) + h(a, b + 1) + h(a + 1, b + 1)) * 0.25f;
        at(tx, tz) = {mean, mean, 0.0f, 0.0f};
      }
    }
  }
  std::vector<float> density(69 * 69, 0.0f);
  const TreeModelTable& table = *job.trees->data<TreeModelTable>();
  for (const auto& slot : job.slots) {
    if (!slot) continue;
    const ChunkData& d = *slot->data<ChunkData>();
    for (const Placement& p : d.placements) {
      if (p.model >= d.model_names.size()) continue;
      const std::string& name = d.model_names[p.model];
      const TreeShape shape = tree_shape(name);
      if (shape.kind == kNotATree) continue;
      const ov_assets::BakedModelPath path = ov_assets::baked_model_path(name);
      const auto found = table.find(path.path);
      if (found == table.end()) continue;
      const TreeModel& model = found->second;
      const ov_render::models::PickedVariant picked = ov_render::models::pick_variant(
          static_cast<std::uint32_t>(model.variant_count), model.variant_names, path.variant, p.variation);
      if (!picked.fits || picked.index >= model.bounds.size()) continue;
      const models::PartBounds& box = model.bounds[picked.index];
      // A mirrored tree has a negative scale, so sizes use its magnitude. The height is the box's
      // top above the tree's base, not top less bottom.
      const double h = std::abs(double{p.scale[1]}) * box.max_y;
      // The farthest reach from the axis in any of the four directions, so a lopsided box still
      // gives a round canopy: x from −4.5 to 3 and z from −3 to 4 give 4.5.
      const double e = std::max({std::abs(box.min_x), std::abs(box.max_x), std::abs(box.min_z), std::abs(box.max_z)});
      // The mean of the two horizontal scales, then 0.85 of it: a reach of 4.5 at scale 1 gives a
      // radius of 3.825.
      const double r = e * (std::abs(double{p.scale[0]}) + std::abs(double{p.scale[2]})) * 0.5 * 0.85;
      // Written as a negated test so that a size that is not a number is left out as well.
      if (!(h >= 0.3 && r >= 0.3)) continue;
      const double x = double{p.position[0]} + d.coord.i * 64.0;
      const double z = double{p.position[2]} + d.coord.j * 64.0;
      const double y = p.position[1];
      if (shape.crown > 0.0f) {
        const double gx = std::floor(x / 8.0) - static_cast<double>(gx0);
        const double gz = std::floor(z / 8.0) - static_cast<double>(gz0);
        // These comparisons are also false for a position that is not a number, which must not
        // reach the cast to an index below. The density counts a tree by where it stands, even if
        // its canopy touches no texel of the map.
        if (gx >= 0.0 && gx < 69.0 && gz >= 0.0 && gz < 69.0) {
          density[static_cast<std::size_t>(gz * 69.0 + gx)] += name.starts_with("giant/") ? 4.0f : 1.0f;
        }
      }
      const double base = double{shape.crown} * h;
      // The box of texels under the canopy, cut to the map. A tree wholly outside leaves the low
      // end above the high end, and the loops do nothing. An x that is not a number gives the
      // whole width, 0 to 511.
      const double lo_x = std::max(0.0, std::floor(x - r - static_cast<double>(x0)));
      const double hi_x = std::min(511.0, std::floor(x + r - static_cast<double>(x0)));
      const double lo_z = std::max(0.0, std::floor(z - r - static_cast<double>(z0)));
      const double hi_z = std::min(511.0, std::floor(z + r - static_cast<double>(z0)));
      for (double tz = lo_z; tz <= hi_z; tz += 1.0) {
        for (double tx = lo_x; tx <= hi_x; tx += 1.0) {
          const double dx = static_cast<double>(x0) + tx + 0.5 - x;
          const double dz = static_cast<double>(z0) + tz + 0.5 - z;
          const double dd = std::sqrt(dx * dx + dz * dz) / r;
          // Cuts the box to a disc and turns away distances that are not numbers. It also keeps
          // the square root below from a negative argument.
          if (!(dd <= 1.0)) continue;
          const double rise = shape.kind == kBroadleafOrBush ? std::sqrt(1.0 - dd * dd) : 1.0 - dd;
          const double top = y + base + (h - base) * rise;
          ov_render::Vec4& t = at(static_cast<std::int64_t>(tx), static_cast<std::int64_t>(tz));
          // The unrounded top is held against the stored float, so of two equal tops the later one
          // can still win if the float was rounded down. The slot and placement order therefore
          // matters. The write replaces the third value whole, which is why the density is added
          // only after the last tree.
          if (top > double{t[1]}) t = {t[0], static_cast<float>(top), shape.shape, static_cast<float>(y + 0.9 * base)};
        }
      }
    }
  }
  std::vector<float> blurred(69 * 69, 0.0f);
  // The outermost cells stay 0, as they lack a full ring of neighbours.
  for (std::int64_t v = 1; v < 68; ++v) {
    for (std::int64_t u = 1; u < 68; ++u) {
      float sum = 0.0f;
      for (std::int64_t dv = -1; dv <= 1; ++dv) {
        for (std::int64_t du = -1; du <= 1; ++du) sum += density[static_cast<std::size_t>((v + dv) * 69 + u + du)];
      }
      // Nine cells are summed but divided by 12, so the density is full at twelve trees or three
      // giants in the 24 m square.
      blurred[static_cast<std::size_t>(v * 69 + u)] = std::min(sum / 12.0f, 1.0f);
    }
  }
  const auto cell = [&](std::int64_t u, std::int64_t v) {
    return blurred[static_cast<std::size_t>(std::clamp<std::int64_t>(v, 0, 68) * 69 +
                                            std::clamp<std::int64_t>(u, 0, 68))];
  };
  for (std::int64_t tz = 0; tz < 512; ++tz) {
    // The half cell taken off makes whole numbers fall on cell centres. In the density test above,
    // texel 28 with the grid starting at −2 gives 28.5 / 8 − 0.5 + 2 = 5.0625: cell 5, with a
    // weight of 0.0625 for cell 6.
    const double v = (static_cast<double>(z0 + tz) + 0.5) / 8.0 - 0.5 - static_cast<double>(gz0);
    const auto iv = static_cast<std::int64_t>(std::floor(v));
    const auto fz = static_cast<float>(v - std::floor(v));
    for (std::int64_t tx = 0; tx < 512; ++tx) {
      const double u = (static_cast<double>(x0 + tx) + 0.5) / 8.0 - 0.5 - static_cast<double>(gx0);
      const auto iu = static_cast<std::int64_t>(std::floor(u));
      const auto fx = static_cast<float>(u - std::floor(u));
      const auto across = [&](std::int64_t row) { return cell(iu, row) + (cell(iu + 1, row) - cell(iu, row)) * fx; };
      const float low = across(iv);
      const float high = across(iv + 1);
      at(tx, tz)[2] += 0.45f * (low + (high - low) * fz);
    }
  }
  return map;
}

// Trees across the map's four edges and across the bands of rows the build works in, trees of many sizes
// (some covering a few bands), seeded and named variants, giants, bushes, a duplicated chunk, a grid of the
// wrong size, a tree whose position is not a number and trees on each other's texels: every texel is the
// formula's.
TEST(ReflectionMap, EveryTexelIsTheFormulasOverTreesAtTheEdgesAndAcrossBands) {
  TreeModelTable table;
  const models::PartBounds narrow{-2.0f, 0.0f, -1.5f, 1.0f, 9.0f, 2.0f};
  const models::PartBounds wide{-4.5f, 0.0f, -3.0f, 3.0f, 14.0f, 4.0f};
  // Two numbered variants come first in the bounds, then the one named "crooked", so the name's
  // box is the third.
  table.emplace("baked/oak/tree.glb", TreeModel{{"crooked"}, {narrow, wide, narrow}, 2});
  table.emplace("baked/giant/oak.glb", TreeModel{{}, {wide}, 1});
  // The third box is only 0.2 m tall, so it passes the 0.3 m limit only at a vertical scale of 1.5
  // or more.
  table.emplace("baked/spruce.glb", TreeModel{{}, {narrow, wide, {-1.0f, 0.0f, -1.0f, 1.0f, 0.2f, 1.0f}}, 3});
  table.emplace("baked/shrubs/hazel.glb", TreeModel{{}, {narrow}, 1});
  // x0 = 44, z0 = −347: the map's last column is x 555, its last row z 164.
  ReflectionMapJob job{
      {}, ov_platform::LaneAttachment::make(std::make_shared<const TreeModelTable>(std::move(table))), 300.7, -90.2};
  std::uint32_t state = 12345;
  // A fixed sequence, the same on every run, from 0 to just below `span`. The shift leaves 24
  // bits, which a float holds exactly.
  const auto next = [&](float span) {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) * 0x1p-24f * span;
  };
  // The outer chunks are cut by the map's edges: i = 0 and 8 by x 44 and 555, j = −6 and 2 by z
  // −347 and 164.
  for (const std::int32_t j : {-6, -1, 2}) {
    for (const std::int32_t i : {0, 4, 8}) {
      ChunkData d = ground_chunk({i, j});
      for (std::size_t k = 0; k < d.heights.size(); ++k) d.heights[k] = next(12.0f) - 2.0f;
      d.model_names = {"oak/tree",         "spruce",      "giant/oak",     "shrubs/hazel",
                       "oak/tree#crooked", "oak/tree#v1", "oak/tree#gone", "rock"};
      for (int k = 0; k < 60; ++k) {
        // The language leaves the order of these argument calls open, so compilers may place the
        // trees differently. No bytes are pinned here: the formula and the build work from the
        // same job.
        Placement p = tree_at(static_cast<std::uint16_t>(k % 8), next(64.0f), next(6.0f), next(64.0f));
        // Every thirteenth tree is 3 to 5 times its size. With the wide box at 4 times, the radius
        // is about 15 m, so the canopy covers some 30 rows.
        const float size = k % 13 == 0 ? 3.0f + next(2.0f) : 0.5f + next(1.5f);
        p.scale = {size, 0.5f + next(1.5f), k % 5 == 0 ? -size : size};
        p.variation = state;
        d.placements.push_back(p);
      }
      // Along the edges: the east (x 552 to 559), the north (z 160 to 167), the west and the south.
      d.placements.push_back(tree_at(0, 42.25f, 9.0f, 20.5f));
      d.placements.push_back(tree_at(1, 10.5f, 9.0f, 35.75f));
      // In chunk (0, −6) this giant stands at (43.5, −348), just outside the map's south-west
      // corner, and its radius of 3.825 reaches in over both edges.
      d.placements.push_back(tree_at(2, 43.5f, 1.0f, 36.0f));
      d.placements.push_back(tree_at(0, 44.0f, 2.0f, 11.0f));
      // Two alike on the same spot, and one of another kind as tall there.
      d.placements.push_back(tree_at(0, 30.5f, 3.0f, 30.5f));
      d.placements.push_back(tree_at(0, 30.5f, 3.0f, 30.5f));
      d.placements.push_back(tree_at(3, 30.5f, 3.0f, 30.5f));
      // Must draw nothing and add no density, though its box of columns spans the whole map.
      Placement lost = tree_at(0, std::numeric_limits<float>::quiet_NaN(), 1.0f, 12.0f);
      d.placements.push_back(lost);
      job.slots.push_back(content(std::move(d)));
    }
  }
  // At 50 m this ground stands above every canopy, the tallest of which end below 37 m, so no tree
  // shows over this chunk.
  job.slots.push_back(content(ground_chunk({4, -1}, 50.0f)));  // a later slot of the same chunk: its ground shows
  ChunkData short_grid = ground_chunk({6, -3});
  // One row and one column short of 65 × 65: the chunk gives no ground, but its spruce is still
  // drawn, over −1000.
  short_grid.heights.resize(64 * 64);
  short_grid.model_names = {"spruce"};
  short_grid.placements = {tree_at(0, 20.0f, 4.0f, 20.0f)};
  job.slots.push_back(content(std::move(short_grid)));
  job.slots.push_back(nullptr);

  const ReflectionMap plain = plain_map(job);
  std::vector<std::pair<const char*, MapLanes>> ways = {{"plain steps", MapLanes::kPlain}};
  if (__builtin_cpu_supports("avx2")) ways.emplace_back("256-bit lanes", MapLanes::kWide);
  for (const auto& [way, lanes] : ways) {
    const ReflectionMap built = build_reflection_map_using(job, lanes);
    ASSERT_EQ(built.texels.size(), plain.texels.size()) << way;
    EXPECT_EQ(built.origin_x, 44.0);
    EXPECT_EQ(built.origin_z, -347.0);
    std::size_t differ = 0;
    for (std::size_t k = 0; k < plain.texels.size(); ++k) {
      // Compares bytes rather than values, as == would let 0 and −0 pass for the same.
      if (std::memcmp(built.texels[k].data(), plain.texels[k].data(), sizeof(ov_render::Vec4)) == 0) continue;
      // Prints the first five texels that differ and counts the rest, so a broken build does not
      // flood the log.
      if (++differ <= 5) {
        ADD_FAILURE() << way << ", texel (" << k % 512 << ", " << k / 512 << "): " << built.texels[k][0] << " "
                      << built.texels[k][1] << " " << built.texels[k][2] << " " << built.texels[k][3] << " against "
                      << plain.texels[k][0] << " " << plain.texels[k][1] << " " << plain.texels[k][2] << " "
                      << plain.texels[k][3];
      }
    }
    EXPECT_EQ(differ, 0u) << way;
  }
  // The canopy bottom is 0 on bare ground, so a value other than 0 marks a tree. Without this
  // check, two maps with hardly any trees could agree and prove little.
  std::size_t treed = 0;
  for (const ov_render::Vec4& t : plain.texels) treed += t[3] != 0.0f ? 1 : 0;
  EXPECT_GT(treed, 5000u) << "the trees cover a good share of the map";
  // Canopies reach each edge of the map.
  std::size_t west = 0, east = 0, south = 0, north = 0;
  for (std::size_t t = 0; t < 512; ++t) {
    west += plain.texels[t * 512][3] != 0.0f ? 1 : 0;
    east += plain.texels[t * 512 + 511][3] != 0.0f ? 1 : 0;
    south += plain.texels[t][3] != 0.0f ? 1 : 0;
    north += plain.texels[511 * 512 + t][3] != 0.0f ? 1 : 0;
  }
  EXPECT_GT(west, 0u);
  EXPECT_GT(east, 0u);
  EXPECT_GT(south, 0u);
  EXPECT_GT(north, 0u);
}

TEST(ReflectionMapLane, EncodesTheJobAndRoundTripsTheMap) {
  const auto a = content(ground_chunk({0, 0}));
  const ReflectionMapJob job{{a, nullptr, a}, tree_table(), 1.5, -2.5};
  const ov_platform::LaneMessage message = encode_map_job(job);
  // Centre x, centre z and the slot count, then 1 + 4 bytes for a filled slot, 1 for the empty
  // one, 5 for the next, and the table's 4-byte id.
  EXPECT_EQ(message.bytes.size(), 8u + 8u + 8u + 5u + 1u + 5u + 4u);
  EXPECT_EQ(message.attachments.size(), 2u) << "one chunk content, twice named, and the table";

  const ReflectionMap map{{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}, 2, -3.0, 4.0};
  std::vector<std::uint8_t> bytes = encode_reflection_map(map);
  EXPECT_EQ(bytes.size(), 8u + 16u + 8u + 64u);
  EXPECT_EQ(decode_reflection_map(bytes), map);
  bytes.push_back(0);
  EXPECT_EQ(decode_reflection_map(bytes).error(), "1 bytes left over");
  // Takes off the extra byte and one real byte, so the last texel is cut short.
  bytes.resize(bytes.size() - 2);
  EXPECT_FALSE(decode_reflection_map(bytes).has_value());
  ov_platform::wire::Writer huge;
  huge.write_u64(1);
  huge.write_f64(0.0);
  huge.write_f64(0.0);
  // At 16 bytes a texel this count overflows 64 bits, so the decoder has to refuse it by the count
  // itself, before it makes room for texels.
  huge.write_u64(std::numeric_limits<std::uint64_t>::max() / 8);
  EXPECT_EQ(decode_reflection_map(huge.take()).error(), "too long");

  TreeModelTable one;
  one.emplace("baked/spruce.glb", TreeModel{{"a"}, {models::PartBounds{}}, 1});
  // The entry count, the 16-letter path with its length, the variant count, a list of one name of
  // one letter, and a list of one box.
  EXPECT_EQ(write_tree_models(one).size(), 8u + (8u + 16u) + 8u + (8u + 9u) + (8u + 24u));
}

// The system over a small world: a wet chunk near the focus, the model registry and a job queue.
struct MapWorld : ov_app::testing::LaneWorld {
  MapWorld() : LaneWorld("reflection map") {
    world.insert_resource(models::new_registry(std::nullopt));
    WaterJobs jobs;
    jobs.start_job = keep_jobs();
    world.insert_resource(std::move(jobs));
    focus = world.spawn(ov_world::streaming::StreamFocus{}, ov_world::WorldPos{32.0, 0.0, 32.0});
    schedule.add_systems(ov_ecs::system<update_reflection_map>());
    if (!schedule.initialize(world)) ADD_FAILURE();
  }
  // A chunk is wet by having a mesh at all; an empty one will do. A dry chunk still gets its
  // `WaterBuilt`, with a null mesh, and still counts among a request's chunks.
  ov_ecs::Entity chunk(ChunkCoord c, bool wet) {
    ov_world::streaming::Chunk chunk;
    chunk.coord = c;
    const ov_ecs::Entity e = world.spawn(std::move(chunk), ChunkContent::make(ground_chunk(c)));
    std::shared_ptr<const ov_render::water::WaterMesh> mesh;
    if (wet) mesh = std::make_shared<const ov_render::water::WaterMesh>();
    world.insert(e, WaterBuilt{std::move(mesh), 1, 0});
    return e;
  }
  void move_focus(double x, double z) { world.insert(focus, ov_world::WorldPos{x, 0.0, z}); }
  WaterJobs& jobs() { return world.resource_mut<WaterJobs>(); }

  ov_ecs::Entity focus;
};

TEST(ReflectionMapSystem, AsksNearWaterKeepsTheMapWithin128MetresAndAsksAnewPastIt) {
  MapWorld w;
  w.chunk({0, 0}, false);
  w.run();
  EXPECT_TRUE(w.queued.empty()) << "no water near: no map";
  EXPECT_EQ(w.pending(), 0u);

  w.chunk({3, 0}, true);  // centre (224, 32): 192 m away
  w.run();
  ASSERT_EQ(w.queued.size(), 1u);
  ASSERT_TRUE(w.jobs().map_request.has_value());
  EXPECT_EQ(w.jobs().map_request->centre_x, 32.0) << "floor(32 − 256) + 256";
  EXPECT_EQ(w.jobs().map_request->chunks, 2u);
  EXPECT_EQ(w.pending(), 1u);
  w.run();
  EXPECT_EQ(w.queued.size(), 1u) << "one request at a time";
  EXPECT_EQ(w.pending(), 1u);

  // The answer is only waiting after this; the next run takes it in and raises the version.
  w.finish_jobs();
  w.run();
  ASSERT_NE(w.jobs().map, nullptr);
  EXPECT_EQ(w.jobs().map_version, 1u);
  EXPECT_EQ(w.jobs().map->origin_x, -224.0);
  EXPECT_EQ(w.pending(), 0u);

  w.move_focus(32.0 + 128.0, 32.0);
  w.run();
  EXPECT_TRUE(w.queued.empty()) << "exactly 128 m off: the map is current";
  w.move_focus(32.0 + 128.001, 32.0);
  w.run();
  ASSERT_EQ(w.queued.size(), 1u) << "128.001 m off: a new map";
  // floor(160.001 − 256) + 256 = 160: the centre snaps to whole metres.
  EXPECT_EQ(w.jobs().map_request->centre_x, 160.0);
}

TEST(ReflectionMapSystem, AsksAgainForNewCountsAndDropsTheAnswerOfAForgottenRequest) {
  MapWorld w;
  w.chunk({0, 0}, true);
  w.run();
  w.finish_jobs();
  w.run();
  ASSERT_EQ(w.jobs().map_version, 1u);
  // Nothing has changed since the map came, so this run must not ask again.
  w.run();
  EXPECT_TRUE(w.queued.empty());

  models::ModelEntry entry;
  entry.part_bounds = {models::PartBounds{-1, 0, -1, 1, 5, 1}};
  entry.variant_count = 1;
  w.world.resource_mut<models::ModelRegistry>().entries.emplace("baked/oak/tree.glb", entry);
  w.world.resource_mut<models::ModelRegistry>().entries.emplace("baked/rock.glb", entry);
  w.run();
  ASSERT_EQ(w.queued.size(), 1u) << "a model's bounds came in";
  // The count takes in both models with bounds, the rock too, while the table keeps only the tree.
  EXPECT_EQ(w.jobs().tree_models_count, 2u);
  EXPECT_EQ(w.jobs().tree_models->data<TreeModelTable>()->size(), 1u) << "only the tree";

  // The focus leaves all water before the answer comes: the request is forgotten, the map kept.
  w.move_focus(5000.0, 5000.0);
  w.run();
  EXPECT_FALSE(w.jobs().map_request.has_value());
  // The forgotten job still answers. The next run has to take the answer off the lane, so that
  // nothing stays in flight, without putting it in place of the map.
  w.finish_jobs();
  w.run();
  EXPECT_EQ(w.jobs().map_version, 1u) << "the answer was dropped";
  EXPECT_NE(w.jobs().map, nullptr) << "the last map stays";
  EXPECT_EQ(w.jobs().map_lane.in_flight(), 0u);
}

}  // namespace
}  // namespace ov_app::water
