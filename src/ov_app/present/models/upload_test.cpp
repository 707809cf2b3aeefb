/*
 * Checks the packing of models on small hand-built meshes, with tables of cases placed on both
 * sides of each limit. `mesh_of` supplies meshes whose vertices all lie at the origin, and each
 * test then sets just the indices, attributes, colours or bounds it is about. No renderer is
 * needed, since the results are plain values and byte lists.
 */
#include "ov_app/present/models/upload.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace ov_app::models {
namespace {

using ov_assets::model::ModelMesh;
using ov_assets::model::VertexAttribute;

// Leaves the bounds, colours and attributes at their defaults; a test that depends on them must
// set them itself.
ModelMesh mesh_of(std::size_t vertices, std::vector<std::uint32_t> indices = {0, 1, 2}) {
  ModelMesh mesh;
  mesh.positions.resize(vertices);
  mesh.normals.resize(vertices, {0, 1, 0});
  mesh.uvs.resize(vertices);
  mesh.indices = std::move(indices);
  return mesh;
}

TEST(ModelUpload, SurfaceClassByName) {
  struct Case {
    std::string path;
    Surface surface;
  };
  // Several rows pair a name with a near miss: "streambed" falls through to the "rock/" prefix and
  // gets 1 rather than 2, and "stones" is not "stone", so it gets the default 0.
  const Case cases[] = {
      {"baked/rock/stream.glb", {2, 1}},        {"baked/rock/streambed.glb", {1, 1}},
      {"baked/worldprops/brazier.glb", {0, 1}}, {"baked/worldprops/bench.glb", {1, 1}},
      {"baked/ice/floe#v2.glb", {3, 0}},         {"baked/ice/floe.glb.glb", {3, 0}},
      {"baked/memorial/stone.glb", {1, 1}},     {"baked/memorial/stones.glb", {0, 1}},
      {"baked/ruin/arch.glb", {1, 1}},          {"baked/town/kit.glb", {0, 1}},
      {"rock/stream", {2, 1}},                  {"baked/boulder/a.glb", {1, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(surface_of(c.path), c.surface) << c.path;
  EXPECT_EQ(trim_glb_suffix("a.glb.glb"), "a");
}

TEST(ModelUpload, IndicesNarrowUpTo65536VerticesAndPadToFourBytes) {
  struct Case {
    std::size_t vertices;
    std::vector<std::uint32_t> indices;
    bool wide;
    std::size_t bytes;
  };
  // Three 16-bit indices take 6 bytes and are padded to 8; four fill 8 and six fill 12 without
  // padding. One vertex past 65,536 turns three indices into 12 bytes.
  const Case cases[] = {{65536, {0, 1, 65535}, false, 8}, {65537, {0, 1, 65536}, true, 12}, {3, {0, 1, 2, 2}, false, 8},
                        {4, {0, 1, 2, 0, 2, 3}, false, 12}};
  for (const Case& c : cases) {
    ov_assets::model::Model model;
    model.meshes.push_back(mesh_of(c.vertices, c.indices));
    const ModelBuffers buffers = model_buffers(model);
    EXPECT_EQ(buffers.wide_indices, c.wide) << c.vertices;
    EXPECT_EQ(buffers.index_bytes.size(), c.bytes) << c.vertices;
  }
  ov_assets::model::Model model;
  model.meshes.push_back(mesh_of(3, {0, 1, 2}));
  model.meshes.push_back(mesh_of(3, {2, 1, 0}));
  const ModelBuffers two = model_buffers(model);
  // The second mesh's indices stay 2, 1, 0 instead of becoming 5, 4, 3; its `base_vertex` of 3
  // carries the shift.
  EXPECT_EQ(two.index_bytes, (std::vector<std::uint8_t>{0, 0, 1, 0, 2, 0, 2, 0, 1, 0, 0, 0}))
      << "indices stay relative to their mesh";
  ASSERT_EQ(two.meshes.size(), 2u);
  EXPECT_EQ(two.meshes[1].first_index, 3u);
  EXPECT_EQ(two.meshes[1].base_vertex, 3);
  // Equal bounds give a diagonal of 0, so the lower limit of the radius shows.
  EXPECT_EQ(two.meshes[1].radius, 0.01f) << "a point-sized mesh";
}

TEST(ModelUpload, VertexColourAndCustomAttributes) {
  EXPECT_EQ(colour_byte(1.5f), 255);
  // 0.5 × 255 + 0.5 is exactly 128, so the cut to an integer loses nothing.
  EXPECT_EQ(colour_byte(0.5f), 128);
  EXPECT_EQ(colour_byte(-1.0f), 0);
  EXPECT_EQ(colour_byte(1.0f), 255);
  EXPECT_EQ(colour_byte(NAN), 0);

  struct Case {
    std::string name;
    std::vector<VertexAttribute> attributes;
    float wind;
    float shade;
    float part_or_glow;
  };
  // Each value list has one entry because the mesh has one vertex; a scalar attribute of another
  // length would be ignored. "_GLOW" is listed ahead of "_PART" to show that the order of the
  // attributes does not decide which one wins.
  const Case cases[] = {
      {"none", {}, -1.0f, 0.0f, 0.0f},
      {"part and glow", {{"_GLOW", {0.4f}, 1}, {"_PART", {3.0f}, 1}}, -1.0f, 0.0f, 3.0f},
      {"glow alone, clamped", {{"_GLOW", {1.7f}, 1}}, -1.0f, 0.0f, -1.0f},
      {"wind of two components counts as none", {{"_WIND", {0.5f, 0.5f}, 2}}, -1.0f, 0.0f, 0.0f},
      {"wind and shade", {{"_SHADE", {0.25f}, 1}, {"_WIND", {0.75f}, 1}}, 0.75f, 0.25f, 0.0f},
  };
  for (const Case& c : cases) {
    ov_assets::model::Model model;
    ModelMesh mesh = mesh_of(1, {});
    mesh.attributes = c.attributes;
    // One channel each for above 1, between, below 0 and exactly 1, giving 255, 128, 0 and 255.
    mesh.colours = std::vector<ov_assets::model::Vec4>{{1.5f, 0.5f, -1.0f, 1.0f}};
    model.meshes.push_back(mesh);
    const ModelVertex v = model_buffers(model).vertices.at(0);
    EXPECT_EQ(v.colour, (std::array<std::uint8_t, 4>{255, 128, 0, 255})) << c.name;
    EXPECT_EQ(v.wind, c.wind) << c.name;
    EXPECT_EQ(v.shade, c.shade) << c.name;
    EXPECT_EQ(v.part_or_glow, c.part_or_glow) << c.name;
  }
}

TEST(ModelUpload, SwayBoxesOnlyForWideTallWindyMeshes) {
  struct Case {
    std::string name;
    float width;
    float height;
    bool wind;
    bool box;
  };
  // The first two rows sit exactly on a limit and get no box. The depth is 1 m throughout, so the
  // width alone decides the horizontal test.
  const Case cases[] = {{"3 m wide, 2 m tall", 3, 2, true, false},
                        {"1.5 m wide, 5 m tall", 1.5f, 5, true, false},
                        {"2 m wide, 6 m tall", 2, 6, true, true},
                        {"no wind", 2, 6, false, false}};
  for (const Case& c : cases) {
    ModelMesh mesh = mesh_of(1, {});
    // The base is lifted to y = 1 so that a centre computed without the lower bound would show: 1
    // + 2/3 × 6 is 5, not 4.
    mesh.bounds_min = {0, 1, 0};
    mesh.bounds_max = {c.width, 1 + c.height, 1};
    if (c.wind) mesh.attributes.push_back({"_WIND", {0.5f}, 1});
    const auto box = sway_box(mesh);
    EXPECT_EQ(box.present(), c.box) << c.name;
    if (c.box) {
      EXPECT_EQ(box.axes[3], (ov_render::Vec3{1, 5, 0.5f})) << "centre two thirds up";
      EXPECT_EQ(box.axes[1], (ov_render::Vec3{0, 2, 0}));
      // 0.42 × 2 m is rounded in float, hence the tolerance.
      EXPECT_NEAR(box.axes[0][0], 0.84f, 1e-6f);
    }
  }
}

}  // namespace
}  // namespace ov_app::models
