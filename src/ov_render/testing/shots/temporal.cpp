/*
 * Feeds the renderer's output path with pictures computed on the CPU in place of a drawn scene. A
 * shade function or `passes_scene` gives colour, depth and velocity at the render size, sampled
 * with the frame's jitter; `PictureFeed` uploads them, draws them into the renderer's own targets,
 * records the output path and reads back the presented pixels. The reference functions average the
 * same scenes without jitter at the display size, as the picture to compare with. Frames must be
 * fed in order of their counter, since the path carries history from one to the next.
 */
#include "ov_render/testing/shots/temporal.hpp"

#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/passes/post/temporal/jitter.hpp"
#include "ov_render/frame/details/upscaler.hpp"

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

// Draws the depth and "velocity" from two pictures of the render size.
constexpr std::string_view kInputsShader = R"(#extension GL_EXT_samplerless_texture_functions : require
#ifdef OV_VERTEX
void main() {
  vec2 p = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);
}
#endif
#ifdef OV_FRAGMENT
layout(set = 0, binding = 0) uniform texture2D depth_picture;
layout(set = 0, binding = 1) uniform texture2D velocity_picture;
layout(location = 0) out vec4 motion;
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  motion = texelFetch(velocity_picture, p, 0);
  gl_FragDepth = texelFetch(depth_picture, p, 0).r;
}
#endif
)";

// Clamps, scales and rounds to the nearest byte with no transfer curve: 0.45 gives 114.75, so 115.
std::uint8_t encoded_byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

// Three flat tones with hard edges, tested in order, so the disc covers the diagonal band: (0.5,
// 0.5) lies on the band but gives 0.85. Scaling v by 0.75 makes the disc round in a 4:3 picture,
// with a radius of 0.3 of its width.
float scene_at(float u, float v) {
  const float du = u - 0.45f, dv = (v - 0.5f) * 0.75f;
  if (du * du + dv * dv < 0.09f) return 0.85f;
  if (std::fabs(u - v) < 0.08f) return 0.1f;
  return 0.45f;
}

// Builds the two pipelines once for all frames. The bindings are declared unfilterable because
// 32-bit float textures are not filterable by default; the shaders use `texelFetch`, so no sampler
// is needed.
PictureFeed::PictureFeed(Renderer& renderer) : r_(renderer) {
  const ov_gpu::Device& d = r_.device;
  layout_ = d.create_bind_group_layout(
      {"copy",
       {{.binding = 0, .visibility = ov_gpu::ShaderStage::Fragment, .type = ov_gpu::BindingType::SampledTexture,
         .sample_type = ov_gpu::TextureSampleType::UnfilterableFloat}}});
  copy_ = d.create_render_pipeline({.label = "copy",
                                    .layout = d.create_pipeline_layout({"copy", {layout_}}),
                                    .module = d.create_shader_module("copy", std::string(kCopyShader)),
                                    .targets = {{ov_gpu::TextureFormat::Rgba8Unorm}}});
  const auto plain = [](std::uint32_t binding) {
    return ov_gpu::BindGroupLayoutEntry{.binding = binding, .visibility = ov_gpu::ShaderStage::Fragment,
                                        .type = ov_gpu::BindingType::SampledTexture,
                                        .sample_type = ov_gpu::TextureSampleType::UnfilterableFloat};
  };
  inputs_layout_ = d.create_bind_group_layout({"drawn inputs", {plain(0), plain(1)}});
  // The fragment shader supplies the depth itself, and the Always comparison lets each value
  // through whatever the target holds. The target formats here must match the renderer's depth and
  // velocity views.
  inputs_ = d.create_render_pipeline(
      {.label = "drawn inputs",
       .layout = d.create_pipeline_layout({"drawn inputs", {inputs_layout_}}),
       .module = d.create_shader_module("drawn inputs", std::string(kInputsShader)),
       .depth_stencil = ov_gpu::DepthStencilState{.format = ov_gpu::TextureFormat::Depth32Float,
                                                  .depth_write_enabled = true,
                                                  .depth_compare = ov_gpu::CompareFunction::Always},
       .targets = {{ov_gpu::TextureFormat::Rgba16Float}}});
}

