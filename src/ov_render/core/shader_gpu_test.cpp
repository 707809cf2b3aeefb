/*
 * Runs the shared GLSL on a lavapipe device and compares the results with the same formulas
 * written in C++. Inputs travel as raw 32-bit words: a test packs them, `run_compute` uploads
 * them, builds the shader behind the prelude and dispatches it, and `read_words` brings the buffer
 * back. Two further groups of tests check that the C++ `View` and `Indoors` records have the byte
 * layout of their GLSL blocks, and that pipelines fit the group-0 layouts. GPU errors gather on
 * the device object, so the tests end by expecting none.
 */
#include "ov_gpu/command.hpp"
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_render/core/shader.hpp"
#include "ov_render/core/shader_snippets.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace ov_render {
namespace {

using ::testing::IsEmpty;
using ::testing::SizeIs;

// Group 0 as a compute shader sees it: the two blocks the prelude declares, nothing else. The prelude's
// textures stay unbound, which is allowed while no entry point uses them.
ov_gpu::BindGroupLayout blocks_layout(const ov_gpu::Device& device) {
  return device.create_bind_group_layout(
      {"blocks",
       {{.binding = 0, .visibility = ov_gpu::ShaderStage::Compute, .type = ov_gpu::BindingType::UniformBuffer},
        {.binding = 10, .visibility = ov_gpu::ShaderStage::Compute, .type = ov_gpu::BindingType::UniformBuffer}}});
}

// Set 1 of the test shaders: the one storage buffer that holds both the inputs and the outputs.
ov_gpu::BindGroupLayout words_layout(const ov_gpu::Device& device) {
  return device.create_bind_group_layout(
      {"words",
       {{.binding = 0, .visibility = ov_gpu::ShaderStage::Compute, .type = ov_gpu::BindingType::StorageBuffer}}});
}

// Copies `size` bytes of `source` into a mappable buffer and returns them as words. `size` must be
// a multiple of 4, and `source` needs the `CopySrc` usage. A failed mapping gives an empty vector,
// which the size checks in the callers turn into a test failure.
std::vector<std::uint32_t> read_words(ov_gpu::testing::Lavapipe& gpu, const ov_gpu::Buffer& source,
                                      std::uint64_t size) {
  ov_gpu::Buffer readback =
      gpu.device.create_buffer({"readback", size, ov_gpu::BufferUsage::MapRead | ov_gpu::BufferUsage::CopyDst});
  ov_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("read back");
  encoder.copy_buffer_to_buffer(source, 0, readback, 0, size);
  gpu.queue.submit({encoder.finish()});
  bool mapped = false;
  // The callback writes to a local by reference, so it has to run before this function returns;
  // the waiting poll below sees to that.
  readback.map_async(ov_gpu::MapMode::Read, 0, size,
                     [&](ov_gpu::MapStatus s) { mapped = s == ov_gpu::MapStatus::Success; });
  gpu.device.poll(ov_gpu::PollType::Wait);
  if (!mapped) return {};
  std::vector<std::uint32_t> out(size / 4);
  std::memcpy(out.data(), readback.mapped_range(0, size).data(), size);
  return out;
}

// Runs `main` composed after the prelude and `snippets` as one compute shader over a storage buffer of
// `words` (set 1), with the blocks bound at set 0 holding `view` and `indoors`; gives the words after.
std::vector<std::uint32_t> run_compute(ov_gpu::testing::Lavapipe& gpu, std::vector<std::string_view> snippets,
                                       std::string_view main, std::vector<std::uint32_t> words, std::uint32_t groups,
                                       const View& view = {}, const Indoors& indoors = {}) {
  // `main` goes last because it calls functions from the snippets. It also keeps the list
  // non-empty when a test passes no snippets, which `compose_shader` would stop the program for.
  snippets.push_back(main);
  const ov_gpu::Device& device = gpu.device;
  const std::uint64_t size = words.size() * 4;
  // `CopyDst` is for the upload of the inputs, `CopySrc` for the copy in `read_words`.
  ov_gpu::Buffer storage = device.create_buffer(
      {"words", size, ov_gpu::BufferUsage::Storage | ov_gpu::BufferUsage::CopyDst | ov_gpu::BufferUsage::CopySrc});
  ov_gpu::Buffer view_buffer =
      device.create_buffer({"view", kViewBytes, ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst});
  ov_gpu::Buffer indoors_buffer =
      device.create_buffer({"indoors", kIndoorsBytes, ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst});
  gpu.queue.write_buffer(storage, 0, std::as_bytes(std::span(words)));
  gpu.queue.write_buffer(view_buffer, 0, std::as_bytes(std::span(&view, 1)));
  gpu.queue.write_buffer(indoors_buffer, 0, std::as_bytes(std::span(&indoors, 1)));
  // The order of the two layouts in the pipeline layout gives the set numbers: the blocks are set
  // 0, where the prelude declares them, and the words are set 1, where each test's `main` declares
  // them.
  const ov_gpu::BindGroupLayout blocks = blocks_layout(device);
  const ov_gpu::BindGroupLayout out = words_layout(device);
  ov_gpu::ComputePipeline pipeline =
      device.create_compute_pipeline({"snippet", device.create_pipeline_layout({"snippet", {blocks, out}}),
                                      device.create_shader_module("snippet", compose_shader(snippets))});
  ov_gpu::BindGroup blocks_group = device.create_bind_group(
      {"blocks", blocks, {{.binding = 0, .buffer = view_buffer}, {.binding = 10, .buffer = indoors_buffer}}});
  ov_gpu::BindGroup words_group = device.create_bind_group({"words", out, {{.binding = 0, .buffer = storage}}});
  ov_gpu::CommandEncoder encoder = device.create_command_encoder("snippet");
  {
    // The inner block ends the life of the pass before the encoder is finished.
    ov_gpu::ComputePass pass = encoder.begin_compute_pass({"snippet"});
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, blocks_group);
    pass.set_bind_group(1, words_group);
    // The shaders here have a local size of 1, so `groups` is also the number of invocations, one
    // for each case.
    pass.dispatch_workgroups(groups);
  }
  gpu.queue.submit({encoder.finish()});
  return read_words(gpu, storage, size);
}

// Each case is two input words; the shader's `run_case` turns them into one output word, stored after all
// inputs.
constexpr std::string_view kCasesMain = R"(
layout(local_size_x = 1) in;
layout(std430, set = 1, binding = 0) buffer Words { uint words[]; };
void main() {
  uint i = gl_WorkGroupID.x;
  uint n = gl_NumWorkGroups.x;
  words[2u * n + i] = run_case(uvec2(words[2u * i], words[2u * i + 1u]));
}
)";

