/*
 * Builds the GPU resources of the bloom, grading, SMAA and haze steps and fills their uniform
 * buffers; it records no passes itself. Layouts, samplers, lookup textures and uniform buffers do
 * not depend on the picture size, whereas new_targets makes the size-bound textures together with
 * the bind groups that read them. write_uniforms then packs the current settings into byte blocks
 * and hands them to the queue. Two sizes run through the code: the render size, which is the part
 * in use, and the allocated size held in PostTargets. The blocks carry both, so the two may differ
 * without new textures.
 */
#include "ov_render/core/post.hpp"

#include "ov_assets/image/png.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_render/core/smaa_lookup.inc"
#include "ov_render/core/timing.hpp"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace ov_render::post {

namespace {

using ov_gpu::BindGroupEntry;
using ov_gpu::BindGroupLayoutEntry;
using ov_gpu::BindingType;
using ov_gpu::ShaderStage;
using ov_gpu::TextureFormat;
using ov_gpu::TextureUsage;

// Every binding below is visible to both stages, so a vertex shader may read the uniforms as well.
constexpr ShaderStage kDrawStages = ShaderStage::Vertex | ShaderStage::Fragment;

// Each target can be drawn into, then sampled by a later pass, and also copied out. A side of 0 is
// raised to 1, since a texture cannot have an empty side.
Target make_target(const ov_gpu::Device& device, std::string label, TextureFormat format, Size size) {
  Target t;
  t.texture = device.create_texture({std::move(label),
                                     {std::max(size.first, 1u), std::max(size.second, 1u), 1},
                                     1,
                                     1,
                                     format,
                                     TextureUsage::CopySrc | TextureUsage::TextureBinding |
                                         TextureUsage::RenderAttachment});
  t.view = t.texture.create_view();
  return t;
}

BindGroupLayoutEntry uniform_entry(std::uint32_t binding) {
  return {.binding = binding, .visibility = kDrawStages, .type = BindingType::UniformBuffer};
}
BindGroupLayoutEntry texture_entry(std::uint32_t binding,
                                   ov_gpu::TextureSampleType sample = ov_gpu::TextureSampleType::Float) {
  return {.binding = binding, .visibility = kDrawStages, .type = BindingType::SampledTexture, .sample_type = sample};
}
BindGroupLayoutEntry sampler_entry(std::uint32_t binding, ov_gpu::SamplerBindingType kind) {
  return {.binding = binding, .visibility = kDrawStages, .type = BindingType::Sampler, .sampler_type = kind};
}

// Lays floats out as the shader reads them: 4 bytes each, little-endian, in order.
template <std::size_t N>
class BlockWriter {
 public:
  // Nothing is aligned or padded automatically: callers write filler floats themselves to keep the
  // rows four floats wide.
  BlockWriter& put(float v) {
    std::memcpy(bytes_.data() + at_, &v, sizeof v);
    at_ += sizeof v;
    return *this;
  }
  BlockWriter& put(std::span<const float> vs) {
    for (const float v : vs) put(v);
    return *this;
  }
  BlockWriter& put(std::initializer_list<float> vs) {
    for (const float v : vs) put(v);
    return *this;
  }
  std::array<std::byte, N> done() const {
    // Catches a block whose list of values and declared size have drifted apart, for instance
    // after a field is added on one side only. A partly filled block would otherwise reach the
    // shader with zeros at its end.
    if (at_ != N) ov_base::fatal("uniform block filled to {} of {} bytes", at_, N);
    return bytes_;
  }

 private:
  std::array<std::byte, N> bytes_{};
  std::size_t at_ = 0;
};

float f(std::uint32_t v) { return static_cast<float>(v); }

// Rounds up, so an odd side keeps its last texel: 5 x 3 gives 3 x 2, then 2 x 1, then 1 x 1, where
// it stays.
Size halved(Size s) { return {std::max((s.first + 1) / 2, 1u), std::max((s.second + 1) / 2, 1u)}; }

}  // namespace

