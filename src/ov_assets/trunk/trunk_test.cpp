/*
 * Checks trunk slicing at two levels. The `SliceTriangles` cases build bare prisms with `Mesh` and
 * slice them directly, so short outlines stay visible and no wind weights are involved. The
 * `ParseModelFile` cases write the same prisms into GLB bytes through `prism_model` and load them
 * back, which adds the choice of mesh per variant, the rigid weight limit and the four-slice
 * minimum. Expected counts follow from the heights 0.3 + 0.25 k that lie below a prism's top.
 */
#include "ov_assets/trunk/trunk.hpp"

#include "ov_assets/sample/glb_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace ov_assets::trunk {
namespace {

// Triangles of the sides of a vertical n-sided prism, corners `radius` from its axis.
struct Mesh {
  std::vector<model::Vec3> positions;
  std::vector<std::array<std::uint32_t, 3>> triangles;

  // Appends a prism without caps: each corner pushes its bottom vertex, then its top one, and each
  // side becomes two triangles. Calls can be chained to place several prisms in one mesh; they
  // share no vertices, even where they touch.
  Mesh& prism(int n, float radius, float cx, float cz, float y0, float y1) {
    // Taken before the vertices are added, so a chained prism indexes its own corners and not
    // those of an earlier one.
    const auto base = static_cast<std::uint32_t>(positions.size());
    for (int k = 0; k < n; ++k) {
      const double a = 2.0 * std::numbers::pi * k / n;
      const float x = cx + radius * static_cast<float>(std::cos(a));
      const float z = cz + radius * static_cast<float>(std::sin(a));
      positions.push_back({x, y0, z});
      positions.push_back({x, y1, z});
    }
    for (int k = 0; k < n; ++k) {
      const std::uint32_t a0 = base + 2 * k;
      const std::uint32_t b0 = a0 + 1;
      // The modulo joins the last side to corner 0; without it the index would run past this
      // prism's vertices and the loop would stay open.
      const std::uint32_t a1 = base + 2 * ((k + 1) % n);
      const std::uint32_t b1 = a1 + 1;
      triangles.push_back({a0, a1, b1});
      triangles.push_back({a0, b1, b0});
    }
    // In `Mesh{}.prism(...)` this refers to a temporary that dies with the full expression, so
    // callers slice it or copy it at once.
    return *this;
  }
  TrunkOutline slices() const { return slice_triangles(positions, triangles); }
};

TEST(SliceTriangles, AStraightPrismGivesASliceEveryQuarterMetreOnItsAxis) {
  for (const int n : {3, 5, 8, 16}) {
    const TrunkOutline outline = Mesh{}.prism(n, 0.2f, 0.0f, 0.0f, 0.0f, 2.0f).slices();
    ASSERT_EQ(outline.size(), 7u) << n << " sides: 0.3 to 1.8 m";
    // Distance from the axis to the middle of a side, the least any point of the cross-section can
    // have: 0.1 for three sides, against 0.2 at the corners.
    const float inner = 0.2f * static_cast<float>(std::cos(std::numbers::pi / n));
    for (const TrunkSlice& slice : outline) {
      EXPECT_NEAR(slice.x, 0.0f, 1e-5f) << n;
      EXPECT_NEAR(slice.z, 0.0f, 1e-5f) << n;
      EXPECT_GE(slice.radius, inner - 1e-5f) << n;
      EXPECT_LE(slice.radius, 0.2f + 1e-5f) << n;
    }
  }
}

TEST(SliceTriangles, HeightOffsetAndSizeDecideHowManySlices) {
  struct Case {
    std::string name;
    Mesh mesh;
    std::size_t slices;
  };
  // The 1.1 m prism is cut at 0.3, 0.55, 0.8 and 1.05. The offset (0.7, 0.5) is about 0.86 m from
  // the origin. A 300 m prism has 1,199 slice heights, so the cap is what ends it.
  const Case cases[] = {
      {"1.1 m: four slices", Mesh{}.prism(6, 0.2f, 0, 0, 0, 1.1f), 4},
      {"1 m: three slices", Mesh{}.prism(6, 0.2f, 0, 0, 0, 1.0f), 3},
      {"first section beyond 1 m of the origin", Mesh{}.prism(6, 0.2f, 1.2f, 0, 0, 2.0f), 0},
      {"first section within 1 m", Mesh{}.prism(6, 0.2f, 0.7f, 0.5f, 0, 2.0f), 7},
      // A triangle, whose cross-section is three segments, is a candidate; a flat pair of walls is not.
      {"three sides", Mesh{}.prism(3, 0.2f, 0, 0, 0, 2.0f), 7},
      {"a trunk of 300 m stops at 1,024 slices", Mesh{}.prism(4, 0.2f, 0, 0, 0, 300.0f), kMostSlices},
      {"no triangles", Mesh{}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.mesh.slices().size(), c.slices) << c.name;

  // Two separate walls (a component of two segments) give no candidate.
  Mesh walls;
  // The two triangles share a diagonal, so a cut gives two segments joined end to end, one fewer
  // than a candidate needs.
  walls.positions = {{0, 0, 0}, {0.2f, 0, 0}, {0.2f, 2, 0}, {0, 2, 0}};
  walls.triangles = {{0, 1, 2}, {0, 2, 3}};
  EXPECT_TRUE(walls.slices().empty());
}

TEST(SliceTriangles, AForkFollowsTheWiderBranchAndNotANarrowOne) {
  // A trunk to 1 m, then a narrow branch listed first and a wide one beside it.
  Mesh fork;
  // Both branches stand 0.15 m off the axis, so width has to decide between them.
  fork.prism(8, 0.2f, 0, 0, 0, 1.0f).prism(8, 0.08f, -0.15f, 0, 1.0f, 3.0f).prism(8, 0.12f, 0.15f, 0, 1.0f, 3.0f);
  const TrunkOutline outline = fork.slices();
  ASSERT_GE(outline.size(), 4u);
  // Slices 0 to 2 (up to 0.8 m) cut the trunk; slice 3, at 1.05 m, is the first above the fork.
  for (std::size_t k = 3; k < outline.size(); ++k) {
    EXPECT_NEAR(outline[k].x, 0.15f, 1e-4f) << "slice " << k;
    EXPECT_GT(outline[k].radius, 0.1f) << "slice " << k;
  }
  EXPECT_EQ(outline.size(), 11u) << "up the wide branch to 2.8 m";

  // A branch narrower than 0.35 of the trunk is not taken: slicing ends at the fork.
  Mesh thin;
  // 0.09 / 0.3 is 0.3 of the trunk's radius, and the trunk itself gives the four slices up to 1.05
  // m.
  thin.prism(8, 0.3f, 0, 0, 0, 1.1f).prism(8, 0.09f, 0.1f, 0, 1.1f, 3.0f);
  EXPECT_EQ(thin.slices().size(), 4u);
}

// A model file: one prism mesh per entry, named as given, with wind weights when `wind` is set.
struct PrismMesh {
  std::string name;
  float height = 2.0f;
  std::optional<float> wind;
};

std::vector<std::uint8_t> prism_model(const std::vector<PrismMesh>& meshes) {
  sample::GlbWriter w;
  std::vector<std::uint64_t> nodes;
  for (const PrismMesh& m : meshes) {
    const Mesh mesh = Mesh{}.prism(6, 0.2f, 0, 0, 0, m.height);
    std::vector<float> positions;
    for (const auto& p : mesh.positions) positions.insert(positions.end(), p.begin(), p.end());
    std::vector<std::int64_t> indices;
    for (const auto& t : mesh.triangles) indices.insert(indices.end(), t.begin(), t.end());
    std::map<std::string, std::uint64_t> attributes{{"POSITION", w.add_floats("VEC3", positions)}};
    // Every vertex gets the same weight, so a mesh is rigid as a whole or not at all.
    if (m.wind) attributes["_WIND"] = w.add_floats("SCALAR", std::vector<float>(mesh.positions.size(), *m.wind));
    const auto index = w.add_integers(sample::kUnsignedInt, "SCALAR", indices);
    nodes.push_back(w.add_node({{"mesh", w.add_mesh({{attributes, index}})}, {"name", m.name}}));
  }
  w.add_scene(nodes);
  return w.glb();
}

TEST(ParseModelFile, OneOutlineOrNoneForEachVariant) {
  const auto parsed = parse_model_file(prism_model(
      {{"v0_lod0", 2.0f, 0.1f}, {"v1_lod0", 2.0f, 0.9f}, {"v2_lod0", 0.9f, 0.0f}, {"v3_lod0", 2.0f, {}},
       {"v4_lod1", 2.0f, 0.9f}, {"v4_lod0", 3.0f, 0.2f}, {"stump", 2.0f, 0.0f}}));
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ(parsed->model.variant_count, 5u);
  ASSERT_EQ(parsed->trunks.size(), 5u) << "one per variant; the stump is a part, not a variant";
  ASSERT_NE(parsed->trunks[0], nullptr);
  EXPECT_EQ(parsed->trunks[0]->size(), 7u);
  EXPECT_EQ(parsed->trunks[1], nullptr) << "swaying vertices are not rigid";
  EXPECT_EQ(parsed->trunks[2], nullptr) << "three slices are too few";
  EXPECT_EQ(parsed->trunks[3], nullptr) << "no weights on its first part";
  ASSERT_NE(parsed->trunks[4], nullptr) << "its finest level is sliced";
  // Eleven slices can only come from the 3 m `v4_lod0`, although `v4_lod1` is listed before it;
  // the 2 m mesh has too high a weight to give an outline.
  EXPECT_EQ(parsed->trunks[4]->size(), 11u);
}

TEST(ParseModelFile, NoWindNoOutlinesAndLoaderErrorsPassThrough) {
  const auto still = parse_model_file(prism_model({{"v0_lod0", 2.0f, {}}, {"v1_lod0", 2.0f, {}}}));
  ASSERT_TRUE(still.has_value()) << still.error();
  EXPECT_EQ(still->model.variant_count, 2u);
  // Empty, not two null entries: with no weights in the whole model there is no list per variant.
  EXPECT_TRUE(still->trunks.empty());
  const std::vector<std::uint8_t> junk{1, 2, 3};
  const auto bad = parse_model_file(junk);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), model::load_model(junk).error());
}

}  // namespace
}  // namespace ov_assets::trunk
