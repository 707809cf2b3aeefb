// The terrain shader's functions on the GPU against their C++ twins (testing/terrain_twin.hpp): each case
// is drawn over one 2 × 2 quad of a full-screen pass whose fragment stage runs the function and stores the
// result, so screen derivatives inside the functions read 0 as the twins take them.
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/passes/ground/internal/terrain_text.hpp"
#include "ov_render/core/shader.hpp"
#include "ov_render/core/shader_snippets.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/terrain_twin.hpp"
#include "ov_render/core/timing.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace ov_render {
namespace {

namespace tt = testing::terrain_twin;
using testing::glsl::vec2;
using testing::glsl::vec3;
using testing::glsl::vec4;

// The numbers are a contract with `run_case`, which compares `kind` with the same values as
// literals: `kGnoise` is 0, `kStone` is 6, and `kMoodTurf` (7) is what its last, unconditional
// return handles. A new function goes at the end, with a test of its number ahead of that return.
enum Function : int { kGnoise, kFade, kOver, kMatEdge, kCrop, kSnowKind, kStone, kMoodTurf };

// Group 1 holds three vec4 per case, passed here as a, b and c; only `c.w` of the last is used,
// the kind as a float, which small whole numbers survive exactly. `mat_edge` reads its position
// from the global `gb_m`, so that branch sets it from `b.xy` first. Scalar results fill all four
// components, so the test can compare x, y, z and w alike for every kind.
constexpr std::string_view kTerrainCase = R"(
vec4 run_case(vec4 a, vec4 b, vec4 c) {
  int kind = int(c.w);
  if (kind == 0) return vec4(gnoise(a.xy));
  if (kind == 1) return vec4(gb_fade(a.x, a.y, a.z));
  if (kind == 2) return vec4(gb_over(a.x, a.y, a.z));
  if (kind == 3) { gb_m = b.xy; return vec4(mat_edge(a.x, a.y, a.z)); }
  if (kind == 4) return vec4(float(sown_crop(a.x)));
  if (kind == 5) return vec4(snow_kind(a.xyz, b.x), 0.0, 0.0);
  if (kind == 6) return vec4(float(stone_index(a)));
  return vec4(mood_turf(a.xyz, b.x, b.y, b.z, b.w), 0.0);
}
)";

// The inputs of one case. Which components of `a` and `b` count depends on `kind`, and `run_case`
// and `twin_value` must pick the same ones in the same argument order, or the comparison means
// nothing. `name` shows up only in the trace of a failed expectation.
struct FunctionCase {
  const char* name;
  vec4 a, b;
  Function kind;
};

// The expected value, laid out as `run_case` lays out the GPU's. `mood` is a parameter here
// because the twin of `mood_turf` takes it as an argument, while the shader's function is called
// without it.
vec4 twin_value(const FunctionCase& c, const vec3& mood) {
  const auto splat = [](float v) { return vec4{v, v, v, v}; };
  switch (c.kind) {
    case kGnoise: return splat(tt::gnoise({c.a.x, c.a.y}));
    case kFade: return splat(tt::gb_fade(c.a.x, c.a.y, c.a.z));
    case kOver: return splat(tt::gb_over(c.a.x, c.a.y, c.a.z));
    case kMatEdge: return splat(tt::mat_edge({c.b.x, c.b.y}, c.a.x, c.a.y, c.a.z));
    case kCrop: return splat(static_cast<float>(tt::sown_crop(c.a.x)));
    case kSnowKind: {
      const vec2 k = tt::snow_kind(c.a.xyz(), c.b.x);
      return {k.x, k.y, 0.0f, 0.0f};
    }
    case kStone: return splat(static_cast<float>(tt::stone_index(c.a)));
    case kMoodTurf: {
      const vec3 t = tt::mood_turf(mood, c.a.xyz(), c.b.x, c.b.y, c.b.z, c.b.w);
      return {t.x, t.y, t.z, 0.0f};
    }
  }
  // Reached only by a kind outside the enum, since every enumerator returns above.
  return {};
}