// Packs n cases as 2n input words followed by n zero words and returns just the last n. With n =
// 6, case 4 reads words 8 and 9 and writes word 16. `run_case` must define `uint run_case(uvec2)`;
// float arguments and results pass through it as bits.
std::vector<std::uint32_t> run_cases(ov_gpu::testing::Lavapipe& gpu, std::string_view snippet,
                                     std::string_view run_case,
                                     const std::vector<std::array<std::uint32_t, 2>>& inputs) {
  std::vector<std::uint32_t> words;
  for (const auto& input : inputs) words.insert(words.end(), input.begin(), input.end());
  words.resize(words.size() + inputs.size());
  const auto n = static_cast<std::uint32_t>(inputs.size());
  std::vector<std::uint32_t> all = run_compute(gpu, {snippet, run_case}, kCasesMain, words, n);
  // An empty read-back is passed on as empty, since the slice below would otherwise run past its
  // end.
  if (all.size() != words.size()) return {};
  return {all.begin() + 2 * n, all.end()};
}

// These keep the bit pattern, so the sign of a zero survives the trip through the unsigned buffer,
// which a numeric conversion would lose.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }
float as_float(std::uint32_t u) { return std::bit_cast<float>(u); }

// The formulas of the snippets, in C++ for comparison with what the GPU computes from the GLSL.
std::uint32_t pcg_hash(std::uint32_t v) {
  // Unsigned arithmetic wraps modulo 2^32 in C++ and in GLSL alike, so the two can be compared
  // exactly.
  const std::uint32_t s = v * 747796405u + 2891336453u;
  // The top four bits of `s` choose the shift, from 4 to 19, so it stays below the word size. For
  // v = 0, s is 2891336453, its top four bits are 10 and the shift is 14.
  const std::uint32_t w = ((s >> ((s >> 28u) + 4u)) ^ s) * 277803737u;
  return (w >> 22u) ^ w;
}
// `y` is hashed first and mixed into the bits of `x` before the second hash, so swapping the
// arguments generally changes the result. The divisor rounds to 2^32 as a float, so the largest
// hashes give exactly 1.
float lhash(float x, float y) {
  // +0.0 turns -0 into +0 here, as the formula reads.
  return static_cast<float>(pcg_hash(bits(x + 0.0f) ^ pcg_hash(bits(y + 0.0f)))) / 4294967295.0f;
}
// Rounding down rather than towards zero keeps the result non-negative, as in GLSL: -0.25 gives
// 0.75.
float fract(float x) { return x - std::floor(x); }
float ft_hash(float px, float py) {
  // The third component repeats the first, as a swizzle `p.xyx` would.
  float q[3] = {fract(px * 0.1031f), fract(py * 0.1031f), fract(px * 0.1031f)};
  // The dot product of `q` with its own rotation y, z, x shifted by 33.33. For the point (1, 2) it
  // is about 13.8, and the product in the return is then about 388, of which just the fraction is
  // kept. That loss of leading digits is why the comparison for this hash is loose.
  const float d = q[0] * (q[1] + 33.33f) + q[1] * (q[2] + 33.33f) + q[2] * (q[0] + 33.33f);
  for (float& c : q) c += d;
  return fract((q[0] + q[1]) * q[2]);
}
// WGSL's smoothstep, whose edges may run either way.
float smoothstep(float e0, float e1, float x) {
  // With falling edges both differences change sign, so the quotient still runs from 0 at `e0` to
  // 1 at `e1`: edges 0.34 and 0.2 give 0 at 0.34, 0.5 at 0.27 and 1 at 0.2. Equal edges would
  // divide by zero.
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}
float glass_bands(float u, float v) {
  // Position within one period of the slanted pattern, which repeats every 1/0.7, about 1.43, in
  // `u`.
  const float slant = fract((u + 0.55f * v) * 0.7f);
  // Each band is a rising edge times a falling one. The first is full from 0.1 to 0.2 and gone at
  // 0.34; the second has half the strength, is full from 0.58 to 0.64 and gone at 0.72. A slant of
  // 0.15 gives 1, 0.4 gives 0 and 0.6 gives 0.5.
  return smoothstep(0.0f, 0.1f, slant) * smoothstep(0.34f, 0.2f, slant) +
         0.5f * smoothstep(0.52f, 0.58f, slant) * smoothstep(0.72f, 0.64f, slant);
}
// (1 - v²)² reaches 0 at ±1 with zero slope, so it meets the constant 0 outside without a kink; v
// = 0.5 gives 0.5625. Without the range test the square would grow again beyond ±1.
float wind_bump(float v) { return std::fabs(v) < 1.0f ? (1.0f - v * v) * (1.0f - v * v) : 0.0f; }

