/*
 * Runs the post, occlusion and velocity passes on a small offscreen renderer and compares the
 * textures they leave with results computed on the CPU by `post_twin` or, for the velocity, by a
 * function here. A test uploads a scene and a depth picture, records the passes, waits for the
 * GPU, reads the targets back and counts the channels that differ too much. Where several passes
 * follow one another, the CPU version of a later pass is mostly fed the GPU's own output of the
 * earlier one, so an error shows at the pass that made it. Other tests count the recorded passes
 * or check properties of the final picture.
 */
#include "ov_render/passes/post/passes.hpp"

#include "ov_assets/image/png.hpp"
#include "ov_base/mat4.hpp"
#include "ov_render/frame/details/ao_step.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/frame/details/post_chain.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/frame/details/upscaler.hpp"
#include "ov_render/frame/details/velocity_step.hpp"
#include "ov_render/passes/shadow/gtao.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/post_twin.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace ov_render::post {
namespace {

namespace pass_twin = testing::post_twin;

// Draws a float picture into "hdr scene" and a depth picture (x of each texel) into the depth target.
constexpr std::string_view kFillShader = R"(#extension GL_EXT_samplerless_texture_functions : require
#ifdef OV_VERTEX
void main() {
  vec2 p = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);
}
#endif
#ifdef OV_FRAGMENT
layout(set = 0, binding = 0) uniform texture2D colour_in;
layout(set = 0, binding = 1) uniform texture2D depth_in;
layout(location = 0) out vec4 colour;
void main() {
  ivec2 at = ivec2(gl_FragCoord.xy);
  colour = texelFetch(colour_in, at, 0);
  gl_FragDepth = texelFetch(depth_in, at, 0).r;
}
#endif
)";

// Holds one renderer per test, with targets of 64 × 48. The usual order is `fill`, then `record`,
// then `read_bytes`; a change of quality in between needs a new `fill` at the new render size.
class PostPasses : public ::testing::Test {
 protected:
  void SetUp() override { r_ = testing::offscreen_renderer(pass_twin::kInputWidth, pass_twin::kInputHeight); }
  // Waits before reading the counter, so errors from work still in flight are included. A GPU
  // error thus fails a test whose own comparisons passed.
  void TearDown() override {
    r_->device.poll(ov_gpu::PollType::Wait);
    EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
  }

  // Uploads the first `channels` components of each texel as 32-bit floats. `channels` must match
  // `format`: 4 for Rgba32Float, 1 for R32Float, where only x is kept.
  ov_gpu::Texture float_texture(const pass_twin::Picture& p, ov_gpu::TextureFormat format, std::uint32_t channels) {
    ov_gpu::Texture t = r_->device.create_texture(
        {"fill", {p.width, p.height, 1}, 1, 1, format,
         ov_gpu::TextureUsage::CopyDst | ov_gpu::TextureUsage::TextureBinding});
    std::vector<float> values;
    for (const auto& texel : p.texels) {
      const float all[4] = {texel.x, texel.y, texel.z, texel.w};
      values.insert(values.end(), all, all + channels);
    }
    // The row length is in bytes, 4 per float: 64 texels of 4 channels make 1024, of 1 channel
    // 256.
    r_->queue.write_texture({t}, std::as_bytes(std::span(values)), {0, p.width * 4 * channels, 0},
                            {p.width, p.height, 1});
    return t;
  }