// Each pixel samples the shade at its centre less the jitter, so the picture's content shifts by
// plus the jitter: with a jitter of 0.25 in x, pixel 0 samples at 0.25 pixels instead of 0.5.
// Depth and motion are the same for every pixel.
DrawnFrame shaded_frame(const Shade& shade, std::uint32_t w, std::uint32_t h, std::array<float, 2> jitter,
                        std::array<float, 2> motion) {
  DrawnFrame drawn;
  const std::size_t pixels = std::size_t{w} * h;
  drawn.graded.reserve(pixels * 4);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint8_t b = encoded_byte(shade((static_cast<float>(x) + 0.5f - jitter[0]) / static_cast<float>(w),
                                                (static_cast<float>(y) + 0.5f - jitter[1]) / static_cast<float>(h)));
      drawn.graded.insert(drawn.graded.end(), {b, b, b, 255});
    }
  }
  drawn.depth.assign(pixels, 0.01f);
  drawn.velocity.reserve(pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) drawn.velocity.insert(drawn.velocity.end(), {motion[0], motion[1], 0.0f, 0.0f});
  return drawn;
}

// The jitter comes from the same counter that the other overload stores in the renderer, so the
// picture is shifted by the offset belonging to that frame.
std::vector<std::uint8_t> PictureFeed::frame(std::uint32_t counter, bool cut, const Shade& shade,
                                             std::array<float, 2> motion) {
  const auto [w, h] = r_.render_size;
  return frame(counter, cut, shaded_frame(shade, w, h, jitter_pixels(counter, r_.view_state.jitter_phases), motion));
}

// The arrays in `drawn` must hold exactly the current render size: four bytes, one float and four
// floats per pixel. Counter and cut flag are set first, because the output path is recorded from
// the renderer's state.
std::vector<std::uint8_t> PictureFeed::frame(std::uint32_t counter, bool cut, const DrawnFrame& drawn) {
  r_.frame_counter = counter;
  r_.view_state.camera_cut = cut;
  const auto [w, h] = r_.render_size;
  const ov_gpu::Device& d = r_.device;
  // Timed as a frame is, so that the output path's timestamps are recorded and read back.
  if (r_.timer) r_.timer->begin_frame(d);
  // `texel` is the size of one texel in bytes and sets the row pitch: a velocity row 64 pixels
  // wide is 64 × 16 = 1024 bytes.
  const auto picture = [&](const char* label, ov_gpu::TextureFormat format, std::span<const std::byte> bytes,
                           std::uint32_t texel) {
    ov_gpu::Texture t = d.create_texture({label, {w, h, 1}, 1, 1, format,
                                          ov_gpu::TextureUsage::CopyDst | ov_gpu::TextureUsage::TextureBinding});
    r_.queue.write_texture({t}, bytes, {0, w * texel, 0}, {w, h, 1});
    return t;
  };
  const ov_gpu::Texture graded = picture("picture", ov_gpu::TextureFormat::Rgba8Unorm, std::as_bytes(std::span(drawn.graded)), 4);
  const ov_gpu::Texture depth = picture("depth picture", ov_gpu::TextureFormat::R32Float, std::as_bytes(std::span(drawn.depth)), 4);
  const ov_gpu::Texture velocity =
      picture("velocity picture", ov_gpu::TextureFormat::Rgba32Float, std::as_bytes(std::span(drawn.velocity)), 16);
  const ov_gpu::BindGroup group = d.create_bind_group({"copy", layout_, {{.binding = 0, .view = graded.create_view()}}});
  const ov_gpu::BindGroup inputs = d.create_bind_group(
      {"drawn inputs", inputs_layout_, {{.binding = 0, .view = depth.create_view()}, {.binding = 1, .view = velocity.create_view()}}});
  ov_gpu::CommandEncoder encoder = d.create_command_encoder("picture feed");
  {
    ov_gpu::RenderPass pass = encoder.begin_render_pass(
        {"copy", {{r_.chain.post->graded.view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 1}}}, {}});
    pass.set_pipeline(copy_);
    pass.set_bind_group(0, group);
    // The three vertices land at (-1, 1), (3, 1) and (-1, -3) in clip space, one triangle that
    // covers the whole target without a diagonal seam.
    pass.draw(3);
    pass.end();
  }
  {
    // Velocity and depth are filled in one pass, ahead of the output path in the same encoder, so
    // that the path finds this frame's values in the renderer's targets.
    ov_gpu::RenderPass pass = encoder.begin_render_pass(
        {"motion",
         {{r_.velocity_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 0}}},
         ov_gpu::RenderPassDepthStencilAttachment{r_.depth_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, 0.0f}});
    pass.set_pipeline(inputs_);
    pass.set_bind_group(0, inputs);
    pass.draw(3);
    pass.end();
  }
  FrameTarget target = r_.acquire();
  // The result is dropped on purpose: taking the counts here keeps earlier work out of `counts_`,
  // which is to hold the output path's share.
  timing::take_frame_counts();
  upscaler::record_output_path(r_, encoder, target, input_);
  counts_ = timing::take_frame_counts();
  // The timer records into the encoder, so this has to come before `encoder.finish()`.
  if (r_.timer) r_.timer->finish_frame(encoder);
  submit(r_.queue, {encoder.finish()});
  r_.present(target);
  return shots::read_output_rgb(r_);
}