Layouts make_layouts(const ov_gpu::Device& device) {
  using ov_gpu::SamplerBindingType;
  Layouts l;
  l.bloom = device.create_bind_group_layout(
      {"bloom", {uniform_entry(0), texture_entry(1), sampler_entry(2, SamplerBindingType::Filtering)}});
  // One layout serves the grade, edges, weights and blend groups, so its three texture slots take
  // different pictures in each. The binding numbers must stay in step with post_group in
  // new_targets.
  l.post = device.create_bind_group_layout({"post",
                                            {uniform_entry(0), texture_entry(1), texture_entry(2), texture_entry(3),
                                             sampler_entry(4, SamplerBindingType::Filtering),
                                             sampler_entry(5, SamplerBindingType::NonFiltering)}});
  // An unfilterable texture may not be read through a filtering sampler, and this layout offers no
  // sampler at all, so the shader has to load texels directly.
  l.haze = device.create_bind_group_layout(
      {"post haze", {uniform_entry(0), texture_entry(1, ov_gpu::TextureSampleType::UnfilterableFloat)}});
  return l;
}

Samplers make_samplers(const ov_gpu::Device& device) {
  ov_gpu::SamplerDescriptor linear{.label = "post linear"};
  linear.mag_filter = ov_gpu::FilterMode::Linear;
  linear.min_filter = ov_gpu::FilterMode::Linear;
  // The second sampler keeps the descriptor's default filters. It goes into binding 5, declared
  // NonFiltering, so those defaults have to be nearest.
  return {device.create_sampler(linear), device.create_sampler({.label = "post point"})};
}

// The first entry is already half the given size: 1920 x 1080 yields 960 x 540, 480 x 270, 240 x
// 135, 120 x 68 and so on, for as many levels as kBloomLevels asks. new_targets allocates by this
// list and the uniform blocks report sizes from it, so both must use the same rounding.
std::array<Size, kBloomLevels> bloom_sizes(Size render) {
  std::array<Size, kBloomLevels> sizes{};
  Size s = {std::max(render.first, 1u), std::max(render.second, 1u)};
  for (Size& level : sizes) {
    s = halved(s);
    level = s;
  }
  return sizes;
}

std::span<const std::uint8_t> area_png() { return kSmaaAreaPng; }
std::span<const std::uint8_t> search_png() { return kSmaaSearchPng; }

void load_lookup(Target& lookup, const ov_gpu::Device& device, const ov_gpu::Queue& queue, std::string label,
                 std::span<const std::uint8_t> png) {
  auto decoded = ov_assets::image::decode_png(png);
  // There is no fallback picture, so a failed decode ends the program.
  if (!decoded) ov_base::fatal("SMAA lookup picture: {}", decoded.error());
  const ov_gpu::Extent3d size{decoded->width, decoded->height, 1};
  // The format is linear because these pixels are data to look up, not colours; an sRGB format
  // would bend the values on reading.
  lookup.texture = device.create_texture({std::move(label), size, 1, 1, TextureFormat::Rgba8Unorm,
                                          TextureUsage::CopyDst | TextureUsage::TextureBinding});
  const auto pixels = decoded->pixels.bytes();
  // Four bytes a texel with no padding between rows, which holds only while the decoder delivers
  // RGBA8.
  queue.write_texture({.texture = lookup.texture}, std::as_bytes(pixels), {.bytes_per_row = 4 * decoded->width},
                      size);
  lookup.view = lookup.texture.create_view();
}