  // Writes the renderer's scene and depth targets directly, in place of drawing geometry. Both
  // pictures must have the size of those targets, because a fragment fetches the texel at its own
  // pixel position without any scaling.
  void fill(const pass_twin::Picture& scene, const pass_twin::Picture& depth) {
    const ov_gpu::Device& d = r_->device;
    // The sources are 32-bit float textures, which are not filterable by default, so the bindings
    // are declared unfilterable and the shader reads them with `texelFetch` and no sampler.
    const ov_gpu::BindGroupLayout layout = d.create_bind_group_layout(
        {"fill",
         {{.binding = 0, .visibility = ov_gpu::ShaderStage::Fragment, .type = ov_gpu::BindingType::SampledTexture,
           .sample_type = ov_gpu::TextureSampleType::UnfilterableFloat},
          {.binding = 1, .visibility = ov_gpu::ShaderStage::Fragment, .type = ov_gpu::BindingType::SampledTexture,
           .sample_type = ov_gpu::TextureSampleType::UnfilterableFloat}}});
    const ov_gpu::RenderPipeline pipeline = d.create_render_pipeline(
        {.label = "fill",
         .layout = d.create_pipeline_layout({"fill", {layout}}),
         .module = d.create_shader_module("fill", std::string(kFillShader)),
         .depth_stencil = ov_gpu::DepthStencilState{},
         .targets = {{ov_gpu::TextureFormat::Rgba16Float}}});
    const ov_gpu::Texture colour = float_texture(scene, ov_gpu::TextureFormat::Rgba32Float, 4);
    const ov_gpu::Texture depths = float_texture(depth, ov_gpu::TextureFormat::R32Float, 1);
    const ov_gpu::BindGroup group = d.create_bind_group(
        {"fill", layout, {{.binding = 0, .view = colour.create_view()}, {.binding = 1, .view = depths.create_view()}}});
    ov_gpu::CommandEncoder encoder = d.create_command_encoder("fill");
    // The depth is cleared to 0, the infinitely distant value under the reversed projection the
    // tests use (see `ao_input`).
    ov_gpu::RenderPass pass = encoder.begin_render_pass(
        {"fill",
         {{r_->hdr_scene_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 0}}},
         ov_gpu::RenderPassDepthStencilAttachment{r_->depth_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, 0.0f}});
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, group);
    // Three vertices without a vertex buffer: the shader places them at (-1, 1), (3, 1) and (-1,
    // -3), one triangle that covers the whole target.
    pass.draw(3);
    pass.end();
    r_->queue.submit({encoder.finish()});
  }

  // The bytes of a texture (mip `mip`) of `texel` bytes a texel, rows from the top.
  std::vector<std::uint8_t> read_bytes(const ov_gpu::Texture& texture, std::uint32_t texel, std::uint32_t mip = 0) {
    ov_gpu::Extent3d size = texture.size();
    // A mip halves the size per level and never drops below one texel: level 2 of 64 × 48 is 16 ×
    // 12.
    size.width = std::max(size.width >> mip, 1u);
    size.height = std::max(size.height >> mip, 1u);
    const std::uint32_t row = size.width * texel;
    // Rows in the copy buffer start at multiples of 256 bytes. The 64 two-byte texels of the edge
    // picture fill 128 bytes and are padded to 256; 96 four-byte texels fill 384 and are padded to
    // 512.
    const std::uint32_t padded = (row + 255) / 256 * 256;
    const std::uint64_t bytes = std::uint64_t{padded} * size.height;
    ov_gpu::Buffer buffer = r_->device.create_buffer(
        {"read back", bytes, ov_gpu::BufferUsage::MapRead | ov_gpu::BufferUsage::CopyDst});
    ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder("read back");
    encoder.copy_texture_to_buffer({.texture = texture, .mip_level = mip}, buffer, {0, padded, 0},
                                   {size.width, size.height, 1});
    r_->queue.submit({encoder.finish()});
    bool mapped = false;
    buffer.map_async(ov_gpu::MapMode::Read, 0, bytes, [&](ov_gpu::MapStatus s) { mapped = s == ov_gpu::MapStatus::Success; });
    // The callback writes to a local through a reference, so the wait has to happen here, before
    // the function can return. It also completes the copy submitted above.
    r_->device.poll(ov_gpu::PollType::Wait);
    std::vector<std::uint8_t> out;
    if (!mapped) return out;
    const std::span<std::byte> data = buffer.mapped_range(0, bytes);
    // Copies `row` bytes and steps by `padded`, which drops the padding and leaves the rows
    // tightly packed for the callers' index arithmetic.
    for (std::uint32_t y = 0; y < size.height; ++y) {
      const auto* begin = reinterpret_cast<const std::uint8_t*>(data.data() + std::size_t{y} * padded);
      out.insert(out.end(), begin, begin + row);
    }
    buffer.unmap();
    return out;
  }

  // An RGBA8 picture as floats of byte / 255.
  static pass_twin::Picture picture_of(const std::vector<std::uint8_t>& bytes, std::uint32_t w, std::uint32_t h,
                                       std::uint32_t channels) {
    pass_twin::Picture p(w, h);
    for (std::size_t i = 0; i < p.texels.size(); ++i) {
      float v[4] = {0, 0, 0, 0};
      // Channels the texture does not have stay 0, so a two-channel picture fills x and y only.
      for (std::uint32_t c = 0; c < channels; ++c) v[c] = bytes[i * channels + c] / 255.0f;
      p.texels[i] = {v[0], v[1], v[2], v[3]};
    }
    return p;
  }

  // Records the chain for `input` and waits for it to finish. With `output_path` it also acquires
  // an output and records the way into it; without it `target_` keeps its previous value and must
  // not be read as this frame's result.
  void record(const FrameInput& input, bool output_path) {
    ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder("post");
    View view;
    // The view takes the same inverse matrix as the haze input, so positions rebuilt from depth
    // agree with what the twin is given.
    view.inv_view_proj = input.post.haze.inv_view_proj;
    record_chain(*r_, encoder, input, view);
    if (output_path) {
      target_ = r_->acquire();
      upscaler::record_output_path(*r_, encoder, target_);
    }
    r_->queue.submit({encoder.finish()});
    r_->device.poll(ov_gpu::PollType::Wait);
  }

  // Decodes the area and search pictures for the twin of the weights pass. The bytes are kept in
  // members, so they outlive the decoded images; a failed decode gives empty lookups.
  pass_twin::Lookups lookups() {
    auto a = ov_assets::image::decode_png(area_png());
    auto s = ov_assets::image::decode_png(search_png());
    if (!a || !s) return {};
    area_.assign(a->pixels.bytes().begin(), a->pixels.bytes().end());
    search_.assign(s->pixels.bytes().begin(), s->pixels.bytes().end());
    return {a->width, a->height, area_, s->width, s->height, search_};
  }

  std::unique_ptr<Renderer> r_;
  FrameTarget target_;
  std::vector<std::uint8_t> area_, search_;
};

