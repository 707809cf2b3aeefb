/*
 * Feeds CPU-shaded grey pictures through the renderer's real output path and reads back what it
 * shows. Each frame sets the counter and the cut flag, shades and uploads a picture, draws it into
 * "graded", clears motion and depth, then records, submits, presents and reads the output. The
 * picture scene runs eight such frames on one renderer, so each can build on the history of those
 * before it, and shades the same function without jitter as the reference.
 */
#include "ov_render/temporal/shots.hpp"

#include "ov_render/shots.hpp"
#include "ov_render/temporal/jitter.hpp"
#include "ov_render/upscaler.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <string_view>

namespace ov_render::temporal {

namespace {

// Copies an RGBA8 picture into "graded" through a full-screen draw (the target has no copy destination).
constexpr std::string_view kCopyShader = R"(#extension GL_EXT_samplerless_texture_functions : require
#ifdef OV_VERTEX
void main() {
  vec2 p = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);
}
#endif
#ifdef OV_FRAGMENT
layout(set = 0, binding = 0) uniform texture2D picture;
layout(location = 0) out vec4 colour;
void main() { colour = texelFetch(picture, ivec2(gl_FragCoord.xy), 0); }
#endif
)";

// Clamps before scaling so that the cast cannot wrap, and rounds to nearest: 0.45 gives 114.75 and
// so 115.
std::uint8_t encoded_byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

// The disc has radius 0.3 (0.09 is its square) in units of the width, and the factor 0.75 makes it
// round on a 4:3 picture. It is tested before the band, so it covers the band where they cross:
// (0.5, 0.5) lies in both and gives 0.85.
float scene_at(float u, float v) {
  const float du = u - 0.45f, dv = (v - 0.5f) * 0.75f;
  if (du * du + dv * dv < 0.09f) return 0.85f;
  if (std::fabs(u - v) < 0.08f) return 0.1f;
  return 0.45f;
}

PictureFeed::PictureFeed(Renderer& renderer) : r_(renderer) {
  const ov_gpu::Device& d = r_.device;
  // The shader reads with texelFetch and no sampler, so the binding asks for an unfilterable
  // texture. The layout is kept because each frame makes a new bind group from it.
  layout_ = d.create_bind_group_layout(
      {"copy",
       {{.binding = 0, .visibility = ov_gpu::ShaderStage::Fragment, .type = ov_gpu::BindingType::SampledTexture,
         .sample_type = ov_gpu::TextureSampleType::UnfilterableFloat}}});
  copy_ = d.create_render_pipeline({.label = "copy",
                                    .layout = d.create_pipeline_layout({"copy", {layout_}}),
                                    .module = d.create_shader_module("copy", std::string(kCopyShader)),
                                    .targets = {{ov_gpu::TextureFormat::Rgba8Unorm}}});
}

std::vector<std::uint8_t> PictureFeed::frame(std::uint32_t counter, bool cut, const Shade& shade,
                                             std::array<float, 2> motion) {
  r_.frame_counter = counter;
  r_.view_state.camera_cut = cut;
  const auto [w, h] = r_.render_size;
  const auto j = jitter_pixels(counter, r_.view_state.jitter_phases);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      // The jitter is subtracted to find the scene point under the pixel's centre. For counter 0
      // with a period the jitter is (0.5 − 0.5, 1/3 − 0.5) = (0, −0.167), so pixel (0, 0) is
      // shaded at (0.5 / w, 0.667 / h).
      const std::uint8_t b = encoded_byte(shade((static_cast<float>(x) + 0.5f - j[0]) / static_cast<float>(w),
                                                (static_cast<float>(y) + 0.5f - j[1]) / static_cast<float>(h)));
      bytes.insert(bytes.end(), {b, b, b, 255});
    }
  }
  const ov_gpu::Device& d = r_.device;
  ov_gpu::Texture picture = d.create_texture({"picture", {w, h, 1}, 1, 1, ov_gpu::TextureFormat::Rgba8Unorm,
                                              ov_gpu::TextureUsage::CopyDst | ov_gpu::TextureUsage::TextureBinding});
  r_.queue.write_texture({picture}, std::as_bytes(std::span(bytes)), {0, w * 4, 0}, {w, h, 1});
  const ov_gpu::BindGroup group = d.create_bind_group({"copy", layout_, {{.binding = 0, .view = picture.create_view()}}});
  ov_gpu::CommandEncoder encoder = d.create_command_encoder("picture feed");
  {
    ov_gpu::RenderPass pass = encoder.begin_render_pass(
        {"copy", {{r_.chain.post->graded.view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 1}}}, {}});
    pass.set_pipeline(copy_);
    pass.set_bind_group(0, group);
    pass.draw(3);
    pass.end();
  }
  // This pass draws nothing: its clears alone give every pixel the same motion and depth.
  encoder
      .begin_render_pass(
          {"motion",
           {{r_.velocity_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {motion[0], motion[1], 0, 0}}},
           ov_gpu::RenderPassDepthStencilAttachment{r_.depth_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store,
                                                    0.01f}})
      .end();
  FrameTarget target = r_.acquire();
  // The first take drops what was counted earlier, so the second holds the output path alone.
  timing::take_frame_counts();
  upscaler::record_output_path(r_, encoder, target);
  counts_ = timing::take_frame_counts();
  submit(r_.queue, {encoder.finish()});
  r_.present(target);
  return shots::read_output_rgb(r_);
}

std::vector<std::uint8_t> reference_picture(std::uint32_t width, std::uint32_t height, const Shade& shade) {
  std::vector<std::uint8_t> out;
  out.reserve(std::size_t{width} * height * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // The samples sit at the centres of an 8 × 8 grid inside the pixel, from 0.0625 to 0.9375
      // along each axis. The mean is taken over encoded values and rounded once at the end: a
      // pixel half 0.85 and half 0.45 gives 0.65, so byte 166.
      float sum = 0.0f;
      for (int sy = 0; sy < 8; ++sy) {
        for (int sx = 0; sx < 8; ++sx) {
          sum += shade((static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 8.0f) / static_cast<float>(width),
                       (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 8.0f) / static_cast<float>(height));
        }
      }
      const std::uint8_t b = encoded_byte(sum / 64.0f);
      out.insert(out.end(), {b, b, b});
    }
  }
  return out;
}

TemporalShot temporal_shot(Renderer& renderer) {
  renderer.chain.upscaler = UpscalerKind::Ombrevel;
  // The renderer keeps this scale and the chosen upscaler after the call.
  RenderQuality q = renderer.quality;
  q.render_scale = 0.5f;
  apply_quality(renderer, q);
  PictureFeed feed(renderer);
  TemporalShot shot;
  // At scale 0.5 `jitter_period` gives at least 32 (8 / 0.25), so these eight counters take eight
  // different offsets. Only frame 0 is a cut.
  for (std::uint32_t k = 0; k < 8; ++k) {
    shot.last = feed.frame(k, k == 0, scene_at);
    if (k == 0) shot.first = shot.last;
  }
  const auto [w, h] = renderer.display_size();
  shot.reference = reference_picture(w, h, scene_at);
  return shot;
}

}  // namespace ov_render::temporal
