#include "ov_render/testing/offscreen.hpp"

#include "ov_base/fatal.hpp"
#include "ov_gpu/testing/lavapipe.hpp"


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
  return ov_gpu::testing::read_buffer(renderer.device, renderer.queue, buffer, size);
}

}  // namespace ov_render::testing