// Counts the channels of two pictures differing by more than `tolerance`.
std::size_t misses(const pass_twin::Picture& a, const pass_twin::Picture& b, std::uint32_t channels, float tolerance,
                   float relative = 0.0f) {
  // Loops over the size of `b`, so `a` must be at least as large. The allowed difference is
  // `tolerance` plus `relative` times the size of the value in `b`: with 2e-3 and 1e-2, an
  // expected 1.0 accepts 0.988 to 1.012.
  std::size_t n = 0;
  for (std::uint32_t y = 0; y < b.height; ++y) {
    for (std::uint32_t x = 0; x < b.width; ++x) {
      const auto p = a.at(x, y), q = b.at(x, y);
      const float pa[4] = {p.x, p.y, p.z, p.w}, qa[4] = {q.x, q.y, q.z, q.w};
      for (std::uint32_t c = 0; c < channels; ++c) {
        // Written as a negated `<=` so that a NaN on either side counts as a miss; a plain `>`
        // would be false for NaN and let it pass.
        if (!(std::fabs(pa[c] - qa[c]) <= tolerance + relative * std::fabs(qa[c]))) ++n;
      }
    }
  }
  return n;
}

// A look that exercises the grade and the haze together. `bloom_share` must be above 0 or no bloom
// pass is recorded, and `grading` must be above 0 or settings such as the contrast have no effect.
FrameInput graded_look() {
  FrameInput input;
  input.post.look.bloom_share = 0.04f;
  input.post.look.grading = 0.5f;
  input.post.look.contrast = 0.3f;
  input.post.look.saturation = 0.2f;
  input.post.look.lift = 0.1f;
  input.post.look.lift_colour = {0.9f, 0.95f, 1.1f};
  input.post.look.exposure = 1.3f;
  input.post.look.warm_cool = 0.1f;
  input.post.look.shadow_tint = {0.05f, 0.02f};
  Haze& haze = input.post.haze;
  // The matrix is built from the same eye position as `haze.eye` and with the 64 to 48 aspect of
  // the targets; change them together, or the rebuilt positions no longer fit the eye.
  haze.inv_view_proj = ov_base::mat4_inverse(shots::look_at_perspective({0, 2, 0}, {0, 1, 10}, 1.0f, 64.0f / 48.0f));
  haze.eye = {0, 2, 0};
  haze.shape = {0.6f, 0.5f, 3.0f, 0.4f};
  haze.colour = {0.6f, 0.7f, 0.8f};
  haze.sun_colour = {1.0f, 0.8f, 0.5f};
  haze.sun = {0.0f, 0.2f, 0.98f};
  haze.sun_exponent = 4.0f;
  return input;
}

TEST_F(PostPasses, BloomAndGradeMatchTheirTwinsOnTheStandardScene) {
  const pass_twin::Picture scene = pass_twin::standard_scene();
  const pass_twin::Picture depth = pass_twin::standard_depth(0.1f);
  fill(scene, depth);
  const FrameInput input = graded_look();
  record(input, false);
  const Size size{pass_twin::kInputWidth, pass_twin::kInputHeight};

  // Level 0 is what the additive up passes end in and what the grade reads, so comparing it covers
  // the result of the whole bloom chain.
  const auto levels = pass_twin::bloom(scene, size);
  const auto level0 = shots::read_rgba16f(*r_, r_->chain.post->bloom[0].texture);
  pass_twin::Picture gpu0(levels[0].width, levels[0].height);
  for (std::size_t i = 0; i < level0.size(); ++i) gpu0.texels[i] = {level0[i][0], level0[i][1], level0[i][2], 1};
  EXPECT_EQ(misses(gpu0, levels[0], 3, 2e-3f, 1e-2f), 0u);

  // The grade twin gets the bloom twin's level, not the GPU's, so a bloom error within its own
  // tolerance carries over into this comparison.
  const pass_twin::Picture twin = pass_twin::grade(scene, levels[0], depth, input.post.look,
                                                   frame_haze(input, View{.inv_view_proj = input.post.haze.inv_view_proj}),
                                                   size);
  pass_twin::Picture expected(size.first, size.second);
  for (std::size_t i = 0; i < twin.texels.size(); ++i) {
    const auto t = twin.texels[i];
    // The target stores 8 bits a channel, so the twin's result is rounded the same way before it
    // is compared.
    expected.texels[i] = {pass_twin::round_unorm8(t.x), pass_twin::round_unorm8(t.y), pass_twin::round_unorm8(t.z), 1};
  }
  const pass_twin::Picture graded =
      picture_of(read_bytes(r_->chain.post->graded.texture, 4), size.first, size.second, 4);
  // A limit of 2.5 / 255 accepts a difference of two stored levels and rejects three; the half
  // keeps float error from deciding at the border. Alpha is left out.
  EXPECT_EQ(misses(graded, expected, 3, 2.5f / 255.0f), 0u);
}

