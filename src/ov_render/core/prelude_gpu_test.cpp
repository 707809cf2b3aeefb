// The prelude's functions on the GPU against their C++ twins (testing/prelude_twin.hpp): each case runs the
// GLSL in a compute shader over the renderer's own group-0 resources, with a `View` and `Indoors` of the
// case's making.
#include "ov_gpu/command.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_render/core/shader.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/prelude_twin.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace ov_render {
namespace {

using testing::glsl::vec3;
using testing::glsl::vec4;
namespace twin = testing::twin;

// Runs one workgroup of one invocation per case. With n cases the buffer holds 3n input vec4s and
// then n results, so for n = 4 case 2 reads 6, 7 and 8 and writes 14. The count comes from the
// dispatch itself, so the dispatch must have exactly n groups along x.
constexpr std::string_view kMain = R"(
layout(local_size_x = 1) in;
layout(std430, set = 1, binding = 0) buffer Cases { vec4 cases[]; };
void main() {
  uint i = gl_WorkGroupID.x;
  uint n = gl_NumWorkGroups.x;
  cases[3u * n + i] = run_case(cases[3u * i], cases[3u * i + 1u], cases[3u * i + 2u]);
}
)";

// An offscreen renderer whose group-0 resources the compute shaders bind, with the textures the functions
// read given known contents.
class Prelude : public ::testing::Test {
 protected:
  // Leaves the inputs neutral: an empty cloud mask, a land grid of zeros and shadow maps without
  // casters. A test that needs other contents writes them before it calls `run`.
  void SetUp() override {
    r_ = testing::offscreen_renderer(16, 16);
    RenderQuality q;
    // The shadow tests count on this size: `clear_maps` sets its viewport for a 1024 map, and the
    // shadow range test puts 1024 in its view.
    q.shadow_size = 1024;
    apply_quality(*r_, q);
    // The group 0 layout is made for the compute stage, since the functions run in a compute
    // shader here. `run` uses this one layout for both the pipeline and the bind group, which have
    // to agree.
    layout_ = frame_view_layout(r_->device, ov_gpu::ShaderStage::Compute);
    cases_layout_ = r_->device.create_bind_group_layout(
        {"cases",
         {{.binding = 0, .visibility = ov_gpu::ShaderStage::Compute, .type = ov_gpu::BindingType::StorageBuffer}}});
    fill_mask(0);
    write_land({});
    clear_maps();
  }