TEST(ShaderSnippets, PcgHashMatchesTheFormulaBitForBit) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  // Covers zero, one, the hash's own multiplier, the largest word and the lone top bit, where
  // wrapping and the variable shift matter most.
  const std::vector<std::array<std::uint32_t, 2>> inputs = {{0, 0},           {1, 0},           {747796405u, 0},
                                                            {0xffffffffu, 0}, {0x80000000u, 0}, {123456789u, 0}};
  const auto got = run_cases(gpu, pcg_hash_snippet(), "uint run_case(uvec2 x) { return pcg_hash(x.x); }\n", inputs);
  ASSERT_THAT(got, SizeIs(inputs.size()));
  for (std::size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(got[i], pcg_hash(inputs[i][0])) << inputs[i][0];
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

TEST(ShaderSnippets, LhashMatchesTheFormulaAndHashesBothZerosAlike) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  // The first four points are the sign combinations of zero, which are equal as numbers but differ
  // in their bits. A hash over raw bits tells them apart unless the sign is removed first.
  const std::vector<std::array<float, 2>> points = {{0.0f, 0.0f},  {-0.0f, 0.0f},  {0.0f, -0.0f},    {-0.0f, -0.0f},
                                                    {-0.0f, 3.0f}, {1.5f, -2.25f}, {-1024.0f, 77.0f}};
  std::vector<std::array<std::uint32_t, 2>> inputs;
  for (const auto& p : points) inputs.push_back({bits(p[0]), bits(p[1])});
  const auto got = run_cases(gpu, pcg_hash_snippet(),
                             "uint run_case(uvec2 x) { return floatBitsToUint(lhash(uintBitsToFloat(x))); }\n", inputs);
  ASSERT_THAT(got, SizeIs(points.size()));
  for (std::size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(fmt::format("({}, {})", points[i][0], points[i][1]));
    // Allows a few units in the last place, since the conversion and the division may round
    // differently on the GPU.
    EXPECT_FLOAT_EQ(as_float(got[i]), lhash(points[i][0], points[i][1]));
  }
  // Compared as words, not as floats, so the four hashes must agree in every bit.
  EXPECT_EQ(got[1], got[0]);
  EXPECT_EQ(got[2], got[0]);
  EXPECT_EQ(got[3], got[0]);
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

TEST(ShaderSnippets, FtHashMatchesTheFormula) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  const std::vector<std::array<float, 2>> points = {{0.0f, 0.0f}, {1.0f, 2.0f}, {-3.5f, 7.25f}, {12.0f, -40.0f}};
  std::vector<std::array<std::uint32_t, 2>> inputs;
  for (const auto& p : points) inputs.push_back({bits(p[0]), bits(p[1])});
  const auto got =
      run_cases(gpu, ft_hash_snippet(),
                "uint run_case(uvec2 x) { return floatBitsToUint(ft_hash(uintBitsToFloat(x))); }\n", inputs);
  ASSERT_THAT(got, SizeIs(points.size()));
  for (std::size_t i = 0; i < points.size(); ++i) {
    // fract of a value near 1000 keeps about 1e-4 of its rounding; the hash itself spreads over [0, 1).
    EXPECT_NEAR(as_float(got[i]), ft_hash(points[i][0], points[i][1]), 1e-3) << points[i][0] << ", " << points[i][1];
  }
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

TEST(ShaderSnippets, OvBayerGivesEachOfItsSixteenCellsAndRepeatsEveryFourPixels) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  // Row by row, so cell (x, y) is at index 4y + x, the order in which the loops below push their
  // inputs.
  constexpr std::array<int, 16> kMatrix = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
  std::vector<std::array<std::uint32_t, 2>> inputs;
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) inputs.push_back({x, y});
  }
  inputs.push_back({4 + 1, 8 + 2});  // the cell (1, 2) again
  // The half moves an integer pixel to its centre, where fragment coordinates lie.
  const auto got = run_cases(gpu, ov_bayer_snippet(),
                             "uint run_case(uvec2 x) { return floatBitsToUint(ov_bayer(vec2(x) + 0.5)); }\n", inputs);
  ASSERT_THAT(got, SizeIs(17));
  // The expected values are multiples of 1/32, which a float holds exactly, so equality is right
  // here. Cell (1, 2) is index 9 with rank 11 and gives 11.5 / 16 = 0.71875.
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(as_float(got[i]), (kMatrix[i] + 0.5f) / 16.0f) << "cell " << i;
  EXPECT_EQ(got[16], got[2 * 4 + 1]);
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

TEST(ShaderSnippets, WindBumpIsZeroFromPlusOrMinusOneOutwards) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  const std::vector<float> values = {-1.5f, -1.0f, -0.999f, -0.5f, 0.0f, 0.5f, 0.999f, 1.0f, 2.0f};
  std::vector<std::array<std::uint32_t, 2>> inputs;
  for (float v : values) inputs.push_back({bits(v), 0});
  const auto got =
      run_cases(gpu, wind_snippet(),
                "uint run_case(uvec2 x) { return floatBitsToUint(wind_bump(uintBitsToFloat(x.x))); }\n", inputs);
  ASSERT_THAT(got, SizeIs(values.size()));
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_FLOAT_EQ(as_float(got[i]), wind_bump(values[i])) << values[i];
  // Indices 1 and 7 are -1 and +1, where the result must be exactly 0 and not merely close to it.
  EXPECT_EQ(as_float(got[1]), 0.0f);
  EXPECT_EQ(as_float(got[7]), 0.0f);
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

TEST(ShaderSnippets, GlassBandsFollowTheirFallingEdgesAsWrittenWithReversedEdges) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  std::vector<std::array<float, 2>> uvs;
  // Slants across the whole period, and so through every edge of both bands.
  for (int i = 0; i < 40; ++i) uvs.push_back({static_cast<float>(i) / 28.0f, 0.0f});
  // These two bring in `v` and a negative slant: the second gives (-2 + 0.1375) × 0.7 = -1.30375,
  // whose fraction 0.69625 lies on the falling edge of the weaker band.
  uvs.push_back({0.3f, 1.7f});
  uvs.push_back({-2.0f, 0.25f});
  std::vector<std::array<std::uint32_t, 2>> inputs;
  for (const auto& uv : uvs) inputs.push_back({bits(uv[0]), bits(uv[1])});
  const auto got =
      run_cases(gpu, glass_bands_snippet(),
                "uint run_case(uvec2 x) { return floatBitsToUint(glass_bands(uintBitsToFloat(x))); }\n", inputs);
  ASSERT_THAT(got, SizeIs(uvs.size()));
  for (std::size_t i = 0; i < uvs.size(); ++i) {
    EXPECT_NEAR(as_float(got[i]), glass_bands(uvs[i][0], uvs[i][1]), 1e-5) << uvs[i][0] << ", " << uvs[i][1];
  }
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

// Compiles each snippet on its own behind the prelude, so one that clashes with a prelude name or
// leans on another snippet shows up as a GPU error. The `main` does not call the snippet, and the
// words that come back are ignored.
TEST(ShaderSnippets, EachSnippetCompilesAfterThePrelude) {
  struct Case {
    const char* name;
    std::string_view snippet;
  };
  const Case cases[] = {{"pcg_hash", pcg_hash_snippet()},
                        {"ft_hash", ft_hash_snippet()},
                        {"wind", wind_snippet()},
                        {"ov_bayer", ov_bayer_snippet()},
                        {"carried_light", carried_light_snippet()},
                        {"glass_bands", glass_bands_snippet()}};
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run_compute(gpu, {c.snippet},
                "layout(local_size_x = 1) in;\nlayout(std430, set = 1, binding = 0) buffer Words { uint words[]; "
                "};\nvoid main() { words[0] = 1u; }\n",
                {0}, 1);
    EXPECT_THAT(gpu.errors(), IsEmpty());
    // Starts the next snippet with an empty list, so that one failure is not reported again under
    // the names that follow.
    gpu.clear_errors();
  }
}

// Decides how a field is copied in the shader and how many 16-byte rows it takes: one for each
// vector, four for each matrix.
enum class FieldKind { Vec4, UVec4, Mat4 };
// One member of a uniform block. `name` is pasted into GLSL, so it must be the shader's spelling;
// `offset` is in bytes and comes from the C++ record. `count` is the array length, with 1 meaning
// that the member is not an array and is written without an index.
struct Field {
  const char* name;
  FieldKind kind;
  std::size_t count;
  std::size_t offset;
};