TEST_F(PostPasses, TheAntiAliasingMatchesItsTwinOverTheGpusGradedPicture) {
  fill(pass_twin::standard_scene(), pass_twin::standard_depth(0.1f));
  // A default input has no bloom, so the chain makes "graded" alone and the output path then runs
  // the three anti-aliasing passes.
  record(FrameInput{}, true);
  const Size size{pass_twin::kInputWidth, pass_twin::kInputHeight};
  const pass_twin::Picture graded =
      picture_of(read_bytes(r_->chain.post->graded.texture, 4), size.first, size.second, 4);
  const pass_twin::Picture edges = pass_twin::smaa_edges(graded);
  const pass_twin::Picture gpu_edges =
      picture_of(read_bytes(r_->chain.post->smaa_edges.texture, 2), size.first, size.second, 2);
  // The tolerance is smaller than one 8-bit step (about 0.0039), so the edge bytes have to match
  // exactly.
  EXPECT_EQ(misses(gpu_edges, edges, 2, 1e-3f), 0u);
  std::size_t edge_count = 0;
  for (const auto& e : edges.texels) edge_count += (e.x > 0) + (e.y > 0);
  // Guards against a hollow pass: if both sides found no edges, the comparisons of edges and
  // weights would agree on empty pictures.
  EXPECT_GT(edge_count, 20u);

  const pass_twin::Picture weights = pass_twin::smaa_weights(gpu_edges, lookups());
  const pass_twin::Picture gpu_weights =
      picture_of(read_bytes(r_->chain.post->smaa_weights.texture, 4), size.first, size.second, 4);
  // Up to four channels in the whole picture may differ by more than two levels; the edges and the
  // blend allow none.
  EXPECT_LE(misses(gpu_weights, weights, 4, 2.5f / 255.0f), 4u);

  const pass_twin::Picture blend = pass_twin::smaa_blend(graded, gpu_weights);
  pass_twin::Picture expected(size.first, size.second);
  for (std::size_t i = 0; i < blend.texels.size(); ++i) {
    const auto t = blend.texels[i];
    // The blend twin returns linear colour, while the GPU writes through an sRGB view that encodes
    // on store. The encoding is applied here so that both sides are stored values.
    expected.texels[i] = {pass_twin::round_unorm8(pass_twin::srgb_encode(t.x)),
                          pass_twin::round_unorm8(pass_twin::srgb_encode(t.y)),
                          pass_twin::round_unorm8(pass_twin::srgb_encode(t.z)), 1};
  }
  const pass_twin::Picture shown = picture_of(read_bytes(target_.texture, 4), size.first, size.second, 4);
  EXPECT_EQ(misses(shown, expected, 4, 2.5f / 255.0f), 0u);
}

TEST_F(PostPasses, AFlatFrameHasNoEdgesAndShowsGradedAsStored) {
  pass_twin::Picture flat(pass_twin::kInputWidth, pass_twin::kInputHeight);
  for (auto& t : flat.texels) t = {0.3f, 0.2f, 0.1f, 1.0f};
  pass_twin::Picture far(flat.width, flat.height);
  fill(flat, far);
  record(FrameInput{}, true);
  const auto edges = read_bytes(r_->chain.post->smaa_edges.texture, 2);
  // The vignette still darkens the graded picture towards its border, but too gradually to count
  // as an edge, so each edge byte must be 0.
  EXPECT_EQ(std::count(edges.begin(), edges.end(), 0), static_cast<std::ptrdiff_t>(edges.size()));
  const auto graded = read_bytes(r_->chain.post->graded.texture, 4);
  const auto shown = read_bytes(target_.texture, 4);
  ASSERT_EQ(graded.size(), shown.size());
  // Without edges the blend only decodes the graded value and the sRGB view encodes it again; that
  // round trip may move a byte by one level.
  for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_NEAR(shown[i], graded[i], 1) << i;
}

TEST_F(PostPasses, BloomOffRecordsNoBloomPassAndTheGradeKeepsTheExposure) {
  pass_twin::Picture flat(pass_twin::kInputWidth, pass_twin::kInputHeight);
  for (auto& t : flat.texels) t = {0.2f, 0.1f, 0.05f, 1.0f};
  // Two bad texels in row 3, far from the centre texel that is checked for the exposure.
  flat.at(3, 3) = {std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.5f, 1.0f};
  flat.at(7, 3) = {std::numeric_limits<float>::infinity(), 0.5f, 0.5f, 1.0f};
  fill(flat, pass_twin::Picture(flat.width, flat.height));
  FrameInput input;
  input.post.look.exposure = 2.0f;
  input.post.look.contrast = 0.9f;  // no effect while the grading amount is 0
  // Taking the counts also clears them, so the next call reports only what is recorded in between.
  timing::take_frame_counts();
  record(input, false);
  EXPECT_EQ(timing::take_frame_counts().passes, 1u);  // "grade" alone
  const auto graded = read_bytes(r_->chain.post->graded.texture, 4);
  // The byte offset of texel (32, 24) in rows of 64 texels of 4 bytes; the vignette below is
  // evaluated at that texel's centre, half a texel further on.
  const std::size_t centre = (24 * 64 + 32) * 4;
  const float vig = pass_twin::vignette({32.5f / 64.0f, 24.5f / 48.0f});
  // Scene red 0.2 times exposure 2 gives 0.4, green 0.1 gives 0.2; both are then darkened by the
  // vignette and encoded.
  EXPECT_NEAR(graded[centre], 255.0f * pass_twin::srgb_encode(0.4f * vig), 1.0f);
  EXPECT_NEAR(graded[centre + 1], 255.0f * pass_twin::srgb_encode(0.2f * vig), 1.0f);
  // A NaN or a value beyond f16 in the scene grades to black in its channel.
  EXPECT_EQ(graded[(3 * 64 + 3) * 4], 0u);
  EXPECT_EQ(graded[(3 * 64 + 7) * 4], 0u);
  // Green beside the infinite red is 0.5 × 2 and stays bright, which shows that the bad value
  // blackens its own channel and not the whole texel.
  EXPECT_GT(graded[(3 * 64 + 7) * 4 + 1], 100u);
  input.post.look.bloom_share = 0.5f;
  record(input, false);
  EXPECT_EQ(timing::take_frame_counts().passes, 12u);  // eleven "bloom" and "grade"
}

