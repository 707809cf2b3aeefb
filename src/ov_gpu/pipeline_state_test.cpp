// The fixed-function state of pipelines and samplers: blending, write masks, depth bias, comparison samplers,
// the two- and one-channel formats and the packed vertex formats.
#include "ov_gpu/command.hpp"
#include "ov_gpu/internal/core.hpp"
#include "ov_gpu/testing/lavapipe.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace ov_gpu {
namespace {

using ::testing::IsEmpty;
using ::testing::SizeIs;

// The vertex stage of a full-screen triangle at depth `depth`.
std::string full_screen_vertex(float depth = 0.5f) {
  // Vertex indices 0, 1 and 2 give p = (0, 0), (2, 0) and (0, 2), hence clip positions (-1, -1),
  // (3, -1) and (-1, 3): one triangle that covers the whole target. It needs no vertex buffer,
  // just a draw of 3. Doubled braces are literal ones to fmt; the single pair takes the depth.
  return fmt::format(R"(
#ifdef OV_VERTEX
void main() {{
  vec2 p = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  gl_Position = vec4(p * 2.0 - 1.0, {}, 1.0);
}}
#endif
)",
                     depth);
}

// A full-screen triangle writing `colour` at depth `depth`.
std::string full_screen(std::string_view colour, float depth = 0.5f) {
  // `colour` is pasted in as a GLSL expression. The vertex text goes in as an argument, so fmt
  // does not scan its braces a second time.
  return fmt::format(R"({}
#ifdef OV_FRAGMENT
layout(location = 0) out vec4 colour;
void main() {{ colour = {}; }}
#endif
)",
                     full_screen_vertex(depth), colour);
}

// `RenderAttachment` lets a pass draw into the texture and `CopySrc` lets its texels be copied out
// again, which reading the result back needs.
Texture colour_target(testing::Lavapipe& gpu, TextureFormat format, std::uint32_t width = 1) {
  return gpu.device.create_texture(
      {"target", {width, 1, 1}, 1, 1, format, TextureUsage::RenderAttachment | TextureUsage::CopySrc});
}

// Clears `target` to `clear` and draws the full-screen triangle over it once with `state`.
void draw_over(testing::Lavapipe& gpu, const Texture& target, Color clear, const ColorTargetState& state,
               std::string_view colour) {
  // The target's format, blending and write mask belong to the pipeline's description, so each
  // call builds one for its `state`. The format in that state has to be the format of `target`.
  RenderPipeline pipeline = gpu.device.create_render_pipeline(
      {.label = "over",
       .layout = gpu.device.create_pipeline_layout({"empty", {}}),
       .module = gpu.device.create_shader_module("over", full_screen(colour)),
       .targets = {state}});
  CommandEncoder encoder = gpu.device.create_command_encoder("over");
  {
    // The block destroys `pass` before `encoder.finish()` runs, so that no pass is still open on
    // the encoder when it is finished.
    RenderPass pass = encoder.begin_render_pass(
        {.label = "over", .color_attachments = {{target.create_view(), LoadOp::Clear, StoreOp::Store, clear}}});
    pass.set_pipeline(pipeline);
    pass.draw(3);
  }
  gpu.queue.submit({encoder.finish()});
}

// Needs at least four bytes and takes the first four, so for a larger texture it gives the first
// texel. The channels become ints so that they compare as numbers and print as numbers when a
// check fails.
std::array<int, 4> rgba8(const std::vector<std::byte>& bytes) {
  return {int(bytes[0]), int(bytes[1]), int(bytes[2]), int(bytes[3])};
}

