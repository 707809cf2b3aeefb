/*
 * Checks the distances `part_levels` derives, its handling of NaN, proxies and empty parts, and
 * the life of a table slot from filled to freed.
 */
#include "ov_render/passes/models/slots.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ov_render::models {
namespace {

TEST(PartLevels, SwitchAndFarDistancesFollowTheFinestMesh) {
  struct Case {
    const char* name;
    Vec3 centre;
    float radius;
    std::uint32_t meshes;
    std::vector<float> thresholds;
    float far;
  };
  // The cases cover each branch of the base distance: raised to 10 for small reaches, 4.5 times
  // the reach in between (5 gives 22.5), and 31/11 of it for large ones. A reach of 0.1 also meets
  // the lower far limit, since 80 × 0.1 is only 8.
  const std::vector<Case> cases = {
      {"R = 1, four meshes", {0, 0, 0}, 1.0f, 4, {10.0f, 25.0f, 62.5f}, 80.0f},
      {"R = 1 from centre 0.6 and radius 0.4", {0, 0.6f, 0}, 0.4f, 2, {10.0f}, 80.0f},
      {"R = 20", {0, 0, 0}, 20.0f, 2, {31.0f * 20.0f / 11.0f}, 1600.0f},
      {"R = 0.1", {0, 0, 0}, 0.1f, 2, {10.0f}, 30.0f},
      {"one mesh has no thresholds", {0, 0, 0}, 1.0f, 1, {}, 80.0f},
      {"R = 5 gives 4.5 R", {3, 0, 4}, 0.0f, 2, {22.5f}, 400.0f},
  };
  for (const Case& c : cases) {
    std::vector<MeshRecord> meshes(c.meshes, MeshRecord{.centre = c.centre, .radius = c.radius});
    std::vector<std::uint32_t> part;
    for (std::uint32_t i = 0; i < c.meshes; ++i) part.push_back(i);
    const PartLevels levels = part_levels(meshes, {}, part);
    ASSERT_EQ(levels.thresholds.size(), c.thresholds.size()) << c.name;
    for (std::size_t i = 0; i < c.thresholds.size(); ++i) EXPECT_FLOAT_EQ(levels.thresholds[i], c.thresholds[i]) << c.name;
    EXPECT_FLOAT_EQ(levels.far_distance, c.far) << c.name;
    EXPECT_EQ(levels.meshes, part) << c.name;
    EXPECT_FALSE(levels.proxy.present()) << c.name;
  }
}

TEST(PartLevels, ANanReachIsPassedOverAndTheProxyIsTheFirstMeshes) {
  std::vector<MeshRecord> meshes(3, MeshRecord{.radius = std::numeric_limits<float>::quiet_NaN()});
  std::vector<ProxyBox> proxies(3);
  proxies[2].flags = 1;
  proxies[2].axes[3] = {1, 2, 3};
  // The part starts with mesh 2, the one mesh with a proxy, so the test shows that the proxy is
  // picked by mesh index and not by position in the part.
  const std::vector<std::uint32_t> part = {2, 0};
  const PartLevels levels = part_levels(meshes, proxies, part);
  EXPECT_EQ(levels.far_distance, 30.0f);
  ASSERT_EQ(levels.thresholds.size(), 1u);
  // Both terms of the base are NaN here, so no number is left to choose; the far distance has the
  // constant 30 to fall back on.
  EXPECT_TRUE(std::isnan(levels.thresholds[0]));
  EXPECT_TRUE(levels.proxy.present());
  EXPECT_EQ(levels.proxy.axes[3], (Vec3{1, 2, 3}));
}

TEST(PartLevelsDeathTest, APartWithoutMeshesStops) {
  EXPECT_DEATH(part_levels({}, {}, {}), "a model part needs at least one mesh");
}

TEST(ModelTable, EmptySlotsAndFreeing) {
  ModelTable table(2);
  table[1].filled = true;
  table[1].meshes.resize(1);
  table[1].materials.push_back({.pipeline_class = 2});
  EXPECT_EQ(filled_slot(table, 0), nullptr);
  EXPECT_EQ(filled_slot(table, 1), &table[1]);
  EXPECT_EQ(filled_slot(table, 2), nullptr);
  // Mesh 0 has the default material index 0, which leads to the class 2 set above.
  EXPECT_EQ(table[1].pipeline_class(0), 2);
  free_slot(table[1]);
  // Freeing leaves the table's size alone, so other slots keep their indices.
  EXPECT_EQ(filled_slot(table, 1), nullptr);
  EXPECT_TRUE(table[1].meshes.empty());
}

}  // namespace
}  // namespace ov_render::models
