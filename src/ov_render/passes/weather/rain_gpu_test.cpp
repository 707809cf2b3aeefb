/*
 * Runs the rain's shader functions in a compute shader and checks that the CPU twins give the same
 * bits. One storage buffer carries the cases in and the results out: the shader overwrites each
 * case with its hash and height cell, while the CPU keeps the inputs for the comparison.
 */
#include "ov_render/face/weather/rain.hpp"

#include "ov_gpu/testing/lavapipe.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

namespace ov_render {
namespace {

using ::testing::IsEmpty;

// The cell index travels as raw bits in a float, so no conversion can round it. The corner of -24,
// -24 must equal block.slant in the test.
constexpr std::string_view kRainCases = R"(
layout(local_size_x = 64) in;
layout(std430, set = 0, binding = 0) buffer Cases { vec4 cases[]; };
void main() {
  uint i = gl_GlobalInvocationID.x;
  vec4 c = cases[i];
  cases[i] = vec4(hash1(floatBitsToUint(c.x)), uintBitsToFloat(heights_cell(c.yz, vec4(0.0, 0.0, -24.0, -24.0))), 0.0, 0.0);
}
)";

TEST(RainFunctions, HashesAndHeightCellsMatchTheirTwins) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  // Index words spread over the range, and positions on, beside and between the metre marks.
  std::vector<Vec4> cases;
  // Relative to the corner, -23.5 gives the tie 0.5, which goes to cell 0, and -22.5 gives 1.5,
  // which goes to 2; -30 and 99 clamp to cells 0 and 47.
  const std::vector<float> positions = {-30.0f, -24.0f, -23.5f, -22.5f, -0.5f, 0.0f, 0.5f, 1.5f, 2.5f, 3.49f, 23.5f, 99.0f};
  for (std::uint32_t i = 0; i < 256; ++i) {
    // The factor is 2^24 + 43, so i fills the top byte. The low part stays under 65536, so no word
    // is a NaN pattern, which a float copy might alter.
    const std::uint32_t n = i * 16777259u + (i & 7u);
    const float x = positions[i % positions.size()];
    // Steps once per 12 cases, so the first 144 cases cover every pair of x and z.
    const float z = positions[(i / positions.size()) % positions.size()];
    cases.push_back({std::bit_cast<float>(n), x, z, 0.0f});
  }
  const std::uint64_t size = cases.size() * sizeof(Vec4);
  ov_gpu::Buffer buffer = gpu.device.create_buffer(
      {"cases", size, ov_gpu::BufferUsage::Storage | ov_gpu::BufferUsage::CopyDst | ov_gpu::BufferUsage::CopySrc});
  gpu.queue.write_buffer(buffer, 0, std::as_bytes(std::span(cases)));
  const ov_gpu::BindGroupLayout layout = gpu.device.create_bind_group_layout(
      {"cases", {{.binding = 0, .visibility = ov_gpu::ShaderStage::Compute, .type = ov_gpu::BindingType::StorageBuffer}}});
  const ov_gpu::ComputePipeline pipeline = gpu.device.create_compute_pipeline(
      {"rain functions", gpu.device.create_pipeline_layout({"rain functions", {layout}}),
       gpu.device.create_shader_module("rain functions", std::string(rain::rain_functions_text()).append(kRainCases))});
  const ov_gpu::BindGroup group = gpu.device.create_bind_group({"cases", layout, {{.binding = 0, .buffer = buffer}}});
  // 256 cases make 4 groups of 64. The division drops a remainder, so the number of cases must
  // stay a multiple of 64.
  ov_gpu::testing::dispatch_once(gpu, pipeline, group, static_cast<std::uint32_t>(cases.size() / 64));
  const std::vector<std::byte> bytes = ov_gpu::testing::read_buffer(gpu, buffer, size);
  ASSERT_EQ(bytes.size(), size);
  std::vector<Vec4> out(cases.size());
  std::memcpy(out.data(), bytes.data(), size);
  rain::RainBlock block{};
  block.slant = {0, 0, -24.0f, -24.0f};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(out[i][0], rain::hash1(std::bit_cast<std::uint32_t>(cases[i][0]))) << i;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(out[i][1]), rain::heights_index(block, cases[i][1], cases[i][2]))
        << cases[i][1] << " " << cases[i][2];
  }
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

}  // namespace
}  // namespace ov_render