// Each case draws (0.25, 0.75, 0.25, 1.0) over 0.5 in all channels. Add gives 1.25 in green, which
// the unsigned format clamps to 1.0; reverse subtract gives 0.5 - 0.75 = -0.25 there, clamped to
// 0. The mask case leaves green and blue at the clear's 0.5, and alpha blending with a source
// alpha of 1.0 gives the source colour unchanged.
TEST(PipelineState, BlendOperationsAndWriteMasksGiveWebGpusResults) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  constexpr std::string_view kSource = "vec4(0.25, 0.75, 0.25, 1.0)";  // over a clear of 0.5 everywhere
  const BlendComponent add{BlendFactor::One, BlendFactor::One, BlendOperation::Add};
  const BlendComponent reverse{BlendFactor::One, BlendFactor::One, BlendOperation::ReverseSubtract};
  const BlendComponent max{BlendFactor::One, BlendFactor::One, BlendOperation::Max};
  struct Case {
    const char* name;
    ColorTargetState state;
    std::array<float, 4> expected;
  };
  const Case cases[] = {
      {"add", {TextureFormat::Rgba8Unorm, false, BlendState{add, add}}, {0.75f, 1.0f, 0.75f, 1.0f}},
      {"reverse subtract: destination minus source",
       {TextureFormat::Rgba8Unorm, false, BlendState{reverse, reverse}},
       {0.25f, 0.0f, 0.25f, 0.0f}},
      {"max", {TextureFormat::Rgba8Unorm, false, BlendState{max, max}}, {0.5f, 0.75f, 0.5f, 1.0f}},
      {"red and alpha written only",
       {TextureFormat::Rgba8Unorm, false, std::nullopt, ColorWrites::Red | ColorWrites::Alpha},
       {0.25f, 0.5f, 0.5f, 1.0f}},
      {"plain alpha blending kept", {TextureFormat::Rgba8Unorm, true}, {0.25f, 0.75f, 0.25f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Texture target = colour_target(gpu, TextureFormat::Rgba8Unorm);
    draw_over(gpu, target, {0.5, 0.5, 0.5, 0.5}, c.state, kSource);
    const auto got = rgba8(testing::read_texture(gpu, target));
    // The tolerance of one step is needed because 0.5 * 255 is 127.5, which may be stored as 127
    // or 128.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], c.expected[k] * 255.0f, 1.0) << "channel " << k;
  }
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

// Decodes 1 sign bit, 5 exponent bits with a bias of 15 and 10 mantissa bits. 0x3600 has exponent
// 13 and mantissa 512, so it is (1 + 0.5) * 2^-2 = 0.375. Exponent 31, which stands for infinities
// and NaN, has no branch of its own, so the input has to be finite.
float half_to_float(std::uint16_t h) {
  const int exponent = (h >> 10) & 31, mantissa = h & 1023;
  const float sign = (h & 0x8000) != 0 ? -1.0f : 1.0f;
  // Exponent 0 has no implied leading 1: the value is the mantissa times 2^-24, which also gives
  // zero for a mantissa of 0.
  if (exponent == 0) return sign * std::ldexp(static_cast<float>(mantissa), -24);
  return sign * std::ldexp(1.0f + static_cast<float>(mantissa) / 1024.0f, exponent - 15);
}

// The source has more channels than the targets hold, and the byte counts 2, 4 and 2 show that a
// texel stores no more than its own channels. 0.375 and -2.5 are exact in half floats, which is
// why those checks compare for equality.
TEST(PipelineState, OneAndTwoChannelFormatsRenderAndReadBack) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  constexpr std::string_view kSource = "vec4(0.375, -2.5, 7.0, 1.0)";
  {
    Texture target = colour_target(gpu, TextureFormat::R16Float);
    draw_over(gpu, target, {}, {TextureFormat::R16Float}, kSource);
    const auto bytes = testing::read_texture(gpu, target);
    ASSERT_THAT(bytes, SizeIs(2));
    EXPECT_EQ(half_to_float(std::bit_cast<std::uint16_t>(std::array{bytes[0], bytes[1]})), 0.375f);
  }
  {
    Texture target = colour_target(gpu, TextureFormat::Rg16Float);
    draw_over(gpu, target, {}, {TextureFormat::Rg16Float}, kSource);
    const auto bytes = testing::read_texture(gpu, target);
    ASSERT_THAT(bytes, SizeIs(4));
    EXPECT_EQ(half_to_float(std::bit_cast<std::uint16_t>(std::array{bytes[0], bytes[1]})), 0.375f);
    EXPECT_EQ(half_to_float(std::bit_cast<std::uint16_t>(std::array{bytes[2], bytes[3]})), -2.5f);
  }
  {
    Texture target = colour_target(gpu, TextureFormat::Rg8Unorm);
    draw_over(gpu, target, {}, {TextureFormat::Rg8Unorm}, kSource);
    const auto bytes = testing::read_texture(gpu, target);
    ASSERT_THAT(bytes, SizeIs(2));
    // 0.375 * 255 is 95.6, so either 95 or 96 is accepted.
    EXPECT_NEAR(int(bytes[0]), 0.375 * 255, 1.0);
    EXPECT_EQ(int(bytes[1]), 0) << "unsigned normalised clamps below 0";
  }
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

// Depth 0.5 everywhere, then a second triangle at the same depth that passes a less test only when its bias
// brings it nearer than what is there.
TEST(PipelineState, DepthBiasMovesATriangleInFrontOfItsTwinAtTheSameDepth) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  PipelineLayout empty = gpu.device.create_pipeline_layout({"empty", {}});
  auto pipeline = [&](std::string_view colour, CompareFunction compare, std::int32_t bias) {
    return gpu.device.create_render_pipeline(
        {.label = "biased",
         .layout = empty,
         .module = gpu.device.create_shader_module("biased", full_screen(colour)),
         .depth_stencil = DepthStencilState{TextureFormat::Depth32Float, true, compare, bias},
         .targets = {{TextureFormat::Rgba8Unorm}}});
  };
  // With `Always` and no bias the first triangle is drawn whatever the depth clear holds, and it
  // leaves exactly 0.5 for its twin to be tested against.
  const RenderPipeline first = pipeline("vec4(1.0, 0.0, 0.0, 1.0)", CompareFunction::Always, 0);
  // The colour after the first triangle and its twin of bias `bias`.
  auto after_twin = [&](std::int32_t bias) {
    // Colour and depth targets are made anew in each call, so the run with one bias starts from
    // the same clears as the run with the other.
    Texture target = colour_target(gpu, TextureFormat::Rgba8Unorm);
    Texture depth = gpu.device.create_texture(
        {"depth", {1, 1, 1}, 1, 1, TextureFormat::Depth32Float, TextureUsage::RenderAttachment});
    CommandEncoder encoder = gpu.device.create_command_encoder("bias");
    {
      RenderPass pass = encoder.begin_render_pass(
          {.label = "bias",
           .color_attachments = {{target.create_view(), LoadOp::Clear, StoreOp::Store, {}}},
           .depth_stencil_attachment = RenderPassDepthStencilAttachment{depth.create_view(), LoadOp::Clear,
                                                                         StoreOp::Store, 1.0f}});
      pass.set_pipeline(first);
      pass.draw(3);
      // The pipeline here is a temporary whose handle is gone before the draw is recorded, so the
      // recording itself has to keep alive what it needs until the submit.
      pass.set_pipeline(pipeline("vec4(0.0, 0.0, 1.0, 1.0)", CompareFunction::Less, bias));
      pass.draw(3);
    }
    gpu.queue.submit({encoder.finish()});
    return rgba8(testing::read_texture(gpu, target));
  };
  // 0.5 < 0.5 fails, so red stays. A bias counts in the smallest steps of the depth format at the
  // triangle's depth: for 32-bit floats at 0.5 a step is 2^-24, and -1000 steps give about
  // 0.49994, which is less than the stored 0.5.
  EXPECT_EQ(after_twin(0), (std::array<int, 4>{255, 0, 0, 255})) << "the unbiased twin fails the test";
  EXPECT_EQ(after_twin(-1000), (std::array<int, 4>{0, 0, 255, 255})) << "the biased twin passes";
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

// Pipelines that differ only in their depth writes and test share one Vulkan pipeline, and each draws with
// its own: over a clear depth of 1, a writer with no test draws its 0.5 and keeps it, while an equal-test
// pipeline of the same text draws nothing.
TEST(PipelineState, PipelinesDifferingInDepthStateShareOnePipelineAndKeepTheirOwnTest) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  PipelineLayout empty = gpu.device.create_pipeline_layout({"empty", {}});
  const ShaderModule half = gpu.device.create_shader_module("half", full_screen("vec4(1.0, 0.0, 0.0, 1.0)"));
  auto pipeline = [&](const ShaderModule& module, bool writes, CompareFunction compare) {
    return gpu.device.create_render_pipeline({.label = "depth state",
                                              .layout = empty,
                                              .module = module,
                                              .depth_stencil = DepthStencilState{TextureFormat::Depth32Float,
                                                                                 writes, compare},
                                              .targets = {{TextureFormat::Rgba8Unorm}}});
  };
  const RenderPipeline writer = pipeline(half, true, CompareFunction::Always);
  const RenderPipeline on_equal = pipeline(half, false, CompareFunction::Equal);
  // Comparing the Vulkan handles shows the sharing directly. These two differ in both depth writes
  // and compare function, so sharing requires that state to be set while commands are recorded and
  // not fixed in the Vulkan pipeline.
  EXPECT_EQ(writer.impl()->pipeline, on_equal.impl()->pipeline);
  const ShaderModule other = gpu.device.create_shader_module("other", full_screen("vec4(0.0, 0.0, 1.0, 1.0)"));
  // The counter-check: the same depth state with other shader text must give another Vulkan
  // pipeline, or the equality above would prove little. This pipeline is a temporary and is gone
  // before `live` is counted.
  EXPECT_NE(pipeline(other, true, CompareFunction::Always).impl()->pipeline, writer.impl()->pipeline);
  const std::int64_t live = gpu.device.live_objects();
  {
    const RenderPipeline again = pipeline(half, true, CompareFunction::Less);
    EXPECT_EQ(again.impl()->pipeline, writer.impl()->pipeline);
    // `again` shares the writer's Vulkan handle and still counts as one object; when the block
    // ends, the count has to fall back to `live`.
    EXPECT_EQ(gpu.device.live_objects(), live + 1) << "each pipeline counts as an object";
  }
  EXPECT_EQ(gpu.device.live_objects(), live);

  // The colour and depth after `draws` over a clear of green at depth 1.
  auto after = [&](std::initializer_list<const RenderPipeline*> draws) {
    Texture target = colour_target(gpu, TextureFormat::Rgba8Unorm);
    Texture depth = gpu.device.create_texture({"depth", {1, 1, 1}, 1, 1, TextureFormat::Depth32Float,
                                               TextureUsage::RenderAttachment | TextureUsage::CopySrc});
    CommandEncoder encoder = gpu.device.create_command_encoder("depth state");
    {
      RenderPass pass = encoder.begin_render_pass(
          {.label = "depth state",
           .color_attachments = {{target.create_view(), LoadOp::Clear, StoreOp::Store, {0, 1, 0, 1}}},
           .depth_stencil_attachment = RenderPassDepthStencilAttachment{depth.create_view(), LoadOp::Clear,
                                                                         StoreOp::Store, 1.0f}});
      // The pipelines are drawn in list order within one pass, so each sees the depth its
      // predecessors left and has to bring its own depth state with it.
      for (const RenderPipeline* draw : draws) {
        pass.set_pipeline(*draw);
        pass.draw(3);
      }
    }
    gpu.queue.submit({encoder.finish()});
    // The depth target is a single texel of 32-bit float, so its bytes hold one float. `memcpy`
    // moves it out without reading a byte buffer through a float pointer.
    const std::vector<std::byte> bytes = testing::read_texture(gpu, depth);
    float stored = 0.0f;
    std::memcpy(&stored, bytes.data(), sizeof(stored));
    return std::pair{rgba8(testing::read_texture(gpu, target)), stored};
  };
  using Result = std::pair<std::array<int, 4>, float>;
  EXPECT_EQ(after({&on_equal}), (Result{{0, 255, 0, 255}, 1.0f})) << "0.5 is not equal to the clear";
  EXPECT_EQ(after({&writer}), (Result{{255, 0, 0, 255}, 0.5f}));
  // The first equal test compares 0.5 with the clear of 1.0 and fails, the writer stores 0.5, and
  // the last equal test passes and draws the same red. Had the writer kept the `Equal` of the
  // pipeline before it, nothing would pass and the result would be green at depth 1.0.
  EXPECT_EQ(after({&on_equal, &writer, &on_equal}), (Result{{255, 0, 0, 255}, 0.5f}));
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

// A pipeline without colour targets runs a fragment stage only when asked: a caster that discards the left
// half of a 4 × 1 depth target leaves the clear there, while its twin without the stage writes every texel.
TEST(PipelineState, ADepthOnlyPipelineRunsItsFragmentStageOnlyWhenAsked) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  // Texel centres lie at x = 0.5, 1.5, 2.5 and 3.5, so the discard takes the first two. This part
  // is joined with `+` and not passed through fmt, so its braces are single.
  const std::string source = full_screen_vertex(0.25f) + R"(
#ifdef OV_FRAGMENT
void main() {
  if (gl_FragCoord.x < 2.0) discard;
}
#endif
)";
  auto depths_after = [&](bool depth_fragment) {
    // Both runs use the same text, and neither names a colour target; `depth_fragment` alone
    // decides whether the discard takes part.
    RenderPipeline caster = gpu.device.create_render_pipeline(
        {.label = "caster",
         .layout = gpu.device.create_pipeline_layout({"empty", {}}),
         .module = gpu.device.create_shader_module("caster", source),
         .depth_stencil = DepthStencilState{TextureFormat::Depth32Float, true, CompareFunction::Less},
         .depth_fragment = depth_fragment});
    Texture depth = gpu.device.create_texture({"depth", {4, 1, 1}, 1, 1, TextureFormat::Depth32Float,
                                               TextureUsage::RenderAttachment | TextureUsage::CopySrc});
    CommandEncoder encoder = gpu.device.create_command_encoder("caster");
    {
      RenderPass pass = encoder.begin_render_pass(
          {.label = "caster",
           .depth_stencil_attachment =
               RenderPassDepthStencilAttachment{depth.create_view(), LoadOp::Clear, StoreOp::Store, 1.0f}});
      pass.set_pipeline(caster);
      pass.draw(3);
    }
    gpu.queue.submit({encoder.finish()});
    const std::vector<std::byte> bytes = testing::read_texture(gpu, depth);
    std::array<float, 4> depths{};
    // A read of another size leaves the zeros in place; those match neither expectation, so the
    // test fails without copying past the end of `bytes`.
    if (bytes.size() == 16) std::memcpy(depths.data(), bytes.data(), 16);
    return depths;
  };
  EXPECT_EQ(depths_after(true), (std::array<float, 4>{1.0f, 1.0f, 0.25f, 0.25f}));
  EXPECT_EQ(depths_after(false), (std::array<float, 4>{0.25f, 0.25f, 0.25f, 0.25f}));
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

// Two layers of a depth array cleared to 0.3 and 0.7, compared against 0.5 with less-or-equal.
constexpr std::string_view kCompare = R"(
layout(local_size_x = 1) in;
layout(set = 0, binding = 0) uniform texture2DArray depths;
layout(set = 0, binding = 1) uniform samplerShadow compare;
layout(std430, set = 0, binding = 2) buffer Out { float results[]; };
void main() {
  results[0] = texture(sampler2DArrayShadow(depths, compare), vec4(0.5, 0.5, 0.0, 0.5));
  results[1] = texture(sampler2DArrayShadow(depths, compare), vec4(0.5, 0.5, 1.0, 0.5));
}
)";

