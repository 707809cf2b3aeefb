/*
 * Tests model_glb by writing a model, loading the bytes with load_model and comparing the result
 * with the original field by field. sample() supplies a model that uses nearly every list, quad()
 * the geometry of each mesh, and expect_same_mesh() the comparison. A second test covers a model
 * with almost nothing optional, and a death test covers input that must stop the program. Floats
 * are compared exactly, so any rounding on the way through the file fails a test.
 */
#include "ov_assets/sample/model_glb.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ov_assets::sample {
namespace {

using model::Mat4;
using model::Model;
using model::ModelMesh;

constexpr Mat4 kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Mat4 translation(float x, float y, float z) {
  // Matrices are stored column by column, so the offset sits in elements 12 to 14.
  Mat4 m = kIdentity;
  m[12] = x;
  m[13] = y;
  m[14] = z;
  return m;
}

// A quad of two triangles at height `y`, its corners unlike each other so that a mix-up of lists shows.
ModelMesh quad(std::string name, float y) {
  ModelMesh mesh;
  mesh.name = std::move(name);
  mesh.positions = {{0, y, 0}, {1, y, 0}, {1, y, 2}, {0, y, 2}};
  mesh.normals = {{0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
  mesh.uvs = {{0, 0}, {1, 0}, {1, 0.5f}, {0, 0.25f}};
  // Both triangles turn so that their front faces +y: for 0, 2, 1 the cross product of the edges
  // (1, 0, 2) and (1, 0, 0) is (0, 2, 0).
  mesh.indices = {0, 2, 1, 0, 3, 2};
  // model_glb does not read the bounds, so these must be the exact extent of the positions for the
  // comparison after loading to hold.
  mesh.bounds_min = {0, y, 0};
  mesh.bounds_max = {1, y, 2};
  return mesh;
}

// Two variants of vertex colours (the second on material 1) and a skinned body on a chain of three joints
// below a second root, with a custom attribute: every list the writer carries.
Model sample() {
  Model m;
  // Material 0 stays unnamed, which covers the case where the writer leaves the name out.
  m.materials.resize(2);
  m.materials[0].base_colour = {0.5f, 0.25f, 1.0f, 1.0f};
  m.materials[1].name = "sail";
  m.materials[1].alpha_mode = model::AlphaMode::Mask;
  // 0.3f is not exactly 0.3, so this also checks that a float survives being written as JSON text.
  m.materials[1].alpha_cutoff = 0.3f;
  m.materials[1].double_sided = true;
  m.meshes.push_back(quad("v0_lod0", 0.0f));
  m.meshes[0].colours = std::vector<model::Vec4>{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 0.5f}};
  m.meshes[0].material = 0;
  // This mesh has no colours, so an absent list must come back absent.
  m.meshes.push_back(quad("v1_lod0", 1.0f));
  m.meshes[1].material = 1;
  ModelMesh body = quad("body", 2.0f);
  // Vertex 2 blends joints 2 and 1 at 0.75 and 0.25, and vertex 3 hangs on joint 3, the second
  // root, so swapped joints or weights show up.
  body.joints = std::vector<std::array<std::uint16_t, 4>>{{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 1, 0, 0}, {3, 0, 0, 0}};
  body.weights = std::vector<model::Vec4>{{1, 0, 0, 0}, {1, 0, 0, 0}, {0.75f, 0.25f, 0, 0}, {1, 0, 0, 0}};
  // _TONE has two components, so its eight values cover the four vertices. The two stand in name
  // order because the writer's map sorts them by name while expect_same_mesh compares them by
  // position.
  body.attributes = {{"_PART", {0, 1, 2, 3}, 1}, {"_TONE", {0, 0.5f, 1, 0.5f, 1, 1, 0, 0}, 2}};
  m.meshes.push_back(std::move(body));
  m.parts = {{0}, {1}, {2}};
  m.variant_count = 2;
  model::ModelSkin skin;
  skin.joints = {{std::nullopt, translation(0, 1, 0), "hips"},
                 {0, translation(0, 0.5f, 0), "spine"},
                 {1, translation(0, 0.5f, 0.1f), "head"},
                 {std::nullopt, translation(2, 0, 0), "prop"}};
  // Each matrix undoes the sum of the local offsets down to its joint: head lies 1 + 0.5 + 0.5 = 2
  // up and 0.1 along z, hence (0, -2, -0.1).
  skin.inverse_bind = {translation(0, -1, 0), translation(0, -1.5f, 0), translation(0, -2, -0.1f),
                       translation(-2, 0, 0)};
  skin.parent_space.assign(4, kIdentity);
  // Parents come before their children here, with both roots first. The test compares this list
  // element by element, so another valid order would fail.
  skin.order = {0, 3, 1, 2};
  m.skin = std::move(skin);
  return m;
}

void expect_same_mesh(const ModelMesh& got, const ModelMesh& want) {
  SCOPED_TRACE(want.name);
  EXPECT_EQ(got.name, want.name);
  EXPECT_EQ(got.material, want.material);
  EXPECT_EQ(got.positions, want.positions);
  EXPECT_EQ(got.normals, want.normals);
  EXPECT_EQ(got.uvs, want.uvs);
  EXPECT_EQ(got.indices, want.indices);
  EXPECT_EQ(got.colours, want.colours);
  EXPECT_EQ(got.joints, want.joints);
  EXPECT_EQ(got.weights, want.weights);
  // A failed ASSERT leaves only this helper, not the calling test; it keeps the loop below from
  // indexing past the end of got.attributes.
  ASSERT_EQ(got.attributes.size(), want.attributes.size());
  for (std::size_t a = 0; a < want.attributes.size(); ++a) {
    EXPECT_EQ(got.attributes[a].name, want.attributes[a].name);
    EXPECT_EQ(got.attributes[a].values, want.attributes[a].values);
    EXPECT_EQ(got.attributes[a].components, want.attributes[a].components);
  }
  EXPECT_EQ(got.bounds_min, want.bounds_min);
  EXPECT_EQ(got.bounds_max, want.bounds_max);
}

TEST(ModelGlb, LoadsBackAsTheModelItWasWrittenFrom) {
  const Model want = sample();
  const auto got = model::load_model(model_glb(want));
  ASSERT_TRUE(got.has_value()) << got.error();
  ASSERT_EQ(got->meshes.size(), want.meshes.size());
  for (std::size_t k = 0; k < want.meshes.size(); ++k) expect_same_mesh(got->meshes[k], want.meshes[k]);
  ASSERT_EQ(got->materials.size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(got->materials[k].name, want.materials[k].name);
    EXPECT_EQ(got->materials[k].base_colour, want.materials[k].base_colour);
    EXPECT_EQ(got->materials[k].alpha_mode, want.materials[k].alpha_mode);
    EXPECT_EQ(got->materials[k].alpha_cutoff, want.materials[k].alpha_cutoff);
    EXPECT_EQ(got->materials[k].double_sided, want.materials[k].double_sided);
  }
  EXPECT_EQ(got->parts, want.parts);
  EXPECT_EQ(got->variant_count, want.variant_count);
  ASSERT_TRUE(got->skin.has_value());
  ASSERT_EQ(got->skin->joints.size(), want.skin->joints.size());
  for (std::size_t j = 0; j < want.skin->joints.size(); ++j) {
    EXPECT_EQ(got->skin->joints[j].name, want.skin->joints[j].name);
    EXPECT_EQ(got->skin->joints[j].parent, want.skin->joints[j].parent) << j;
    EXPECT_EQ(got->skin->joints[j].local, want.skin->joints[j].local) << j;
  }
  EXPECT_EQ(got->skin->inverse_bind, want.skin->inverse_bind);
  EXPECT_EQ(got->skin->parent_space, want.skin->parent_space);
  EXPECT_EQ(got->skin->order, want.skin->order);
  EXPECT_EQ(got->bind_pose(), want.bind_pose());
}

TEST(ModelGlb, AModelWithoutSkinOrMaterialsHasNeither) {
  Model want;
  want.meshes.push_back(quad("hull", 0.0f));
  want.parts = {{0}};
  const auto got = model::load_model(model_glb(want));
  ASSERT_TRUE(got.has_value()) << got.error();
  EXPECT_FALSE(got->skin.has_value());
  EXPECT_TRUE(got->materials.empty());
  ASSERT_EQ(got->meshes.size(), 1u);
  expect_same_mesh(got->meshes[0], want.meshes[0]);
  EXPECT_EQ(got->parts, want.parts);
  // "hull" does not follow the "v{n}_lod{level}" pattern, so no variants are counted.
  EXPECT_EQ(got->variant_count, 0u);
}

TEST(ModelGlbDeathTest, StopsOnWhatTheFileCannotHold) {
  Model textured = sample();
  // Index 0 is a real texture: the writer tests whether an index is present, not whether it is
  // nonzero.
  textured.materials[0].base_texture = 0;
  EXPECT_DEATH(model_glb(textured), "model_glb: material textures are not written");
  Model placed = sample();
  // Joint 3 is the second root, so the check has to go on past the first. A changed parent space
  // on joint 1 or 2 would not stop the writer, as they have parents.
  placed.skin->parent_space[3] = translation(0, 5, 0);
  EXPECT_DEATH(model_glb(placed), "model_glb: root joint prop has a parent space the file cannot hold");
}

}  // namespace
}  // namespace ov_assets::sample