// Draws all cases in one pass and reads back one vec4 per case, in the order given. The world must
// exist and the frame views must be written beforehand, as the pass borrows their bind groups. At
// least one case is needed: an empty list would give a target of no height.
std::vector<vec4> run_on_gpu(Renderer& r, const std::vector<FunctionCase>& cases) {
  const ov_gpu::Device& device = r.device;
  const std::uint32_t n = static_cast<std::uint32_t>(cases.size());
  // Rounds up to whole rows of 16 blocks: 36 cases make (36 + 15) / 16 = 3 rows, so a target of 32
  // × 6 texels. The 12 blocks left over return early in the shader and stay 0.
  const std::uint32_t across = 16, rows = (n + across - 1) / across;
  // Doubled braces are literal ones for fmt; the three single pairs take `kTerrainCase`, `across`
  // and `n`. The case text goes in as an argument, so its own braces need no doubling. The vertex
  // stage makes (-1, -1), (3, -1) and (-1, 3) from indices 0 to 2, one triangle that covers the
  // whole target without a vertex buffer.
  const std::string text = fmt::format(R"(
layout(std430, set = 1, binding = 0) readonly buffer Cases {{ vec4 cases[]; }};
#ifdef OV_VERTEX
void main() {{
  vec2 p = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}}
#endif
#if defined(OV_FRAGMENT) && defined(OV_ENTRY_fs_table)
{}
layout(location = 0) out vec4 colour;
void main() {{
  uvec2 q = uvec2(gl_FragCoord.xy) / 2u;
  uint i = q.y * {}u + q.x;
  colour = vec4(0.0);
  if (i >= {}u) return;
  gb_m = vec2(0.0); gb_dx = vec2(0.0); gb_dy = vec2(0.0); gb_gx = vec2(0.0); gb_gy = vec2(0.0); gb_px = vec2(0.0);
  colour = run_case(cases[3u * i], cases[3u * i + 1u], cases[3u * i + 2u]);
}}
#endif
)",
                                       kTerrainCase, across, n);
  std::vector<std::string_view> pieces = terrain::internal::terrain_pieces();
  // Erased by position, so this depends on the order in which `terrain_pieces` lists its texts.
  pieces.erase(pieces.begin() + 2);  // the chunk vertex stage: this pass has its own
  pieces.push_back(text);
  const std::string composed = compose_shader(std::span<const std::string_view>(pieces));

  const ov_gpu::BindGroupLayout cases_layout = device.create_bind_group_layout(
      {"cases", {{.binding = 0, .visibility = ov_gpu::ShaderStage::Fragment, .type = ov_gpu::BindingType::ReadOnlyStorageBuffer}}});
  const terrain::TerrainPass& t = r.world.passes().terrain;
  // The order of the layouts is the group number: 0 the frame view, 1 the cases, 2 the ground
  // pictures, 3 the cliffs. The `set_bind_group` calls below follow it, and the text declares its
  // buffer with `set = 1`.
  const ov_gpu::RenderPipeline pipeline = device.create_render_pipeline(
      {.label = "terrain functions",
       .layout = device.create_pipeline_layout(
           {"terrain functions", {r.frame_view_layout, cases_layout, t.pictures.layout, r.world.passes().cliffs.layout}}),
       .module = device.create_shader_module("terrain functions", composed),
       .entry = "fs_table",
       .targets = {{.format = ov_gpu::TextureFormat::Rgba32Float}}});
  // Three vec4 per case, matching the `3u * i` stride in the shader; std430 packs a vec4 array at
  // 16 bytes an element, without gaps.
  std::vector<Vec4> words;
  for (const FunctionCase& c : cases) {
    words.push_back({c.a.x, c.a.y, c.a.z, c.a.w});
    words.push_back({c.b.x, c.b.y, c.b.z, c.b.w});
    words.push_back({0.0f, 0.0f, 0.0f, static_cast<float>(c.kind)});
  }
  const std::uint64_t size = words.size() * sizeof(Vec4);
  const ov_gpu::Buffer buffer = device.create_buffer(
      {"cases", size, ov_gpu::BufferUsage::Storage | ov_gpu::BufferUsage::CopyDst | ov_gpu::BufferUsage::CopySrc});
  r.queue.write_buffer(buffer, 0, std::as_bytes(std::span(words)));
  const ov_gpu::BindGroup group =
      device.create_bind_group({"cases", cases_layout, {{.binding = 0, .buffer = buffer}}});
  // Full 32-bit floats, because the results are compared to within 2e-5 and may lie outside 0 to
  // 1. Half floats between 0.5 and 1 are already about 0.0005 apart.
  const ov_gpu::Texture target = device.create_texture({"cases target",
                                                        {2 * across, 2 * rows, 1},
                                                        1,
                                                        1,
                                                        ov_gpu::TextureFormat::Rgba32Float,
                                                        ov_gpu::TextureUsage::RenderAttachment | ov_gpu::TextureUsage::CopySrc});
  ov_gpu::CommandEncoder encoder = device.create_command_encoder("terrain functions");
  ov_gpu::RenderPass pass = encoder.begin_render_pass(
      {.label = "terrain functions",
       .color_attachments = {{target.create_view(), ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 0}}}});
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, r.views.frame_view_group);
  pass.set_bind_group(1, group);
  pass.set_bind_group(2, t.pictures.group);
  pass.set_bind_group(3, r.world.passes().cliffs.group);
  pass.draw(3);
  pass.end();
  // Rows of 2 × 16 texels of 16 bytes: 512 bytes, a whole number of 256-byte copy rows.
  const std::uint32_t row_bytes = 2 * across * 16;
  const ov_gpu::Buffer read = device.create_buffer(
      {"cases read", std::uint64_t{row_bytes} * 2 * rows, ov_gpu::BufferUsage::CopyDst | ov_gpu::BufferUsage::CopySrc});
  encoder.copy_texture_to_buffer({target}, read, {0, row_bytes, 2 * rows}, {2 * across, 2 * rows, 1});
  r.queue.submit({encoder.finish()});
  const std::vector<std::byte> bytes = testing::read_buffer(r, read, std::uint64_t{row_bytes} * 2 * rows);
  std::vector<vec4> out(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    // The first texel of the case's 2 × 2 block. Case 19 is block (3, 1): 2 × 1 rows of 512 bytes
    // plus 2 × 3 texels of 16 bytes, byte 1120. The shader finds the same block by halving the
    // fragment coordinates.
    const std::size_t at = std::size_t{2 * (i / across)} * row_bytes + std::size_t{2 * (i % across)} * 16;
    std::memcpy(&out[i], bytes.data() + at, 16);
  }
  return out;
}