// Everything is built in a local set and moved into state last, so the previous set stays whole
// until the new one is complete. Textures and bind groups have to be replaced together, because a
// group keeps referring to the views it was made with. The area and search views come in through
// `in` and have to exist already.
void new_targets(std::optional<PostTargets>& state, const ov_gpu::Device& device, const TargetInputs& in,
                 std::uint32_t width, std::uint32_t height) {
  PostTargets t;
  t.width = std::max(width, 1u);
  t.height = std::max(height, 1u);
  const Size size{t.width, t.height};
  t.hdr_scene = make_target(device, "hdr scene", TextureFormat::Rgba16Float, size);
  const std::array<Size, kBloomLevels> levels = bloom_sizes(size);
  for (std::size_t k = 0; k < kBloomLevels; ++k) {
    t.bloom[k] = make_target(device, "bloom level", TextureFormat::Rgba16Float, levels[k]);
  }
  t.graded = make_target(device, "graded", TextureFormat::Rgba8Unorm, size);
  t.smaa_edges = make_target(device, "smaa edges", TextureFormat::Rg8Unorm, size);
  t.smaa_weights = make_target(device, "smaa weights", TextureFormat::Rgba8Unorm, size);

  // The test for an empty list also protects the subtraction below, where size() - 1 would wrap
  // round to a huge number.
  if (!in.bloom_uniforms.empty()) {
    // One group reads the scene and one reads each bloom level, so there are at most kBloomLevels
    // + 1. Fewer uniform buffers give fewer groups: a single buffer leaves just the group that
    // reads the scene.
    const std::size_t groups = std::min<std::size_t>(in.bloom_uniforms.size() - 1, kBloomLevels) + 1;
    for (std::size_t k = 0; k < groups; ++k) {
      const ov_gpu::TextureView& source = k == 0 ? t.hdr_scene.view : t.bloom[k - 1].view;
      t.bloom_groups.push_back(device.create_bind_group({"bloom",
                                                         in.bloom_layout,
                                                         {{.binding = 0, .buffer = in.bloom_uniforms[k]},
                                                          {.binding = 1, .view = source},
                                                          {.binding = 2, .sampler = in.samplers.linear}}}));
    }
  }
  const auto post_group = [&](const ov_gpu::TextureView& a, const ov_gpu::TextureView& b,
                              const ov_gpu::TextureView& c) {
    return device.create_bind_group({"post",
                                     in.post_layout,
                                     {{.binding = 0, .buffer = in.post_uniform},
                                      {.binding = 1, .view = a},
                                      {.binding = 2, .view = b},
                                      {.binding = 3, .view = c},
                                      {.binding = 4, .sampler = in.samplers.linear},
                                      {.binding = 5, .sampler = in.samplers.point}}});
  };
  // The order shows the chain: scene and first bloom level go into grade, the graded picture into
  // edges, the edges into weights, and the graded picture with the weights into blend. The layout
  // requires all three texture slots to be filled, and search takes the third in each group.
  t.grade = post_group(t.hdr_scene.view, t.bloom[0].view, in.search);
  t.edges = post_group(t.graded.view, in.area, in.search);
  t.weights = post_group(t.smaa_edges.view, in.area, in.search);
  t.blend = post_group(t.graded.view, t.smaa_weights.view, in.search);
  state = std::move(t);
}

std::array<std::byte, kPostBytes> post_bytes(const Look& look, Size render, const PostTargets& targets) {
  // Both sides must be above zero, because their reciprocals are stored below.
  const float w = f(render.first);
  const float h = f(render.second);
  // A share below 0 counts as 0 and one above 1 as 1, so 1.5 is written as 1.
  const float share = ov_base::clamp(ov_base::max_num(look.bloom_share, 0.0f), 0.0f, 1.0f);
  const Size level0 = bloom_sizes({targets.width, targets.height})[0];
  // Seven rows of four floats make 112 bytes, which kPostBytes has to equal or done() stops the
  // program. Order matters as much as count, since the shader finds each value by its position.
  return BlockWriter<kPostBytes>{}
      .put({look.grading, look.contrast, look.saturation, look.exposure})
      .put({look.warm_cool, look.shadow_tint[0], look.shadow_tint[1], look.lift})
      .put({look.lift_colour[0], look.lift_colour[1], look.lift_colour[2], 0.0f})
      .put({1.0f / w, 1.0f / h, w, h})
      .put({share, 1.0f / 6.0f, 0.0f, 0.0f})
      .put({f(targets.width), f(targets.height), 0.0f, 0.0f})
      .put({f(level0.first), f(level0.second), 0.0f, 0.0f})
      .done();
}