// Must name every member of `View`, with its array length, since the row total is checked against
// the size of the record. A member added to the block needs an entry here, and its place in the
// list sets its place in the copied rows.
const std::vector<Field>& view_fields() {
  static const std::vector<Field> fields = {
      {"view_proj", FieldKind::Mat4, 1, offsetof(View, view_proj)},
      {"eye", FieldKind::Vec4, 1, offsetof(View, eye)},
      {"sun_dir", FieldKind::Vec4, 1, offsetof(View, sun_dir)},
      {"sun_color", FieldKind::Vec4, 1, offsetof(View, sun_color)},
      {"ambient", FieldKind::Vec4, 1, offsetof(View, ambient)},
      {"fog_color", FieldKind::Vec4, 1, offsetof(View, fog_color)},
      {"params", FieldKind::Vec4, 1, offsetof(View, params)},
      {"ground_light", FieldKind::Vec4, 1, offsetof(View, ground_light)},
      {"shade", FieldKind::Vec4, 1, offsetof(View, shade)},
      {"light", FieldKind::Vec4, 1, offsetof(View, light)},
      {"rim_tint", FieldKind::Vec4, 1, offsetof(View, rim_tint)},
      {"through_tint", FieldKind::Vec4, 1, offsetof(View, through_tint)},
      {"bounce_tint", FieldKind::Vec4, 1, offsetof(View, bounce_tint)},
      {"foliage", FieldKind::Vec4, 1, offsetof(View, foliage)},
      {"foliage_to", FieldKind::Vec4, 1, offsetof(View, foliage_to)},
      {"floor_green", FieldKind::Vec4, 1, offsetof(View, floor_green)},
      {"shadow", FieldKind::Vec4, 1, offsetof(View, shadow)},
      {"reach", FieldKind::Vec4, 1, offsetof(View, reach)},
      {"origin", FieldKind::Vec4, 1, offsetof(View, origin)},
      {"cloud_mask", FieldKind::Vec4, 1, offsetof(View, cloud_mask)},
      {"cascade_mats", FieldKind::Mat4, 3, offsetof(View, cascade_mats)},
      {"cascades", FieldKind::Vec4, 3, offsetof(View, cascades)},
      {"sky_horizon", FieldKind::Vec4, 1, offsetof(View, sky_horizon)},
      {"sky_zenith", FieldKind::Vec4, 1, offsetof(View, sky_zenith)},
      {"sky_twilight", FieldKind::Vec4, 1, offsetof(View, sky_twilight)},
      {"sky_shape", FieldKind::Vec4, 1, offsetof(View, sky_shape)},
      {"sky_sun", FieldKind::Vec4, 1, offsetof(View, sky_sun)},
      {"sunward", FieldKind::Vec4, 1, offsetof(View, sunward)},
      {"haze", FieldKind::Vec4, 1, offsetof(View, haze)},
      {"haze_lie", FieldKind::Vec4, 1, offsetof(View, haze_lie)},
      {"mist", FieldKind::Vec4, 1, offsetof(View, mist)},
      {"mist_shape", FieldKind::Vec4, 1, offsetof(View, mist_shape)},
      {"valley", FieldKind::Vec4, 1, offsetof(View, valley)},
      {"valley_look", FieldKind::Vec4, 1, offsetof(View, valley_look)},
      {"cloud_form", FieldKind::Vec4, 1, offsetof(View, cloud_form)},
      {"cloud_slab", FieldKind::Vec4, 1, offsetof(View, cloud_slab)},
      {"cloud_drift", FieldKind::Vec4, 1, offsetof(View, cloud_drift)},
      {"cloud_life", FieldKind::Vec4, 1, offsetof(View, cloud_life)},
      {"cloud_light", FieldKind::Vec4, 1, offsetof(View, cloud_light)},
      {"cloud_light_dir", FieldKind::Vec4, 1, offsetof(View, cloud_light_dir)},
      {"cloud_amb_top", FieldKind::Vec4, 1, offsetof(View, cloud_amb_top)},
      {"cloud_amb_base", FieldKind::Vec4, 1, offsetof(View, cloud_amb_base)},
      {"sky_glow", FieldKind::Vec4, 1, offsetof(View, sky_glow)},
      {"sky_moon", FieldKind::Vec4, 1, offsetof(View, sky_moon)},
      {"sky_disc", FieldKind::Vec4, 1, offsetof(View, sky_disc)},
      {"mood_sun", FieldKind::Vec4, 1, offsetof(View, mood_sun)},
      {"mood_sky", FieldKind::Vec4, 1, offsetof(View, mood_sky)},
      {"mood_ground", FieldKind::Vec4, 1, offsetof(View, mood_ground)},
      {"mood_shade", FieldKind::Vec4, 1, offsetof(View, mood_shade)},
      {"mood_foliage", FieldKind::Vec4, 1, offsetof(View, mood_foliage)},
      {"mood_leaf_to", FieldKind::Vec4, 1, offsetof(View, mood_leaf_to)},
      {"mood_turf", FieldKind::Vec4, 1, offsetof(View, mood_turf)},
      {"mood_earth", FieldKind::Vec4, 1, offsetof(View, mood_earth)},
      {"mood_floor", FieldKind::Vec4, 1, offsetof(View, mood_floor)},
      {"mood_bounce", FieldKind::Vec4, 1, offsetof(View, mood_bounce)},
      {"mood_water", FieldKind::Vec4, 1, offsetof(View, mood_water)},
      {"mood_shallow", FieldKind::Vec4, 1, offsetof(View, mood_shallow)},
      {"mood_grade", FieldKind::Vec4, 1, offsetof(View, mood_grade)},
      {"mood_grade2", FieldKind::Vec4, 1, offsetof(View, mood_grade2)},
      {"mood_grade3", FieldKind::Vec4, 1, offsetof(View, mood_grade3)},
      {"sun_rays", FieldKind::Vec4, 1, offsetof(View, sun_rays)},
      {"cloud_weather", FieldKind::Vec4, 1, offsetof(View, cloud_weather)},
      {"storm", FieldKind::Vec4, 1, offsetof(View, storm)},
      {"storm_dir", FieldKind::Vec4, 1, offsetof(View, storm_dir)},
      {"storm_h", FieldKind::Vec4, 1, offsetof(View, storm_h)},
      {"storm_dark", FieldKind::Vec4, 1, offsetof(View, storm_dark)},
      {"weather", FieldKind::Vec4, 1, offsetof(View, weather)},
      {"flash", FieldKind::Vec4, 1, offsetof(View, flash)},
      {"storm_flash", FieldKind::Vec4, 1, offsetof(View, storm_flash)},
      {"cloud_veil", FieldKind::Vec4, 1, offsetof(View, cloud_veil)},
      {"cloud_veil_top", FieldKind::Vec4, 1, offsetof(View, cloud_veil_top)},
      {"snow", FieldKind::Vec4, 1, offsetof(View, snow)},
      {"trail", FieldKind::Vec4, 1, offsetof(View, trail)},
      {"terrain_sun", FieldKind::Vec4, 1, offsetof(View, terrain_sun)},
      {"terrain_sun2", FieldKind::Vec4, 1, offsetof(View, terrain_sun2)},
      {"terrain_fill", FieldKind::Vec4, 4, offsetof(View, terrain_fill)},
      {"windows", FieldKind::Vec4, 1, offsetof(View, windows)},
      {"windows2", FieldKind::Vec4, 1, offsetof(View, windows2)},
      {"lamps", FieldKind::Vec4, 8, offsetof(View, lamps)},
      {"lamp_colors", FieldKind::Vec4, 8, offsetof(View, lamp_colors)},
      {"terrain_sun3", FieldKind::Vec4, 1, offsetof(View, terrain_sun3)},
      {"wake", FieldKind::Vec4, 1, offsetof(View, wake)},
      {"prev_view_proj", FieldKind::Mat4, 1, offsetof(View, prev_view_proj)},
      {"inv_view_proj", FieldKind::Mat4, 1, offsetof(View, inv_view_proj)},
      {"motion", FieldKind::Vec4, 1, offsetof(View, motion)},
      {"picture", FieldKind::Vec4, 1, offsetof(View, picture)},
      {"shelter_n", FieldKind::Vec4, 1, offsetof(View, shelter_n)},
      {"shelter", FieldKind::Vec4, 64, offsetof(View, shelter)},
  };
  return fields;
}