// The reference stands on the left of the comparison: `LessEqual` asks whether 0.5 <= the stored
// depth. The last two components of the shader's coordinate are the layer and that reference. One
// encoder first clears the layers as attachments and then samples them, so the texture has to
// change from depth writes to shader reads between the passes.
TEST(Samplers, AComparisonSamplerComparesTheReferenceWithEachLayersDepth) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  Texture depths = gpu.device.create_texture({"depths", {4, 4, 2}, 1, 1, TextureFormat::Depth32Float,
                                              TextureUsage::RenderAttachment | TextureUsage::TextureBinding});
  CommandEncoder encoder = gpu.device.create_command_encoder("compare");
  // Each view covers one layer, so each layer gets a pass of its own with its own clear value. The
  // passes have no draws: the clear of the load op, kept by `StoreOp::Store`, is what writes the
  // depth.
  for (std::uint32_t layer = 0; layer < 2; ++layer) {
    TextureView view = depths.create_view({.dimension = TextureViewDimension::D2, .base_array_layer = layer,
                                           .array_layer_count = 1});
    RenderPass pass = encoder.begin_render_pass(
        {.label = "depth clear",
         .depth_stencil_attachment = RenderPassDepthStencilAttachment{view, LoadOp::Clear, StoreOp::Store,
                                                                       layer == 0 ? 0.3f : 0.7f}});
    pass.end();
  }
  // Linear filtering blends the comparison results of neighbouring texels, not their depths. The
  // texels of a layer all hold the same depth, so the blend is exactly 0 or 1 and the checks can
  // compare for equality.
  Sampler compare = gpu.device.create_sampler({.label = "compare",
                                               .mag_filter = FilterMode::Linear,
                                               .min_filter = FilterMode::Linear,
                                               .compare = CompareFunction::LessEqual});
  Buffer results = gpu.device.create_buffer({"results", 8, BufferUsage::Storage | BufferUsage::CopySrc});
  // Binding numbers, the array dimension and the comparison sampler type have to agree with the
  // declarations in `kCompare`; the group's view is `D2Array` for the same reason.
  BindGroupLayout layout = gpu.device.create_bind_group_layout(
      {"compare",
       {{.binding = 0, .visibility = ShaderStage::Compute, .type = BindingType::SampledTexture,
         .view_dimension = TextureViewDimension::D2Array, .sample_type = TextureSampleType::Depth},
        {.binding = 1, .visibility = ShaderStage::Compute, .type = BindingType::Sampler,
         .sampler_type = SamplerBindingType::Comparison},
        {.binding = 2, .visibility = ShaderStage::Compute, .type = BindingType::StorageBuffer}}});
  BindGroup group = gpu.device.create_bind_group(
      {"compare",
       layout,
       {{.binding = 0, .view = depths.create_view({.dimension = TextureViewDimension::D2Array})},
        {.binding = 1, .sampler = compare},
        {.binding = 2, .buffer = results}}});
  ComputePipeline pipeline = gpu.device.create_compute_pipeline(
      {"compare", gpu.device.create_pipeline_layout({"compare", {layout}}),
       gpu.device.create_shader_module("compare", std::string(kCompare))});
  {
    ComputePass pass = encoder.begin_compute_pass({"compare"});
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, group);
    pass.dispatch_workgroups(1);
  }
  gpu.queue.submit({encoder.finish()});
  const auto bytes = testing::read_buffer(gpu, results, 8);
  ASSERT_THAT(bytes, SizeIs(8));
  float got[2];
  std::memcpy(got, bytes.data(), 8);
  EXPECT_EQ(got[0], 0.0f) << "0.5 <= 0.3 fails";
  EXPECT_EQ(got[1], 1.0f) << "0.5 <= 0.7 passes";
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