// The square rests at 4 for frames 0 to 3, then moves 3 render pixels a frame: 7 at frame 4, 10 at
// frame 5, 16 at frame 7. `passes_scene` writes the matching motion, so the two must change
// together.
float square_left(std::uint32_t k) { return k < 4 ? 4.0f : 4.0f + 3.0f * static_cast<float>(k - 3); }

namespace {

constexpr float kTop = 8.0f, kSide = 8.0f;
constexpr float kLine = 26.0f;  // a thin upright line one pixel wide, which the upscaler locks

// The bounds are half open, so an unjittered row crosses exactly 8 pixel centres: at frame 0, x =
// 4 is inside and x = 12 is outside.
bool in_square(std::uint32_t k, float px, float py) {
  const float sx = px - square_left(k), sy = py - kTop;
  return sx >= 0.0f && sx < kSide && sy >= 0.0f && sy < kSide;
}

// The scene's colour at a point in render pixels.
std::array<float, 3> passes_colour(std::uint32_t k, float px, float py, std::uint32_t width, std::uint32_t height) {
  // The square is tested first and so hides the line and the background; from frame 8, when it
  // spans 19 to 27, it covers the line at 26.
  if (in_square(k, px, py)) {
    // Cells of two pixels that move with the square.
    const float sx = px - square_left(k), sy = py - kTop;
    // Inside the square sx and sy are not negative, so the remainder is 0 or 1. At frame 4, x =
    // 9.5 gives sx = 2.5, cell 1; with sy = 0.5, cell 0, the sum is odd.
    const bool odd = (static_cast<int>(std::floor(sx / 2.0f)) + static_cast<int>(std::floor(sy / 2.0f))) % 2 != 0;
    return odd ? std::array<float, 3>{0.9f, 0.3f, 0.2f} : std::array<float, 3>{0.2f, 0.4f, 0.9f};
  }
  if (px >= kLine && px < kLine + 1.0f && py >= 3.0f && py < 21.0f) return {0.95f, 0.95f, 0.9f};
  const float u = px / static_cast<float>(width);
  const float g = scene_at(u, py / static_cast<float>(height));
  // Red fades and blue grows from left to right, so the channels differ except at the middle. The
  // brightest value is 0.85 × 1.1 = 0.935, which stays below the clamp.
  return {g * (1.1f - 0.2f * u), g, g * (0.9f + 0.2f * u)};
}

}  // namespace

