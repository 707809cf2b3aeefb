// The sky's passes on lavapipe against their C++ twins (testing/sky_twin.hpp): the cloud-shadow mask texel
// by texel, the clear sky pixel by pixel in four directions, and what the frame records for the sky.
#include "ov_render/passes/sky/sky_pass.hpp"

#include "ov_base/mat4.hpp"
#include "ov_render/face/sky/tables.hpp"
#include "ov_render/frame/details/frame.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/shots/sky.hpp"
#include "ov_render/testing/sky_twin.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace ov_render {
namespace {

namespace skyt = testing::sky_twin;

// Writes one `View` vector into the frame input by its byte offset, the inverse of the lookup in
// `write_sky`. An offset 32 bytes past `sky_horizon` lands in row 2; one before `sky_horizon`
// would wrap around as an unsigned value and index far outside the rows.
void sky_row(FrameInput& in, std::size_t offset, const Vec4& v) {
  in.atmosphere[(offset - offsetof(View, sky_horizon)) / 16] = v;
}

// A cloudless day sky as the common starting point. The tests overwrite single rows afterwards, so
// rows not set here keep the defaults of `FrameInput`. The picture is square, matching the aspect
// of 1 given to the projection.
FrameInput sky_input(std::uint32_t size, const Vec3& eye, const Vec3& target) {
  FrameInput in;
  in.camera.view_proj = shots::look_at_perspective(eye, target, 1.2f, 1.0f);
  in.camera.eye = eye;
  in.camera.width = size;
  in.camera.height = size;
  // A unit vector (0.25 + 0.75 = 1) pointing 30 degrees above the horizon toward negative z.
  in.light.sun_dir = {0.0f, 0.5f, -0.8660254f};
  // The last component is the sun's visibility in the shader: at 1 the branch with disc and corona
  // runs, at 0 just the sunward glow would be added.
  sky_row(in, offsetof(View, sky_horizon), {0.7f, 0.75f, 0.8f, 1.0f});
  sky_row(in, offsetof(View, sky_zenith), {0.2f, 0.35f, 0.7f, 0.0f});
  sky_row(in, offsetof(View, sky_shape), {0.0f, -1.0f, 0.1f, 0.5f});
  // The shader draws the disc from this row, so its direction repeats `light.sun_dir`.
  sky_row(in, offsetof(View, sky_sun), {0.0f, 0.5f, -0.8660254f, 0.6f});
  sky_row(in, offsetof(View, sunward), {1.0f, 0.8f, 0.5f, 6.0f});
  sky_row(in, offsetof(View, valley_look), {0.0f, 1.0f, 0.0f, 0.0f});
  sky_row(in, offsetof(View, haze_lie), {0.0f, 0.0f, 0.0f, 0.4f});
  // A wide disc, so that whole pixels lie inside it, its edge and the corona.
  sky_row(in, offsetof(View, sky_disc), {std::cos(0.05f), std::cos(0.09f), 6.0f, 0.3f});
  sky_row(in, offsetof(View, sky_glow), {0.05f, 0.04f, 0.1f, 0.0f});
  // A threshold of 2 switches the clouds off: the shader's `clouds` returns nothing above 1.5, and
  // no mask becomes due.
  sky_row(in, offsetof(View, cloud_form), {2.0f, 0.0f, 0.0f, 0.0f});
  return in;
}

// Copies a one-channel texture back to the processor as tightly packed rows. If mapping fails the
// result is empty, so callers should check the size before they index it.
std::vector<std::uint8_t> read_r8(Renderer& r, const ov_gpu::Texture& texture) {
  const ov_gpu::Extent3d size = texture.size();
  // Rows in a texture-to-buffer copy are padded to a multiple of 256 bytes: a width of 100 takes
  // 256, while 1024 stays 1024.
  const std::uint32_t row = (size.width + 255) / 256 * 256;
  const std::uint64_t bytes = std::uint64_t{row} * size.height;
  ov_gpu::Buffer pixels =
      r.device.create_buffer({"mask read back", bytes, ov_gpu::BufferUsage::MapRead | ov_gpu::BufferUsage::CopyDst});
  ov_gpu::CommandEncoder encoder = r.device.create_command_encoder("mask read back");
  encoder.copy_texture_to_buffer({texture}, pixels, {0, row, 0}, {size.width, size.height, 1});
  r.queue.submit({encoder.finish()});
  bool mapped = false;
  // The callback writes to a local variable by reference, so it has to run before this function
  // returns. The waiting poll below sees to that, and `mapped` is read after it.
  pixels.map_async(ov_gpu::MapMode::Read, 0, bytes, [&](ov_gpu::MapStatus s) { mapped = s == ov_gpu::MapStatus::Success; });
  r.device.poll(ov_gpu::PollType::Wait);
  std::vector<std::uint8_t> out;
  if (!mapped) return out;
  const std::span<std::byte> data = pixels.mapped_range(0, bytes);
  out.resize(std::size_t{size.width} * size.height);
  for (std::uint32_t y = 0; y < size.height; ++y) {
    // Drops the padding: the source advances by the padded row, the destination by the bare width.
    std::memcpy(out.data() + std::size_t{y} * size.width, data.data() + std::size_t{y} * row, size.width);
  }
  // The mapped span is no longer usable after this, which is why the texels are copied out first.
  pixels.unmap();
  return out;
}

// The direction the sky shader gives pixel (x, y) of a size × size picture.
testing::glsl::vec3 pixel_dir(const FrameInput& in, float x, float y, std::uint32_t size) {
  const Mat4 inv = ov_base::mat4_inverse(in.camera.view_proj);
  // Callers pass pixel centres. In a picture 33 wide, pixel 16 has its centre at 16.5, so u is 0.5
  // and the clip coordinate is 0, the middle of the view.
  const float u = x / static_cast<float>(size), v = y / static_cast<float>(size);
  // Clip y points up while pixel rows run down, hence the flip. Depth 0.5 is the value `fs_main`
  // uses; another depth would give another point on the same ray.
  const Vec4 w = ov_base::mat4_apply(inv, {2.0f * u - 1.0f, 1.0f - 2.0f * v, 0.5f, 1.0f});
  // Dividing by w gives the world point, and subtracting the eye leaves the ray that is then
  // normalised.
  const testing::glsl::vec3 p{w[0] / w[3] - in.camera.eye[0], w[1] / w[3] - in.camera.eye[1],
                              w[2] / w[3] - in.camera.eye[2]};
  return testing::glsl::normalize(p);
}

// Renders the mask once and recomputes a sparse grid of its texels on the processor from the same
// `View`, noise levels and life map. A mismatch therefore points at the shader, the uploads or the
// sampling, not at different inputs.
TEST(SkyPass, TheCloudMaskMatchesTheShapeOverTheNoiseMipChain) {
  auto r = testing::offscreen_renderer(16, 16);
  FrameInput in = sky_input(16, {100.0f, 20.0f, -300.0f}, {100.0f, 20.0f, -400.0f});
  in.light.cloud_shadow_strength = 1.0f;
  sky_row(in, offsetof(View, cloud_form), {0.45f, 0.2f, 0.5f, 0.0f});
  sky_row(in, offsetof(View, cloud_slab), {1500.0f, 1000.0f, 0.0f, 1.0f});
  // Non-zero drift in both pairs exercises the shift the shader adds to world positions, here
  // (1234 - 300, -567 - 200) = (934, -767).
  sky_row(in, offsetof(View, cloud_drift), {1234.0f, -567.0f, 300.0f, 200.0f});
  sky_row(in, offsetof(View, cloud_life), {900.0f, 7.0f, 3.0f, 0.0f});
  const View view = write_frame_views(*r, in, nullptr);
  // Besides uploading, this fills `r->sky.life`, which the twin reads below, so it has to run
  // before the comparison.
  ASSERT_TRUE(sky::write_sky(r->sky, r->queue, in));
  ov_gpu::CommandEncoder encoder = r->device.create_command_encoder("mask");
  // Null stands for no timer: this pass is recorded without timestamps.
  sky::record_cloud_mask(r->sky, encoder, nullptr, r->shadows.cloud_mask_view, r->views.cloud_mask_view_group);
  r->queue.submit({encoder.finish()});
  const std::vector<std::uint8_t> mask = read_r8(*r, r->shadows.cloud_mask);
  // Guards the indexing below, since a failed read back gives an empty vector.
  ASSERT_EQ(mask.size(), 1024u * 1024u);

  // The twin samples the processor's copies of the data that went into the two textures.
  const skyt::SkyTextures textures{sky::noise_levels(sky::tables().noise), r->sky.life.get()};
  int compared = 0, close = 0, covered = 0;
  double total = 0.0;
  // The steps of 29 and 31 visit 36 rows and 33 columns, 1188 texels, spread over the mask without
  // the cost of evaluating about a million.
  for (std::uint32_t y = 3; y < 1024; y += 29) {
    for (std::uint32_t x = 5; x < 1024; x += 31) {
      // The added half puts the twin at the texel centre, where the fragment shader's coordinate
      // lies.
      const float twin = skyt::mask_texel(view, textures, x + 0.5f, y + 0.5f);
      const float gpu = mask[y * 1024 + x] / 255.0f;
      const float diff = std::abs(gpu - twin);
      ++compared;
      // A tolerance of 0.06 is about 15 of the 255 steps of an 8-bit texel. With 1188 texels, at
      // least 1152 have to stay within it.
      if (diff <= 0.06f) ++close;
      if (gpu > 0.5f) ++covered;
      total += diff;
    }
  }
  // Filtering on the GPU keeps fewer bits than the twin's floats, and the mask's edge is steep.
  EXPECT_GE(close, compared * 97 / 100);
  // The mean catches a small error spread over the whole mask, which could stay below the
  // tolerance of each single texel.
  EXPECT_LT(total / compared, 0.01);
  // Neither clear nor overcast: the comparison sees edges and both sides.
  EXPECT_GT(covered, compared / 10);
  // Together with the check before it, this demands between 119 and 1068 covered texels out of
  // 1188.
  EXPECT_LT(covered, compared * 9 / 10);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// Checks the returned decision together with the number of queue writes, because the life map has
// a condition of its own and the return value alone would not show whether it was uploaded.
TEST(SkyPass, TheMaskIsDueOnlyWithCloudsAndAShadowStrength) {
  auto r = testing::offscreen_renderer(16, 16);
  struct Case {
    float threshold, strength, presence;
    bool mask;
    std::uint32_t writes;  // "sky", and "cloud lives" when the mask is due or the layer shows
  };
  // The fourth case separates the two decisions: the layer is present but its shadow strength is
  // 0, so no mask is due and the life map is still written. The last one holds a threshold of 1.5,
  // at which clouds still count.
  for (const Case& c : {Case{0.45f, 1.0f, 0.0f, true, 2}, Case{2.0f, 1.0f, 0.0f, false, 1},
                        Case{0.45f, 0.0f, 0.0f, false, 1}, Case{0.45f, 0.0f, 1.0f, false, 2},
                        Case{1.5f, 0.5f, 0.0f, true, 2}}) {
    FrameInput in = sky_input(16, {0, 10, 0}, {0, 10, -10});
    in.light.cloud_shadow_strength = c.strength;
    sky_row(in, offsetof(View, cloud_form), {c.threshold, 0.2f, 0.5f, 0.0f});
    sky_row(in, offsetof(View, cloud_slab), {1500.0f, 1000.0f, 0.0f, c.presence});
    // Discards the counts gathered so far, so that the next call reports the writes of `write_sky`
    // alone.
    timing::take_frame_counts();
    EXPECT_EQ(sky::write_sky(r->sky, r->queue, in), c.mask) << c.threshold << " " << c.strength;
    EXPECT_EQ(timing::take_frame_counts().queue_writes, c.writes) << c.threshold << " " << c.strength;
  }
}

TEST(SkyPass, ClearSkyPixelsMatchTheGradientAndTheSunInFourDirections) {
  // An odd size puts the centre of pixel 16 exactly on the view axis.
  constexpr std::uint32_t kSize = 33;
  auto r = testing::offscreen_renderer(kSize, kSize);
  const Vec3 eye{0.0f, 30.0f, 0.0f};
  struct Look {
    const char* name;
    Vec3 target;
  };
  // The first target is the eye plus the sun's direction, so the sun stands in the middle of that
  // picture. The others look away from it, slightly below the horizon and nearly straight up.
  for (const Look& look : {Look{"sun", {0.0f, 30.5f, -0.8660254f}}, Look{"north", {0.0f, 30.1f, 1.0f}},
                           Look{"east, below the horizon", {1.0f, 29.7f, 0.0f}}, Look{"up", {0.01f, 31.0f, 0.0f}}}) {
    const FrameInput in = sky_input(kSize, eye, look.target);
    const View view = write_frame_views(*r, in, nullptr);
    sky::write_sky(r->sky, r->queue, in);
    ov_gpu::CommandEncoder encoder = r->device.create_command_encoder("sky");
    // Nothing has been drawn before, so the pass clears colour and depth itself, and each pixel
    // then passes the far-plane test.
    sky::record_sky(scene_context(*r), r->sky, encoder, {.clear = true});
    r->queue.submit({encoder.finish()});
    const auto pixels = shots::read_rgba16f(*r, r->hdr_scene);
    ASSERT_EQ(pixels.size(), kSize * kSize);
    int in_disc = 0;
    for (std::uint32_t y = 0; y < kSize; ++y) {
      for (std::uint32_t x = 0; x < kSize; ++x) {
        const testing::glsl::vec3 dir = pixel_dir(in, x + 0.5f, y + 0.5f, kSize);
        // The cosine of the angle to the sun. It grows toward the sun, so `sky_disc[0]`, the inner
        // edge at 0.05 radians, is larger than `sky_disc[1]`, the outer edge at 0.09.
        const float cs = testing::glsl::dot(dir, testing::glsl::v3(view.sky_sun));
        if (cs > view.sky_disc[0]) ++in_disc;
        // The disc's soft edge turns fast with the direction: its pixels are left out.
        if (cs > view.sky_disc[1] - 1e-4f && cs < view.sky_disc[0] + 1e-4f) continue;
        const testing::glsl::vec3 twin = skyt::clear_sky(view, dir);
        const float want[3] = {twin.x, twin.y, twin.z};
        for (int k = 0; k < 3; ++k) {
          // The tolerance grows with the value: 0.003 near black, 0.015 for a channel at 6. Half
          // floats between 4 and 8 are already 1/256 apart, so a fixed small bound would leave
          // little room at the disc.
          ASSERT_NEAR(pixels[y * kSize + x][k], want[k], 3e-3f + 2e-3f * std::abs(want[k]))
              << look.name << " at " << x << ", " << y << " channel " << k;
        }
        // The shader writes an opaque alpha for each pixel it covers.
        EXPECT_EQ(pixels[y * kSize + x][3], 1.0f);
      }
    }
    // Makes sure the picture aimed at the sun really compared pixels inside the disc; without it
    // the bright part could be missing from view and the test would still pass.
    if (std::string_view(look.name) == "sun") {
      EXPECT_GT(in_disc, 0);
    }
  }
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// Draws the same view with and without weather and compares the two: most of what is checked is
// where the pictures may differ, not the exact cloud colours.
TEST(SkyPass, TheDuskSceneDrawsFiniteCloudsOverTheGradient) {
  constexpr std::uint32_t kSize = 48;
  auto r = testing::offscreen_renderer(kSize, kSize);
  ASSERT_TRUE(shots::draw_scene(*r, "sky"));
  // Read before the second draw, which overwrites the same picture.
  const auto cloudy = shots::read_rgba16f(*r, r->hdr_scene);
  // The same sky with the cloud layer, the storm and the cirrus gone.
  FrameInput in = shots::dusk_sky_input(kSize, kSize);
  // The last component is the layer's presence. At 0 `fs_main` skips `weather_sky`, and with it
  // the slab, scud, storm and cirrus in one go.
  sky_row(in, offsetof(View, cloud_slab), {1500.0f, 1400.0f, 0.0f, 0.0f});
  write_frame_views(*r, in, nullptr);
  sky::write_sky(r->sky, r->queue, in);
  ov_gpu::CommandEncoder encoder = r->device.create_command_encoder("sky");
  sky::record_sky(scene_context(*r), r->sky, encoder, {.clear = true});
  r->queue.submit({encoder.finish()});
  const auto clear = shots::read_rgba16f(*r, r->hdr_scene);
  ASSERT_EQ(cloudy.size(), clear.size());
  int changed = 0, above = 0;
  for (std::uint32_t y = 0; y < kSize; ++y) {
    for (std::uint32_t x = 0; x < kSize; ++x) {
      const auto& c = cloudy[y * kSize + x];
      // Checked before the differences are used: a NaN makes each comparison false and would
      // otherwise just go uncounted as an unchanged pixel.
      for (int k = 0; k < 3; ++k) ASSERT_TRUE(std::isfinite(c[k]) && c[k] >= 0.0f) << x << ", " << y;
      const testing::glsl::vec3 dir = pixel_dir(in, x + 0.5f, y + 0.5f, kSize);
      float diff = 0.0f;
      // Summed over the three colour channels, so the limits below apply to the sum and not to one
      // channel.
      for (int k = 0; k < 3; ++k) diff += std::abs(c[k] - clear[y * kSize + x][k]);
      // Directions between 0 and 0.02 are judged by neither branch. The shader's weather terms
      // start at small elevations of their own in that band, such as 0.003 for the slab and 0.02
      // for the cirrus.
      if (dir.y > 0.02f) {
        ++above;
        if (diff > 0.02f) ++changed;
      } else if (dir.y < 0.0f) {
        // Below the horizon no cloud is drawn: the two pictures agree but for the veil, which stays off.
        EXPECT_LT(diff, 1e-3f) << x << ", " << y;
      }
    }
  }
  // Keeps the next check from comparing against an empty set of sky pixels.
  EXPECT_GT(above, 0);
  // More than a quarter of the pixels above the horizon have to show weather.
  EXPECT_GT(changed, above / 4);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// A pass that just clears stands in for geometry: it leaves red at depth 0.5 everywhere, and the
// sky must not change a single pixel of it.
TEST(SkyPass, TheSkyCoversOnlyPixelsNoGeometryWrote) {
  auto r = testing::offscreen_renderer(8, 8);
  const FrameInput in = sky_input(8, {0, 30, 0}, {0, 30.1f, 1});
  write_frame_views(*r, in, nullptr);
  sky::write_sky(r->sky, r->queue, in);
  ov_gpu::CommandEncoder encoder = r->device.create_command_encoder("sky");
  // Geometry at depth 0.5 over the whole picture in red, then the sky, which finds no far pixel.
  encoder
      .begin_render_pass({"geometry",
                          {{r->hdr_scene_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {1, 0, 0, 1}}},
                          ov_gpu::RenderPassDepthStencilAttachment{r->depth_view, ov_gpu::LoadOp::Clear,
                                                                   ov_gpu::StoreOp::Store, 0.5f}})
      .end();
  sky::record_sky(scene_context(*r), r->sky, encoder, {});
  r->queue.submit({encoder.finish()});
  // Exact comparison is fine, since 1 and 0 are represented exactly in half floats.
  for (const auto& p : shots::read_rgba16f(*r, r->hdr_scene)) {
    EXPECT_EQ(p[0], 1.0f);
    EXPECT_EQ(p[1], 0.0f);
  }
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// Counts the passes of whole frames, which shows that hiding the sky and leaving out the mask are
// independent of each other.
TEST(SkyPass, AFrameDrawsTheSkyUnlessItIsHiddenAndTheMaskWhenDue) {
  auto r = testing::offscreen_renderer(16, 16);
  FrameInput in = sky_input(16, {0, 30, 0}, {0, 30.1f, 1});
  in.light.cloud_shadow_strength = 1.0f;
  sky_row(in, offsetof(View, cloud_form), {0.45f, 0.2f, 0.5f, 0.0f});
  sky_row(in, offsetof(View, cloud_slab), {1500.0f, 1000.0f, 0.0f, 1.0f});
  struct Case {
    std::uint32_t hidden;
    float threshold;
    // The mask and the sky beside the scene's clear, the three occlusion passes, "velocity", "grade" and the
    // three "smaa" passes (the trail picture's first clear comes once, before).
    std::uint32_t passes;
  };
  timing::take_frame_counts();
  // A warm-up frame whose count is not checked, because its extra clear would make the first case
  // one pass too high.
  frame(*r, in);  // the trail picture's first clear happens once
  // The base is 1 clear, 3 occlusion passes, "velocity", "grade" and 3 "smaa" passes, 9 in all.
  // The sky and the mask add one each: 11 with both, 10 with either, 9 with neither. A hidden sky
  // with a threshold of 0.45 still draws the mask.
  for (const Case& c : {Case{0, 0.45f, 11}, Case{1, 0.45f, 10}, Case{0, 2.0f, 10}, Case{1, 2.0f, 9}}) {
    in.flags.sky_hidden = c.hidden;
    sky_row(in, offsetof(View, cloud_form), {c.threshold, 0.2f, 0.5f, 0.0f});
    frame(*r, in);
    EXPECT_EQ(r->stats.counts.passes, c.passes) << c.hidden << " " << c.threshold;
  }
  // Waits for the submitted work, so that errors it raises are counted before the counter is read.
  r->device.poll(ov_gpu::PollType::Wait);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render
