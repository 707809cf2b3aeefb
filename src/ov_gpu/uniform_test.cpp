#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_gpu/testing/lavapipe.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace ov_gpu {
namespace {

using ::testing::IsEmpty;

// Whether the long path runs comes from the uniform block, and folding it away leaves a shader of less than half
// the size: what a driver that folds uniform values into its shaders compiles afresh for each block bound.
constexpr char kFolded[] = R"(
layout(local_size_x = 1) in;
layout(set = 0, binding = 0) uniform Params { uint mode; uint count; uint slot; uint pad; vec4 values[8]; } params;
layout(std430, set = 0, binding = 1) buffer Out { float result[]; };
void main() {
  float s = 0.0;
  if (params.mode == 0u) {
    s = params.values[0].x * 2.0 + params.values[1].y;
  } else {
    for (uint i = 0u; i < 8u; ++i) {
      vec4 v = params.values[7u - i];
      s += sqrt(abs(v.x)) + v.y * 3.0;
      s -= v.z * v.w * 0.25;
      s = s * 0.75 + float(i) * 2.0;
      s += sin(v.x * s) * cos(v.y + s) + exp2(-abs(v.z * s)) * log2(1.0 + abs(v.w));
      s = mix(s, fract(s * 1.37) - 0.5, clamp(v.x * 0.1, 0.0, 1.0));
    }
  }
  result[params.slot] = s;
}
)";

struct Params {
  std::uint32_t mode, count, slot, pad;
  std::array<float, 32> values;
};

// Every block takes the short path.
float expected(const Params& p) { return p.values[0] * 2.0f + p.values[5]; }

std::uint64_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

TEST(UniformBuffer, BlocksRebindForEveryDispatchGiveTheirResultsAndTheProcessDoesNotGrow) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  constexpr std::uint32_t kBlocks = 16;
  constexpr std::uint32_t kRounds = 40;
  BindGroupLayout layout = gpu.device.create_bind_group_layout(
      {"folded",
       {{.binding = 0, .visibility = ShaderStage::Compute, .type = BindingType::UniformBuffer},
        {.binding = 1, .visibility = ShaderStage::Compute, .type = BindingType::StorageBuffer}}});
  ComputePipeline pipeline =
      gpu.device.create_compute_pipeline({"folded", gpu.device.create_pipeline_layout({"folded", {layout}}),
                                          gpu.device.create_shader_module("folded", kFolded)});
  Buffer out = gpu.device.create_buffer({"out", kBlocks * 4, BufferUsage::Storage | BufferUsage::CopySrc});
  std::vector<Params> params(kBlocks);
  std::vector<BindGroup> groups;
  for (std::uint32_t b = 0; b < kBlocks; ++b) {
    Params& p = params[b];
    // The short path, each block with values of its own.
    p = {0, 1 + b % 8, b, 0, {}};
    for (std::size_t i = 0; i < p.values.size(); ++i) p.values[i] = static_cast<float>((i * 7 + b * 3) % 11) - 4.0f;
    Buffer block = gpu.device.create_buffer({"params", sizeof(Params), BufferUsage::Uniform | BufferUsage::CopyDst});
    gpu.queue.write_buffer(block, 0, std::as_bytes(std::span(&p, 1)));
    groups.push_back(gpu.device.create_bind_group(
        {"folded", layout, {{.binding = 0, .buffer = block}, {.binding = 1, .buffer = out}}}));
  }
  auto round = [&] {
    CommandEncoder encoder = gpu.device.create_command_encoder("folded");
    {
      ComputePass pass = encoder.begin_compute_pass({"folded"});
      pass.set_pipeline(pipeline);
      for (const BindGroup& group : groups) {
        pass.set_bind_group(0, group);
        pass.dispatch_workgroups(1);
      }
    }
    gpu.queue.submit({encoder.finish()});
    gpu.device.poll(PollType::Wait);
  };
  for (int i = 0; i < 4; ++i) round();
  const std::uint64_t before = resident_bytes();
  for (std::uint32_t i = 0; i < kRounds; ++i) round();
  const std::uint64_t after = resident_bytes();

  const std::vector<std::byte> bytes = testing::read_buffer(gpu, out, kBlocks * 4);
  ASSERT_EQ(bytes.size(), kBlocks * 4);
  for (std::uint32_t b = 0; b < kBlocks; ++b) {
    float got;
    std::memcpy(&got, bytes.data() + b * 4, 4);
    EXPECT_NEAR(got, expected(params[b]), 1e-3f * (1.0f + std::abs(expected(params[b])))) << b;
  }
  // 640 dispatches, each after a new block was bound: a shader compiled and kept for each of them came to
  // about 300 MB in the sanitizer build; without them the sanitizer's own keeping of freed memory is under 10.
  EXPECT_LT(after, before + (64u << 20)) << "grew by " << (after - before) / 1024 << " KiB";
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

}  // namespace
}  // namespace ov_gpu