TEST_F(PostPasses, ScaleOneBlendsIntoTheOutputAndAboveOneUpscales) {
  fill(pass_twin::standard_scene(), pass_twin::standard_depth(0.1f));
  timing::take_frame_counts();
  record(FrameInput{}, true);
  EXPECT_EQ(timing::take_frame_counts().passes, 4u);  // "grade", three "smaa"
  RenderQuality q = r_->quality;
  q.render_scale = 1.5f;
  apply_quality(*r_, q);
  ASSERT_TRUE(r_->chain.scaled.has_value());
  // At scale 1.5 the render size is 64 × 1.5 = 96 by 48 × 1.5 = 72, so the targets are filled
  // again at that size.
  fill(pass_twin::Picture(96, 72), pass_twin::Picture(96, 72));
  timing::take_frame_counts();
  record(FrameInput{}, true);
  EXPECT_EQ(timing::take_frame_counts().passes, 5u);  // and "upscale"
  const auto shown = read_bytes(target_.texture, 4);
  // Looks at the fourth byte of each texel: the output must be fully opaque after the upscale.
  for (std::size_t i = 0; i < shown.size(); i += 4) EXPECT_EQ(shown[i + 3], 255u);
}

// Below a render scale of 1 (the low preset's 0.5) the graded picture of the render size is stretched over
// the whole output: a picture dark on its left half and light on its right shows so in the output, each half
// at its graded value away from the seam, none of the output left black.
TEST_F(PostPasses, HalfScaleStretchesTheGradedPictureOverTheWholeOutput) {
  RenderQuality q = r_->quality;
  q.render_scale = 0.5f;
  apply_quality(*r_, q);
  ASSERT_TRUE(r_->chain.scaled.has_value());
  // The render size is 32 × 24, so the split between dark and light lies at x = 16, which is x =
  // 32 in the output.
  const std::uint32_t w = pass_twin::kInputWidth / 2, h = pass_twin::kInputHeight / 2;
  pass_twin::Picture split(w, h);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      split.at(x, y) = x < w / 2 ? pass_twin::vec4{0.05f, 0.05f, 0.05f, 1.0f} : pass_twin::vec4{0.5f, 0.4f, 0.3f, 1.0f};
    }
  }
  fill(split, pass_twin::Picture(w, h));
  timing::take_frame_counts();
  record(FrameInput{}, true);
  EXPECT_EQ(timing::take_frame_counts().passes, 5u);  // "grade", three "smaa", "upscale"
  const auto graded = read_bytes(r_->chain.post->graded.texture, 4);
  const auto shown = read_bytes(target_.texture, 4);
  const std::uint32_t ow = pass_twin::kInputWidth, oh = pass_twin::kInputHeight;
  ASSERT_EQ(shown.size(), std::size_t{ow} * oh * 4);
  std::size_t misses_left = 0, misses_right = 0, black = 0;
  for (std::uint32_t y = 0; y < oh; ++y) {
    for (std::uint32_t x = 0; x < ow; ++x) {
      const std::size_t at = (std::size_t{y} * ow + x) * 4;
      // The graded texel under the output pixel (the vignette varies slowly; 6 levels allow for it).
      const std::size_t from = (std::size_t{y / 2} * w + x / 2) * 4;
      black += shown[at] == 0 && shown[at + 1] == 0 && shown[at + 2] == 0;
      // Pixels within four columns of the seam are skipped, because filtering may mix the two
      // halves there: the left test covers x below 28, the right one x above 36.
      if (x + 4 < ow / 2) misses_left += std::abs(int{shown[at]} - int{graded[from]}) > 6;
      if (x > ow / 2 + 4) misses_right += std::abs(int{shown[at]} - int{graded[from]}) > 6;
    }
  }
  EXPECT_EQ(black, 0u);
  EXPECT_EQ(misses_left, 0u);
  EXPECT_EQ(misses_right, 0u);
  // Compares red near the two ends of the middle row, so a picture that came out uniform, or with
  // its sides exchanged, fails.
  EXPECT_GT(int{shown[(std::size_t{oh / 2} * ow + ow - 3) * 4]}, int{shown[(std::size_t{oh / 2} * ow + 2) * 4]} + 40);
}