// Three samplers are made and two errors expected, so the count also proves that the last one is
// accepted: an anisotropy of 4 passes when all three filters are linear. The first is refused
// because its lowest level of detail, 4, lies above its highest, 1. The indexed checks rely on
// errors being listed in the order of the calls.
TEST(Samplers, RefusedRangesAndAnisotropyRaiseOneErrorEach) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  gpu.device.create_sampler({.label = "backwards", .lod_min_clamp = 4.0f, .lod_max_clamp = 1.0f});
  gpu.device.create_sampler({.label = "anisotropic nearest", .max_anisotropy = 4});
  gpu.device.create_sampler({.label = "anisotropic linear",
                             .mag_filter = FilterMode::Linear,
                             .min_filter = FilterMode::Linear,
                             .mipmap_filter = FilterMode::Linear,
                             .max_anisotropy = 4});
  const auto errors = gpu.errors();
  ASSERT_THAT(errors, SizeIs(2));
  EXPECT_THAT(errors[0], ::testing::HasSubstr("\"backwards\""));
  EXPECT_THAT(errors[1], ::testing::HasSubstr("\"anisotropic nearest\""));
}

// Packed vertex formats as the shader sees them: one point a vertex, its attribute written out as colour.
TEST(PipelineState, PackedVertexFormatsReachTheShaderNormalised) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  struct Case {
    const char* name;
    VertexFormat format;
    std::array<std::uint8_t, 8> bytes;
    std::string_view glsl_type;
    std::array<float, 4> expected;  // as colour, after the shader's remap into [0, 1]
    std::string_view remap;
  };
  // Components of more than one byte are given low byte first: 0, 0x80 is 0x8000, and 32768 /
  // 65535 is about 0.5. Signed formats divide by the largest positive value, so 64 in `Snorm8x4`
  // reaches the shader as 64 / 127 = 0.504, and the remap gives 0.752 against the 0.75 expected.
  // The cases with four bytes leave the rest of `bytes` zero.
  const Case cases[] = {
      {"snorm8x4", VertexFormat::Snorm8x4, {127, 0x81, 0, 64}, "vec4", {1.0f, 0.0f, 0.5f, 0.75f},
       "a * 0.5 + 0.5"},
      {"uint8x4", VertexFormat::Uint8x4, {1, 2, 3, 255}, "uvec4", {1.0f / 255, 2.0f / 255, 3.0f / 255, 1.0f},
       "vec4(a) / 255.0"},
      {"unorm16x2", VertexFormat::Unorm16x2, {0xff, 0xff, 0, 0x80}, "vec2", {1.0f, 0.5f, 0.0f, 1.0f},
       "vec4(a, 0.0, 1.0)"},
      {"unorm16x4", VertexFormat::Unorm16x4, {0, 0, 0xff, 0xff, 0, 0x40, 0xff, 0xff}, "vec4",
       {0.0f, 1.0f, 0.25f, 1.0f}, "a"},
      {"snorm16x2", VertexFormat::Snorm16x2, {0x01, 0x80, 0xff, 0x7f}, "vec2", {0.0f, 1.0f, 0.0f, 1.0f},
       "vec4(a * 0.5 + 0.5, 0.0, 1.0)"},
      {"uint16x4", VertexFormat::Uint16x4, {51, 0, 0, 0, 0xff, 0, 0x66, 0}, "uvec4", {0.2f, 0.0f, 1.0f, 0.4f},
       "vec4(a) / 255.0"},
      {"uint32x2", VertexFormat::Uint32x2, {0xff, 0, 0, 0, 0x33, 0, 0, 0}, "uvec2", {1.0f, 0.2f, 0.0f, 1.0f},
       "vec4(vec2(a) / 255.0, 0.0, 1.0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // {0} becomes the attribute's GLSL type and {1} the expression that turns it into a colour.
    // The integer formats need an unsigned vector type, as they arrive without conversion to
    // float. `flat` hands the fragment stage the vertex's value without interpolation, and the
    // point of size 1 at the centre covers the single texel.
    const std::string text = fmt::format(R"(
#ifdef OV_VERTEX
layout(location = 0) in {0} a;
layout(location = 0) flat out vec4 passed;
void main() {{
  gl_Position = vec4(0.0, 0.0, 0.5, 1.0);
  gl_PointSize = 1.0;
  passed = {1};
}}
#endif
#ifdef OV_FRAGMENT
layout(location = 0) flat in vec4 passed;
layout(location = 0) out vec4 colour;
void main() {{ colour = passed; }}
#endif
)",
                                         c.glsl_type, c.remap);
    // These three formats take 8 bytes a vertex and the others 4. A new format of 8 bytes has to
    // be added here as well, or its stride would be smaller than its attribute.
    const bool wide = c.format == VertexFormat::Unorm16x4 || c.format == VertexFormat::Uint16x4 ||
                      c.format == VertexFormat::Uint32x2;
    const std::uint64_t stride = wide ? 8 : 4;
    Buffer vertices = gpu.device.create_buffer({"vertices", 8, BufferUsage::Vertex | BufferUsage::CopyDst});
    // All 8 bytes are written whatever the format, which fills the buffer exactly; the one point
    // drawn reads just the first 4 of them when the format is narrow.
    gpu.queue.write_buffer(vertices, 0, std::as_bytes(std::span(c.bytes)));
    RenderPipeline pipeline = gpu.device.create_render_pipeline(
        {.label = c.name,
         .layout = gpu.device.create_pipeline_layout({"empty", {}}),
         .module = gpu.device.create_shader_module(c.name, text),
         .buffers = {{stride, VertexStepMode::Vertex, {{c.format, 0, 0}}}},
         .topology = PrimitiveTopology::PointList,
         .targets = {{TextureFormat::Rgba8Unorm}}});
    Texture target = colour_target(gpu, TextureFormat::Rgba8Unorm);
    CommandEncoder encoder = gpu.device.create_command_encoder("points");
    {
      RenderPass pass = encoder.begin_render_pass(
          {.label = "points", .color_attachments = {{target.create_view(), LoadOp::Clear, StoreOp::Store, {}}}});
      pass.set_pipeline(pipeline);
      pass.set_vertex_buffer(0, vertices);
      pass.draw(1);
    }
    gpu.queue.submit({encoder.finish()});
    const auto got = rgba8(testing::read_texture(gpu, target));
    // The wider tolerance makes room for expected values that are themselves rounded: 0.752 * 255
    // is stored as 192, while 0.75 * 255 is 191.25.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], c.expected[k] * 255.0f, 1.5) << "channel " << k;
  }
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

}  // namespace
}  // namespace ov_gpu

