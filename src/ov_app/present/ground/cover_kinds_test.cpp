/*
 * Checks the geometry and the shader block that a cover kind gets from its draw row and its model.
 * The helpers build small models in memory, one triangle mesh per part, and rows that carry a
 * shape code and a part range; `build_kind_geometry` turns the two into vertices, which the tests
 * compare with values worked out by hand. `kind_block` then takes the same row and model together
 * with that geometry. The last test does the same with sample models that are loaded from bytes.
 */
#include "ov_app/present/ground/cover_kinds.hpp"

#include "ov_app/sample/sample_cover.hpp"
#include "ov_app/textures/transcode.hpp"
#include "ov_world/cover/scatter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ov_app::cover {
namespace {

using ov_assets::model::Model;
using ov_assets::model::ModelMesh;
using ov_world::cover::DrawKind;

// A mesh of one upright triangle per `tris`, `width` wide and `height` tall, standing on y = 0.
ModelMesh tri_mesh(float width, float height, std::size_t tris = 1, bool uvs = true) {
  ModelMesh m;
  for (std::size_t t = 0; t < tris; ++t) {
    const auto base = static_cast<std::uint32_t>(m.positions.size());
    m.positions.push_back({-width / 2, 0.0f, 0.0f});
    m.positions.push_back({width / 2, 0.0f, 0.0f});
    m.positions.push_back({0.0f, height, 0.0f});
    // Triangles share no vertices, so `base` grows by 3 each time: two triangles give 6 positions
    // and the indices 0 to 5.
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
    if (uvs) m.uvs.insert(m.uvs.end(), {{0.25f, 0.9f}, {0.75f, 0.9f}, {0.5f, 0.1f}});
  }
  m.bounds_min = {-width / 2, 0.0f, 0.0f};
  m.bounds_max = {width / 2, height, 0.0f};
  return m;
}

// A model whose every mesh is a part of its own.
Model model_of(std::vector<ModelMesh> meshes) {
  Model m;
  // Must run before the move below, since it takes the count from `meshes`. Part k holds the
  // single mesh index k.
  for (std::size_t k = 0; k < meshes.size(); ++k) m.parts.push_back({k});
  m.meshes = std::move(meshes);
  return m;
}

// With the defaults the row selects every part, because a count of 0 sets no limit.
DrawKind row_of(std::uint8_t code, std::uint8_t first = 0, std::uint8_t count = 0) {
  DrawKind row;
  row.draw_class = code;
  row.first_part = first;
  row.part_count = count;
  return row;
}

// The count per variant depends on the shape code and not on the mesh: each mesh here has 3
// vertices, yet code 0 gives 12 per variant, so 24 for the two. Code 11 gives 6 cards of 6
// vertices, 36.
TEST(KindGeometry, MadeShapesAndCardsHaveTheirVertexCountPerVariant) {
  const Model two = model_of({tri_mesh(1, 1), tri_mesh(1, 1)});
  const std::array<std::pair<std::uint8_t, std::uint32_t>, 9> cases{
      {{0, 12}, {1, 6}, {2, 144}, {3, 60}, {4, 30}, {5, 48}, {6, 180}, {7, 96}, {11, 36}}};
  for (const auto& [code, per] : cases) {
    const KindGeometry g = build_kind_geometry(row_of(code), two);
    EXPECT_EQ(g.vertices_per_variant, per) << int{code};
    EXPECT_EQ(g.vertices.size(), 2u * per) << int{code};
    EXPECT_FALSE(g.indices) << int{code};
    EXPECT_EQ(g.size, (std::array<float, 2>{1.0f, 1.0f})) << int{code};
    for (const auto& v : g.vertices) {
      ASSERT_TRUE(std::isfinite(v.pos[0]) && std::isfinite(v.pos[1]) && std::isfinite(v.pos[2])) << int{code};
      // No made shape or card may reach below its foot at y = 0.
      ASSERT_GE(v.pos[1], 0.0f) << int{code};
    }
  }
}

TEST(KindGeometry, MadeShapesMapTheirTexturesIntoTheVariantsRegion) {
  // Tall with uvs: base v 0.9 at the lowest vertex, top v 0.1 at the highest; u from 0.25 to 0.75.
  const KindGeometry tall = build_kind_geometry(row_of(0), model_of({tri_mesh(1, 1)}));
  EXPECT_FLOAT_EQ(tall.vertices[0].uv[0], 0.25f);  // corner (−0.5, 0, 0), uv (0, 0)
  EXPECT_FLOAT_EQ(tall.vertices[0].uv[1], 0.9f);
  EXPECT_FLOAT_EQ(tall.vertices[2].uv[0], 0.75f);  // corner (0.5, 1, 0), uv (1, 1)
  EXPECT_FLOAT_EQ(tall.vertices[2].uv[1], 0.1f);
  // Flat (0.05 m or less in y): base at the greatest v, top at the least.
  ModelMesh flat = tri_mesh(1, 0.04f);
  // The highest vertex carries the greatest v, 0.8, so picking the top by height would give 0.8
  // there. The flat rule goes by v alone: base 0.8, top 0.2.
  flat.uvs = {{0.0f, 0.3f}, {1.0f, 0.2f}, {0.5f, 0.8f}};
  const KindGeometry lying = build_kind_geometry(row_of(0), model_of({flat}));
  EXPECT_FLOAT_EQ(lying.vertices[0].uv[1], 0.8f);
  EXPECT_FLOAT_EQ(lying.vertices[2].uv[1], 0.2f);
  // Without texture coordinates (u, v) becomes (u, 1 − v).
  const KindGeometry bare = build_kind_geometry(row_of(0), model_of({tri_mesh(1, 1, 1, false)}));
  EXPECT_FLOAT_EQ(bare.vertices[0].uv[1], 1.0f);
  EXPECT_FLOAT_EQ(bare.vertices[2].uv[0], 1.0f);
  EXPECT_FLOAT_EQ(bare.vertices[2].uv[1], 0.0f);
}

// A shared index list is kept only if all variants agree on it. Otherwise each variant is written
// out in its own index order and padded to the longest one, so that a variant still starts at a
// multiple of `vertices_per_variant`.
TEST(KindGeometry, ModelMeshesShareOneIndexListOnlyWhenEveryVariantHasTheSameTopology) {
  const KindGeometry same = build_kind_geometry(row_of(8), model_of({tri_mesh(1, 2, 2), tri_mesh(1, 3, 2)}));
  ASSERT_TRUE(same.indices);
  EXPECT_EQ(*same.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(same.vertices_per_variant, 6u);
  EXPECT_EQ(same.vertices.size(), 12u);
  // Vertex 8 is vertex 2 of the second variant (6 + 2), the tip of its first triangle.
  EXPECT_FLOAT_EQ(same.vertices[8].pos[1], 3.0f) << "the second variant's own positions";

  ModelMesh other = tri_mesh(1, 3, 2);
  // The same vertex and index counts with another order, {1, 0, 2, 3, 4, 5}, already count as a
  // different topology. Vertex 6 of the result is then the mesh's vertex 1, at x = 0.5.
  std::swap(other.indices[0], other.indices[1]);
  const KindGeometry differ = build_kind_geometry(row_of(8), model_of({tri_mesh(1, 2, 2), other, tri_mesh(1, 1, 1)}));
  EXPECT_FALSE(differ.indices);
  EXPECT_EQ(differ.vertices_per_variant, 6u);
  ASSERT_EQ(differ.vertices.size(), 18u);
  EXPECT_FLOAT_EQ(differ.vertices[6].pos[0], 0.5f) << "the second variant in its own index order";
  EXPECT_FLOAT_EQ(differ.vertices[12 + 2].pos[1], 1.0f);
  // The third variant has 3 indices of the 6, so its last 3 vertices are zero: one triangle with
  // no area, which draws nothing.
  for (std::size_t k = 15; k < 18; ++k) EXPECT_EQ(differ.vertices[k].pos, (ov_render::Vec4{})) << "padding " << k;
}

// Code 9 divides the measured size by 0.72, so 0.72 by 0.36 becomes 1 by 0.5; code 10 divides by
// 0.9, so 0.9 by 1.8 becomes 1 by 2.
TEST(KindGeometry, ModelMeshesTakeTheirSizeFromTheFirstVariantAndAStrayIndexReadsZero) {
  const KindGeometry fungus = build_kind_geometry(row_of(9), model_of({tri_mesh(0.72f, 0.36f)}));
  EXPECT_FLOAT_EQ(fungus.size[0], 1.0f);
  EXPECT_FLOAT_EQ(fungus.size[1], 0.5f);
  const KindGeometry bracken = build_kind_geometry(row_of(10), model_of({tri_mesh(0.9f, 1.8f)}));
  EXPECT_FLOAT_EQ(bracken.size[0], 1.0f);
  EXPECT_FLOAT_EQ(bracken.size[1], 2.0f);

  ModelMesh stray = tri_mesh(1, 1);
  // Index 7 lies past the mesh's 3 positions. The vertex is kept, with zero position and normal,
  // so the count stays at 3.
  stray.indices = {0, 1, 7};
  const KindGeometry g = build_kind_geometry(row_of(9), model_of({stray}));
  ASSERT_EQ(g.vertices.size(), 3u);
  EXPECT_EQ(g.vertices[2].pos, (ov_render::Vec4{}));
  EXPECT_EQ(g.vertices[2].normal, (ov_render::Vec4{}));
}

TEST(KindGeometry, PartsAreSelectedFromTheFirstPartOnAtMostTheCount) {
  std::vector<ModelMesh> meshes;
  for (int k = 0; k < 6; ++k) meshes.push_back(tri_mesh(1.0f, static_cast<float>(k + 1)));
  Model six = model_of(meshes);
  six.parts.insert(six.parts.begin() + 2, std::vector<std::uint64_t>{});  // an empty part is skipped
  // `first_part` counts non-empty parts only. The list now has 7 parts, and counting the empty one
  // would make part 5 mesh 4 and return two meshes; skipping it leaves only mesh 5, although 2
  // were asked for.
  const auto sixth = selected_meshes(row_of(8, 5, 2), six);
  ASSERT_EQ(sixth.size(), 1u);
  // The result points into the model's own meshes, so the model must outlive it.
  EXPECT_EQ(sixth[0], &six.meshes[5]);
  EXPECT_EQ(selected_meshes(row_of(8, 1, 2), six).size(), 2u);
  EXPECT_EQ(selected_meshes(row_of(8, 0, 0), six).size(), 6u);
  EXPECT_TRUE(selected_meshes(row_of(8, 6, 0), six).empty());
  // A first part past the end selects nothing, and the geometry keeps its default size and vertex
  // count.
  const KindGeometry none = build_kind_geometry(row_of(8, 6, 0), six);
  EXPECT_TRUE(none.vertices.empty());
  EXPECT_EQ(none.size, (std::array<float, 2>{1.0f, 1.0f}));
  EXPECT_EQ(none.vertices_per_variant, 3u);
}

TEST(KindBlock, CarriesTheBandsLookAndCutOutAndThinsOnlyWildKinds) {
  DrawKind row = row_of(0);
  row.fade_in = {1, 2};
  row.fade_out = {30, 40};
  row.thin_start = 10;
  row.thin_end = 20;
  row.thin_keep = 0.25f;
  row.sway = {0.3f, 0.4f};
  row.flat = 1;
  Model model = model_of({tri_mesh(1, 1), tri_mesh(1, 1), tri_mesh(1, 1)});
  const KindGeometry g = build_kind_geometry(row, model);
  ov_render::cover::Kind k = kind_block(121, row, model, g);
  EXPECT_EQ(k.size, (ov_render::Vec4{1, 1, 12, 0})) << "no materials: no cut-out";
  EXPECT_EQ(k.band0, (ov_render::Vec4{1, 2, 30, 40}));
  EXPECT_EQ(k.band1, (ov_render::Vec4{10, 20, 0.25f, 1}));
  // The fourth value is −1 here, 0 for the thinned kind 123 below, and 3 once the row's mode is 3,
  // even for kind 121.
  EXPECT_EQ(k.look, (ov_render::Vec4{3, 0.3f, 0.4f, -1})) << "kind 121 is not thinned";
  EXPECT_EQ(k.keep, (ov_render::Vec4{1, 0, 0, 0}));
  EXPECT_FALSE(thinnable(121));
  EXPECT_TRUE(thinnable(123));
  EXPECT_EQ(kind_block(123, row, model, g).look[3], 0.0f);
  row.mode = 3;
  row.draw_class = 7;
  model.materials.push_back({});
  model.materials[0].alpha_mode = ov_assets::model::AlphaMode::Mask;
  model.materials[0].alpha_cutoff = 0.4f;
  // Built again because the new shape code changes the vertices: code 7 has 96 per variant where
  // code 0 had 12.
  const KindGeometry mound = build_kind_geometry(row, model);
  k = kind_block(121, row, model, mound);
  EXPECT_EQ(k.size[3], 0.4f);
  EXPECT_EQ(k.look[3], 3.0f);
  // The row's `flat` is still 1; the mound's code alone raises the lying mode from 1 to 2.
  EXPECT_EQ(k.band1[3], 2.0f) << "a lying mound";
}

}  // namespace
}  // namespace ov_app::cover

