/*
 * Drives the CPU half of model preparation through `prepare_lists` and checks the lists and
 * records it leaves in `ModelState`, without a device. A fixture holds three model slots and one
 * state that lives across the frames of a test, because level of detail, fades, the clock and
 * motion depend on earlier frames. Tests place a group under one key, run frames at chosen
 * distances and times, then read the draws, the records they index or the packed level word.
 * Placing the group again resets its level state, which cases that must not influence each other
 * rely on.
 */
#include "ov_render/passes/models/prepare.hpp"

#include "ov_base/testing/counting_new.hpp"
#include "ov_render/testing/model_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ov_render::models {
namespace {

using ov_render::testing::camera;
using ov_render::testing::cube_slot;
using ov_render::testing::placed;

constexpr std::uint64_t kKey = 7;

// The level word packs the current level in bits 0 to 3 and the previous one in bits 4 to 7. That
// leaves 24 bits, the width at which the stored tick count wraps.
std::uint32_t current_level(std::uint32_t word) { return word & 0xFu; }
std::uint32_t previous_level(std::uint32_t word) { return (word >> 4) & 0xFu; }

// Slot order matters, since tests name models by index: 0 has meshes only, 1 adds an impostor, 2
// adds a shadow proxy. A test that pushes another model gets slot 3.
struct PrepareTest : ::testing::Test {
  PrepareTest() {
    state.table.push_back(cube_slot({.levels = 4, .radius = 1.0f}));                    // 0: 10, 25, 62.5; far 80
    state.table.push_back(cube_slot({.levels = 2, .radius = 1.0f, .impostor = true}));  // 1
    state.table.push_back(cube_slot({.levels = 2, .radius = 1.0f, .proxy = true}));     // 2
  }

  // One instance of `slot` at the origin, seen from (0, 0, distance).
  void place_one(std::uint32_t slot, std::uint8_t flags = 0, std::uint32_t seed = 0) {
    // The key is the same each time, so a second call replaces the group and with it the
    // instance's level state.
    set_instance_group(state.groups, state.table, kKey, {}, std::vector{placed(slot, {0, 0, 0}, 1.0f, seed)}, flags);
  }
  // Without shadow views, mask or horizon, only the main view, the mirror if enabled and the
  // studio lists can receive draws.
  void frame(float distance, float time) { prepare_lists(state, camera({0, 0, distance}, time), {}, 0, nullptr); }
  // Needs a placed group: `at` throws when the key is absent. The word changes as frames run, so
  // read it after the frame under test.
  std::uint32_t word() const { return state.groups.map.at(kKey).instances[0].level_state; }