  // The cloud mask everywhere `value` / 255, cleared as the sky's mask pass would draw it.
  void fill_mask(std::uint8_t value) {
    // Nothing is drawn: the clear on load and the store at the end of the pass write the value
    // into every texel.
    ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder("mask");
    encoder
        .begin_render_pass({.label = "mask",
                            .color_attachments = {{r_->shadows.cloud_mask_view, ov_gpu::LoadOp::Clear,
                                                   ov_gpu::StoreOp::Store, {value / 255.0, 0, 0, 1}}}})
        .end();
    r_->queue.submit({encoder.finish()});
  }
  // The land grid's first texels (rows of 1024), the rest 0.
  void write_land(const twin::LandGrid& grid) {
    // The vector starts as zeros and the whole texture is uploaded, so nothing from an earlier
    // grid remains. A texel is two floats, 8 bytes, which makes the row pitch 1024 × 8.
    std::vector<std::array<float, 2>> texels(1024 * 1024);
    for (std::uint32_t y = 0; y < grid.height; ++y) {
      // Moves from the grid's own row length to the texture's. In a 4-wide grid, texel (1, 2) is
      // read at 2 × 4 + 1 = 9 and written at 2 × 1024 + 1 = 2049.
      for (std::uint32_t x = 0; x < grid.width; ++x) texels[y * 1024 + x] = grid.texels[y * grid.width + x];
    }
    r_->queue.write_texture({r_->shadows.land_heights}, std::as_bytes(std::span(texels)), {0, 1024 * 8, 1024},
                            {1024, 1024, 1});
  }
  // Every cascade layer at depth 1 (no caster), then `right_half_depth` over the right half of layer 0.
  void clear_maps(std::optional<float> right_half_depth = std::nullopt) {
    ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder("maps");
    // Each layer has a view of its own and so needs a pass of its own. The half is drawn into
    // layer 0 in the same pass that clears it, after the clear.
    for (std::size_t i = 0; i < 3; ++i) {
      ov_gpu::RenderPass pass = encoder.begin_render_pass(
          {.label = "clear map",
           .depth_stencil_attachment = ov_gpu::RenderPassDepthStencilAttachment{
               r_->shadows.maps.ranges[i], ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, 1.0f}});
      if (i == 0 && right_half_depth) {
        // Vertices 0, 1 and 2 land at (−1, −1), (3, −1) and (−1, 3) in clip space, one triangle
        // that covers the viewport without a vertex buffer. The depth is formatted into the source
        // as a literal, and the doubled braces come out single.
        const std::string text = fmt::format(R"(
#ifdef OV_VERTEX
void main() {{
  vec2 p = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  gl_Position = vec4(p * 2.0 - 1.0, {}, 1.0);
}}
#endif
)",
                                             *right_half_depth);
        // Writes depth only, with no fragment stage. The compare function is Always, so the value
        // replaces the cleared 1 whichever way the renderer's own depth test runs.
        ov_gpu::RenderPipeline pipeline = r_->device.create_render_pipeline(
            {.label = "half",
             .layout = r_->device.create_pipeline_layout({"empty", {}}),
             .module = r_->device.create_shader_module("half", text),
             .depth_stencil = ov_gpu::DepthStencilState{ov_gpu::TextureFormat::Depth32Float, true,
                                                        ov_gpu::CompareFunction::Always},
             .fragment = false});
        pass.set_pipeline(pipeline);
        // Columns 512 to 1023 of the 1024 map, so the edge between the two depths lies exactly in
        // the middle.
        pass.set_viewport(512.0f, 0.0f, 512.0f, 1024.0f, 0.0f, 1.0f);
        pass.draw(3);
      }
    }
    r_->queue.submit({encoder.finish()});
  }

  // Runs `body` (which defines `vec4 run_case(vec4 a, vec4 b, vec4 c)`) once per case.
  std::vector<std::array<float, 4>> run(std::string_view body, const View& view, const Indoors& indoors,
                                        const std::vector<std::array<Vec4, 3>>& inputs) {
    const ov_gpu::Device& device = r_->device;
    // Four vec4s of 16 bytes per case, three for the inputs and one for the result; 4 cases take
    // 256 bytes.
    const std::uint64_t size = inputs.size() * 4 * 16;
    std::vector<Vec4> words;
    for (const auto& in : inputs) words.insert(words.end(), in.begin(), in.end());
    // Adds one zero row per case after the inputs, the place where the shader writes its results.
    words.resize(inputs.size() * 4);
    ov_gpu::Buffer cases = device.create_buffer(
        {"cases", size, ov_gpu::BufferUsage::Storage | ov_gpu::BufferUsage::CopyDst | ov_gpu::BufferUsage::CopySrc});
    ov_gpu::Buffer view_buffer =
        device.create_buffer({"view", kViewBytes, ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst});
    ov_gpu::Buffer indoors_buffer =
        device.create_buffer({"indoors", kIndoorsBytes, ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst});
    r_->queue.write_buffer(cases, 0, std::as_bytes(std::span(words)));
    // The structs go up as raw bytes, so their C++ layout has to match the shader's blocks member
    // for member.
    r_->queue.write_buffer(view_buffer, 0, std::as_bytes(std::span(&view, 1)));
    r_->queue.write_buffer(indoors_buffer, 0, std::as_bytes(std::span(&indoors, 1)));
    ov_gpu::BindGroup group = frame_view_group(*r_, layout_, view_buffer, indoors_buffer);
    ov_gpu::BindGroup cases_group =
        device.create_bind_group({"cases", cases_layout_, {{.binding = 0, .buffer = cases}}});
    // The body comes before `kMain` because GLSL needs `run_case` declared before `main` calls it.
    ov_gpu::ComputePipeline pipeline = device.create_compute_pipeline(
        {"prelude case", device.create_pipeline_layout({"prelude case", {layout_, cases_layout_}}),
         device.create_shader_module("prelude case", compose_shader({body, kMain}))});
    ov_gpu::CommandEncoder encoder = device.create_command_encoder("prelude case");
    {
      // The inner scope ends the pass before the encoder is finished.
      ov_gpu::ComputePass pass = encoder.begin_compute_pass({"prelude case"});
      pass.set_pipeline(pipeline);
      pass.set_bind_group(0, group);
      pass.set_bind_group(1, cases_group);
      pass.dispatch_workgroups(static_cast<std::uint32_t>(inputs.size()));
    }
    r_->queue.submit({encoder.finish()});
    const std::vector<std::byte> bytes = testing::read_buffer(*r_, cases, size);
    std::vector<std::array<float, 4>> out(inputs.size());
    // A failed or short read gives an empty result, which is why the tests assert the size before
    // they index into it.
    if (bytes.size() != size) return {};
    // Skips the three input rows of each case; the results follow them in case order.
    std::memcpy(out.data(), bytes.data() + inputs.size() * 3 * 16, inputs.size() * 16);
    return out;
  }

  // Makes a GPU error fail whichever test caused it, even when its values agree, and prints the
  // captured log records with the failure.
  void TearDown() override {
    EXPECT_EQ(r_->health->gpu_errors.load(), 0u) << ::testing::PrintToString(logger_.records());
  }

  // Declared ahead of the renderer, so it is destroyed after it and can still take what is logged
  // while the renderer goes away.
  ov_platform::testing::CapturingLogger logger_;

  std::unique_ptr<Renderer> r_;
  ov_gpu::BindGroupLayout layout_;
  ov_gpu::BindGroupLayout cases_layout_;
};