// A picture twice the display size made by the test: each output texel the exact mean of its 2 × 2 texels,
// in the stored (encoded) values.
TEST_F(PostPasses, TheUpscaleIsAnExactTwoByTwoBox) {
  // Calls `record_upscale` directly with its own source, uniform and group, so neither the chain
  // nor the render scale has a part in the result.
  const std::uint32_t w = 2 * pass_twin::kInputWidth, h = 2 * pass_twin::kInputHeight;
  const ov_gpu::TextureFormat srgb = r_->srgb_format();
  const ov_gpu::Texture big = r_->device.create_texture(
      {"big", {w, h, 1}, 1, 1, srgb, ov_gpu::TextureUsage::CopyDst | ov_gpu::TextureUsage::TextureBinding,
       ov_gpu::linear_form(srgb)});
  std::vector<std::uint8_t> bytes(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* t = &bytes[(std::size_t{y} * w + x) * 4];
      // Patterns that change from texel to texel, so a sample shifted by one texel gives another
      // mean. Blue alternates 40 and 200, so each block averages 120; averaging after an sRGB
      // decode would give about 149 instead.
      t[0] = static_cast<std::uint8_t>((x * 37 + y * 11) % 256);
      t[1] = static_cast<std::uint8_t>(((x ^ y) * 4) % 256);
      t[2] = static_cast<std::uint8_t>(x % 2 ? 200 : 40);
      t[3] = 255;
    }
  }
  r_->queue.write_texture({big}, std::as_bytes(std::span(bytes)), {0, w * 4, 0}, {w, h, 1});
  const ChainState& c = r_->chain;
  const ov_gpu::Buffer uniform =
      r_->device.create_buffer({"up", 16, ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst});
  r_->queue.write_buffer(uniform, 0, up_bytes({w, h}, {w / 2, h / 2}));
  const ov_gpu::BindGroup group = r_->device.create_bind_group(
      {"upscale",
       c.upscale_layout,
       {{.binding = 0, .buffer = uniform},
        {.binding = 1, .view = big.create_view({.label = "big", .format = ov_gpu::linear_form(srgb)})},
        {.binding = 2, .sampler = c.upscale_sampler}}});
  const FrameTarget target = r_->acquire();
  ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder("upscale");
  record_upscale(encoder, nullptr, chain_passes(*r_), group, target.linear_view);
  r_->queue.submit({encoder.finish()});
  const auto shown = read_bytes(target.texture, 4);
  for (std::uint32_t y = 0; y < h / 2; ++y) {
    for (std::uint32_t x = 0; x < w / 2; ++x) {
      for (std::uint32_t k = 0; k < 3; ++k) {
        float sum = 0;
        for (std::uint32_t j = 0; j < 2; ++j) {
          for (std::uint32_t i = 0; i < 2; ++i) sum += bytes[((std::size_t{2 * y + j}) * w + 2 * x + i) * 4 + k];
        }
        // Rounding the exact mean to a byte is off by at most 0.5; the extra 0.01 is for float
        // error.
        ASSERT_NEAR(shown[(std::size_t{y} * (w / 2) + x) * 4 + k], sum / 4.0f, 0.51f) << x << " " << y << " " << k;
      }
    }
  }
}

// An R32Float picture (x of each texel).
pass_twin::Picture floats_of(const std::vector<std::uint8_t>& bytes, std::uint32_t w, std::uint32_t h) {
  pass_twin::Picture p(w, h);
  for (std::size_t i = 0; i < p.texels.size(); ++i) {
    float v = 0;
    std::memcpy(&v, bytes.data() + i * 4, 4);
    p.texels[i] = {v, 0, 0, 0};
  }
  return p;
}

// Builds a camera whose depth is `near` divided by the distance: 1 at the near plane, 0.01 at
// distance 10 with `near` 0.1, and 0 at infinity. The view is the identity, so `view_proj` equals
// the projection.
FrameInput ao_input(float near) {
  FrameInput input;
  const float f = 1.0f / std::tan(0.5f), aspect = 64.0f / 48.0f;
  input.camera.projection = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, 0, -1, 0, 0, near, 0};
  input.camera.view_proj = input.camera.projection;
  input.camera.width = 64;
  input.camera.height = 48;
  return input;
}

