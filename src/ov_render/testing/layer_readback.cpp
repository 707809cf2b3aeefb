/*
 * Copies a rectangle of an overlay layer into a mappable buffer, waits for the GPU and returns the
 * pixels without row padding. An empty result means that there is no overlay or that mapping
 * failed.
 */
#include "ov_render/testing/layer_readback.hpp"

#include <cstring>

namespace ov_render::testing {

std::vector<std::uint8_t> read_layer_rgba(Renderer& renderer, std::uint32_t layer, std::uint32_t x, std::uint32_t y,
                                          std::uint32_t w, std::uint32_t h) {
  if (!renderer.overlay) return {};
  // Copies need rows of a multiple of 256 bytes: w = 100 takes 400 bytes, padded to 512.
  const std::uint32_t row = (w * 4 + 255) / 256 * 256;
  ov_gpu::Buffer buffer = renderer.device.create_buffer(
      {"layer read back", std::uint64_t{row} * h, ov_gpu::BufferUsage::MapRead | ov_gpu::BufferUsage::CopyDst});
  ov_gpu::CommandEncoder copy = renderer.device.create_command_encoder("layer read back");
  copy.copy_texture_to_buffer({renderer.overlay->layers, 0, x, y, layer}, buffer, {0, row, h}, {w, h, 1});
  renderer.queue.submit({copy.finish()});
  bool mapped = false;
  buffer.map_async(ov_gpu::MapMode::Read, 0, std::uint64_t{row} * h,
                   [&](ov_gpu::MapStatus s) { mapped = s == ov_gpu::MapStatus::Success; });
  // The callback writes to the local `mapped`, so the wait must come before that flag is read and
  // before the function returns.
  renderer.device.poll(ov_gpu::PollType::Wait);
  if (!mapped) return {};
  const std::span<std::byte> data = buffer.mapped_range(0, std::uint64_t{row} * h);
  std::vector<std::uint8_t> out(std::size_t{w} * h * 4);
  for (std::uint32_t j = 0; j < h; ++j) std::memcpy(&out[std::size_t{j} * w * 4], &data[std::size_t{j} * row], w * 4);
  // The mapped range ends here, so the rows are copied out first.
  buffer.unmap();
  return out;
}

}  // namespace ov_render::testing
