// The weather passes on lavapipe: the rain shafts by distance, mist banks and parts, rain, snow and a bolt,
// each drawn over a black scene and measured by the pixels it changed; and the rain shader's hashes and
// height cells on the GPU against their processor twins.
#include "ov_render/passes/weather/rain_passes.hpp"

#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/core/shader.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace ov_render {
namespace {

// Gives each test its own 32 by 32 renderer and weather passes, so a picture has 1024 pixels. A
// test fills the state inside `w_`, calls `look` once, then calls `draw` for each picture; state
// set for one draw stays for the next until the test changes it.
class WeatherPasses : public ::testing::Test {
 protected:
  void SetUp() override {
    r_ = testing::offscreen_renderer(32, 32);
    // The passes are built from the renderer's layouts, so the renderer has to exist first.
    w_ = std::make_unique<weather::WeatherPasses>(
        weather::weather_passes(r_->device, r_->frame_view_layout, r_->sky.layout));
  }

  // Looks from `eye` towards `target` over a black scene whose depth is the far plane.
  void look(const Vec3& eye, const Vec3& target) {
    // Only the view is written here; the colour and depth are cleared by `draw`, so one look
    // serves several draws.
    FrameInput in;
    in.camera.view_proj = shots::look_at_perspective(eye, target, 1.2f, 1.0f);
    in.camera.eye = eye;
    in.camera.width = 32;
    in.camera.height = 32;
    write_frame_views(*r_, in, nullptr);
  }

  // Records one pass over a cleared scene; gives (recorded, pixels changed).
  template <typename Record>
  std::pair<bool, int> draw(Record record) {
    ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder("weather");
    // An empty pass does the clearing, so the pass under test finds black colour and depth 0, the
    // far plane. It is encoded even when `record` then declines, which makes the count 0 and not a
    // leftover of the draw before.
    encoder
        .begin_render_pass({"scene",
                            {{r_->hdr_scene_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 1}}},
                            ov_gpu::RenderPassDepthStencilAttachment{r_->depth_view, ov_gpu::LoadOp::Clear,
                                                                     ov_gpu::StoreOp::Store, 0.0f}})
        .end();
    const bool recorded = record(encoder);
    r_->queue.submit({encoder.finish()});
    int changed = 0;
    // Alpha is left out because the clear already sets it to 1; a pixel counts once its red, green
    // and blue add up to more than 0.001.
    for (const auto& p : shots::read_rgba16f(*r_, r_->hdr_scene)) changed += p[0] + p[1] + p[2] > 1e-3f ? 1 : 0;
    return {recorded, changed};
  }

  // Declared before `w_`, so destroyed after it: the passes' GPU objects go while their renderer
  // still lives.
  std::unique_ptr<Renderer> r_;
  std::unique_ptr<weather::WeatherPasses> w_;
};