DrawnFrame passes_scene(std::uint32_t k, std::uint32_t width, std::uint32_t height, std::array<float, 2> jitter) {
  // Motion points back to where the square was, as a fraction of the width: at 64 pixels, -3 / 64.
  // It starts at frame 4, the first frame whose square differs from the one before.
  const float motion = k < 4 ? 0.0f : -3.0f / static_cast<float>(width);
  DrawnFrame drawn;
  const std::size_t pixels = std::size_t{width} * height;
  drawn.graded.reserve(pixels * 4);
  drawn.depth.reserve(pixels);
  drawn.velocity.reserve(pixels * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const float px = static_cast<float>(x) + 0.5f - jitter[0], py = static_cast<float>(y) + 0.5f - jitter[1];
      // Colour, depth and velocity are all decided at the same jittered point, so their edges fall
      // on the same pixels.
      const bool square = in_square(k, px, py);
      const std::array<float, 3> c = passes_colour(k, px, py, width, height);
      drawn.graded.insert(drawn.graded.end(), {encoded_byte(c[0]), encoded_byte(c[1]), encoded_byte(c[2]), 255});
      // Depth is reversed, so the square's larger value puts it in front of the background.
      drawn.depth.push_back(square ? 0.05f : 0.01f);
      drawn.velocity.insert(drawn.velocity.end(), {square ? motion : 0.0f, 0.0f, 0.0f, 0.0f});
    }
  }
  return drawn;
}

// Averages an 8 × 8 grid of points in each display pixel, mapped to render pixels and without
// jitter. From 64 to 128 pixels wide, display pixel 10 covers render x from 5 to 5.5, and its
// first sample lies at 10.0625 × 0.5 = 5.03125. The result stays in floats, with no rounding to
// bytes.
std::vector<std::array<float, 3>> passes_reference(std::uint32_t k, std::uint32_t width, std::uint32_t height,
                                                   std::uint32_t display_width, std::uint32_t display_height) {
  std::vector<std::array<float, 3>> out;
  out.reserve(std::size_t{display_width} * display_height);
  const float sx = static_cast<float>(width) / static_cast<float>(display_width);
  const float sy = static_cast<float>(height) / static_cast<float>(display_height);
  for (std::uint32_t y = 0; y < display_height; ++y) {
    for (std::uint32_t x = 0; x < display_width; ++x) {
      std::array<float, 3> sum{};
      for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 8; ++i) {
          const std::array<float, 3> c =
              passes_colour(k, (static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / 8.0f) * sx,
                            (static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / 8.0f) * sy, width, height);
          for (std::size_t ch = 0; ch < 3; ++ch) sum[ch] += c[ch];
        }
      }
      out.push_back({sum[0] / 64.0f, sum[1] / 64.0f, sum[2] / 64.0f});
    }
  }
  return out;
}

std::vector<std::uint8_t> reference_picture(std::uint32_t width, std::uint32_t height, const Shade& shade) {
  std::vector<std::uint8_t> out;
  out.reserve(std::size_t{width} * height * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      float sum = 0.0f;
      for (int sy = 0; sy < 8; ++sy) {
        for (int sx = 0; sx < 8; ++sx) {
          sum += shade((static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 8.0f) / static_cast<float>(width),
                       (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 8.0f) / static_cast<float>(height));
        }
      }
      // The 64 samples are averaged before rounding, so a pixel half at 0.85 and half at 0.45
      // gives 0.65, byte 166.
      const std::uint8_t b = encoded_byte(sum / 64.0f);
      out.insert(out.end(), {b, b, b});
    }
  }
  return out;
}

// Switches the renderer to the chosen upscaler at half scale and leaves it so afterwards. The
// settings are applied before any frame is fed, because `PictureFeed::frame` reads the render size
// and the targets afresh on each call.
TemporalShot temporal_shot(Renderer& renderer) {
  renderer.chain.upscaler = UpscalerKind::Ombrevel;
  RenderQuality q = renderer.quality;
  q.render_scale = 0.5f;
  apply_quality(renderer, q);
  PictureFeed feed(renderer);
  TemporalShot shot;
  // Only frame 0 is a cut, so `first` shows the picture with no history to draw on and `last`
  // shows it after eight jittered frames.
  for (std::uint32_t k = 0; k < 8; ++k) {
    shot.last = feed.frame(k, k == 0, scene_at);
    if (k == 0) shot.first = shot.last;
  }
  const auto [w, h] = renderer.display_size();
  // The reference is made at the display size with three bytes per pixel, the layout of the
  // read-back frames, so the two can be compared byte by byte.
  shot.reference = reference_picture(w, h, scene_at);
  return shot;
}

}  // namespace ov_render::temporal
