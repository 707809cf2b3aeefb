#include "ov_render/testing/offscreen.hpp"

#include "ov_base/fatal.hpp"
#include "ov_gpu/testing/lavapipe.hpp"

#include <cmath>
#include <cstring>

namespace ov_render::testing {

std::unique_ptr<Renderer> offscreen_renderer(std::uint32_t width, std::uint32_t height) {
  Construction construction;
  construction.instance = [] {
    // Lavapipe's own instance: under OV_GPU_VALIDATION=1 with the validation layer, whose messages fail tests.
    return device::DeviceInstance{ov_gpu::testing::Lavapipe::open().instance, std::nullopt};
  };
  auto made = renderer_new_offscreen(width, height, construction);
  if (!made) ov_base::fatal("offscreen renderer: {}", made.error());
  return std::move(*made);
}

std::vector<std::byte> read_buffer(Renderer& renderer, const ov_gpu::Buffer& buffer, std::uint64_t size) {
  ov_gpu::Buffer readback = renderer.device.create_buffer(
      {"readback", size, ov_gpu::BufferUsage::MapRead | ov_gpu::BufferUsage::CopyDst});
  ov_gpu::CommandEncoder encoder = renderer.device.create_command_encoder("read back");
  encoder.copy_buffer_to_buffer(buffer, 0, readback, 0, size);
  renderer.queue.submit({encoder.finish()});
  bool mapped = false;
  readback.map_async(ov_gpu::MapMode::Read, 0, size,
                     [&](ov_gpu::MapStatus s) { mapped = s == ov_gpu::MapStatus::Success; });
  renderer.device.poll(ov_gpu::PollType::Wait);
  if (!mapped) return {};
  const std::span<std::byte> bytes = readback.mapped_range(0, size);
  return {bytes.begin(), bytes.end()};
}

}  // namespace ov_render::testing