namespace ov_gpu {
namespace {

// `entry` reaches the shader as a macro: "fs_red" compiles the text with `OV_ENTRY_fs_red`
// defined, which picks one of the two fragment mains. Both pipelines share module and target
// format, so a pipeline looked up without regard to its entry would show here as the wrong colour.
TEST(PipelineState, OneTextServesSeveralEntryPointsByTheirMacros) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  const ShaderModule module = gpu.device.create_shader_module("entries", R"(
#ifdef OV_VERTEX
void main() {
  vec2 p = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  gl_Position = vec4(p * 2.0 - 1.0, 0.5, 1.0);
}
#endif
#ifdef OV_FRAGMENT
layout(location = 0) out vec4 colour;
#ifdef OV_ENTRY_fs_red
void main() { colour = vec4(1.0, 0.0, 0.0, 1.0); }
#endif
#ifdef OV_ENTRY_fs_blue
void main() { colour = vec4(0.0, 0.0, 1.0, 1.0); }
#endif
#endif
)");
  for (const auto& [entry, expected] : {std::pair{"fs_red", std::array<int, 4>{255, 0, 0, 255}},
                                        std::pair{"fs_blue", std::array<int, 4>{0, 0, 255, 255}}}) {
    SCOPED_TRACE(entry);
    RenderPipeline pipeline = gpu.device.create_render_pipeline({.label = entry,
                                                                 .layout = gpu.device.create_pipeline_layout({"empty", {}}),
                                                                 .module = module,
                                                                 .entry = entry,
                                                                 .targets = {{TextureFormat::Rgba8Unorm}}});
    Texture target = colour_target(gpu, TextureFormat::Rgba8Unorm);
    CommandEncoder encoder = gpu.device.create_command_encoder("entry");
    {
      RenderPass pass = encoder.begin_render_pass(
          {.label = "entry", .color_attachments = {{target.create_view(), LoadOp::Clear, StoreOp::Store, {}}}});
      pass.set_pipeline(pipeline);
      pass.draw(3);
    }
    gpu.queue.submit({encoder.finish()});
    EXPECT_EQ(rgba8(testing::read_texture(gpu, target)), expected);
  }
  // Without an entry neither main is defined: the module does not compile.
  gpu.device.create_render_pipeline({.label = "no entry",
                                     .layout = gpu.device.create_pipeline_layout({"empty", {}}),
                                     .module = module,
                                     .targets = {{TextureFormat::Rgba8Unorm}}});
  // Errors add up over the whole test, so a count of 1 also shows that the two pipelines with an
  // entry raised none.
  EXPECT_THAT(gpu.errors(), SizeIs(1));
}

// A group made on one layout serves a pipeline made with another layout of the same entries; one of other
// entries does not.
TEST(PipelineState, GroupsFitLayoutsOfEqualEntriesNotOnlyTheSameObject) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  // Each call makes a new layout object, so `pipeline_side` and `group_side` are separate objects
  // with equal entries, while `other` differs from them in visibility alone.
  auto storage_layout = [&](ShaderStage visibility) {
    return gpu.device.create_bind_group_layout(
        {"out", {{.binding = 0, .visibility = visibility, .type = BindingType::StorageBuffer}}});
  };
  const BindGroupLayout pipeline_side = storage_layout(ShaderStage::Compute);
  const BindGroupLayout group_side = storage_layout(ShaderStage::Compute);
  const BindGroupLayout other = storage_layout(ShaderStage::Compute | ShaderStage::Fragment);
  ComputePipeline pipeline = gpu.device.create_compute_pipeline(
      {"write", gpu.device.create_pipeline_layout({"write", {pipeline_side}}),
       gpu.device.create_shader_module("write", R"(
layout(local_size_x = 1) in;
layout(std430, set = 0, binding = 0) buffer Out { uint value; };
void main() { value = 77u; }
)")});
  Buffer out = gpu.device.create_buffer({"out", 4, BufferUsage::Storage | BufferUsage::CopySrc});
  // The group is built on the layout under test while the pipeline stays the same. Creating the
  // group has to succeed in both calls; the mismatch is to be found where group and pipeline meet.
  auto dispatch_with = [&](const BindGroupLayout& layout) {
    testing::dispatch_once(gpu, pipeline, gpu.device.create_bind_group({"out", layout, {{.binding = 0, .buffer = out}}}));
  };
  dispatch_with(group_side);
  const auto bytes = testing::read_buffer(gpu, out, 4);
  ASSERT_THAT(bytes, SizeIs(4));
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data(), 4);
  // The 77 in the buffer proves that the dispatch ran, which an empty error list alone would not.
  EXPECT_EQ(value, 77u);
  EXPECT_THAT(gpu.errors(), IsEmpty());
  // The error list was seen empty just before, so the single error counted next belongs to this
  // dispatch.
  dispatch_with(other);
  const auto errors = gpu.errors();
  ASSERT_THAT(errors, SizeIs(1));
  EXPECT_THAT(errors[0], ::testing::HasSubstr("does not match the pipeline"));
}

}  // namespace
}  // namespace ov_gpu

namespace ov_gpu {
namespace {

// A box of 2 × 2 texels moves to another position and another layer, so a mix-up of x, y or layer
// would show in the bytes. The second half records three copies that must each be refused.
TEST(CopyTextureToTexture, CopiesABoxBetweenLayersAndRefusesOverlapsAndMissingUsage) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  const TextureUsage both = TextureUsage::CopySrc | TextureUsage::CopyDst;
  Texture source = gpu.device.create_texture({"source", {4, 4, 1}, 1, 1, TextureFormat::Rgba8Unorm, both});
  Texture destination = gpu.device.create_texture({"destination", {4, 4, 2}, 1, 1, TextureFormat::Rgba8Unorm, both});
  std::vector<std::uint8_t> texels(4 * 4 * 4);
  // Each byte holds its own index, 0 to 63, so a value found in the destination tells which texel
  // and channel it came from.
  for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<std::uint8_t>(i);
  // The data layout is an offset of 0, 16 bytes a row (4 texels of 4 bytes) and 4 rows a layer.
  gpu.queue.write_texture({source}, std::as_bytes(std::span(texels)), {0, 16, 4}, {4, 4, 1});
  // Zeros in both layers give the texels outside the copied box a known value for the check below.
  std::vector<std::uint8_t> zeros(4 * 4 * 4 * 2, 0);
  gpu.queue.write_texture({destination}, std::as_bytes(std::span(zeros)), {0, 16, 4}, {4, 4, 2});
  CommandEncoder encoder = gpu.device.create_command_encoder("copy");
  // Texels (1, 1) to (2, 2) of the source into layer 1 at (2, 0).
  encoder.copy_texture_to_texture({source, 0, 1, 1, 0}, {destination, 0, 2, 0, 1}, {2, 2, 1});
  gpu.queue.submit({encoder.finish()});
  const auto layer1 = testing::read_texture(gpu, destination, 1);
  ASSERT_THAT(layer1, SizeIs(64));
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      for (int k = 0; k < 4; ++k) {
        // Texel (x, y) of the box lies at (x + 2, y) in the destination and came from (x + 1, y +
        // 1). For x = y = k = 0 that is byte 8 of the layer, which must hold 20.
        EXPECT_EQ(int(layer1[(y * 4 + x + 2) * 4 + k]), ((y + 1) * 4 + (x + 1)) * 4 + k) << x << ", " << y;
      }
    }
  }
  EXPECT_EQ(int(layer1[0]), 0) << "outside the box stays";
  EXPECT_THAT(gpu.errors(), IsEmpty());

  Texture no_copy = gpu.device.create_texture(
      {"no copy", {4, 4, 1}, 1, 1, TextureFormat::Rgba8Unorm, TextureUsage::TextureBinding});
  CommandEncoder refused = gpu.device.create_command_encoder("refused");
  // The first copy reads and writes the same texels of one texture, in both layers. The second
  // takes its source from a texture without `CopySrc`. In the third the box starts at x = 3 and is
  // 2 wide, so it would end at 5 in a row of 4.
  refused.copy_texture_to_texture({destination, 0, 0, 0, 0}, {destination, 0, 0, 0, 0}, {1, 1, 2});
  refused.copy_texture_to_texture({no_copy}, {destination}, {1, 1, 1});
  refused.copy_texture_to_texture({source}, {destination, 0, 3, 0, 0}, {2, 1, 1});
  gpu.queue.submit({refused.finish()});
  EXPECT_THAT(gpu.errors(), SizeIs(3));
}

}  // namespace
}  // namespace ov_gpu