// The count alone decides whether the shafts are recorded, so a shaft out of range is still
// recorded and has to come out invisible.
TEST_F(WeatherPasses, AShaftShowsOnlyBetween1600And26000Metres) {
  look({0, 10, 0}, {0, 10.3f, -1});
  rain_shafts::ShaftsState& s = w_->shafts_state;
  s.block.color = {0.8f, 0.8f, 0.85f, 0.0f};
  rain_shafts::set_count(s, 1);
  struct Case {
    float distance;
    bool shows;
  };
  for (const Case& c : {Case{1000, false}, Case{5000, true}, Case{12000, true}, Case{30000, false}}) {
    // The shaft's sizes grow with its distance (1500 and 2000 at 5000 m, 3600 and 4800 at 12000
    // m), so it fills the same angle each time and only the fade by distance can change the
    // result.
    s.block.a[0] = {0.0f, -c.distance, 0.3f * c.distance, 1.0f};
    s.block.b[0] = {0.4f * c.distance, 0.0f, 0.2f, 0.3f};
    const auto [recorded, changed] = draw([&](ov_gpu::CommandEncoder& e) {
      return weather::record_rain_shafts(scene_context(*r_), r_->sky.group, *w_, e);
    });
    EXPECT_TRUE(recorded);
    EXPECT_EQ(changed > 20, c.shows) << c.distance << " m: " << changed;
    // The check above would let 1 to 20 stray pixels pass for a hidden shaft; here it must leave
    // none.
    if (!c.shows) {
      EXPECT_EQ(changed, 0) << c.distance;
    }
  }
  // The shaft's data is still in the block; a count of 0 is enough to skip the pass.
  rain_shafts::set_count(s, 0);
  EXPECT_FALSE(draw([&](ov_gpu::CommandEncoder& e) {
                 return weather::record_rain_shafts(scene_context(*r_), r_->sky.group, *w_, e);
               }).first);
  // Pixel counts could come out right in spite of a GPU error, so each test ends by checking that
  // none was counted.
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

// Keeps two things apart: the counts decide whether the pass is recorded, the opacity whether
// anything is seen.
TEST_F(WeatherPasses, ABankWithoutOpacityDrawsNothingAndPartsDrawWithoutBanks) {
  look({0, 2, 0}, {0, 2, -1});
  mist::MistState& m = w_->mist_state;
  m.block.color = {0.8f, 0.82f, 0.85f, 3.0f};
  m.block.banks[0] = {0.0f, 0.0f, -20.0f, 12.0f};
  m.block.alpha[0] = {0.0f, 0.0f, 0.0f, 0.0f};
  mist::set_counts(m, 1, 0);
  auto [recorded, changed] =
      draw([&](ov_gpu::CommandEncoder& e) { return weather::record_mist(scene_context(*r_), *w_, e); });
  EXPECT_TRUE(recorded);
  EXPECT_EQ(changed, 0);
  // The same bank at opacity 1 shows.
  m.block.alpha[0] = {1.0f, 0.0f, 0.0f, 0.0f};
  // The same two variables are assigned again through `std::tie`, since a structured binding can
  // only declare new ones.
  std::tie(recorded, changed) =
      draw([&](ov_gpu::CommandEncoder& e) { return weather::record_mist(scene_context(*r_), *w_, e); });
  EXPECT_GT(changed, 10);
  // No bank, one part in front of the eye.
  m.block.alpha[0] = {0.0f, 0.0f, 0.0f, 0.0f};
  m.block.parts[0] = {0.0f, 2.0f, -6.0f, 3.0f};
  m.block.part_color[0] = {0.9f, 0.9f, 0.9f, 0.8f};
  m.block.part_ground[0] = {-100.0f, 0.0f, 0.0f, 0.0f};
  // With no banks and one part the pass must still record, so neither count may be tested alone.
  mist::set_counts(m, 0, 1);
  std::tie(recorded, changed) =
      draw([&](ov_gpu::CommandEncoder& e) { return weather::record_mist(scene_context(*r_), *w_, e); });
  EXPECT_TRUE(recorded);
  EXPECT_GT(changed, 10);
  mist::set_counts(m, 0, 0);
  EXPECT_FALSE(draw([&](ov_gpu::CommandEncoder& e) { return weather::record_mist(scene_context(*r_), *w_, e); }).first);
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

// Drops, flakes and bolts each have to be enough for the pass to record, and with none of them it
// must decline, as the first check on a fresh state shows.
TEST_F(WeatherPasses, RainSnowAndABoltWithoutRainDraw) {
  look({0, 2, 0}, {0, 2.5f, -1});
  rain::RainState& s = w_->rain_state;
  EXPECT_FALSE(draw([&](ov_gpu::CommandEncoder& e) { return weather::record_rain(scene_context(*r_), *w_, e); }).first);
  // A bolt alone.
  const std::vector<Vec4> bolt = {{-3.0f, 40.0f, -60.0f, 1.0f}, {4.0f, 0.0f, -60.0f, 1.0f}};
  rain::set_bolts(s, bolt);
  auto [recorded, changed] =
      draw([&](ov_gpu::CommandEncoder& e) { return weather::record_rain(scene_context(*r_), *w_, e); });
  EXPECT_TRUE(recorded);
  EXPECT_GT(changed, 5);
  // Without this the bolt would go on changing pixels and hide rain or snow that fails to draw.
  rain::set_bolts(s, {});
  // Ground at 0 everywhere; rain, then snow.
  const std::vector<std::array<float, 2>> heights(rain::kHeights, {0.0f, 0.0f});
  // The two ends of the snow share: 0 must give drops and no flakes, 1 flakes and no drops.
  for (const float snow : {0.0f, 1.0f}) {
    rain::Weather weather;
    weather.strength = 1.0f;
    weather.time = 12.3;
    weather.eye = {0.0f, 2.0f, 0.0f};
    weather.slant = {0.1f, 0.0f, -24.0f, -24.0f};
    weather.rain_color = {0.6f, 0.65f, 0.7f};
    weather.snow = snow;
    weather.flake_color = {0.9f, 0.9f, 0.95f};
    weather.heights = heights;
    // The counts checked below and drawn by `record_rain` come from this call, so it runs before
    // both.
    rain::update(s, &weather);
    EXPECT_EQ(s.drops == 0, snow == 1.0f);
    EXPECT_EQ(s.flakes == 0, snow == 0.0f);
    std::tie(recorded, changed) =
        draw([&](ov_gpu::CommandEncoder& e) { return weather::record_rain(scene_context(*r_), *w_, e); });
    EXPECT_TRUE(recorded);
    EXPECT_GT(changed, 5) << "snow share " << snow;
  }
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

// Runs the shader's own functions in a small compute shader, one workgroup per case, and compares
// each answer with the processor's. If the twins drift apart, this fails before a picture looks
// wrong.
TEST_F(WeatherPasses, TheShadersHashesAndHeightCellsMatchTheirTwins) {
  // The buffer holds pairs: element 2i is the input of case i (seed bits, then the point), element
  // 2i + 1 its output. The seed travels as the bits of a float because the array is of vec4.
  constexpr std::string_view kCases = R"(
layout(local_size_x = 1) in;
layout(std430, set = 0, binding = 0) buffer Cases { vec4 cases[]; };
void main() {
  uint i = gl_WorkGroupID.x;
  vec4 c = cases[2u * i];
  cases[2u * i + 1u] = vec4(hash1(floatBitsToUint(c.x)), float(heights_cell(c.yz, vec4(0.0, 0.0, 0.5, -2.0))), 0.0, 0.0);
}
)";
  const ov_gpu::BindGroupLayout layout = r_->device.create_bind_group_layout(
      {"cases",
       {{.binding = 0, .visibility = ov_gpu::ShaderStage::Compute, .type = ov_gpu::BindingType::StorageBuffer}}});
  // The rain functions come first in the text, since the cases call `hash1` and `heights_cell`,
  // which have to be declared above them.
  const ov_gpu::ComputePipeline pipeline = r_->device.create_compute_pipeline(
      {.label = "rain cases",
       .layout = r_->device.create_pipeline_layout({"rain cases", {layout}}),
       .module = r_->device.create_shader_module(
           "rain cases", std::string(rain::rain_functions_text()) + std::string(kCases))});
  // Hash inputs across the range; height points on and beside the half-way marks, which round to even.
  const std::vector<std::uint32_t> seeds = {0u, 1u, 2u, 3u, 77u, 4999u, 15000u, 2654435769u, 4294967295u};
  // Less the 0.5 and -2 used as the slant's last two values, the point (3, 1) becomes (2.5, 3) and
  // (0.5, -2.5) becomes (0, -0.5), so the halves appear only after that subtraction. The list must
  // be at least as long as `seeds`, which indexes it.
  const std::vector<std::array<float, 2>> points = {{3.0f, 1.0f},  {3.5f, 1.5f},   {4.5f, 2.5f},  {-0.5f, 0.0f},
                                                    {60.0f, 9.0f}, {10.49f, 7.5f}, {0.5f, -2.5f}, {47.5f, 46.5f},
                                                    {1.5f, -1.5f}};
  std::vector<std::array<float, 4>> cases;
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    // The cast keeps the bits; converting the number would round 4294967295 to 4294967296 and test
    // another seed.
    cases.push_back({std::bit_cast<float>(seeds[i]), points[i][0], points[i][1], 0.0f});
    cases.push_back({});
  }
  // Sixteen bytes per vec4: nine cases make 18 elements, 288 bytes.
  const std::uint64_t bytes = cases.size() * 16;
  ov_gpu::Buffer buffer = r_->device.create_buffer(
      {"rain cases", bytes, ov_gpu::BufferUsage::Storage | ov_gpu::BufferUsage::CopyDst | ov_gpu::BufferUsage::CopySrc});
  r_->queue.write_buffer(buffer, 0, std::as_bytes(std::span(cases)));
  ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder("rain cases");
  {
    ov_gpu::ComputePass pass = encoder.begin_compute_pass({"rain cases"});
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, r_->device.create_bind_group({"cases", layout, {{.binding = 0, .buffer = buffer}}}));
    pass.dispatch_workgroups(static_cast<std::uint32_t>(seeds.size()), 1, 1);
    pass.end();
  }
  r_->queue.submit({encoder.finish()});
  const std::vector<std::byte> out = testing::read_buffer(*r_, buffer, bytes);
  // Stops the test here, since the copies below would read past the end of a shorter result.
  ASSERT_EQ(out.size(), bytes);
  rain::RainBlock block;
  // Has to equal the slant written out in `kCases`, or the two sides would count cells from
  // different corners.
  block.slant = {0.0f, 0.0f, 0.5f, -2.0f};
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    std::array<float, 4> got{};
    // Skips the inputs: the output of case 0 starts at byte 16, that of case 1 at byte 48.
    std::memcpy(got.data(), out.data() + (2 * i + 1) * 16, 16);
    // The hash may differ by a few units in the last place, the cell not at all.
    EXPECT_FLOAT_EQ(got[0], rain::hash1(seeds[i])) << seeds[i];
    EXPECT_EQ(static_cast<std::uint32_t>(got[1]), rain::heights_index(block, points[i][0], points[i][1]))
        << points[i][0] << ", " << points[i][1];
  }
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render