// The counterpart for `Indoors`. `count` and `index` are unsigned vectors and are copied as they
// are, while the float fields go through `floatBitsToUint`.
const std::vector<Field>& indoors_fields() {
  static const std::vector<Field> fields = {
      {"count", FieldKind::UVec4, 1, offsetof(Indoors, count)},
      {"day", FieldKind::Vec4, 1, offsetof(Indoors, day)},
      {"dim", FieldKind::Vec4, 1, offsetof(Indoors, dim)},
      {"place", FieldKind::Vec4, 8, offsetof(Indoors, place)},
      {"reach", FieldKind::Vec4, 8, offsetof(Indoors, reach)},
      {"span", FieldKind::Vec4, 8, offsetof(Indoors, span)},
      {"index", FieldKind::UVec4, 8, offsetof(Indoors, index)},
      {"room", FieldKind::Vec4, 48, offsetof(Indoors, room)},
      {"room_y", FieldKind::Vec4, 48, offsetof(Indoors, room_y)},
      {"open_at", FieldKind::Vec4, 48, offsetof(Indoors, open_at)},
      {"open_dir", FieldKind::Vec4, 48, offsetof(Indoors, open_dir)},
      {"flame_at", FieldKind::Vec4, 32, offsetof(Indoors, flame_at)},
      {"flame_col", FieldKind::Vec4, 32, offsetof(Indoors, flame_col)},
  };
  return fields;
}

// A shader that copies every field of `block` into the storage buffer, 16 bytes a row, in the order of
// `fields`: with the shader's block laid out as the C++ record, the rows are the record's bytes.
std::string copy_fields_main(std::string_view block, const std::vector<Field>& fields) {
  // `k` runs on through all fields, so the rows are packed in list order with no gaps between
  // fields.
  std::string main =
      "layout(local_size_x = 1) in;\n"
      "layout(std430, set = 1, binding = 0) buffer Rows { uvec4 rows[]; };\n"
      "void main() {\n  uint k = 0u;\n";
  // Arrays are copied in loops: unrolled, the shader of `Indoors` takes lavapipe half a minute to build.
  for (const Field& f : fields) {
    const std::string name =
        f.count == 1 ? fmt::format("{}.{}", block, f.name) : fmt::format("{}.{}[j]", block, f.name);
    std::string copy;
    switch (f.kind) {
      case FieldKind::Vec4:
        copy = fmt::format("rows[k++] = floatBitsToUint({});", name);
        break;
      case FieldKind::UVec4:
        copy = fmt::format("rows[k++] = {};", name);
        break;
      case FieldKind::Mat4:
        // GLSL indexes a matrix by column, so this writes four columns of 16 bytes, the order in
        // which std140 stores them.
        copy = fmt::format("for (int c = 0; c < 4; ++c) rows[k++] = floatBitsToUint({}[c]);", name);
        break;
    }
    // For `eye` this gives one plain statement; for `cascades` it gives a loop of j up to 3 over
    // `view.cascades[j]`. The doubled braces are how fmt writes a single one.
    main += f.count == 1 ? fmt::format("  {}\n", copy)
                         : fmt::format("  for (uint j = 0u; j < {}u; ++j) {{ {} }}\n", f.count, copy);
  }
  return main + "}\n";
}

template <class Block>
void expect_fields_read_back(const std::vector<Field>& fields, const std::vector<std::uint32_t>& written,
                             const std::vector<std::uint32_t>& read) {
  // Guards the indexing below: an empty read-back stops here instead of being read past its end.
  ASSERT_THAT(read, SizeIs(sizeof(Block) / 4));
  std::size_t row = 0;
  for (const Field& f : fields) {
    const std::size_t rows = f.count * (f.kind == FieldKind::Mat4 ? 4 : 1);
    // The shader wrote the field's rows in turn; the C++ record has them at the field's offset.
    for (std::size_t w = 0; w < rows * 4; ++w) {
      // `row` counts in list order and `offset` in the C++ layout. `eye`, after one matrix, is
      // read from row 4, words 16 to 19, and must hold the words the record has from its own
      // offset on. A member that sits elsewhere in the shader's block returns other numbers, and
      // the message names it.
      EXPECT_EQ(read[row * 4 + w], written[f.offset / 4 + w]) << f.name << " word " << w;
    }
    row += rows;
  }
  // Catches a member left out of the list, or one with a wrong count, which the loop alone would
  // not notice.
  EXPECT_EQ(row * 16, sizeof(Block));
}

// Distinct words: each word's value is its own index, as a float (its bits for the unsigned fields).
template <class Block>
std::vector<std::uint32_t> numbered_words(Block& block) {
  std::vector<std::uint32_t> words(sizeof(Block) / 4);
  // The added half keeps word 0 from being zero, so a row the shader failed to write, still zero
  // from the upload, cannot pass for a correct one. The unsigned fields simply receive the bits of
  // these floats.
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = bits(static_cast<float>(i) + 0.5f);
  // The byte-wise copy that follows is defined only for trivially copyable types.
  static_assert(std::is_trivially_copyable_v<Block>);
  std::memcpy(static_cast<void*>(&block), words.data(), sizeof(Block));
  return words;
}

