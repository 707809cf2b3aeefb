/*
 * Builds a renderer without a window and copies GPU data back to the CPU. `read_level` copies a
 * mip level into a temporary buffer, hands that to `read_buffer` and then strips the row padding.
 */
#include "ov_render/testing/offscreen.hpp"

#include "ov_base/fatal.hpp"
#include "ov_gpu/testing/lavapipe.hpp"

#include <algorithm>
#include <cstring>

namespace ov_render::testing {

std::unique_ptr<Renderer> offscreen_renderer(std::uint32_t width, std::uint32_t height) {
  Construction construction;
  // Replaces the instance the renderer would be constructed with, so the tests run on the software
  // driver.
  construction.instance = [] {
    // Lavapipe's own instance: under OV_GPU_VALIDATION=1 with the validation layer, whose messages fail tests.
    return device::DeviceInstance{ov_gpu::testing::Lavapipe::open().instance, std::nullopt};
  };
  auto made = renderer_new_offscreen(width, height, construction);
  if (!made) ov_base::fatal("offscreen renderer: {}", made.error());
  return std::move(*made);
}

std::vector<std::byte> read_buffer(Renderer& renderer, const ov_gpu::Buffer& buffer, std::uint64_t size) {
  return ov_gpu::testing::read_buffer(renderer.device, renderer.queue, buffer, size);
}

std::vector<std::byte> read_level(Renderer& renderer, const ov_gpu::Texture& texture, std::uint32_t level) {
  const ov_gpu::Extent3d size = texture.size();
  // Mip sides halve and stop at 1: a width of 64 at level 7 shifts to 0 and becomes 1.
  const std::uint32_t width = std::max(size.width >> level, 1u);
  const std::uint32_t height = std::max(size.height >> level, 1u);
  const std::uint32_t row = width * ov_gpu::texel_bytes(texture.format());
  const std::uint32_t padded = (row + 255) / 256 * 256;  // buffer copies take rows of multiples of 256
  // The buffer is a copy target for the texture and then a copy source for `read_buffer`.
  ov_gpu::Buffer pixels = renderer.device.create_buffer(
      {"texels", std::uint64_t{padded} * height, ov_gpu::BufferUsage::CopySrc | ov_gpu::BufferUsage::CopyDst});
  ov_gpu::CommandEncoder encoder = renderer.device.create_command_encoder("read texels");
  encoder.copy_texture_to_buffer({texture, level}, pixels, {0, padded, 0}, {width, height, 1});
  renderer.queue.submit({encoder.finish()});
  const std::vector<std::byte> bytes = read_buffer(renderer, pixels, std::uint64_t{padded} * height);
  std::vector<std::byte> out(std::size_t{row} * height);
  // A short read gives an empty result, which keeps the row copies within `bytes`.
  if (bytes.size() < std::size_t{padded} * height) return {};
  // At 8 bytes a texel, a width of 100 has rows of 800 bytes set 1024 apart; the copy closes the
  // gaps.
  for (std::uint32_t y = 0; y < height; ++y) {
    std::memcpy(out.data() + std::size_t{y} * row, bytes.data() + std::size_t{y} * padded, row);
  }
  return out;
}

}  // namespace ov_render::testing