// Within 1e-5, relative to the value's size past 1.
void expect_near(const std::array<float, 4>& gpu, const vec4& cpu, std::string_view what, int components = 4) {
  const float want[4] = {cpu.x, cpu.y, cpu.z, cpu.w};
  for (int k = 0; k < components; ++k) {
    // The bound is 1e-5 for values up to 1 in size and grows with them after that: a wanted 3
    // allows 3e-5. A NaN on either side fails, as no comparison with it holds.
    EXPECT_NEAR(gpu[k], want[k], 1e-5 * std::max(1.0f, std::fabs(want[k]))) << what << " component " << k;
  }
}
vec4 as4(vec3 v, float w = 0.0f) { return {v.x, v.y, v.z, w}; }
Vec4 row(float x, float y = 0, float z = 0, float w = 0) { return {x, y, z, w}; }

// A view with every lighting, atmosphere and surface field of the shading path set.
View lit_view() {
  View v;
  v.eye = row(0.0f, 2.0f, 0.0f, 1.0f);
  // Already of unit length: 0.48² + 0.64² + 0.6² = 0.2304 + 0.4096 + 0.36 = 1. A changed direction
  // has to keep this, since it is uploaded as it stands.
  v.sun_dir = row(0.48f, 0.64f, 0.6f);
  v.sun_color = row(2.2f, 1.9f, 1.5f);
  v.ambient = row(0.3f, 0.4f, 0.6f);
  v.ground_light = row(0.15f, 0.12f, 0.08f);
  v.fog_color = row(0.6f, 0.65f, 0.7f, 0.002f);
  v.params = row(3.0f, 64.0f, 64.0f, 0.25f);
  v.shade = row(0.55f, 0.6f, 0.8f, 0.35f);
  v.light = row(0.2f, 0.3f, 3.0f, 0.5f);
  v.rim_tint = row(0.9f, 0.85f, 0.7f, 0.4f);
  v.through_tint = row(0.7f, 0.9f, 0.3f);
  v.bounce_tint = row(0.5f, 0.45f, 0.3f);
  v.terrain_fill = {row(0.02f, 0.02f, 0.03f), row(0.01f, 0.0f, 0.0f), row(0.03f, 0.03f, 0.05f), row(0.0f, 0.01f, 0.0f)};
  v.sky_sun = row(0.48f, 0.64f, 0.6f, 0.8f);
  v.sunward = row(1.0f, 0.8f, 0.5f, 6.0f);
  v.haze = row(0.4f, 0.0004f, 300.0f, 0.3f);
  v.haze_lie = row(0.6f, 900.0f, 0.3f, 0.0f);
  v.mood_grade2 = row(0.0f, 0.0f, 0.2f, 0.0f);
  v.sky_horizon = row(0.7f, 0.75f, 0.8f, 1.0f);
  v.sky_zenith = row(0.2f, 0.35f, 0.7f);
  v.sky_shape = row(0.8f, 0.6f, 0.2f, 0.6f);
  v.valley_look = row(0.8f, 1.1f, 0.3f, 0.2f);
  v.snow = row(0.5f, 40.0f, 10.0f);
  v.weather = row(0.6f, 0.0f, 0.0f);
  v.cloud_drift = row(11.0f, -7.0f);
  return v;
}