TEST(ShaderBlocks, ViewWrittenFromCppReadsBackFieldByFieldInAShader) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  View view;
  const std::vector<std::uint32_t> written = numbered_words(view);
  // The storage starts as zeros and is as large as the block. A single invocation copies the whole
  // record, so one workgroup is enough.
  const std::vector<std::uint32_t> read = run_compute(gpu, {}, copy_fields_main("view", view_fields()),
                                                      std::vector<std::uint32_t>(kViewBytes / 4), 1, view);
  expect_fields_read_back<View>(view_fields(), written, read);
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

TEST(ShaderBlocks, IndoorsWrittenFromCppReadsBackFieldByFieldInAShader) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  Indoors indoors;
  const std::vector<std::uint32_t> written = numbered_words(indoors);
  // The view stays at its defaults here, as the generated shader reads only `indoors`.
  const std::vector<std::uint32_t> read = run_compute(gpu, {}, copy_fields_main("indoors", indoors_fields()),
                                                      std::vector<std::uint32_t>(kIndoorsBytes / 4), 1, {}, indoors);
  expect_fields_read_back<Indoors>(indoors_fields(), written, read);
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

// A scene shader's use of group 0: the view block in both stages, the shadow maps through the comparison
// sampler, a texel load and the indoor block.
constexpr std::string_view kSceneUse = R"(
#ifdef OV_VERTEX
void main() {
  vec2 p = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  gl_Position = view.view_proj * vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef OV_FRAGMENT
layout(location = 0) out vec4 colour;
void main() {
  float lit = texture(sampler2DArrayShadow(shadow_map, shadow_cmp), vec4(0.5, 0.5, 1.0, 0.5));
  vec4 ao = texelFetch(sampler2D(ao_tex, shadow_point), ivec2(0), 0);
  vec4 trail = texelFetch(sampler2D(trail_tex, shadow_point), ivec2(0), 0);
  vec4 cloud = texture(sampler2D(cloud_mask_tex, cloud_mask_samp), vec2(0.5));
  colour = view.eye * lit * ao * trail * cloud + indoors.day * ov_grad_scale();
}
#endif
)";

TEST(ShaderLayouts, APipelineOfTheViewTextAgainstFrameViewRaisesNoError) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  const ov_gpu::BindGroupLayout layout = frame_view_layout(gpu.device);
  // Nothing is drawn: creating the pipeline is the test. A binding whose type or stages do not
  // agree with the shader's use of it is reported as an error at that point. The same text serves
  // both stages, each picking its `main` by macro.
  gpu.device.create_render_pipeline(
      {.label = "scene use",
       .layout = gpu.device.create_pipeline_layout({"scene use", {layout}}),
       .module = gpu.device.create_shader_module("scene use", compose_shader({kSceneUse})),
       .targets = {{ov_gpu::TextureFormat::Rgba8Unorm}}});
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

TEST(ShaderLayouts, AShadowCasterTouchingOnlyTheViewFitsTheOneBindingLayout) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  constexpr std::string_view kCaster = R"(
#ifdef OV_VERTEX
layout(location = 0) in vec3 position;
void main() { gl_Position = view.view_proj * vec4(position, 1.0); }
#endif
)";
  // The stride of 12 bytes is one vector of three floats. The pipeline has no fragment stage and
  // writes depth alone, which is why the shader has only a vertex `main`.
  gpu.device.create_render_pipeline(
      {.label = "caster",
       .layout = gpu.device.create_pipeline_layout({"caster", {shadow_caster_view_layout(gpu.device)}}),
       .module = gpu.device.create_shader_module("caster", compose_shader({kCaster})),
       .buffers = {{12, ov_gpu::VertexStepMode::Vertex, {{ov_gpu::VertexFormat::Float32x3, 0, 0}}}},
       .depth_stencil = ov_gpu::DepthStencilState{},
       .fragment = false});
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

// The lantern pieces against their formulas: per case glow, texel, normal and point in, tint and sheen out.
TEST(ShaderSnippets, LanternTintAndSheenFollowTheirFormulas) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  // The sheen depends on the eye for its reflection and on the two lights for the sky it reflects,
  // so these fields get values that differ in every channel.
  View view{};
  view.eye = {0.5f, 3.0f, 4.0f, 1.0f};
  view.ambient = {0.6f, 0.7f, 0.9f, 0.0f};
  view.ground_light = {0.2f, 0.15f, 0.1f, 0.0f};
  struct Case {
    float glow;
    std::array<float, 3> texel, n, p;
  };
  const std::vector<Case> cases = {
      {0.5f, {0.8f, 0.6f, 0.2f}, {0, 0, 1}, {0, 1, 0}},     // a window: unchanged, no sheen
      {0.74f, {0.8f, 0.6f, 0.2f}, {0, 0, 1}, {0, 1, 0}},
      {0.8f, {0.8f, 0.6f, 0.2f}, {0, 0, 1}, {0, 1, 0}},     // bright glass: dark and shining
      {1.0f, {0.03f, 0.04f, 0.02f}, {0, 0, 1}, {0.3f, 1.2f, 0.1f}},  // between glass and frame
      {1.0f, {0.01f, 0.01f, 0.01f}, {1, 0, 0}, {0, 1, 0}},  // the dark frame
      {0.9f, {0.5f, 0.5f, 0.6f}, {0.6f, 0.0f, 0.8f}, {-0.4f, 0.7f, 0.2f}},
      {0.9f, {0.9f, 0.3f, 0.1f}, {0, 1, 0}, {1.0f, 0.0f, -1.0f}},  // facing up: the reflection rises
  };
  // Each case takes 16 words: the glow, nine words for texel, normal and point, then six for the
  // results, tint at 10 to 12 and sheen at 13 to 15. The shader uses the same stride and offsets,
  // so both sides must change together.
  std::vector<std::uint32_t> words;
  for (const Case& c : cases) {
    words.push_back(bits(c.glow));
    for (const auto* v : {&c.texel, &c.n, &c.p}) {
      for (const float f : *v) words.push_back(bits(f));
    }
    words.resize(words.size() + 6);
  }
  constexpr std::string_view kMain = R"(
