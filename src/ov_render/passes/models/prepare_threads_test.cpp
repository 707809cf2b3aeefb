/*
 * Runs one scene through `prepare_lists` with one and with eight job workers and requires
 * identical results. `run` builds the scene from a fixed seed, so both runs start from equal data,
 * and copies the lists out after each frame because a single state serves all six. The test
 * compares those copies frame by frame, then the level states left on the instances.
 */
#include "ov_render/passes/models/prepare.hpp"

#include "ov_platform/testing/job_workers.hpp"
#include "ov_render/testing/model_fixture.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace ov_render::models {
namespace {

using ov_render::testing::camera;
using ov_render::testing::cube_slot;
using ov_render::testing::placed;

struct Frames {
  std::vector<std::vector<GpuInstance>> instances;
  std::vector<std::vector<GpuImpostor>> impostors;
  std::vector<std::array<std::vector<DrawRecord>, kViews>> draws;
  std::vector<std::uint32_t> states;
  std::uint64_t jobs = 0;
};

// Several frames of a scene of many groups seen from a moving camera, on `workers` job threads.
Frames run(unsigned workers) {
  ov_platform::testing::ScopedJobWorkers pool(workers);
  ModelState state;
  state.processors = workers;
  state.table.push_back(cube_slot({.levels = 4, .radius = 1.0f}));
  state.table.push_back(cube_slot({.levels = 2, .radius = 2.0f, .impostor = true}));
  state.table.push_back(cube_slot({.levels = 3, .radius = 0.5f, .proxy = true, .pipeline_class = 2}));
  std::uint32_t seed = 1;
  for (std::uint64_t g = 0; g < 30; ++g) {
    std::vector<ModelInstance> instances;
    // The groups are uneven on purpose of the split: one of 5000 instances and 29 of 700, 25300 in
    // all.
    const std::uint32_t count = g == 0 ? 5000 : 700;
    for (std::uint32_t i = 0; i < count; ++i) {
      // Unsigned arithmetic wraps at 2^32, so each run draws the same sequence. It yields x from
      // -300 to 299, z from -399 to 0 and scales from 0.5 to 3.5.
      seed = seed * 1664525u + 1013904223u;
      const float x = static_cast<float>(seed % 600) - 300.0f;
      const float z = -static_cast<float>((seed >> 10) % 400);
      instances.push_back(placed(seed % 3, {x, 0.0f, z}, 0.5f + static_cast<float>((seed >> 20) % 4), seed));
    }
    set_instance_group(state.groups, state.table, g, {0.5f * static_cast<float>(g), 0, 0}, instances, g == 5 ? 1 : 0);
  }
  state.mirror_enabled = 1;
  state.mirror_planes.fill(Vec4{0, 0, 0, 1});
  std::array<ShadowViewInput, 3> shadows{};
  for (std::size_t j = 0; j < 3; ++j) {
    shadows[j].planes.fill(Vec4{0, 0, 0, 1});
    shadows[j].size_unit = 0.2f * static_cast<float>(j + 1);
  }
  Frames frames;
  for (int k = 0; k < 6; ++k) {
    prepare_lists(state, camera({0, 2, 20.0f - 15.0f * static_cast<float>(k)}, 0.1f * static_cast<float>(k)), shadows,
                  7, nullptr);
    frames.instances.push_back(state.instance_records);
    frames.impostors.push_back(state.impostor_records);
    frames.draws.push_back(state.draws);
  }
  for (const auto& [key, group] : state.groups.map) {
    for (const RenderInstance& instance : group.instances) frames.states.push_back(instance.level_state);
  }
  // Plans the split again from the task count the last frame left, to record how many jobs this
  // worker count gives.
  frames.jobs = plan_jobs(state.tasks.size(), workers).jobs;
  return frames;
}

template <class T>
bool same_bytes(const std::vector<T>& a, const std::vector<T>& b) {
  // Compares raw bytes, so floats must match bit for bit. Empty lists skip `memcmp`, which must
  // not receive the null pointer an empty vector may return.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

TEST(PrepareThreads, OneAndEightWorkersGiveTheSameBytes) {
  const Frames one = run(1);
  const Frames eight = run(8);
  // One worker still splits into several jobs; the two splits differ.
  EXPECT_GT(one.jobs, 1u);
  EXPECT_NE(one.jobs, eight.jobs);
  ASSERT_EQ(one.instances.size(), eight.instances.size());
  for (std::size_t k = 0; k < one.instances.size(); ++k) {
    // Keeps the comparison below from passing on nearly empty lists.
    EXPECT_GT(one.instances[k].size(), 1000u) << k;
    EXPECT_TRUE(same_bytes(one.instances[k], eight.instances[k])) << "frame " << k;
    EXPECT_TRUE(same_bytes(one.impostors[k], eight.impostors[k])) << "frame " << k;
    EXPECT_EQ(one.draws[k], eight.draws[k]) << "frame " << k;
  }
  EXPECT_EQ(one.states, eight.states);
}

}  // namespace
}  // namespace ov_render::models