namespace ov_gpu {
namespace {

// The callback gets the span of bytes to fill, 8 long here, and counts from 0 whatever the offset
// in the buffer. Bytes 4 to 11 then hold 0x10 to 0x17.
TEST(Queue, WriteBufferWithFillsTheStagedBytesInPlace) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  Buffer buffer = gpu.device.create_buffer({"filled", 16, BufferUsage::CopyDst | BufferUsage::CopySrc});
  gpu.queue.write_buffer_with(buffer, 4, 8, [](std::span<std::byte> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::byte(0x10 + i);
  });
  const auto got = testing::read_buffer(gpu, buffer, 16);
  ASSERT_THAT(got, SizeIs(16));
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(int(got[4 + i]), 0x10 + int(i));
  // Byte 0 lies before the written range and the test has not written it, so this relies on a new
  // buffer reading as zero.
  EXPECT_EQ(int(got[0]), 0);
  bool called = false;
  // 12 + 8 = 20 passes the buffer's 16 bytes. `called` stays false only if the range is checked
  // before the callback is invoked.
  gpu.queue.write_buffer_with(buffer, 12, 8, [&](std::span<std::byte>) { called = true; });
  EXPECT_FALSE(called) << "a range past the end is refused before filling";
  EXPECT_THAT(gpu.errors(), SizeIs(1));
}

}  // namespace
}  // namespace ov_gpu

namespace ov_gpu {
namespace {

// WGSL's rule: a read past the end of an array never faults. Vulkan's robust buffer access gives a value
// from inside the buffer or zero.
TEST(RobustAccess, AReadPastTheEndOfAStorageArrayReadsAValueOfTheBufferOrZero) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  Buffer data = gpu.device.create_buffer({"data", 16, BufferUsage::Storage | BufferUsage::CopyDst});
  const std::array<std::uint32_t, 4> values = {11, 22, 33, 44};
  gpu.queue.write_buffer(data, 0, std::as_bytes(std::span(values)));
  Buffer out = gpu.device.create_buffer({"out", 4, BufferUsage::Storage | BufferUsage::CopySrc});
  BindGroupLayout layout = gpu.device.create_bind_group_layout(
      {"robust",
       {{.binding = 0, .visibility = ShaderStage::Compute, .type = BindingType::ReadOnlyStorageBuffer},
        {.binding = 1, .visibility = ShaderStage::Compute, .type = BindingType::StorageBuffer}}});
  // With one workgroup `gl_WorkGroupID.x` is 0, so the read goes to element 100000 of an array of
  // 4. The workgroup id is an input of the running shader, so the index is no constant expression
  // that could be judged at compile time.
  ComputePipeline pipeline = gpu.device.create_compute_pipeline(
      {"robust", gpu.device.create_pipeline_layout({"robust", {layout}}),
       gpu.device.create_shader_module("robust", R"(
layout(local_size_x = 1) in;
layout(std430, set = 0, binding = 0) readonly buffer Data { uint data[]; };
layout(std430, set = 0, binding = 1) buffer Out { uint result; };
void main() { result = data[100000u + gl_WorkGroupID.x]; }
)")});
  BindGroup group = gpu.device.create_bind_group(
      {"robust", layout, {{.binding = 0, .buffer = data}, {.binding = 1, .buffer = out}}});
  CommandEncoder encoder = gpu.device.create_command_encoder("robust");
  {
    ComputePass pass = encoder.begin_compute_pass({"robust"});
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, group);
    pass.dispatch_workgroups(1);
  }
  gpu.queue.submit({encoder.finish()});
  const auto bytes = testing::read_buffer(gpu, out, 4);
  ASSERT_THAT(bytes, SizeIs(4));
  std::uint32_t got = 0;
  std::memcpy(&got, bytes.data(), 4);
  // Which value comes back is left open, so each element and zero pass; anything else would have
  // come from outside `data`.
  EXPECT_THAT(got, ::testing::AnyOf(0u, 11u, 22u, 33u, 44u));
  EXPECT_THAT(gpu.errors(), IsEmpty());
  // Losses are kept apart from errors, so an empty error list would not by itself show that the
  // device outlived the read.
  EXPECT_THAT(gpu.losses(), IsEmpty());
}

}  // namespace
}  // namespace ov_gpu

