// A digest of the settling and meshes of a chunk built from the kit fixtures: houses of several sizes,
// turned and moved, some with timber boxes, and a box building. The expected value pins both bit for bit,
// so a rework of settling or construction that changes any record value or vertex shows here. Values are
// hashed field by field, never as raw memory.
#include "ov_base/testing/digest.hpp"

#include "ov_buildings/build_meshes.hpp"
#include "ov_buildings/sample/kit_fixtures.hpp"
#include "ov_buildings/settle.hpp"
#include "ov_buildings/testing/settle_digest.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_buildings {
namespace {

using ov_base::testing::Digest;
using testing::add;

// Six buildings in a row and turned about: plain and large houses, a narrow long one, houses with timber
// boxes on their walls, a small one and a box building.
draws::KitDraws fixture_chunk() {
  draws::KitDraws list;
  const float turns[] = {0, 90, 33, -120, 15, 200};
  for (int i = 0; i < 6; ++i)
    list.frames.push_back(sample::turned(turns[i], static_cast<float>(25 * i), 0.5f * static_cast<float>(i), 7));
  sample::add_house(list, 0);
  sample::add_house(list, 1, {.length = 14, .width = 9, .wall_height = 4, .roof_rise = 4.5f});
  sample::add_house(list, 2, {.length = 16, .width = 4, .wall_height = 2.5f, .roof_rise = 1.5f, .wall_surface = 2});
  sample::add_house(list, 3, {.length = 10, .width = 7});
  sample::add_box(list, 3, {0.2f, 3, 0.15f, 1, 1.5f, 0.1f}, 1);
  sample::add_box(list, 3, {0.15f, 0.2f, 7, 5, 2.9f, 3.5f}, 1);
  sample::add_house(list, 4, {.length = 3, .width = 2, .wall_height = 2, .roof_rise = 1});
  sample::add_box(list, 5, {6, 4, 5, 3, 2, 2.5f}, 3);
  return list;
}

TEST(BuildingsDigest, TheFixtureChunkSettlesAndBuildsTheSameMeshes) {
  const draws::KitDraws list = fixture_chunk();
  const settle::SettleSet set = settle::plan_settling(list);
  Digest settling;
  add(settling, set);
  Digest meshes;
  const std::vector<build::BuildingVertex> vertices = build::build_meshes(list, set.records);
  meshes.word(vertices.size());
  for (const build::BuildingVertex& v : vertices) {
    add(meshes, v.uv);
    add(meshes, v.position);
    add(meshes, v.normal);
    add(meshes, v.colour);
    meshes.number(v.level);
    meshes.word(v.frame);
    meshes.word(v.surface);
  }
  EXPECT_EQ(set.intervals.size(), set.records.size());  // every building settles, so every one bends
  EXPECT_EQ(settling.value(), 13834112906636465927u);
  EXPECT_EQ(meshes.value(), 2021935026153584542u);
}

}  // namespace
}  // namespace ov_buildings