TEST_F(Prelude, ShadeSolidMatchesItsTwinDryWetSnowyAndInShadow) {
  // The three views differ from `lit_view` in one field each at most. The wet one is `lit_view`
  // itself with its weather of 0.6, the dry one sets that to 0, and the snowy one keeps it and
  // raises the snow.
  View dry = lit_view();
  dry.weather = row(0.0f);
  View wet = lit_view();
  View snowy = lit_view();
  snowy.snow = row(0.9f, 0.0f, 5.0f);
  struct Case {
    const char* name;
    const View* view;
    vec3 albedo, n, p;
    float shadow;
  };
  const vec3 up{0, 1, 0};
  // The normal that faces away is the sun direction negated, so its cosine to the sun is −1 and no
  // direct sun may reach it. The wet cases stand near and far from the eye at (0, 2, 0), to cover
  // the parts that change with distance.
  const Case cases[] = {
      {"dry, lit", &dry, {0.5f, 0.4f, 0.3f}, up, {1, 0, -3}, 1.0f},
      {"dry, in shadow", &dry, {0.5f, 0.4f, 0.3f}, up, {1, 0, -3}, 0.0f},
      {"dry, warm albedo, tilted", &dry, {0.8f, 0.45f, 0.2f}, {0.6f, 0.8f, 0.0f}, {-2, 0.5f, -6}, 0.5f},
      {"dry, facing away", &dry, {0.3f, 0.5f, 0.3f}, {-0.48f, -0.64f, -0.6f}, {0, 1, -4}, 1.0f},
      {"wet, near", &wet, {0.4f, 0.4f, 0.4f}, up, {0.5f, 0, -2}, 1.0f},
      {"wet, far", &wet, {0.4f, 0.35f, 0.3f}, up, {20, 0, -50}, 0.7f},
      {"wet, white", &wet, {0.9f, 0.9f, 0.9f}, up, {3, 0, -8}, 1.0f},
      {"snowy height", &snowy, {0.5f, 0.45f, 0.4f}, up, {1, 8, -3}, 0.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The shadow travels in the w of the albedo row, and the result's fourth value is a filler, so
    // three components are compared. Each case is a run of its own because the view differs
    // between them.
    const auto got = run("vec4 run_case(vec4 a, vec4 n, vec4 p) { return vec4(shade_solid(a.rgb, n.xyz, p.xyz, a.w), 0.0); }",
                         *c.view, {}, {{row(c.albedo.x, c.albedo.y, c.albedo.z, c.shadow), row(c.n.x, c.n.y, c.n.z),
                                        row(c.p.x, c.p.y, c.p.z)}});
    ASSERT_EQ(got.size(), 1u);
    expect_near(got[0], as4(twin::shade_solid(*c.view, {}, c.albedo, c.n, c.p, c.shadow, 1.0f, 1.0f)), c.name, 3);
  }
}

TEST_F(Prelude, LampsOffBeyondReachAndAtTheirOwnPlace) {
  View v = lit_view();
  // The fourth value of a lamp's place is its reach. This lamp stands exactly at the second test
  // point.
  v.lamps[0] = row(0.0f, 1.0f, 0.0f, 6.0f);
  v.lamp_colors[0] = row(3.0f, 2.0f, 1.0f);
  // This lamp is within reach of the first three points but black, so it must add nothing.
  v.lamps[1] = row(1.0f, 1.0f, 0.0f, 6.0f);
  v.lamp_colors[1] = row(0.0f, 0.0f, 0.0f);  // off
  v.lamps[2] = row(0.0f, 0.0f, 40.0f, 3.0f);
  v.lamp_colors[2] = row(1.0f, 1.0f, 1.0f);  // out of reach of every case
  // The last point is about 9.1 from the first two lamps, whose reach is 6, and 31 from the third,
  // whose reach is 3, so it gets no lamp light at all.
  const vec3 points[] = {{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {2.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 9.0f}};
  std::vector<std::array<Vec4, 3>> inputs;
  for (const vec3& p : points) inputs.push_back({row(p.x, p.y, p.z), row(0, 1, 0), row(0)});
  const auto got = run("vec4 run_case(vec4 p, vec4 n, vec4 c) { return vec4(lamp_light(p.xyz, n.xyz), 0.0); }", v, {},
                       inputs);
  ASSERT_EQ(got.size(), inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    expect_near(got[i], as4(twin::lamp_light(v, points[i], {0, 1, 0})), fmt::format("point {}", i), 3);
  }
  EXPECT_GT(got[0][0], 0.0f);
  // The direction to a lamp at distance 0 cannot be normalised: dividing by the length would give
  // NaN.
  EXPECT_TRUE(std::isfinite(got[1][0])) << "a lamp at distance 0 stays bounded";
  EXPECT_EQ(got[3][0], 0.0f) << "beyond every reach";
}

TEST_F(Prelude, APointInARoomIsLitByTheInteriorOnly) {
  View v = lit_view();
  Indoors in;
  in.count = {1, 0, 0, 0};
  in.day = row(0.8f, 0.8f, 0.7f);
  in.dim = row(0.05f, 0.04f, 0.03f);
  // The centre on x and z, then the cosine and sine of the place's turn. The room's bounds are in
  // the turned frame, from −4 to 4 and −3 to 3 around this centre.
  in.place[0] = row(10.0f, -10.0f, std::cos(0.3f), std::sin(0.3f));
  in.reach[0] = row(10.0f, -10.0f, 100.0f);
  in.span[0] = row(-1.0f, 6.0f);
  in.index[0] = {0, 1, (1u << 16) | 0u, (1u << 16) | 0u};
  in.room[0] = row(-4.0f, -3.0f, 4.0f, 3.0f);
  in.room_y[0] = row(0.0f, 4.0f);
  in.open_at[0] = row(12.0f, 1.5f, -12.0f, 1.0f);
  in.open_dir[0] = row(0.0f, -1.0f);
  in.flame_at[0] = row(9.0f, 1.0f, -9.0f, 5.0f);
  in.flame_col[0] = row(1.2f, 0.6f, 0.2f);
  // The first point is 0.5 from the centre on both axes, inside the bounds at any turn. The second
  // is 20 away on x, outside them. The third has the first one's x and z but stands at height 5,
  // over the room's range of 0 to 4.
  const vec3 inside{10.5f, 1.0f, -9.5f}, outside{30.0f, 1.0f, -9.5f}, above{10.5f, 5.0f, -9.5f};
  std::vector<std::array<Vec4, 3>> inputs;
  for (const vec3& p : {inside, outside, above}) inputs.push_back({row(p.x, p.y, p.z), row(0.4f, 0.4f, 0.4f), row(0)});
  // The slot is a signed integer with −1 for no room, and goes out as a float because the results
  // are vec4s.
  const auto slots = run("vec4 run_case(vec4 p, vec4 a, vec4 c) { return vec4(float(indoor_slot(p.xyz)), 0, 0, 0); }", v,
                         in, inputs);
  ASSERT_EQ(slots.size(), 3u);
  EXPECT_EQ(slots[0][0], 0.0f);
  EXPECT_EQ(slots[1][0], -1.0f);
  EXPECT_EQ(slots[2][0], -1.0f) << "above the room's floor range";
  EXPECT_EQ(twin::indoor_slot(in, inside), 0);
  // The same three points are shaded, so the lookup tested above decides which take the interior
  // light and which the open air.
  const auto shaded = run(
      "vec4 run_case(vec4 p, vec4 a, vec4 c) { return vec4(shade_solid(a.rgb, vec3(0, 1, 0), p.xyz, 1.0), 0.0); }", v,
      in, inputs);
  ASSERT_EQ(shaded.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    // Read back from the input rows, so the twin gets the very numbers the shader got.
    const vec3 p{inputs[i][0][0], inputs[i][0][1], inputs[i][0][2]};
    expect_near(shaded[i], as4(twin::shade_solid(v, in, {0.4f, 0.4f, 0.4f}, {0, 1, 0}, p, 1.0f, 1.0f, 1.0f)),
                fmt::format("point {}", i), 3);
  }
}

TEST_F(Prelude, AmbientOcclusionOnThePlaceholderReadsFullVisibility) {
  const View v = lit_view();
  // From black to white, since the occlusion is given the albedo as well as the visibility and
  // returns a colour.
  const vec3 albedos[] = {{0.0f, 0.0f, 0.0f}, {0.3f, 0.5f, 0.7f}, {1.0f, 1.0f, 1.0f}};
  std::vector<std::array<Vec4, 3>> inputs;
  for (const vec3& a : albedos) inputs.push_back({row(a.x, a.y, a.z, 0.6f), row(0.0f, 0.0f, -5.0f), row(0)});
  const auto got = run("vec4 run_case(vec4 a, vec4 p, vec4 c) { return vec4(ov_ao(p.xyz, a.rgb, a.w), ov_visibility(p.xyz)); }",
                       v, {}, inputs);
  ASSERT_EQ(got.size(), inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    // All four components count here: w carries the visibility read on the GPU, which has to be
    // the 1 that the twin is given.
    expect_near(got[i], as4(twin::ov_ao(1.0f, albedos[i], 0.6f), 1.0f), fmt::format("albedo {}", i));
  }
}

TEST_F(Prelude, AirTermsWithEachMistVeilAndStormOnAndOff) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, as the setters capture nothing. Each is applied to a
    // fresh `lit_view`, so one case's mist or storm does not carry over to the next.
    void (*set)(View&);
  };
  const Case cases[] = {
      {"haze only", [](View&) {}},
      {"valley mist", [](View& v) { v.valley = row(0.8f, -20.0f, 30.0f, 40.0f); }},
      {"ground mist", [](View& v) {
         v.mist = row(0.8f, 0.82f, 0.85f, 0.05f);
         v.mist_shape = row(-1.0f, 4.0f, 0.5f, 0.9f);
       }},
      {"cloud veil", [](View& v) {
         v.cloud_veil = row(0.5f, 0.5f, 0.55f, 0.01f);
         v.cloud_veil_top = row(0.9f, 0.9f, 0.95f, 0.5f);
         v.cloud_slab = row(200.0f, 300.0f, 0.0f, 1.0f);
         v.cloud_light_dir = row(0.0f, 1.0f, 0.0f, 0.3f);
       }},
      {"storm", [](View& v) {
         v.storm = row(100.0f, -100.0f, 300.0f, 0.7f);
         v.storm_dir = row(0.6f, 0.8f, 200.0f, 0.5f);
       }},
  };
  // The distances from the eye are about 32, 320, 2080 and 13, and the heights run from −10 to
  // 300, so the terms are met both near and far and both low and high.
  const vec3 points[] = {{10, 0, -30}, {100, 40, -300}, {-500, 300, -2000}, {0, -10, -5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    View v = lit_view();
    c.set(v);
    std::vector<std::array<Vec4, 3>> inputs;
    for (const vec3& p : points) inputs.push_back({row(p.x, p.y, p.z), row(0.3f, 0.4f, 0.5f), row(0)});
    // The terms are checked by themselves before they are applied to a colour. If only the second
    // comparison fails, the difference lies in how they are applied.
    const auto terms = run("vec4 run_case(vec4 p, vec4 c, vec4 u) { return ov_air_terms(p.xyz); }", v, {}, inputs);
    const auto seen = run("vec4 run_case(vec4 p, vec4 c, vec4 u) { return vec4(world_air(c.rgb, p.xyz), 0.0); }", v, {},
                          inputs);
    ASSERT_EQ(terms.size(), inputs.size());
    ASSERT_EQ(seen.size(), inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      expect_near(terms[i], twin::ov_air_terms(v, points[i]), fmt::format("terms at point {}", i));
      expect_near(seen[i], as4(twin::world_air(v, {0.3f, 0.4f, 0.5f}, points[i])), fmt::format("air at point {}", i), 3);
    }
  }
}

TEST_F(Prelude, SkyGradientByDayAtDuskAndAtDawn) {
  // −1 stands for day, where no glow is set; 0 is dusk and 1 is dawn, which share one glow and
  // differ only in the value put into `mood_grade2`.
  for (const float dawn : {-1.0f, 0.0f, 1.0f}) {
    SCOPED_TRACE(dawn);
    View v = lit_view();
    v.sky_twilight = row(0.4f, 0.2f, 0.1f);
    if (dawn >= 0.0f) {
      v.sky_glow = row(0.8f, 0.5f, 0.3f, 0.7f);
      v.mood_grade2[3] = dawn;
    }
    // Straight up, low over the sun's own bearing, away from the sun, and below the horizon. Not
    // all are of unit length; the shader and the twin both get them as they are.
    const vec3 dirs[] = {{0, 1, 0}, {0.48f, 0.1f, 0.6f}, {-0.7f, 0.2f, 0.1f}, {0.0f, -0.3f, 1.0f}};
    std::vector<std::array<Vec4, 3>> inputs;
    for (const vec3& d : dirs) inputs.push_back({row(d.x, d.y, d.z), row(0), row(0)});
    const auto got = run("vec4 run_case(vec4 d, vec4 b, vec4 c) { return vec4(ov_sky_gradient(d.xyz), 0.0); }", v, {},
                         inputs);
    ASSERT_EQ(got.size(), inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      expect_near(got[i], as4(twin::ov_sky_gradient(v, dirs[i])), fmt::format("direction {}", i), 3);
    }
  }
}

TEST_F(Prelude, SnowWetnessAndOnlyTheFirst32ShelterBoxes) {
  View v = lit_view();
  v.shelter_n = row(33.0f);
  // 32 boxes far away, then box 33 over the point: it is not read.
  for (int i = 0; i < 32; ++i) {
    v.shelter[2 * i] = row(1000.0f + i, 1000.0f, 1.0f, 0.0f);
    v.shelter[2 * i + 1] = row(1.0f, 1.0f, -10.0f, 10.0f);
  }
  const vec3 p{3.0f, 0.0f, 4.0f};
  std::vector<std::array<Vec4, 3>> inputs = {{row(p.x, p.y, p.z), row(0, 1, 0), row(0)}};
  // Four results share one run, one per component. `twin_of` has to list them in the same order.
  const std::string_view body =
      "vec4 run_case(vec4 p, vec4 n, vec4 c) { return vec4(ov_sheltered(p.xyz), ov_wet(p.xyz), "
      "ov_snow_cover(p.xyz, n.xyz), ov_snow_lying(p.y)); }";
  const auto twin_of = [&](const View& view) {
    return vec4{twin::ov_sheltered(view, p), twin::ov_wet(view, p), twin::ov_snow_cover(view, p, {0, 1, 0}),
                twin::ov_snow_lying(view, p.y)};
  };
  auto got = run(body, v, {}, inputs);
  ASSERT_EQ(got.size(), 1u);
  expect_near(got[0], twin_of(v), "33 boxes");
  EXPECT_EQ(got[0][0], 0.0f);
  // The same box as the first one shelters it: no wetness, no snow cover.
  v.shelter_n = row(1.0f);
  // A box takes two rows: its centre on x and z with the cosine and sine of its turn, then its two
  // extents and its height range. The centre is the test point itself, so the turn cannot move the
  // point out, and height 0 lies within −1 to 3.
  v.shelter[0] = row(3.0f, 4.0f, std::cos(0.5f), std::sin(0.5f));
  v.shelter[1] = row(1.0f, 2.0f, -1.0f, 3.0f);
  // The second snow value drops from 40 to −50, far below the point's height of 0, so that the
  // missing cover is the shelter's doing and not the height's.
  v.snow = row(0.9f, -50.0f, 10.0f);
  got = run(body, v, {}, inputs);
  ASSERT_EQ(got.size(), 1u);
  expect_near(got[0], twin_of(v), "sheltered");
  EXPECT_EQ(got[0][0], 1.0f);
  EXPECT_EQ(got[0][1], 0.0f);
  EXPECT_EQ(got[0][2], 0.0f);
}

TEST_F(Prelude, LandShadowFromTheHeightGridAndCloudShadowFromTheMask) {
  twin::LandGrid grid{4, 4, {}};
  // The first channel rises along x as 0, 2, 4, 6 and is the same in every row; the second is 10
  // throughout. A mix-up of the axes or the channels would therefore change the result.
  for (std::uint32_t i = 0; i < 16; ++i) grid.texels.push_back({static_cast<float>(i % 4) * 2.0f, 10.0f});
  write_land(grid);
  // The same value everywhere, so the place where the mask is sampled cannot matter and the twin
  // needs one number only: 128 / 255, about 0.502.
  fill_mask(128);
  View v = lit_view();
  v.terrain_sun = row(-2.0f, -2.0f, 1.0f, 0.8f);
  v.terrain_sun2 = row(4.0f, 4.0f, 0.5f, 0.1f);
  v.origin = row(0.0f, 1.0f, 0.0f);
  v.reach = row(0.6f, 0.75f, 0.0f, 16.0f);
  v.cloud_slab = row(1500.0f, 400.0f, 0.0f, 1.0f);
  v.cloud_mask = row(-8192.0f, -8192.0f, 1.0f / 16384.0f, 0.0f);
  // The first three points lie over the grid at different heights; the last, at x = 5, is past its
  // end and has to count as fully lit.
  const vec3 points[] = {{-1.5f, 1.0f, -1.5f}, {0.2f, 2.0f, 0.5f}, {0.9f, 4.0f, -0.3f}, {5.0f, 0.0f, 0.0f}};
  std::vector<std::array<Vec4, 3>> inputs;
  for (const vec3& p : points) inputs.push_back({row(p.x, p.y, p.z), row(0), row(0)});
  // Both layers of the land shadow and the cloud shadow come from one run, each in its own
  // component.
  const auto got = run(
      "vec4 run_case(vec4 p, vec4 b, vec4 c) { return vec4(terrain_sun_on(p.xyz, 0), terrain_sun_on(p.xyz, 1), "
      "cloud_shadow(p.xyz), 0.0); }",
      v, {}, inputs);
  ASSERT_EQ(got.size(), inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const vec4 want{twin::terrain_sun_on(v, grid, points[i], 0), twin::terrain_sun_on(v, grid, points[i], 1),
                    twin::cloud_shadow(v, 128.0f / 255.0f, points[i]), 0.0f};
    // The mask's 8-bit value is filtered between equal texels: exact up to the unorm conversion.
    expect_near(got[i], want, fmt::format("point {}", i));
  }
  EXPECT_EQ(got[3][0], 1.0f) << "outside the grid";
  // The mask still holds 128, so a result of 1 can only come from the strength being 0.
  v.reach[0] = 0.0f;
  const auto off = run("vec4 run_case(vec4 p, vec4 b, vec4 c) { return vec4(cloud_shadow(p.xyz)); }", v, {}, inputs);
  ASSERT_EQ(off.size(), inputs.size());
  EXPECT_EQ(off[0][0], 1.0f) << "no cloud shadow without strength";
}

// Layer 0 holds depth 1 (no caster) on its left half and 0.3 on its right; receivers at depth 0.6 under an
// identity cascade matrix.
TEST_F(Prelude, ShadowRangeIsLitWithoutBlockerDarkWhereAllAreDeepAndFallsAcrossTheEdge) {
  // Layer 0 alone gets the caster. The receivers at 0.6 lie behind its 0.3 but in front of the
  // cleared 1.
  clear_maps(0.3f);
  View v = lit_view();
  v.shadow = row(1.0f, 0.02f, 0.0f, 1024.0f);
  v.reach[3] = 16.0f;
  // With the identity a point's x and y are its clip position, so x = 0 falls on texel 512, the
  // edge between the halves, and −0.5 to 0.5 covers a quarter of the map on each side.
  v.cascade_mats[0] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // The last value is one texel in clip units, as the clip range of 2 is spread over 1024 texels.
  // It has to follow the map size set in `SetUp`.
  v.cascades[0] = row(-1e10f, 1000.0f, 900.0f, 2.0f / 1024.0f);
  std::vector<std::array<Vec4, 3>> inputs;
  std::vector<float> xs;
  // The step is 1/16, exact in binary, so the sum gathers no error and the loop ends on 0.5 itself
  // with 17 samples.
  for (float x = -0.5f; x <= 0.5f; x += 0.0625f) xs.push_back(x);
  for (float x : xs) inputs.push_back({row(x, 0.1f, 0.6f), row(0.0f), row(0)});
  // The arguments after the point are the same for every case, so the results can differ only
  // through x.
  const auto got = run(
      "vec4 run_case(vec4 p, vec4 n, vec4 c) { return vec4(shadow_range(0, p.xyz, n.xyz, vec3(0.001, 0.0, 0.0), "
      "vec3(0.0, 0.001, 0.0), vec2(1.0, 0.0))); }",
      v, {}, inputs);
  ASSERT_EQ(got.size(), inputs.size());
  EXPECT_EQ(got.front()[0], 1.0f) << "no blocker";
  EXPECT_EQ(got.back()[0], 0.0f) << "every gathered texel deep";
  // The exact shape of the soft edge is left open. The light may only stay equal or drop on the
  // way into the shadow, so a bright band in the middle would fail.
  for (std::size_t i = 1; i < got.size(); ++i) EXPECT_LE(got[i][0], got[i - 1][0]) << "x = " << xs[i];
}

}  // namespace
}  // namespace ov_render
