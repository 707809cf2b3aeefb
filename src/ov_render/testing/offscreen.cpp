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

float half_to_float(std::uint16_t h) {
  const int exponent = (h >> 10) & 31, mantissa = h & 1023;
  const float sign = (h & 0x8000) != 0 ? -1.0f : 1.0f;
  if (exponent == 31) return mantissa == 0 ? sign * INFINITY : NAN;
  if (exponent == 0) return sign * std::ldexp(static_cast<float>(mantissa), -24);
  return sign * std::ldexp(1.0f + static_cast<float>(mantissa) / 1024.0f, exponent - 15);
}

std::vector<std::array<float, 4>> read_rgba16f(Renderer& renderer, const ov_gpu::Texture& texture) {
  const ov_gpu::Extent3d size = texture.size();
  const std::uint32_t row = size.width * 8;
  const std::uint32_t padded = (row + 255) / 256 * 256;
  ov_gpu::Buffer pixels = renderer.device.create_buffer(
      {"texels", std::uint64_t{padded} * size.height, ov_gpu::BufferUsage::CopySrc | ov_gpu::BufferUsage::CopyDst});
  ov_gpu::CommandEncoder encoder = renderer.device.create_command_encoder("read texels");
  encoder.copy_texture_to_buffer({texture}, pixels, {0, padded, 0}, {size.width, size.height, 1});
  renderer.queue.submit({encoder.finish()});
  const std::vector<std::byte> bytes = read_buffer(renderer, pixels, std::uint64_t{padded} * size.height);
  std::vector<std::array<float, 4>> out;
  if (bytes.empty()) return out;
  out.reserve(std::size_t{size.width} * size.height);
  for (std::uint32_t y = 0; y < size.height; ++y) {
    for (std::uint32_t x = 0; x < size.width; ++x) {
      std::array<std::uint16_t, 4> halves{};
      std::memcpy(halves.data(), bytes.data() + std::size_t{y} * padded + std::size_t{x} * 8, 8);
      out.push_back({half_to_float(halves[0]), half_to_float(halves[1]), half_to_float(halves[2]),
                     half_to_float(halves[3])});
    }
  }
  return out;
}

}  // namespace ov_render::testing