namespace ov_app::cover {
namespace {

TEST(SampleCover, EveryKindModelGivesFourVariantsAndAColourPicture) {
  for (const std::uint16_t kind : {std::uint16_t{1}, ov_world::cover::kGrassBlade, ov_world::cover::kTuft}) {
    const DrawKind& row = ov_world::cover::draw_kinds()[kind];
    const auto model = ov_assets::model::load_model(sample::sample_cover_model(row.model));
    // The error is streamed only when the assertion fails, so `error()` is not called on a loaded
    // model.
    ASSERT_TRUE(model.has_value()) << row.model << ": " << model.error();
    EXPECT_EQ(model->variant_count, 4u) << row.model;
    ASSERT_EQ(model->materials.size(), 1u);
    ASSERT_TRUE(model->materials[0].base_texture);
    const auto picture =
        textures::transcode_ktx2(model->images.at(*model->materials[0].base_texture).bytes, 0, 3);
    ASSERT_TRUE(picture.has_value()) << picture.error();
    EXPECT_EQ(picture->width, 4u);
    const KindGeometry g = build_kind_geometry(row, *model);
    // The subtraction is unsigned, so without the test a first part above 4 would wrap to a huge
    // count. With first part 1 and part count 2, 3 are left and 2 are expected.
    const std::size_t left = row.first_part < 4 ? 4u - row.first_part : 0u;
    EXPECT_EQ(g.vertices.size() / g.vertices_per_variant, row.part_count == 0 ? left : std::min<std::size_t>(left, row.part_count))
        << row.model;
  }
}

}  // namespace
}  // namespace ov_app::cover
