/*
 * Runs whole frames of `prepare` on an offscreen renderer and reads the GPU buffers back,
 * comparing them with the CPU records the same call left in `ModelState`. The state lives on from
 * frame to frame, so later frames meet buffers that already exist. A separate test builds one
 * material and checks its class, variant, uniform size and byte layout. The tests end by requiring
 * a GPU error count of zero, since a rejected call need not show in the values compared.
 */
#include "ov_render/passes/models/prepare.hpp"

#include "ov_render/passes/models/material.hpp"
#include "ov_render/testing/model_fixture.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

namespace ov_render::models {
namespace {

using ov_render::testing::camera;
using ov_render::testing::cube_slot;
using ov_render::testing::placed;

// Copies the records as raw memory to match a readback, so T must be trivially copyable. The
// emptiness test is needed because an empty vector may return a null `data()`, which `memcpy` must
// not be given.
template <class T>
std::vector<std::byte> bytes_of(const std::vector<T>& records) {
  std::vector<std::byte> bytes(records.size() * sizeof(T));
  if (!bytes.empty()) std::memcpy(bytes.data(), records.data(), bytes.size());
  return bytes;
}

TEST(PrepareGpu, UploadedListsEqualTheRecordsByteForByte) {
  auto r = ov_render::testing::offscreen_renderer(16, 16);
  ModelState state;
  state.table.push_back(cube_slot({.levels = 3, .radius = 1.0f}));
  state.table.push_back(cube_slot({.levels = 2, .radius = 1.0f, .impostor = true}));
  std::vector<ModelInstance> instances;
  // Odd instances use the impostor slot, and z reaches −6 × 39 = −234. From the last camera, at z
  // = −15, that instance is still about 219 m away, past the latest possible fade start of 150 +
  // 40 = 190 m, so each of the three frames has an impostor to upload.
  for (int i = 0; i < 40; ++i) {
    instances.push_back(placed(static_cast<std::uint32_t>(i % 2), {static_cast<float>(i) * 0.5f - 10.0f, 0.0f,
                                                                   -static_cast<float>(i) * 6.0f},
                               1.0f, static_cast<std::uint32_t>(i)));
  }
  set_instance_group(state.groups, state.table, 1, {0, 0, 0}, instances, 0);
  set_moving_group(state.groups, state.table, 2, {0, 0, 0}, std::vector{placed(0, {0, 0, -60})});
  set_moving_group(state.groups, state.table, 2, {0, 0, 0}, std::vector{placed(0, {1, 0, -60})});

  for (int frame = 0; frame < 3; ++frame) {
    prepare(state, r->device, r->queue, camera({0, 1, 5.0f - 10.0f * static_cast<float>(frame)}, 0.1f * frame), {},
            0, nullptr);
    // The lists must hold something, or the comparisons below would match zero bytes with zero
    // bytes and prove no upload.
    ASSERT_FALSE(state.instance_records.empty());
    ASSERT_FALSE(state.impostor_records.empty()) << frame;
    ASSERT_FALSE(state.motion_records.empty());
    EXPECT_EQ(state.instance_buffer.buffer.label(), "model instances");
    EXPECT_EQ(state.instance_buffer.buffer.size(), state.instance_buffer.capacity * 80);
    EXPECT_EQ(state.impostor_buffer.buffer.size(), state.impostor_buffer.capacity * 48);
    EXPECT_EQ(state.motion_buffer.buffer.size(), state.motion_buffer.capacity * 96);
    EXPECT_TRUE(std::has_single_bit(state.instance_buffer.capacity));
    // Reads just the used front of the buffer: the capacity is a power of two, so there may be
    // room behind this frame's records.
    const auto instances_read = ov_render::testing::read_buffer(*r, state.instance_buffer.buffer,
                                                                state.instance_records.size() * 80);
    EXPECT_EQ(instances_read, bytes_of(state.instance_records)) << frame;
    const auto impostors_read = ov_render::testing::read_buffer(*r, state.impostor_buffer.buffer,
                                                                state.impostor_records.size() * 48);
    EXPECT_EQ(impostors_read, bytes_of(state.impostor_records)) << frame;
    const auto motion_read =
        ov_render::testing::read_buffer(*r, state.motion_buffer.buffer, state.motion_records.size() * 96);
    EXPECT_EQ(motion_read, bytes_of(state.motion_records)) << frame;
  }
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

TEST(PrepareGpu, NoGroupsKeepTheBuffersTheirSize) {
  auto r = ov_render::testing::offscreen_renderer(16, 16);
  ModelState state;
  prepare(state, r->device, r->queue, camera({0, 0, 0}), {}, 0, nullptr);
  // Even with no records there is a buffer of one record, and a second empty frame must keep that
  // same object.
  EXPECT_EQ(state.instance_buffer.capacity, 1u);
  const ov_gpu::Buffer first = state.instance_buffer.buffer;
  prepare(state, r->device, r->queue, camera({0, 0, 0}, 0.1f), {}, 0, nullptr);
  EXPECT_EQ(state.instance_buffer.buffer.impl(), first.impl());
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

TEST(ModelMaterialGpu, MaterialsBindTheirUniformTexturesAndTheSharedSampler) {
  auto r = ov_render::testing::offscreen_renderer(16, 16);
  const MaterialResources resources = material_resources(r->device);
  const auto texture = [&](const char* label) {
    return r->device.create_texture({.label = label,
                                     .size = {1, 1, 1},
                                     .format = ov_gpu::TextureFormat::Rgba8Unorm,
                                     .usage = ov_gpu::TextureUsage::TextureBinding | ov_gpu::TextureUsage::CopyDst});
  };
  const MaterialUniform uniform{{0.5f, 0.25f, 1.0f, 1.0f}, {0.5f, 0.0f, 1.0f, 2.0f}};
  const ModelMaterial made = material(resources, r->device, texture("white"), texture("flat normal"), uniform,
                                      static_cast<std::uint8_t>(PipelineClass::AlphaTested), 1);
  EXPECT_EQ(made.pipeline_class, 2);
  EXPECT_EQ(made.variant, 1);
  EXPECT_EQ(made.uniform.label(), "model material");
  EXPECT_EQ(made.uniform.size(), 32u);
  EXPECT_NE(made.bind_group.impl(), nullptr);
  // The two Vec4 fill the 32 bytes in order: float 1 is y of the first (0.25), float 7 is w of the
  // second (2.0).
  const auto bytes = material_bytes(uniform);
  float floats[8];
  std::memcpy(floats, bytes.data(), 32);
  EXPECT_EQ(floats[1], 0.25f);
  EXPECT_EQ(floats[7], 2.0f);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render::models