layout(local_size_x = 1) in;
layout(std430, set = 1, binding = 0) buffer Words { float words[]; };
void main() {
  uint b = gl_WorkGroupID.x * 16u;
  float glow = words[b];
  vec3 texel = vec3(words[b + 1u], words[b + 2u], words[b + 3u]);
  vec3 n = vec3(words[b + 4u], words[b + 5u], words[b + 6u]);
  vec3 p = vec3(words[b + 7u], words[b + 8u], words[b + 9u]);
  vec3 tint = lantern_tint(glow, texel);
  vec3 sheen = lantern_sheen(glow, texel, n, p);
  for (uint k = 0u; k < 3u; ++k) {
    words[b + 10u + k] = tint[k];
    words[b + 13u + k] = sheen[k];
  }
}
)";
  const std::vector<std::uint32_t> got =
      run_compute(gpu, {glass_bands_snippet()}, kMain, words, static_cast<std::uint32_t>(cases.size()), view);
  ASSERT_THAT(got, SizeIs(words.size()));
  using V = std::array<float, 3>;
  const auto dot = [](V a, V b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // Weighted brightness separates glass from frame: 0.58 for the bright texel gives a share of
    // 1, 0.033 for the one in between gives about 0.17, and 0.01 for the frame gives 0.
    const float share = smoothstep(0.02f, 0.07f, dot(c.texel, {0.3f, 0.5f, 0.2f}));
    V tint = c.texel, sheen{};
    // Below 0.75 the pane counts as a window, so the tint stays the texel and the sheen zero; the
    // case of 0.74 lies just under this limit.
    if (c.glow >= 0.75f) {
      // The floor of 0.05 keeps the division below from blowing up on a nearly black texel.
      const float most = std::max({c.texel[0], c.texel[1], 0.05f});
      // Keeps the hue but fixes the brightness: texel (0.8, 0.6, 0.2) becomes (0.09, 0.045,
      // 0.0075), and with a share of 1 that is the whole tint.
      const V dark = {c.texel[0] / most * 0.09f, c.texel[1] / most * 0.06f, c.texel[2] / most * 0.03f};
      for (int k = 0; k < 3; ++k) tint[k] = c.texel[k] + (dark[k] - c.texel[k]) * share;
      // Direction from the point to the eye. For the point (0, 1, 0) it is (0.5, 2, 4) with length
      // 4.5. The eye must not lie on the point itself, or the division by the length fails.
      V v = {view.eye[0] - c.p[0], view.eye[1] - c.p[1], view.eye[2] - c.p[2]};
      const float l = std::sqrt(dot(v, v));
      for (float& f : v) f /= l;
      const float nv = dot(c.n, v);
      V r = {2.0f * nv * c.n[0] - v[0], 2.0f * nv * c.n[1] - v[1], 2.0f * nv * c.n[2] - v[2]};
      // Mirrored in an upright pane, a view from above points down: for the same point `r[1]`
      // would be -2 / 4.5, about -0.44, and is raised to 0.15. Only this component is used
      // afterwards, so `r` is not normalised again.
      r[1] = std::max(r[1], 0.15f);
      // Grows towards grazing views: 0 when looked at straight on, 1 edge-on. The absolute value
      // treats both sides of the pane alike.
      const float a = std::pow(1.0f - std::abs(nv), 4.0f);
      const float bands = glass_bands((c.p[0] + c.p[2]) * 7.0f, c.p[1] * 7.0f);
      const float up = 0.5f * r[1] + 0.5f;
      for (int k = 0; k < 3; ++k) {
        // Blends from the ground light to the ambient light as the reflection rises. `up` lies
        // between 0.575 and 1 because of the raised component above, and the last factor is 1/π,
        // the `INV_PI` of the prelude.
        const float sky = (view.ground_light[k] + (view.ambient[k] - view.ground_light[k]) * up) * 0.31830988f;
        // The share scales the whole sheen, so the dark frame gets none. On full glass the weights
        // add up to at most 0.05 + 0.3 + 0.6 = 0.95 of the sky.
        sheen[k] = sky * (0.05f + 0.3f * bands + 0.6f * a) * share;
      }
    }
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(as_float(got[i * 16 + 10 + k]), tint[k], 1e-5f) << i << " tint " << k;
      EXPECT_NEAR(as_float(got[i * 16 + 13 + k]), sheen[k], 1e-5f) << i << " sheen " << k;
    }
  }
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

// The light of lit panes against its formula: lanterns by the view's lantern strength where their glass is,
// windows by the night share inside their house's waking hours and the late share outside them, in pools
// and dimmed on the lead. Per case glow, seed, texel and point in, the light out.
TEST(ShaderSnippets, GlassGlowFollowsItsFormula) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  // `night`, `hour` and `late` reach the shader through the view's window fields, not as
  // arguments. `seed` is the value that gives a house its bedtime and its own pattern of pools.
  struct Case {
    const char* what;
    float glow, seed;
    std::array<float, 3> texel, p;
    float night, hour, late;
  };
  const std::vector<Case> cases = {
      {"no glow", 0.0f, 0.3f, {0.8f, 0.6f, 0.2f}, {0.2f, 1.0f, 0.3f}, 1.0f, 20.0f, 0.5f},
      {"a glow below 0.01 is none", 0.009f, 0.3f, {0.8f, 0.6f, 0.2f}, {0.2f, 1.0f, 0.3f}, 1.0f, 20.0f, 0.5f},
      {"a lantern's glass", 1.0f, 0.3f, {0.8f, 0.6f, 0.2f}, {0.2f, 1.0f, 0.3f}, 0.0f, 12.0f, 0.0f},
      {"a lantern's dim glass", 0.8f, 0.7f, {0.05f, 0.04f, 0.02f}, {0.2f, 1.0f, 0.3f}, 0.0f, 12.0f, 0.0f},
      {"a lantern's dark frame", 0.9f, 0.7f, {0.01f, 0.01f, 0.01f}, {0.2f, 1.0f, 0.3f}, 1.0f, 20.0f, 1.0f},
      {"a window by day", 0.5f, 0.3f, {0.8f, 0.6f, 0.2f}, {0.2f, 1.0f, 0.3f}, 0.0f, 12.0f, 0.0f},
      {"a window at night, awake", 0.5f, 0.3f, {0.8f, 0.6f, 0.2f}, {0.2f, 1.0f, 0.3f}, 0.9f, 20.0f, 0.25f},
      {"a window's lead", 0.5f, 0.3f, {0.02f, 0.02f, 0.02f}, {0.6f, 0.4f, 0.1f}, 0.9f, 20.0f, 0.25f},
      {"before six, the late share", 0.5f, 0.3f, {0.8f, 0.6f, 0.2f}, {0.2f, 1.0f, 0.3f}, 0.9f, 5.9f, 0.25f},
      // bedtime 21.5 + 3.5 fract(7.31 seed + 0.17): seed 0.1 gives 21.5 + 3.5 × 0.901 = 24.65 h
      {"past its bedtime, the late share", 0.5f, 0.1f, {0.7f, 0.7f, 0.6f}, {0.1f, 0.5f, 0.2f}, 0.9f, 24.7f, 0.25f},
      {"before its bedtime", 0.5f, 0.1f, {0.7f, 0.7f, 0.6f}, {0.1f, 0.5f, 0.2f}, 0.9f, 24.6f, 0.25f},
      {"a late share of 0 darkens it", 0.5f, 0.1f, {0.7f, 0.7f, 0.6f}, {0.1f, 0.5f, 0.2f}, 0.9f, 24.7f, 0.0f},
  };
  // Again 16 words a case: eleven inputs, then the result at words 11 to 13. The night, hour and
  // late words keep their places in the stride, but the shader does not read them here.
  std::vector<std::uint32_t> words;
  for (const Case& c : cases) {
    words.push_back(bits(c.glow));
    words.push_back(bits(c.seed));
    for (const auto* v : {&c.texel, &c.p}) {
      for (const float f : *v) words.push_back(bits(f));
    }
    words.push_back(bits(c.night));
    words.push_back(bits(c.hour));
    words.push_back(bits(c.late));
    words.resize(words.size() + 5);
  }
  constexpr std::string_view kMain = R"(