TEST(TerrainFunctions, TheGpuMatchesTheTwins) {
  auto r = testing::offscreen_renderer(16, 16);
  // Builds the world's passes first; `run_on_gpu` takes its layouts and groups from them.
  shots::ensure_world(*r, {.terrain = true});
  const FrameInput input = shots::ground_input(16, 16, {0, 10, 10}, {0, 0, 0});
  const View view = write_frame_views(*r, input, nullptr);
  // Taken from the view just written, so the twin works with this frame's mood and not with
  // constants of its own.
  const vec3 mood{view.mood_turf[0], view.mood_turf[1], view.mood_turf[2]};
  // The largest float under 1, 1 - 2^-24, for the last value a walk over shares up to 1 can meet.
  const float below_one = std::nextafter(1.0f, 0.0f);
  // The order matters: the checks at the end pick out cases 0, 1, 19, 32 and 34 by index, so a
  // case added ahead of them shifts those numbers.
  const std::vector<FunctionCase> cases = {
      {"gnoise at the origin", {0, 0, 0, 0}, {}, kGnoise},
      {"gnoise between lattice points", {3.25f, -7.75f, 0, 0}, {}, kGnoise},
      {"gnoise at -0 hashes as +0", {-0.0f, 2.5f, 0, 0}, {}, kGnoise},
      {"gnoise far out", {12345.67f, -9876.5f, 0, 0}, {}, kGnoise},
      {"gb_fade at t 0 is 0", {0, 0.5f, 0.5f, 0}, {}, kFade},
      {"gb_fade inside its first step", {0.03f, 0.5f, 0.5f, 0}, {}, kFade},
      {"gb_fade, equal heights", {0.5f, 0.5f, 0.5f, 0}, {}, kFade},
      {"gb_fade, a taller earth wins", {0.4f, 0.3f, 0.8f, 0}, {}, kFade},
      {"gb_fade at 1", {1, 0.5f, 0.5f, 0}, {}, kFade},
      {"gb_over at equal heights", {0.5f, 0.5f, 0.5f, 0}, {}, kOver},
      {"gb_over, the lower layer stays under", {0.5f, 0.8f, 0.2f, 0}, {}, kOver},
      {"gb_over at the edge", {0.4998f, 0.5f, 0.5f, 0}, {}, kOver},
      {"mat_edge, no share", {0, 0.32f, 0, 0}, {10.5f, -3.25f, 0, 0}, kMatEdge},
      {"mat_edge, full share", {1, 0.9f, 2, 0}, {-40.25f, 17.5f, 0, 0}, kMatEdge},
      {"mat_edge, a far seed", {0.6f, 0.25f, 22, 0}, {123.5f, 456.25f, 0, 0}, kMatEdge},
      {"crop walk, first crop", {0, 0, 0, 0}, {}, kCrop},
      {"crop walk, the first share's end", {0.3f, 0, 0, 0}, {}, kCrop},
      {"crop walk, just past it", {0.3000001f, 0, 0, 0}, {}, kCrop},
      {"crop walk, the last crop", {0.99f, 0, 0, 0}, {}, kCrop},
      {"crop walk, just below 1", {below_one, 0, 0, 0}, {}, kCrop},
      {"crop walk, none reached is 0", {1.5f, 0, 0, 0}, {}, kCrop},
      {"snow below mark 3.5 by the tint: plain", {1, 3, 1, 0}, {3.49f, 0, 0, 0}, kSnowKind},
      {"snow below mark 3.5 by the tint: glacier blue", {1, 3, 1.4f, 0}, {0, 0, 0, 0}, kSnowKind},
      {"snow below mark 3.5 by the tint: ice blue", {1, 3, 1.8f, 0}, {2, 0, 0, 0}, kSnowKind},
      {"snow at mark 3.5 is glacier whatever the tint", {1, 3, 1.8f, 0}, {3.5f, 0, 0, 0}, kSnowKind},
      {"snow just below 4.5 is not ice", {1, 3, 1.8f, 0}, {4.49f, 0, 0, 0}, kSnowKind},
      {"snow at mark 4.5 is ice", {1, 3, 1, 0}, {4.5f, 0, 0, 0}, kSnowKind},
      {"stone index in range", {1, 0, 2.4f, 0}, {}, kStone},
      {"stone index rounds from a half", {1, 0, 2.5f, 0}, {}, kStone},
      {"stone index clamps at 5", {0.5f, 0, 4, 0}, {}, kStone},
      {"stone index clamps at 0", {1, 0, -0.7f, 0}, {}, kStone},
      {"stone index on no paving", {0, 0, 0.004f, 0}, {}, kStone},
      {"mood_turf on green, near", {0.04f, 0.1f, 0.03f, 0}, {0.3f, 0.6f, 0.5f, 0}, kMoodTurf},
      {"mood_turf on green, far and bare", {0.05f, 0.12f, 0.02f, 0}, {0.9f, 0.8f, 0.2f, 1}, kMoodTurf},
      {"mood_turf leaves non-green ground", {0.2f, 0.15f, 0.1f, 0}, {0.5f, 0.5f, 0.5f, 0.5f}, kMoodTurf},
      {"mood_turf at the green edge", {0.1f, 0.115f, 0.1f, 0}, {0.4f, 0.2f, 0.7f, 0.3f}, kMoodTurf},
  };
  const std::vector<vec4> gpu = run_on_gpu(*r, cases);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const vec4 want = twin_value(cases[i], mood);
    // Crop and stone results are whole numbers turned into floats, so they must match exactly; the
    // others allow for rounding that differs between GPU and CPU. A NaN fails at either tolerance.
    const float tolerance = cases[i].kind == kCrop || cases[i].kind == kStone ? 0.0f : 2e-5f;
    EXPECT_NEAR(gpu[i].x, want.x, tolerance);
    EXPECT_NEAR(gpu[i].y, want.y, tolerance);
    EXPECT_NEAR(gpu[i].z, want.z, tolerance);
    EXPECT_NEAR(gpu[i].w, want.w, tolerance);
  }
  // The table reads real results: noise varies, green ground turns to turf, non-green passes through.
  EXPECT_NE(gpu[0].x, gpu[1].x);
  // The loop alone would also pass if both sides gave nothing but zeros; this and its neighbours
  // rule that out.
  EXPECT_GT(gpu[1].x, 0.0f);
  // Case 32 is the near green ground, case 34 the ground that is not green. The latter must come
  // back bit for bit in x, not just within the tolerance.
  EXPECT_NE(gpu[32].y, cases[32].a.y);
  EXPECT_EQ(gpu[34].x, cases[34].a.x);
  EXPECT_EQ(gpu[19].x, 7.0f);  // just below 1 is the last crop
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render