// Every pass of the occlusion against its twin, each twin fed the GPU's own input to the pass: the pyramid,
// the term, the smoothed term, "ao".
TEST_F(PostPasses, AmbientOcclusionMatchesItsTwinPassByPass) {
  const float near = 0.1f;
  const pass_twin::Picture depth = pass_twin::standard_depth(near);
  fill(pass_twin::Picture(depth.width, depth.height), depth);
  const FrameInput input = ao_input(near);
  ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder("ao");
  gtao::record_ao(*r_, encoder, input);
  r_->queue.submit({encoder.finish()});
  const ao::AoTargets& t = *r_->chain.ao;
  const pass_twin::AoFrame f = pass_twin::ao_frame(gtao::frame_values(*r_, input));
  // The occlusion runs at three quarters of the render size here: 64 × 0.75 = 48 and 48 × 0.75 =
  // 36. The sizes written out below depend on this.
  ASSERT_EQ(f.ao, (ao::Size{48, 36}));
  ASSERT_TRUE(t.smoothed.has_value());

  const auto pyramid = pass_twin::ao_pyramid(depth, f);
  std::array<pass_twin::Picture, ao::kMips> gpu_pyramid;
  for (std::uint32_t m = 0; m < ao::kMips; ++m) {
    SCOPED_TRACE(m);
    gpu_pyramid[m] = floats_of(read_bytes(t.depths, 4, m), pyramid[m].width, pyramid[m].height);
    // Only what the AO size covers is read by the later passes.
    pass_twin::Picture used(std::max(48u >> m, 1u), std::max(36u >> m, 1u)), gpu_used = used;
    for (std::uint32_t y = 0; y < used.height; ++y) {
      for (std::uint32_t x = 0; x < used.width; ++x) {
        used.at(x, y) = pyramid[m].at(x, y);
        gpu_used.at(x, y) = gpu_pyramid[m].at(x, y);
      }
    }
    EXPECT_EQ(misses(gpu_used, used, 1, 1e-3f, 1e-4f), 0u);
  }

  const pass_twin::Picture term = pass_twin::ao_term(gpu_pyramid, f);
  const pass_twin::Picture gpu_term = picture_of(read_bytes(t.term, 4), 48, 36, 4);
  // Differences of one stored level are accepted, and eight channels in the picture may differ by
  // more.
  EXPECT_LE(misses(gpu_term, term, 2, 1.5f / 255.0f), 8u);
  const pass_twin::Picture smooth = pass_twin::ao_smooth(gpu_term, f);
  const pass_twin::Picture gpu_smooth = picture_of(read_bytes(*t.smoothed, 4), 48, 36, 4);
  EXPECT_EQ(misses(gpu_smooth, smooth, 2, 1.5f / 255.0f), 0u);

  // The last pass returns to the full 64 × 48, using the full-size depth together with the pyramid
  // and the smoothed term.
  const pass_twin::Picture result = pass_twin::ao_denoise(depth, gpu_pyramid, gpu_smooth, f);
  const auto gpu_ao = shots::read_rgba16f(*r_, t.ao);
  pass_twin::Picture gpu_result(64, 48);
  for (std::size_t i = 0; i < gpu_ao.size(); ++i) gpu_result.texels[i] = {gpu_ao[i][0], gpu_ao[i][1], 0, 1};
  EXPECT_EQ(misses(gpu_result, result, 2, 2e-3f, 2e-3f), 0u);
  // The sky: open, at the far depth; the ground somewhat occluded along the step at x = 40.
  EXPECT_EQ(gpu_result.at(10, 2).x, 1.0f);
  // Half floats near 65000 are 32 apart, so the stored value is 64992 and the expectation has to
  // be rounded the same way.
  EXPECT_EQ(gpu_result.at(10, 2).y, pass_twin::round_f16(65000.0f));
  float least = 1.0f;
  for (std::uint32_t y = 8; y < 48; ++y) least = std::min(least, gpu_result.at(40, y).x);
  EXPECT_LT(least, 0.99f);
}

TEST_F(PostPasses, AmbientOcclusionBlockFollowsJitterAndClampsTheRenderSize) {
  FrameInput input = ao_input(0.1f);
  r_->view_state.jitter_phases = 0;
  r_->frame_counter = 5;
  const ao::Frame still = gtao::frame_values(*r_, input);
  EXPECT_EQ(ao::noise_index(still), 0u);  // no jitter: the same noise every frame
  EXPECT_EQ(still.jitter, (std::array<float, 2>{0.0f, 0.0f}));
  r_->view_state.jitter_phases = 8;
  const ao::Frame jittered = gtao::frame_values(*r_, input);
  EXPECT_EQ(ao::noise_index(jittered), 5u);
  EXPECT_NE(jittered.jitter[0], 0.0f);
  // A render size larger than the 64 × 48 targets; the block has to report the size of the targets
  // instead.
  r_->dynamic_scale = 4.0f;
  r_->render_size = {200, 200};
  const ao::Frame big = gtao::frame_values(*r_, input);
  EXPECT_EQ(big.render, (ao::Size{64, 48}));
  // At AO scale 1 there is no smoothed term and the denoise reads the raw one: one dispatch fewer.
  RenderQuality q = r_->quality;
  q.ao_scale = 1.0f;
  // Puts the real render size back before the quality is applied and the occlusion recorded, since
  // the oversized values served only the clamp check.
  r_->render_size = {64, 48};
  r_->dynamic_scale = 1.0f;
  apply_quality(*r_, q);
  EXPECT_FALSE(r_->chain.ao->smoothed.has_value());
  timing::take_frame_counts();
  ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder("ao");
  gtao::record_ao(*r_, encoder, input);
  r_->queue.submit({encoder.finish()});
  const auto counts = timing::take_frame_counts();
  EXPECT_EQ(counts.passes, 3u);
  EXPECT_EQ(counts.dispatches, 4u);
}