std::array<std::byte, kBloomBytes> bloom_bytes(std::uint32_t k, Size render, const PostTargets& targets) {
  if (k >= kBloomUniforms) ov_base::fatal("bloom_bytes: group {} of {}", k, kBloomUniforms);
  Size used = {std::max(render.first, 1u), std::max(render.second, 1u)};
  for (std::uint32_t i = 0; i < k; ++i) used = halved(used);
  // Group k reads the scene for k = 0 and bloom level k - 1 otherwise, matching new_targets. With
  // a render size of 1280 x 720 in targets of 1920 x 1080, k = 2 gives 320 x 180 used out of 480 x
  // 270 allocated.
  const Size allocated = k == 0 ? Size{targets.width, targets.height}
                                : bloom_sizes({targets.width, targets.height})[k - 1];
  return BlockWriter<kBloomBytes>{}
      .put({1.0f, 0.0f, 0.0f, 0.0f})
      .put({f(used.first), f(used.second), f(allocated.first), f(allocated.second)})
      .done();
}

std::array<std::byte, kHazeBytes> haze_bytes(const Haze& z) {
  // The five literal rows take 80 bytes; the matrix and shape, whose lengths come from Haze, must
  // make up the rest of kHazeBytes. The on flag travels as 1.0 or 0.0 in the fourth float of the
  // eye row.
  return BlockWriter<kHazeBytes>{}
      .put(z.inv_view_proj)
      .put({z.eye[0], z.eye[1], z.eye[2], z.on ? 1.0f : 0.0f})
      .put({z.sun[0], z.sun[1], z.sun[2], z.sun_exponent})
      .put(z.shape)
      .put({z.colour[0], z.colour[1], z.colour[2], 0.0f})
      .put({z.sun_colour[0], z.sun_colour[1], z.sun_colour[2], 0.0f})
      .put({z.veil[0], z.veil[1], z.veil[2], z.veil_strength})
      .done();
}

Uniforms make_uniforms(const ov_gpu::Device& device) {
  const auto buffer = [&device](std::string label, std::uint64_t size) {
    // CopyDst is needed because the contents arrive through queue writes, not at creation.
    return device.create_buffer(
        {std::move(label), size, ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst});
  };
  Uniforms u;
  u.post = buffer("post", kPostBytes);
  for (ov_gpu::Buffer& b : u.bloom) b = buffer("bloom", kBloomBytes);
  u.haze = buffer("haze", kHazeBytes);
  return u;
}

// Each buffer is paired with its own written field, so haze, post and every bloom block are
// followed separately. The post and bloom blocks contain the allocated sizes, so after new_targets
// this has to run with the new targets even when look and render size are unchanged.
std::uint32_t write_uniforms(Uniforms& u, const ov_gpu::Queue& queue, const Look& look, const Haze& haze,
                             Size render, const PostTargets& targets) {
  std::uint32_t written = 0;
  written += timing::write_buffer_if_changed(queue, u.haze, 0, u.haze_written, haze_bytes(haze));
  written += timing::write_buffer_if_changed(queue, u.post, 0, u.post_written, post_bytes(look, render, targets));
  for (std::uint32_t k = 0; k < kBloomUniforms; ++k) {
    written +=
        timing::write_buffer_if_changed(queue, u.bloom[k], 0, u.bloom_written[k], bloom_bytes(k, render, targets));
  }
  return written;
}

}  // namespace ov_render::post