layout(local_size_x = 1) in;
layout(std430, set = 1, binding = 0) buffer Words { float words[]; };
void main() {
  uint b = gl_WorkGroupID.x * 16u;
  vec3 texel = vec3(words[b + 2u], words[b + 3u], words[b + 4u]);
  vec3 p = vec3(words[b + 5u], words[b + 6u], words[b + 7u]);
  vec3 glow = glass_glow(words[b], words[b + 1u], texel, p);
  for (uint k = 0u; k < 3u; ++k) words[b + 11u + k] = glow[k];
}
)";
  using V = std::array<float, 3>;
  const auto dot = [](V a, V b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  // Gives a repeatable number in [0, 1) from a grid point by keeping the fraction of a strongly
  // scaled sine.
  const auto kit_hash = [](float x, float y) {
    const float v = std::sin(x * 127.1f + y * 311.7f) * 43758.5453f;
    return v - std::floor(v);
  };
  // Blends the hashes of the four surrounding grid points with smoothed weights. At a grid point
  // both weights are 0 and the result is that point's hash, so neighbouring cells join without a
  // step.
  const auto kit_noise = [&](float x, float y) {
    const float ix = std::floor(x), iy = std::floor(y);
    const float fx = x - ix, fy = y - iy;
    const float ux = fx * fx * (3.0f - 2.0f * fx), uy = fy * fy * (3.0f - 2.0f * fy);
    const float a = kit_hash(ix, iy) + (kit_hash(ix + 1, iy) - kit_hash(ix, iy)) * ux;
    const float b = kit_hash(ix, iy + 1) + (kit_hash(ix + 1, iy + 1) - kit_hash(ix, iy + 1)) * ux;
    return a + (b - a) * uy;
  };
  // Each case runs alone, under a view holding its own pane values.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    View view{};
    // By component: night share, unused, hour, lantern strength. The late share is the first
    // component of `windows2`.
    view.windows = {c.night, 0.0f, c.hour, 0.8f};
    view.windows2 = {c.late, 0.0f, 0.0f, 0.0f};
    view.cloud_drift = {3.0f, -2.0f, 0.0f, 0.0f};
    // The slice holds one case, and the single workgroup has index 0, so the shader's base is 0
    // and the results are again at words 11 to 13.
    std::vector<std::uint32_t> one(words.begin() + static_cast<std::ptrdiff_t>(i * 16),
                                   words.begin() + static_cast<std::ptrdiff_t>(i * 16 + 16));
    const std::vector<std::uint32_t> got = run_compute(gpu, {kit_noise_snippet(), glass_glow_snippet()}, kMain, one, 1, view);
    ASSERT_THAT(got, SizeIs(16)) << c.what;
    const V kGlow = {2.0f, 0.8f, 0.18f};
    const float lum = dot(c.texel, {0.3f, 0.5f, 0.2f});
    V want{};
    float tolerance = 1e-5f;
    if (c.glow < 0.01f) {
    } else if (c.glow >= 0.75f) {
      const float most = std::max({c.texel[0], c.texel[1], 0.05f});
      for (int k = 0; k < 3; ++k) {
        // A lantern ignores night and hour. For texel (0.8, 0.6, 0.2) the red channel is 2 × 1.35
        // × 0.8 × 1 × (0.55 + 0.45) = 2.16, while the dark frame has a smoothstep of 0 and gives
        // no light.
        want[k] = kGlow[k] * 1.35f * view.windows[3] * smoothstep(0.02f, 0.07f, lum) * (0.55f + 0.45f * c.texel[k] / most);
      }
    } else {
      const float turn = 7.31f * c.seed + 0.17f;
      // Lies between 21.5 and 25, so an hour past midnight can still be before bedtime when it is
      // given as 24 and more. Seed 0.3 gives 21.5 + 3.5 × 0.363, about 22.8, so 20 is awake.
      const float bedtime = 21.5f + 3.5f * (turn - std::floor(turn));
      const bool awake = c.hour >= 6.0f && c.hour < bedtime;
      // With a night share of 0.9 and a late share of 0.25, the window gets 0.9 while awake and
      // 0.225 outside those hours. By day the night share of 0 makes both vanish, and `want` stays
      // zero.
      const float share = c.night * (awake ? 1.0f : c.late);
      if (share >= 0.001f) {
        const float wx = c.p[0] + view.cloud_drift[0], wy = c.p[1], wz = c.p[2] + view.cloud_drift[1];
        // Slants the two noise axes across all three directions, so the pattern varies along walls
        // of either orientation. For the point (0.2, 1, 0.3) the drift gives x = 3.2 and z = -1.7,
        // hence ax = 1.993 and ay = -0.103.
        const float ax = wx + 0.71f * wz, ay = 1.3f * wy + 0.43f * wz - 0.21f * wx;
        // The seed shifts the noise, so two windows at the same place but with different seeds
        // have different pools.
        const float pool = 0.3f + 0.75f * kit_noise(ax * 1.6f + 37.0f * c.seed, ay * 1.6f + 37.0f * c.seed);
        // 1 on texels darker than 0.03 and 0 from 0.06 upwards; full lead leaves 15 percent of the
        // light.
        const float lead = 1.0f - smoothstep(0.03f, 0.06f, lum);
        for (int k = 0; k < 3; ++k) {
          // The square deepens the dark parts of the pools, and the lower bound of 0.15 holds them
          // up once `pool` falls below about 0.39.
          want[k] = kGlow[k] * share * std::clamp(pool * pool, 0.15f, 1.3f) * (1.0f - 0.85f * lead);
        }
        // The hash's sine of a few hundred radians differs in its last bits between the GPU and the CPU.
        tolerance = 0.02f * want[0];
      }
    }
    // Red is the strongest channel of the glow, so the tolerance taken from it is wide enough for
    // green and blue. Cases that expect darkness keep the tight limit of 1e-5.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(as_float(got[11 + k]), want[k], tolerance) << c.what << " " << k;
  }
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

}  // namespace
}  // namespace ov_render