  ModelState state;
};

TEST_F(PrepareTest, NoGroupsLeaveNineEmptyLists) {
  frame(5.0f, 0.0f);
  ASSERT_EQ(state.draws.size(), kViews);
  for (const auto& list : state.draws) EXPECT_TRUE(list.empty());
  EXPECT_TRUE(state.instance_records.empty());
  EXPECT_TRUE(state.impostor_draws.empty());
  EXPECT_TRUE(state.motion_draws.empty());
  // A frame without tasks still plans one job, as the {0, 8} case of the job plan shows.
  EXPECT_EQ(state.jobs.size(), 1u);
  EXPECT_EQ(state.stats.groups, 0u);
}

TEST(PlanJobs, TasksSplitIntoAFewJobsPerWorker) {
  struct Case {
    std::uint64_t tasks;
    unsigned processors;
    JobPlan plan;
  };
  // The jobs are the tasks divided by `per_job`, rounded up, so the last job may be short: 40
  // tasks in sevens give 6 jobs, the last with 5, and 1000 in elevens give 91, the last with 10.
  // Few tasks are not spread thin (3 tasks stay in one job despite 8 processors), and one
  // processor gets a single job.
  const std::vector<Case> cases = {
      {0, 8, {1, 1}},   {3, 8, {1, 3}},   {40, 8, {10, 4}},      {40, 2, {6, 7}},
      {7, 1, {1, 7}},   {8, 8, {2, 4}},   {1000, 64, {91, 11}},  {1, 64, {1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plan_jobs(c.tasks, c.processors), c.plan) << c.tasks << " tasks on " << c.processors;
  }
}

TEST_F(PrepareTest, LevelsSwitchWithHysteresisAroundEachThreshold) {
  place_one(0);
  struct Step {
    float distance;
    std::uint32_t level;
  };
  // Threshold 10: up only past 10.6, down only below 9.4. Each step is 1 s apart, so fades end between steps.
  const std::vector<Step> steps = {{9.0f, 0},  {10.5f, 0}, {10.59f, 0}, {10.61f, 1}, {9.5f, 1},
                                   {9.41f, 1}, {9.39f, 0}, {26.0f, 1},  {26.6f, 2}};
  // `time` runs on across the steps, and five frames of 0.1 s outlast the 0.4 s fade. The second
  // threshold has the same 6 % band: 25 × 1.06 = 26.5, so 26.0 m stops at level 1 and 26.6 m goes
  // on to level 2.
  float time = 0.0f;
  for (const Step& step : steps) {
    for (int k = 0; k < 5; ++k) frame(step.distance, time += 0.1f);
    EXPECT_EQ(current_level(word()), step.level) << "at " << step.distance;
  }
}

TEST_F(PrepareTest, AFadeLastsFourTenthsAndAReversalMirrorsItsProgress) {
  place_one(0);
  // Frames a second apart: the clock's cap makes each exactly 0.1 s (25 ticks).
  frame(5.0f, 0.0f);
  // The fade begins at tick 25 of the clock, so the next frame, at tick 50, is 25 of 100 ticks in
  // and g is 0.25.
  frame(15.0f, 1.0f);  // switch to level 1: g = 0
  EXPECT_EQ(current_level(word()), 1u);
  EXPECT_EQ(previous_level(word()), 0u);
  ASSERT_EQ(state.draws[0].size(), 1u);  // the incoming level waits for g > 0
  EXPECT_EQ(state.draws[0][0].mesh, 0u);

  frame(15.0f, 2.0f);  // g = 0.25
  ASSERT_EQ(state.draws[0].size(), 2u);
  // Finds a mesh's batch and returns the cross-fade of its first instance. A cross-fade lies
  // within −1 to 1, so −99 can only mean that the mesh was not drawn.
  const auto cross_of = [&](std::uint32_t mesh) {
    for (const DrawRecord& d : state.draws[0]) {
      if (d.mesh == mesh) return state.instance_records[d.first].inst_cave[3];
    }
    return -99.0f;
  };
  EXPECT_FLOAT_EQ(cross_of(1), 0.25f);
  EXPECT_FLOAT_EQ(cross_of(0), -0.25f);
  for (const DrawRecord& d : state.draws[0]) EXPECT_EQ(d.fading, 1);

  // Keeping the progress prevents a jump: mesh 0 was at −0.5 on its way out and now comes in at 1
  // − 0.5 = 0.5, so it needs only 50 more ticks, two frames, to settle.
  frame(5.0f, 3.0f);  // back to level 0 at g = 0.5: continues from 1 − g
  EXPECT_EQ(current_level(word()), 0u);
  EXPECT_EQ(previous_level(word()), 1u);
  EXPECT_FLOAT_EQ(cross_of(0), 0.5f);
  EXPECT_FLOAT_EQ(cross_of(1), -0.5f);

  frame(5.0f, 4.0f);
  EXPECT_FLOAT_EQ(cross_of(0), 0.75f);
  frame(5.0f, 5.0f);  // settled after 100 ticks
  ASSERT_EQ(state.draws[0].size(), 1u);
  EXPECT_EQ(state.draws[0][0].mesh, 0u);
  EXPECT_EQ(state.draws[0][0].fading, 0);
  EXPECT_EQ(state.instance_records[0].inst_cave[3], 0.0f);
  EXPECT_EQ(word(), 0u);  // previous = current, time cleared
}

TEST_F(PrepareTest, TheClockAdvancesAtMostATenthAFrame) {
  place_one(0);
  frame(5.0f, 0.0f);
  frame(15.0f, 100.0f);  // a long stall: the fade starts, the clock moves 0.1 s
  EXPECT_DOUBLE_EQ(state.clock, 0.1);
  frame(15.0f, 50.0f);  // time running back adds nothing
  EXPECT_DOUBLE_EQ(state.clock, 0.1);
  // The 0.05 s is measured from 50, not 100: a frame whose time ran back still becomes the
  // reference for the next step. The tolerance allows for float spacing near 50, about 4e-6.
  frame(15.0f, 50.05f);
  EXPECT_NEAR(state.clock, 0.15, 1e-5);
  // The switch came at clock 0.1, so about 0.05 of the 0.4 s has passed; g is above 0 and both
  // meshes draw.
  EXPECT_EQ(state.draws[0].size(), 2u);  // still fading
}

TEST_F(PrepareTest, FarGroupsDrawTheCoarsestMeshOrOnlyTheImpostor) {
  // At 3 m an ordinary group would draw level 0; the flag overrides distance and gives mesh 3, the
  // last of four.
  place_one(0, kFarGroup);
  frame(3.0f, 0.0f);
  ASSERT_EQ(state.draws[0].size(), 1u);
  EXPECT_EQ(state.draws[0][0].mesh, 3u);
  EXPECT_TRUE(state.impostor_draws.empty());

  place_one(1, kFarGroup);
  frame(3.0f, 0.1f);
  EXPECT_TRUE(state.draws[0].empty());
  ASSERT_EQ(state.impostor_draws.size(), 1u);
  // Slot 1, part 0, not a mirror copy, records [0, 1).
  EXPECT_EQ(state.impostor_draws[0], (ImpostorDraw{1, 0, 0, 0, 1}));
  EXPECT_EQ(state.impostor_records[0].fade, 1.0f);
}

TEST_F(PrepareTest, ImpostorsFadeInFrom150MetresByTheRandomValue) {
  // seed 0: random 0.5733976, so the fade runs from 150 + 22.94 m over 30 m.
  place_one(1, 0, 0);
  struct Case {
    float distance;
    std::size_t meshes;
    std::size_t impostors;
    float fade;
  };
  const float start = 150.0f + 40.0f * seed_random(0);
  // Halfway through the fade, mesh and card are both drawn. Past its 30 m the mesh is gone, and
  // the card remains even at 20 km.
  const std::vector<Case> cases = {
      {100.0f, 1, 0, 0.0f}, {start + 15.0f, 1, 1, 0.5f}, {start + 31.0f, 0, 1, 1.0f}, {20000.0f, 0, 1, 1.0f}};
  for (const Case& c : cases) {
    place_one(1, 0, 0);  // a fresh state: no hysteresis between cases
    frame(c.distance, 0.0f);
    std::size_t meshes = 0;
    // Sums instances rather than draws, since one draw can cover several.
    for (const DrawRecord& d : state.draws[0]) meshes += d.end - d.first;
    EXPECT_EQ(meshes, c.meshes) << c.distance;
    ASSERT_EQ(state.impostor_records.size(), c.impostors) << c.distance;
    if (c.impostors != 0) {
      EXPECT_NEAR(state.impostor_records[0].fade, c.fade, 1e-4f) << c.distance;
    }
  }
}

TEST_F(PrepareTest, SizeCullingAndFarDistances) {
  struct Case {
    const char* name;
    std::uint32_t slot;
    float cull_size;
    float distance;
    bool drawn;
  };
  // Size factor = cull / (2 × 120 pixels); a radius-1 sphere is culled beyond 240 / cull metres.
  const std::vector<Case> cases = {
      {"cull size 0, inside the far distance", 0, 0.0f, 79.0f, true},
      {"cull size 0, past the far distance", 0, 0.0f, 81.0f, false},
      {"cull size 0, an impostor is never culled", 1, 0.0f, 50000.0f, true},
      {"cull size 24, near", 0, 24.0f, 9.0f, true},
      {"cull size 24, past 10 m", 0, 24.0f, 11.0f, false},
      {"cull size 24 culls an impostor part too", 1, 24.0f, 11.0f, false},
  };
  for (const Case& c : cases) {
    state.cull_size = c.cull_size;
    // A fresh group is judged on the bare limit. With its level kept from the 79 m case, the
    // instance would still be drawn at 81 m, because leaving takes 80 × 1.06 = 84.8 m.
    place_one(c.slot);
    frame(c.distance, 0.0f);
    const bool drawn = !state.draws[0].empty() || !state.impostor_draws.empty();
    EXPECT_EQ(drawn, c.drawn) << c.name;
  }
}

TEST_F(PrepareTest, CulledInstancesComeBackOnlyWellInsideTheCullDistance) {
  place_one(0);
  frame(79.0f, 0.0f);
  frame(86.0f, 1.0f);  // past 80 × 1.06
  // The extra frames let the 0.4 s fade run out, so that a mesh still fading away is not counted
  // as drawn. The limit for coming back is 75.2 m: 76 m stays culled, 75 m does not.
  for (int k = 0; k < 5; ++k) frame(86.0f, 1.1f + 0.1f * static_cast<float>(k));
  EXPECT_TRUE(state.draws[0].empty());
  for (int k = 0; k < 5; ++k) frame(76.0f, 2.0f + 0.1f * static_cast<float>(k));  // above 80 × 0.94
  EXPECT_TRUE(state.draws[0].empty());
  for (int k = 0; k < 5; ++k) frame(75.0f, 3.0f + 0.1f * static_cast<float>(k));
  EXPECT_FALSE(state.draws[0].empty());
}

TEST_F(PrepareTest, ShadowCastersBelowTheViewsTexelSizeCastNothing) {
  place_one(0);
  std::array<ShadowViewInput, 3> shadows{};
  // A zero normal with distance 1 gives 0 + 1 ≥ 0 at any point, so these planes exclude nothing
  // and only mask and texel size decide.
  for (auto& view : shadows) view.planes.fill(Vec4{0, 0, 0, 1});
  struct Case {
    std::uint8_t mask;
    std::array<float, 3> units;
    std::array<std::size_t, 3> casters;  // views 1, 2, 3
  };
  // Bit j of the mask enables view j + 1. For this radius-1 sphere the near and mid views accept
  // 0.4 m a texel and refuse 0.6, while the far view accepts 0.25 and refuses 0.3.
  const std::vector<Case> cases = {
      {1, {0.4f, 0, 0}, {1, 0, 0}},         {1, {0.6f, 0, 0}, {0, 0, 0}},
      {7, {0.4f, 0.4f, 0.2f}, {1, 1, 1}},   {7, {0.4f, 0.6f, 0.3f}, {1, 0, 0}},
      {4, {0.0f, 0.0f, 0.25f}, {0, 0, 1}},  {0, {0.1f, 0.1f, 0.1f}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    for (std::size_t j = 0; j < 3; ++j) shadows[j].size_unit = c.units[j];
    prepare_lists(state, camera({0, 0, 5}), shadows, c.mask, nullptr);
    for (std::size_t j = 0; j < 3; ++j) {
      EXPECT_EQ(state.draws[j + 1].size(), c.casters[j]) << int(c.mask) << " view " << j;
    }
  }
  // Near casters take the finest level, mid the next, far the coarsest; all unmirrored and settled.
  for (std::size_t j = 0; j < 3; ++j) shadows[j].size_unit = 0.1f;
  prepare_lists(state, camera({0, 0, 5}), shadows, 7, nullptr);
  EXPECT_EQ(state.draws[1][0].mesh, 0u);
  EXPECT_EQ(state.draws[2][0].mesh, 1u);
  EXPECT_EQ(state.draws[3][0].mesh, 3u);
}

TEST_F(PrepareTest, ProxyBoxesCastDistantAndOuterShadows) {
  place_one(2);
  std::array<ShadowViewInput, 3> shadows{};
  for (auto& view : shadows) view.planes.fill(Vec4{0, 0, 0, 1});
  prepare_lists(state, camera({0, 0, 5}), shadows, 3, nullptr);
  EXPECT_EQ(state.draws[1].size(), 1u);  // near and close: the mesh
  EXPECT_EQ(state.proxy_ranges[0].end - state.proxy_ranges[0].first, 0u);
  EXPECT_EQ(state.proxy_ranges[1].end - state.proxy_ranges[1].first, 1u);
  // Proxies share "model instances" with the meshes but are found through `proxy_ranges`, not
  // `draws`. They carry the transform alone: `inst.x` is 0 here, although seed 0 gives a mesh
  // instance a random value of about 0.573.
  const GpuInstance& proxy = state.instance_records[state.proxy_ranges[1].first];
  EXPECT_EQ(proxy.rows[0], (Vec4{1, 0, 0, 0}));
  EXPECT_EQ(proxy.inst, (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(proxy.inst_cave, (Vec4{1, 0, 0, 0}));

  // At 36 m the near view takes the box as well, so the near and the mid view each count one
  // proxy.
  prepare_lists(state, camera({0, 0, 36}), shadows, 3, nullptr);
  EXPECT_TRUE(state.draws[1].empty());
  EXPECT_EQ(state.proxy_ranges[0].end - state.proxy_ranges[0].first, 1u);
  EXPECT_EQ(state.stats.proxies, 2u);
}

TEST_F(PrepareTest, TheMirrorTestsAllSixPlanes) {
  place_one(0);
  state.mirror_enabled = 1;
  // Each pass makes one plane reject the sphere: distance −5 lies beyond its radius of 1. The last
  // pass, 6, rejects with none and must draw.
  for (std::size_t excluded = 0; excluded <= 6; ++excluded) {
    state.mirror_planes.fill(Vec4{0, 0, 0, 1});
    if (excluded < 6) state.mirror_planes[excluded] = {0, 0, 0, -5};
    frame(30.0f, 0.0f);
    EXPECT_EQ(state.draws[4].size(), excluded < 6 ? 0u : 1u) << "plane " << excluded;
  }
  // Mirror meshes take one level coarser than the dominant one.
  EXPECT_EQ(state.draws[4][0].mesh, 3u);  // dominant 2 at 30 m
  state.mirror_enabled = 0;
  frame(30.0f, 0.1f);
  EXPECT_TRUE(state.draws[4].empty());
}

TEST_F(PrepareTest, InstancesCarryTheirRowsTintAndGlow) {
  ModelInstance instance = placed(0, {1, 2, -3}, 2.0f, 0);
  instance.transform[0] = {0, 0, -2, 0};  // x axis along −z
  instance.transform[2] = {2, 0, 0, 0};
  instance.tint = {0.5f, 0.25f, 0.125f};
  instance.kit_surface = 3;
  instance.outdoor_share = 0.75f;
  instance.cave_glow = -0.5f;
  instance.flicker_amount = 2.0f;
  state.flicker = 0.25f;
  set_instance_group(state.groups, state.table, kKey, {10, 20, 30}, std::vector{instance}, 0);
  // The translation plus group offset is (11, 22, 27), so this eye is exactly 25 m away. Scale 2
  // halves that to 12.5 m against the thresholds, between 10 and 25, hence level 1.
  prepare_lists(state, camera({11, 22, 52}), {}, 0, nullptr);
  ASSERT_EQ(state.instance_records.size(), 1u);
  const GpuInstance& out = state.instance_records[0];
  // A row gathers one component of the three axes and the translation: row 0 holds the x parts 0,
  // 0, 2 and then 1 + 10 = 11.
  EXPECT_EQ(out.rows[0], (Vec4{0, 0, 2, 11}));
  EXPECT_EQ(out.rows[1], (Vec4{0, 2, 0, 22}));
  EXPECT_EQ(out.rows[2], (Vec4{-2, 0, 0, 27}));
  EXPECT_EQ(out.inst, (Vec4{3.0f + seed_random(0), 0.5f, 0.25f, 0.125f}));
  // The flicker adds 2 × 0.25 to the glow's magnitude 0.5, and the minus sign marks the result of
  // 1.0 as flickering.
  EXPECT_EQ(out.inst_cave, (Vec4{0.75f, -(2.0f * 0.25f + 0.5f), 0.0f, 0.0f}));
  EXPECT_EQ(state.draws[0][0], (DrawRecord{0, 1, 0, 0, 0, 0, 1}));  // 25 m at scale 2: level 1
}

TEST_F(PrepareTest, BatchesMergeByViewClassMirroringAndModel) {
  state.table.push_back(cube_slot({.levels = 1, .radius = 1.0f, .pipeline_class = 2}));  // 3: alpha-tested
  std::vector<ModelInstance> instances;
  for (int i = 0; i < 3; ++i) instances.push_back(placed(3, {static_cast<float>(i), 0, 0}));
  for (int i = 0; i < 2; ++i) instances.push_back(placed(0, {static_cast<float>(i), 1, 0}));
  ModelInstance mirrored = placed(0, {0, -1, 0});
  // Negating one axis makes the determinant negative, which reverses the triangle winding, so this
  // instance cannot share a draw with the other two of its model.
  mirrored.transform[0][0] = -1.0f;
  instances.push_back(mirrored);
  instances.push_back(placed(3, {4, 0, 0}));
  set_instance_group(state.groups, state.table, kKey, {}, instances, 0);
  frame(8.0f, 0.0f);
  const std::vector<DrawRecord> expected = {
      {0, 0, 0, 0, 0, 0, 2},  // opaque first
      {0, 0, 1, 0, 0, 2, 3},  // then mirrored
      {3, 0, 0, 0, 2, 3, 7},  // then the alpha-tested class, its four in one draw
  };
  EXPECT_EQ(state.draws[0], expected);
  EXPECT_EQ(state.stats.instances, 7u);
  EXPECT_EQ(state.stats.draws, 3u);
  // Each cube has 12 triangles, so seven give 84.
  EXPECT_EQ(state.stats.triangles, 12u * 7u);
  EXPECT_EQ(state.stats.considered, 7u);
  EXPECT_EQ(state.stats.visible_groups, 1u);
}

TEST_F(PrepareTest, StudioInstancesFollowInTheirOwnLists) {
  place_one(0);
  ModelInstance portrait = placed(0, {0, 0, 0});
  portrait.cave_glow = 0.5f;
  portrait.flicker_amount = 1.0f;
  state.studio.push_back({2, to_render_instance(portrait)});
  state.studio.push_back({0, to_render_instance(placed(1, {0, 0, 0}))});
  state.studio.push_back({1, to_render_instance(placed(9, {0, 0, 0}))});  // no such model: skipped
  frame(5.0f, 0.0f);
  ASSERT_EQ(state.draws[7].size(), 1u);
  ASSERT_EQ(state.draws[5].size(), 1u);
  EXPECT_TRUE(state.draws[6].empty());
  // Studio 2 fills view 5 + 2 = 7. Its record comes right after the main view's single one, ahead
  // of studio 0's, so records follow the order of `studio` and not of the views.
  EXPECT_EQ(state.draws[7][0], (DrawRecord{0, 0, 0, 0, 0, 1, 2}));
  // With the frame's flicker at 0 the magnitude stays 0.5, but the sign still marks the glow as
  // flickering.
  EXPECT_EQ(state.instance_records[1].inst_cave, (Vec4{1.0f, -0.5f, 0.0f, 0.0f}));
}

TEST_F(PrepareTest, MovingGroupsDrawMotionFromThePreviousTransform) {
  set_moving_group(state.groups, state.table, kKey, {0, 0, 0}, std::vector{placed(0, {0, 0, 0})});
  PrepareView view = camera({0, 0, 5});
  prepare_lists(state, view, {}, 0, nullptr);
  ASSERT_EQ(state.motion_records.size(), 1u);
  EXPECT_EQ(state.motion_records[0].previous, state.motion_records[0].current);  // the first frame has no motion

  set_moving_group(state.groups, state.table, kKey, {0, 0, 0}, std::vector{placed(0, {1, 0, 0})});
  view.origin_x = 0.5;  // the origin moved: the previous rows follow it
  prepare_lists(state, view, {}, 0, nullptr);
  ASSERT_EQ(state.motion_records.size(), 1u);
  EXPECT_EQ(state.motion_records[0].current[0], (Vec4{1, 0, 0, 1}));
  // Positions are relative to the render origin, so the old x of 0 becomes 0 − 0.5 in the new
  // frame. Without that shift, the origin's own move would distort the motion.
  EXPECT_EQ(state.motion_records[0].previous[0], (Vec4{1, 0, 0, -0.5f}));
  EXPECT_EQ(state.motion_draws, (std::vector<MotionDraw>{{0, 0, 0, 1}}));

  // Moving groups cast only into the near shadow view.
  std::array<ShadowViewInput, 3> shadows{};
  for (auto& s : shadows) s.planes.fill(Vec4{0, 0, 0, 1});
  prepare_lists(state, view, shadows, 7, nullptr);
  EXPECT_EQ(state.draws[1].size(), 1u);
  EXPECT_TRUE(state.draws[2].empty());
  EXPECT_TRUE(state.draws[3].empty());
}

TEST_F(PrepareTest, ASteadySceneAllocatesNothingAfterItsFirstFrame) {
  std::vector<ModelInstance> instances;
  // Three slots in turn bring meshes, impostors and proxies into play, over 50 rows reaching z =
  // −196. The 3000 instances exceed 1024, so the group also splits into several tasks.
  for (int i = 0; i < 3000; ++i) {
    instances.push_back(placed(static_cast<std::uint32_t>(i % 3), {static_cast<float>(i % 60) - 30.0f, 0.0f,
                                                                    -static_cast<float>(i / 60) * 4.0f},
                               1.0f, static_cast<std::uint32_t>(i)));
  }
  set_instance_group(state.groups, state.table, 1, {}, instances, 0);
  set_moving_group(state.groups, state.table, 2, {}, std::vector{placed(0, {0, 0, -3})});
  state.mirror_enabled = 1;
  state.mirror_planes.fill(Vec4{0, 0, 0, 1});
  state.studio.push_back({0, to_render_instance(placed(0, {0, 0, 0}))});
  std::array<ShadowViewInput, 3> shadows{};
  for (auto& s : shadows) {
    s.planes.fill(Vec4{0, 0, 0, 1});
    // Far below the texel sizes at which casters drop out, so the shadow lists are well filled.
    s.size_unit = 0.01f;
  }
  // The first frame may allocate: it creates the batches and grows the vectors that later frames
  // empty and refill.
  prepare_lists(state, camera({0, 0, 5}, 0.0f), shadows, 7, nullptr);
  EXPECT_GT(state.instance_records.size(), 3000u);
  const std::size_t before = ov_base::testing::allocations();
  // The camera stays put while time advances, so the same batch keys come up again and their kept
  // storage is large enough.
  for (int k = 1; k <= 3; ++k) prepare_lists(state, camera({0, 0, 5}, 0.1f * static_cast<float>(k)), shadows, 7, nullptr);
  EXPECT_EQ(ov_base::testing::allocations() - before, 0u);
}

}  // namespace
}  // namespace ov_render::models
