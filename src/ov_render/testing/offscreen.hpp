// This file defines the test harness of renderer tests that draw: an offscreen renderer on lavapipe, whose
// instance runs under the validation layer when OV_GPU_VALIDATION=1 (as `ov_gpu::testing::Lavapipe`'s), and
// readers of its render targets.
//
//   auto r = ov_render::testing::offscreen_renderer(64, 64);
//   ... record into r->hdr_scene_view with begin_scene_pass ...
//   const auto texels = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
//   EXPECT_EQ(r->health->gpu_errors.load(), 0u);
#pragma once

#include "ov_render/frame/details/renderer.hpp"

#include <array>
#include <memory>
#include <vector>

namespace ov_render::testing {

// Stops the test program with a message when lavapipe cannot be opened or the renderer not built.
std::unique_ptr<Renderer> offscreen_renderer(std::uint32_t width, std::uint32_t height);

// Waits for the GPU and reads `size` bytes of a buffer usable as a copy source.
std::vector<std::byte> read_buffer(Renderer& renderer, const ov_gpu::Buffer& buffer, std::uint64_t size);

// Waits for the GPU and reads mip level `level` of a texture usable as a copy source, its rows packed tight.
std::vector<std::byte> read_level(Renderer& renderer, const ov_gpu::Texture& texture, std::uint32_t level = 0);

}  // namespace ov_render::testing