namespace ov_gpu {
namespace {

// A full-screen triangle at depth 0.5 writing the depth texture's texel under it to red (white for the entry
// "white").
constexpr std::string_view kSampleDepth = R"(
#ifdef OV_FRAGMENT
layout(set = 0, binding = 0) uniform texture2D depth;
layout(set = 0, binding = 1) uniform sampler nearest;
layout(location = 0) out vec4 colour;
void main() {
  colour = vec4(texelFetch(sampler2D(depth, nearest), ivec2(gl_FragCoord.xy), 0).r, 0.0, 0.0, 1.0);
#ifdef OV_ENTRY_white
  colour = vec4(1.0);
#endif
}
#endif
)";

// Depth 0.25 on the left texel, 0.75 on the right; then one pass tests against it read-only while sampling it:
// a Greater test at 0.5 draws the left texel only (red: its sampled depth), and a Less test the right one (white).
TEST(ReadOnlyDepth, APassTestsAgainstDepthItSamples) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  // The passes need `RenderAttachment`, the sampling `TextureBinding`, and the read-back that
  // checks the depth at the end `CopySrc`.
  Texture depth = gpu.device.create_texture({"depth", {2, 1, 1}, 1, 1, TextureFormat::Depth32Float,
                                             TextureUsage::RenderAttachment | TextureUsage::TextureBinding |
                                                 TextureUsage::CopySrc});
  Texture target = colour_target(gpu, TextureFormat::Rgba8Unorm, 2);
  // `texelFetch` reads one texel without filtering, but the shader still needs a sampler to form
  // its `sampler2D`, so the layout has a second binding of the non-filtering kind.
  BindGroupLayout layout = gpu.device.create_bind_group_layout(
      {"depth",
       {{.binding = 0, .visibility = ShaderStage::Fragment, .type = BindingType::SampledTexture,
         .sample_type = TextureSampleType::Depth},
        {.binding = 1, .visibility = ShaderStage::Fragment, .type = BindingType::Sampler,
         .sampler_type = SamplerBindingType::NonFiltering}}});
  BindGroup group = gpu.device.create_bind_group(
      {"depth",
       layout,
       {{.binding = 0, .view = depth.create_view()},
        {.binding = 1, .sampler = gpu.device.create_sampler({"nearest"})}}});
  PipelineLayout sampled = gpu.device.create_pipeline_layout({"depth", {layout}});
  ShaderModule module = gpu.device.create_shader_module("sample depth", full_screen_vertex() + std::string(kSampleDepth));
  // An empty entry keeps the sampled depth as the colour, and "white" defines the macro that
  // replaces it. `writes` has to be false for a draw in a read-only pass; the last part of the
  // test passes true to see it refused.
  auto pipeline = [&](std::string entry, CompareFunction compare, bool writes) {
    return gpu.device.create_render_pipeline({.label = "read-only " + entry,
                                              .layout = sampled,
                                              .module = module,
                                              .entry = entry,
                                              .depth_stencil = DepthStencilState{.depth_write_enabled = writes,
                                                                                 .depth_compare = compare},
                                              .targets = {{TextureFormat::Rgba8Unorm}}});
  };
  // The left half at 0.25 over a clear of 0.75: a triangle covering x < 0 only.
  RenderPipeline left = gpu.device.create_render_pipeline(
      {.label = "left",
       .layout = gpu.device.create_pipeline_layout({"empty", {}}),
       .module = gpu.device.create_shader_module("left", R"(
#ifdef OV_VERTEX
const vec2 corners[3] = vec2[3](vec2(0.0, -4.0), vec2(0.0, 4.0), vec2(-4.0, 0.0));
void main() { gl_Position = vec4(corners[gl_VertexIndex], 0.25, 1.0); }
#endif
)"),
       .depth_stencil = DepthStencilState{TextureFormat::Depth32Float, true, CompareFunction::Always}});
  // The two texel centres lie at x = -0.5 and 0.5 in clip space, so the triangle of `left` covers
  // the first alone. After this pass the depth is 0.25 on the left and still the clear's 0.75 on
  // the right.
  CommandEncoder encoder = gpu.device.create_command_encoder("read-only depth");
  {
    RenderPass pass = encoder.begin_render_pass(
        {.label = "depth",
         .depth_stencil_attachment =
             RenderPassDepthStencilAttachment{depth.create_view(), LoadOp::Clear, StoreOp::Store, 0.75f}});
    pass.set_pipeline(left);
    pass.draw(3);
  }
  const RenderPipeline greater = pipeline("", CompareFunction::Greater, false);
  const RenderPipeline white = pipeline("white", CompareFunction::Less, false);
  {
    // `LoadOp::Load` keeps the depth of the first pass, and `depth_read_only` is what allows the
    // texture to be attached and bound at the same time.
    RenderPass pass = encoder.begin_render_pass(
        {.label = "tested",
         .color_attachments = {{target.create_view(), LoadOp::Clear, StoreOp::Store, {}}},
         .depth_stencil_attachment = RenderPassDepthStencilAttachment{
             .view = depth.create_view(), .depth_load_op = LoadOp::Load, .depth_read_only = true}});
    // The group is set once, before either pipeline; both pipelines are made with the layout
    // `sampled`, so it serves both draws.
    pass.set_bind_group(0, group);
    pass.set_pipeline(greater);
    pass.draw(3);
    pass.set_pipeline(white);
    pass.draw(3);
  }
  gpu.queue.submit({encoder.finish()});
  const auto colours = testing::read_texture(gpu, target);
  ASSERT_THAT(colours, SizeIs(8));
  EXPECT_NEAR(int(colours[0]), 0.25 * 255, 1.0) << "0.5 > 0.25: drawn with the sampled depth";
  EXPECT_EQ(int(colours[3]), 255);
  EXPECT_EQ(rgba8({colours.begin() + 4, colours.end()}), (std::array<int, 4>{255, 255, 255, 255}))
      << "only 0.5 < 0.75 passes";
  const auto depths = testing::read_texture(gpu, depth);
  ASSERT_THAT(depths, SizeIs(8));
  float kept[2];
  std::memcpy(kept, depths.data(), 8);
  // The tested pass may not change the depth, so both values have to equal exactly what the first
  // pass left.
  EXPECT_EQ(kept[0], 0.25f);
  EXPECT_EQ(kept[1], 0.75f);
  EXPECT_THAT(gpu.errors(), IsEmpty());

  // A pipeline that writes depth may not draw in a read-only pass; a writable attachment may not be sampled.
  CommandEncoder refused = gpu.device.create_command_encoder("refused");
  // The flag sets both the attachment and the pipeline's depth writes. With true, the writing
  // pipeline is refused, so the draw after it finds no pipeline set: two errors. With false, the
  // pipeline is accepted but the bound depth texture is also a writable attachment: the third. The
  // errors have to come from recording, as this encoder is not finished or submitted.
  for (const bool read_only : {true, false}) {
    RenderPass pass = refused.begin_render_pass(
        {.label = "refused",
         .color_attachments = {{target.create_view(), LoadOp::Clear, StoreOp::Store, {}}},
         .depth_stencil_attachment = RenderPassDepthStencilAttachment{
             .view = depth.create_view(), .depth_load_op = LoadOp::Load, .depth_read_only = read_only}});
    pass.set_bind_group(0, group);
    pass.set_pipeline(pipeline("", CompareFunction::Always, read_only));
    pass.draw(3);
  }
  EXPECT_THAT(gpu.errors(), ::testing::ElementsAre(::testing::HasSubstr("writes depth into a read-only depth attachment"),
                                                   ::testing::HasSubstr("no pipeline is set"),
                                                   ::testing::HasSubstr("both an attachment and bound")));
}

}  // namespace
}  // namespace ov_gpu