// The camera velocity of one pixel, as the pass computes it.
std::array<float, 2> camera_motion(const View& v, float x, float y, float d) {
  // Turns the pixel position into clip coordinates from -1 to 1, with y flipped because rows count
  // downwards: x = 32 of 64 gives 0, y = 0 gives 1.
  const float u = x / v.params[1], w = y / v.params[2];
  const float nx = 2.0f * u - 1.0f, ny = 1.0f - 2.0f * w;
  Vec4 h = ov_base::mat4_apply(v.inv_view_proj, {nx, ny, d, 1.0f});
  // Sky at depth 0 unprojects to a w of about 0, which is a direction and not a point. It keeps w
  // at 0, so the previous matrix turns it but a movement of the camera does not shift it.
  const bool point = std::fabs(h[3]) > 1e-7f;
  if (point) {
    h = {h[0] / h[3], h[1] / h[3], h[2] / h[3], 1.0f};
  } else {
    h[3] = 0.0f;
  }
  const Vec4 p = ov_base::mat4_apply(v.prev_view_proj, h);
  // A point behind the previous camera has no position on its screen and gets no motion. For a
  // direction only a w near 0 is refused, since the division could not be done.
  if ((point && p[3] <= 1e-5f) || std::fabs(p[3]) <= 1e-7f) return {0.0f, 0.0f};
  // Motion is the previous position minus the current one, with the offset in `motion` taken out
  // of the current one. Halving turns clip units into fractions of the screen: 0 now and 0.2
  // before gives 0.1, or 6.4 of 64 pixels.
  const float mx = (p[0] / p[3] - (nx - v.motion[0])) * 0.5f, my = (p[1] / p[3] - (ny - v.motion[1])) * -0.5f;
  // A shift of four screens or more on either axis is treated as no motion.
  if (std::fabs(mx) >= 4.0f || std::fabs(my) >= 4.0f) return {0.0f, 0.0f};
  return {mx, my};
}

TEST_F(PostPasses, CameraVelocityMatchesItsTwinForSkyGroundAndATurnedCamera) {
  const pass_twin::Picture depth = pass_twin::standard_depth(0.1f);
  pass_twin::Picture scene(depth.width, depth.height);
  fill(scene, depth);
  struct Case {
    const char* name;
    Vec3 previous_target;
    bool still_sky;
  };
  // Both cameras keep their eye at (0, 2, 0) and differ only in direction. `still_sky` selects the
  // check at the end of the loop: when set, any motion has to lie in the top six rows.
  for (const Case& c : {Case{"a small turn", {0.6f, 1.2f, 10.0f}, false}, Case{"turned around", {0.0f, 1.0f, -10.0f}, true}}) {
    SCOPED_TRACE(c.name);
    const float aspect = 64.0f / 48.0f;
    FrameInput input;
    input.camera.view_proj = shots::look_at_perspective({0, 2, 0}, {0, 1, 10}, 1.0f, aspect);
    input.camera.projection = input.camera.view_proj;
    input.camera.eye = {0, 2, 0};
    input.camera.width = 64;
    input.camera.height = 48;
    r_->view_state.has_previous = true;
    r_->view_state.previous_view_proj = shots::look_at_perspective({0, 2, 0}, c.previous_target, 1.0f, aspect);
    r_->view_state.previous_eye = {0, 2, 0};
    // The previous camera has to be set before this call, which makes the view for the frame. The
    // same view then feeds the CPU version, so both sides work from equal matrices.
    const View v = write_frame_views(*r_, input, nullptr);
    ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder("velocity");
    record_velocity(*r_, encoder);
    r_->queue.submit({encoder.finish()});
    const auto motion = shots::read_rgba16f(*r_, r_->velocity);
    std::size_t moving_sky = 0, moving = 0;
    for (std::uint32_t y = 0; y < 48; ++y) {
      for (std::uint32_t x = 0; x < 64; ++x) {
        const auto twin = camera_motion(v, x + 0.5f, y + 0.5f, depth.at(x, y).x);
        const auto& gpu = motion[y * 64 + x];
        ASSERT_NEAR(gpu[0], twin[0], 2e-3f + 2e-3f * std::fabs(twin[0])) << x << " " << y;
        ASSERT_NEAR(gpu[1], twin[1], 2e-3f + 2e-3f * std::fabs(twin[1])) << x << " " << y;
        const bool moved = gpu[0] != 0.0f || gpu[1] != 0.0f;
        moving += moved;
        if (y < 6) moving_sky += moved;
      }
    }
    if (c.still_sky) {
      EXPECT_EQ(moving, moving_sky);  // every ground point lies behind the turned camera
    } else {
      EXPECT_EQ(moving_sky, 6u * 64u);  // the sky moves by the rotation alone
      EXPECT_GT(moving, moving_sky);
    }
  }
}

}  // namespace
}  // namespace ov_render::post

namespace ov_render::post {
namespace {

// The "post" picture people look at: the lit scene through the chain into the output, as presented.
TEST(PostShot, TheLightSceneReachesTheOutputGradedAndAntiAliased) {
  // Uses its own renderer of 256 × 256 instead of the fixture, so the wait and the error check are
  // repeated at the end.
  auto r = testing::offscreen_renderer(256, 256);
  ASSERT_TRUE(shots::draw_scene(*r, "post"));
  ASSERT_TRUE(shots::shown_on_output("post"));
  const std::vector<std::uint8_t> rgb = shots::read_output_rgb(*r);
  ASSERT_EQ(rgb.size(), 256u * 256u * 3u);
  std::uint64_t top = 0, bottom = 0;
  for (std::size_t x = 0; x < 256; ++x) {
    for (std::size_t k = 0; k < 3; ++k) {
      // Sums row 4 near the top and row 250 near the bottom, three bytes a pixel. The test asks
      // only that both are lit and that they differ, which rules out a black or uniform output.
      top += rgb[(4 * 256 + x) * 3 + k];
      bottom += rgb[(250 * 256 + x) * 3 + k];
    }
  }
  EXPECT_GT(top, 0u);
  EXPECT_GT(bottom, 0u);
  EXPECT_NE(top, bottom);
  r->device.poll(ov_gpu::PollType::Wait);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render::post