namespace ov_gpu {
namespace {

// Each binding kind takes the resources WebGPU lets it hold and refuses the others with one error.
TEST(BindingKinds, EachKindTakesOnlyTheResourcesItHolds) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  // Returns the view alone: the `Texture` handle is a temporary, so the view has to keep the
  // texture alive. Depth formats get `RenderAttachment` as their second usage and the others
  // `CopyDst`.
  auto texture = [&](TextureFormat format) {
    const TextureUsage usage = TextureUsage::TextureBinding |
                               (is_depth(format) ? TextureUsage::RenderAttachment : TextureUsage::CopyDst);
    return gpu.device.create_texture({format_name(format).data(), {1, 1, 1}, 1, 1, format, usage}).create_view();
  };
  // One linear filter is enough to make this a filtering sampler, which the non-filtering binding
  // has to refuse.
  const Sampler linear = gpu.device.create_sampler({.label = "linear", .mag_filter = FilterMode::Linear});
  const Sampler nearest = gpu.device.create_sampler({"nearest"});
  const Sampler compare = gpu.device.create_sampler({.label = "compare", .compare = CompareFunction::Less});
  const Buffer uniform = gpu.device.create_buffer({"uniform", 16, BufferUsage::Uniform});
  struct Case {
    const char* name;
    BindGroupLayoutEntry layout;
    BindGroupEntry entry;
    bool taken;
  };
  // `binding` is left out here and in the entries of the table, so layout and entry meet on their
  // default number.
  const auto sampled = [](TextureSampleType type) {
    return BindGroupLayoutEntry{.visibility = ShaderStage::Fragment, .type = BindingType::SampledTexture,
                                .sample_type = type};
  };
  const auto sampler = [](SamplerBindingType type) {
    return BindGroupLayoutEntry{.visibility = ShaderStage::Fragment, .type = BindingType::Sampler, .sampler_type = type};
  };
  const BindGroupLayoutEntry sized{.visibility = ShaderStage::Fragment, .min_binding_size = 32};
  // The same format appears as taken and as refused where the kind decides: `R32Float` fails as
  // `Float` and passes as `UnfilterableFloat`. The size cases hold the limit from both sides: 16
  // bytes against a minimum of 32 is refused, and exactly 32 is taken.
  const Case cases[] = {
      {"filterable float", sampled(TextureSampleType::Float), {.view = texture(TextureFormat::Rgba16Float)}, true},
      {"32-bit floats do not filter",
       sampled(TextureSampleType::Float), {.view = texture(TextureFormat::R32Float)}, false},
      {"depth is no filterable float",
       sampled(TextureSampleType::Float), {.view = texture(TextureFormat::Depth32Float)}, false},
      {"unfilterable float",
       sampled(TextureSampleType::UnfilterableFloat), {.view = texture(TextureFormat::R32Float)}, true},
      {"depth read as a float",
       sampled(TextureSampleType::UnfilterableFloat), {.view = texture(TextureFormat::Depth32Float)}, true},
      {"integers are no float",
       sampled(TextureSampleType::UnfilterableFloat), {.view = texture(TextureFormat::R32Uint)}, false},
      {"depth", sampled(TextureSampleType::Depth), {.view = texture(TextureFormat::Depth32Float)}, true},
      {"colour is no depth", sampled(TextureSampleType::Depth), {.view = texture(TextureFormat::R32Float)}, false},
      {"unsigned integer", sampled(TextureSampleType::Uint), {.view = texture(TextureFormat::R32Uint)}, true},
      {"filtering takes linear", sampler(SamplerBindingType::Filtering), {.sampler = linear}, true},
      {"filtering takes nearest", sampler(SamplerBindingType::Filtering), {.sampler = nearest}, true},
      {"filtering refuses comparison", sampler(SamplerBindingType::Filtering), {.sampler = compare}, false},
      {"non-filtering takes nearest", sampler(SamplerBindingType::NonFiltering), {.sampler = nearest}, true},
      {"non-filtering refuses linear", sampler(SamplerBindingType::NonFiltering), {.sampler = linear}, false},
      {"comparison", sampler(SamplerBindingType::Comparison), {.sampler = compare}, true},
      {"comparison refuses plain", sampler(SamplerBindingType::Comparison), {.sampler = nearest}, false},
      {"uniform under its minimum size", sized, {.buffer = uniform}, false},
      {"uniform at its minimum size", sized, {.buffer = gpu.device.create_buffer({"big", 32, BufferUsage::Uniform})}, true},
  };
  // Building the table's resources must raise nothing, or the first case would count errors that
  // are not its own.
  EXPECT_THAT(gpu.errors(), IsEmpty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BindGroupLayout layout = gpu.device.create_bind_group_layout({"kind", {c.layout}});
    gpu.device.create_bind_group({"kind", layout, {c.entry}});
    // The count covers the layout and the group together, so a refused case may raise one error in
    // the two calls. Clearing afterwards lets the next case count from zero.
    EXPECT_THAT(gpu.errors(), SizeIs(c.taken ? 0 : 1));
    gpu.clear_errors();
  }
}

// Layouts differing only in a binding's kind are not equivalent: a group of one does not serve the other.
TEST(BindingKinds, KindsTakePartInGroupEquivalence) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  constexpr std::string_view kRead = R"(
layout(local_size_x = 1) in;
layout(set = 0, binding = 0) uniform texture2D picture;
void main() {}
)";
  auto layout = [&](TextureSampleType type) {
    return gpu.device.create_bind_group_layout(
        {"picture", {{.visibility = ShaderStage::Compute, .type = BindingType::SampledTexture, .sample_type = type}}});
  };
  const BindGroupLayout unfilterable = layout(TextureSampleType::UnfilterableFloat);
  // `Rgba8Unorm` suits both the unfilterable and the filterable kind, so the texture cannot be the
  // reason for a refusal; what is left is the comparison of the two layouts.
  Texture picture = gpu.device.create_texture(
      {"picture", {1, 1, 1}, 1, 1, TextureFormat::Rgba8Unorm, TextureUsage::TextureBinding});
  BindGroup group = gpu.device.create_bind_group({"picture", unfilterable, {{.view = picture.create_view()}}});
  // `layout` makes a new object in each turn, so the first turn succeeds by equal entries and not
  // by being the group's own layout.
  for (const TextureSampleType type : {TextureSampleType::UnfilterableFloat, TextureSampleType::Float}) {
    testing::dispatch_once(gpu,
                           gpu.device.create_compute_pipeline(
                               {"read", gpu.device.create_pipeline_layout({"read", {layout(type)}}),
                                gpu.device.create_shader_module("read", std::string(kRead))}),
                           group);
  }
  EXPECT_THAT(gpu.errors(), ::testing::ElementsAre(::testing::HasSubstr("bind group 0 does not match the pipeline")))
      << "only the filterable layout refuses the group";
}

}  // namespace
}  // namespace ov_gpu

namespace ov_gpu {
namespace {

// A write-only storage texture filled by one dispatch, then read through a read-only binding by the next:
// the read sees the writes (and the validation layer sees the barrier between them).
TEST(BindingKinds, StorageTexturesAreWrittenAndReadByTheirAccess) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  Texture store = gpu.device.create_texture(
      {"store", {2, 1, 1}, 1, 1, TextureFormat::R32Float, TextureUsage::StorageBinding});
  Buffer out = gpu.device.create_buffer({"out", 8, BufferUsage::Storage | BufferUsage::CopySrc});
  // The binding number is left at its default, which has to be 0, as both shaders declare the
  // image there.
  auto storage = [&](StorageTextureAccess access) {
    return BindGroupLayoutEntry{.visibility = ShaderStage::Compute, .type = BindingType::StorageTexture,
                                .storage_format = TextureFormat::R32Float, .storage_access = access};
  };
  BindGroupLayout write_layout =
      gpu.device.create_bind_group_layout({"write", {storage(StorageTextureAccess::WriteOnly)}});
  BindGroupLayoutEntry read_entry = storage(StorageTextureAccess::ReadOnly);
  BindGroupLayout read_layout = gpu.device.create_bind_group_layout(
      {"read",
       {read_entry, {.binding = 1, .visibility = ShaderStage::Compute, .type = BindingType::StorageBuffer}}});
  // One workgroup has two invocations, one for each texel; invocation x stores x + 0.5, so the
  // texture ends as 0.5 and 1.5. The `r32f` in the text has to agree with `storage_format` in the
  // layout.
  ComputePipeline write = gpu.device.create_compute_pipeline(
      {"write", gpu.device.create_pipeline_layout({"write", {write_layout}}),
       gpu.device.create_shader_module("write", R"(
layout(local_size_x = 2) in;
layout(set = 0, binding = 0, r32f) uniform writeonly image2D store;
void main() { imageStore(store, ivec2(gl_LocalInvocationID.x, 0), vec4(float(gl_LocalInvocationID.x) + 0.5)); }
)")});
  // The same arrangement copies texel x into `results[x]`. Going through a buffer is needed to see
  // the content, as the texture has no `CopySrc` usage.
  ComputePipeline read = gpu.device.create_compute_pipeline(
      {"read", gpu.device.create_pipeline_layout({"read", {read_layout}}),
       gpu.device.create_shader_module("read", R"(
layout(local_size_x = 2) in;
layout(set = 0, binding = 0, r32f) uniform readonly image2D store;
layout(std430, set = 0, binding = 1) buffer Out { float results[]; };
void main() { results[gl_LocalInvocationID.x] = imageLoad(store, ivec2(gl_LocalInvocationID.x, 0)).r; }
)")});
  // The write has to come first. Each dispatch gets its own view of `store`, so the dependency
  // between them must be found through the texture and not through a shared view.
  testing::dispatch_once(gpu, write,
                         gpu.device.create_bind_group({"write", write_layout, {{.view = store.create_view()}}}));
  testing::dispatch_once(gpu, read,
                         gpu.device.create_bind_group(
                             {"read", read_layout, {{.view = store.create_view()}, {.binding = 1, .buffer = out}}}));
  const auto bytes = testing::read_buffer(gpu, out, 8);
  ASSERT_THAT(bytes, SizeIs(8));
  float got[2];
  std::memcpy(got, bytes.data(), 8);
  EXPECT_EQ(got[0], 0.5f);
  EXPECT_EQ(got[1], 1.5f);
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

}  // namespace
}  // namespace ov_gpu
