/*
 * Chooses and runs whatever turns the graded render-size picture into the output: a vendor
 * upscaler, the own temporal upscaler, or anti-aliasing with an optional resize. `vendor_upscale`
 * settles the configuration and must run after the depth, velocity and post targets exist, because
 * it hands their views on. `record_output_path` then runs per frame, trying the vendor first, then
 * the temporal set, then anti-aliasing. A vendor failure reconfigures on the spot, so a later
 * branch can still write the same frame. Both work on the renderer's `ChainState`, which keeps the
 * lazily made blit, temporal resources and pipelines.
 */
#include "ov_render/frame/details/upscaler.hpp"

#include "ov_render/frame/details/post_chain.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/passes/post/temporal/jitter.hpp"
#include "ov_render/passes/post/temporal/passes.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/passes/post/upscaler_config.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ov_render::upscaler {

namespace {

// GLSL wants extension directives ahead of any other code, so this piece goes first in the joined
// text; `texelFetch` on a `texture2D` without a sampler depends on it. The line break inside the
// literal ends the directive before the next piece starts.
constexpr std::string_view kExtension = R"(#extension GL_EXT_samplerless_texture_functions : require
)";

// Vertex indices 0, 1 and 2 give p = (0,0), (2,0) and (0,2), hence the corners (-1,1), (3,1) and
// (-1,-3): one triangle covering the whole target without a vertex buffer. The fragment stage
// sharpens from a cross of five texels; clamping the coordinates repeats the border texel at the
// picture's edges. The texel is taken at the pixel's own position, so source and target need the
// same size.
constexpr std::string_view kBlit = R"(
#ifdef OV_VERTEX
void main() {
  vec2 p = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);
}
#endif
#if defined(OV_FRAGMENT) && defined(OV_ENTRY_fs_rcas)
layout(set = 0, binding = 0) uniform texture2D src;
layout(set = 0, binding = 1) uniform Blit { vec4 sharpness; } blit;
layout(location = 0) out vec4 colour;
vec3 load(ivec2 p) { return texelFetch(src, clamp(p, ivec2(0), textureSize(src, 0) - 1), 0).rgb; }
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  vec3 b = load(p + ivec2(0, -1)), d = load(p + ivec2(-1, 0)), e = load(p), f = load(p + ivec2(1, 0));
  vec3 h = load(p + ivec2(0, 1));
  colour = vec4(rcas(b, d, e, f, h, blit.sharpness.x), 1.0);
}
#endif
)";

// The string is built once and deliberately never destroyed, so views of it stay valid until the
// program ends, even during static destruction.
const std::string& blit_text() {
  static const std::string& text =
      *new std::string(std::string(kExtension) + std::string(temporal::rcas_luma_piece()) + std::string(kBlit));
  return text;
}

// "vendor output" for the display size and the "vendor blit" group over it.
void make_output(Renderer& r, VendorState& state, PixelSize display) {
  ChainState& c = r.chain;
  // Has to precede the group below, which binds this blit's layout and uniform. A change of output
  // format replaces the blit, as a pipeline is tied to its target's format.
  if (!c.blit || c.blit->format != r.linear_format()) c.blit = make_blit(r.device, r.linear_format());
  state.output = r.device.create_texture({"vendor output",
                                          {std::max(display.first, 1u), std::max(display.second, 1u), 1},
                                          1,
                                          1,
                                          ov_gpu::TextureFormat::Rgba8Unorm,
                                          ov_gpu::TextureUsage::TextureBinding | ov_gpu::TextureUsage::StorageBinding |
                                              ov_gpu::TextureUsage::CopyDst});
  state.output_view = state.output.create_view();
  state.blit_group = r.device.create_bind_group(
      {"vendor blit", c.blit->layout, {{.binding = 0, .view = state.output_view}, {.binding = 1, .buffer = c.blit->uniform}}});
}

// The temporal set for the state's sizes over this renderer's targets (none while absent).
void make_temporal_set(Renderer& r) {
  ChainState& c = r.chain;
  // Dropped before the checks, so an early return leaves no set over views that have since been
  // replaced.
  c.temporal_set.reset();
  if (!c.temporal.present || !c.post) return;
  if (!c.temporal_resources) c.temporal_resources = temporal::make_resources(r.device);
  c.temporal_set = temporal::make_set(r.device, *c.temporal_resources, c.temporal,
                                      {.depth = r.depth_view, .velocity = r.velocity_view, .graded = c.post->graded.view});
}

}  // namespace

std::string_view blit_shader_text() { return blit_text(); }

// The source is declared unfilterable because the shader only loads texels. `linear_format` must
// be the format of the view the blit draws to; it is kept in the result so that callers can tell
// when to remake it.
Blit make_blit(const ov_gpu::Device& device, ov_gpu::TextureFormat linear_format) {
  constexpr ov_gpu::ShaderStage kDraw = ov_gpu::ShaderStage::Vertex | ov_gpu::ShaderStage::Fragment;
  Blit b;
  b.format = linear_format;
  b.layout = device.create_bind_group_layout(
      {"vendor blit",
       {{.binding = 0, .visibility = kDraw, .type = ov_gpu::BindingType::SampledTexture,
         .sample_type = ov_gpu::TextureSampleType::UnfilterableFloat},
        {.binding = 1, .visibility = kDraw, .type = ov_gpu::BindingType::UniformBuffer}}});
  b.uniform = device.create_buffer({"vendor blit", 16, ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst});
  b.pipeline = device.create_render_pipeline({.label = "vendor blit",
                                              .layout = device.create_pipeline_layout({"vendor blit", {b.layout}}),
                                              .module = device.create_shader_module("vendor.wgsl", blit_text()),
                                              .entry = "fs_rcas",
                                              .targets = {{.format = linear_format}}});
  return b;
}

std::array<std::byte, 16> blit_bytes(float sharpness) {
  // The shader reads only x; the zeros fill the block up to the 16 bytes of a vec4.
  const std::array<float, 4> v = {sharpness, 0.0f, 0.0f, 0.0f};
  std::array<std::byte, 16> bytes{};
  std::memcpy(bytes.data(), v.data(), bytes.size());
  return bytes;
}

// Configures the upscaler for the current display size and render scale, then brings the temporal
// state, jitter and mip bias in line with the outcome. It runs both from the chain and in the
// middle of a frame after a vendor failure, so it works the sizes out again itself.
void vendor_upscale(Renderer& r, bool keep_temporal) {
  ChainState& c = r.chain;
  const SizePair display = r.display_size();
  const SizePair render = render_size_for(display, r.render_scale);
  Outcome out;
  // Without a chosen kind the vendor's state is released and the temporal upscaler is explicitly
  // switched off; leaving `out.temporal` empty would keep the old set running.
  if (!c.upscaler) {
    release_vendor(c.vendor, *c.vendor_upscalers);
    out.temporal = temporal::Config{.enabled = false};
  } else {
    Request request{.chosen = *c.upscaler,
                    .render_scale = r.render_scale,
                    .dynamic_floor = r.quality.dynamic_floor,
                    .render = render,
                    .display = display,
                    .colour = {},
                    .colour_view = {},
                    .depth = r.depth,
                    .velocity = r.velocity,
                    .device = r.device,
                    .queue = r.queue};
    // Before the post targets exist, the request goes out with an empty colour picture.
    if (c.post) {
      request.colour = c.post->graded.texture;
      request.colour_view = c.post->graded.view;
    }
    out = configure(c.vendor, *c.vendor_upscalers, request,
                    [&r](VendorState& state, PixelSize size) { make_output(r, state, size); }, keep_temporal,
                    c.temporal.present && c.temporal_set.has_value());
  }
  // An outcome without a temporal configuration leaves the present state and set untouched.
  if (out.temporal) {
    temporal::new_temporal(c.temporal, *out.temporal);
    make_temporal_set(r);
  }
  c.jitter_period = out.period;
  // Phases are nonzero only while a temporal set or a vendor instance is there to resolve the
  // jitter; otherwise the picture would visibly shake.
  r.view_state.jitter_phases = c.temporal_set || c.vendor.instance ? out.period : 0;
  // The main view's `motion.w`: upscaled frames sample their textures as sharp as the display asks.
  r.view_state.mip_bias = out.mip_bias;
}

// Must be called with no pass open on `encoder`. After a vendor run the caller's encoder is a
// different one: what was recorded before is already submitted, and later commands go into the new
// encoder.
void record_output_path(Renderer& r, ov_gpu::CommandEncoder& encoder, const FrameTarget& target,
                        const FrameInput* input) {
  ChainState& c = r.chain;
  if (!c.post) return;
  timing::GpuTimer* timer = r.timer ? &*r.timer : nullptr;
  const bool reset = r.view_state.camera_cut;
  const PixelSize scene = r.scene_size();
  const Configured requested{c.vendor.chosen, r.render_size, r.display_size()};
  bool vendor_ran = false;
  // The own upscaler has nothing to poll. For the other kinds the poll may retire the temporal
  // set, which keeps the temporal branch below from running, or report a fallback, which
  // reconfigures before the instance is tested.
  if (c.upscaler && *c.upscaler != UpscalerKind::Ombrevel) {
    const PollOutcome polled = poll(c.vendor, *c.vendor_upscalers, requested);
    if (polled.disable_temporal) {
      temporal::new_temporal(c.temporal, temporal::Config{.enabled = false});
      c.temporal_set.reset();
      r.view_state.jitter_phases = c.jitter_period;
    }
    if (polled.fell_back) vendor_upscale(r, false);
  }
  if (c.vendor.instance) {
    // An empty pass that holds only a beginning timestamp: the vendor's own work, submitted right after this
    // encoder's commands, runs up to the next timestamp, so the span times that work; an end stamp here would
    // time the empty pass instead.
    encoder.begin_compute_pass({"vendor upscaler", timing::scope_begin_only(timer, "vendor upscaler")}).end();
    const vendor::Evaluation frame{
        .device = &r.device,
        .encoder = &encoder,
        .frame_token = r.frame_number,
        .jitter = temporal::jitter_pixels(r.frame_counter, r.view_state.jitter_phases),
        .projection = input ? input->camera.projection : Mat4{},
        .clip_from_world = input ? input->camera.view_proj : Mat4{},
        .eye = input ? input->camera.eye : Vec3{},
        .reset = reset};
    std::optional<std::optional<ov_gpu::CommandBuffer>> done = evaluate(c.vendor, *c.vendor_upscalers, requested, frame);
    // Both levels must hold a value: a missing result and a result without a command buffer alike
    // lead to the reconfiguration in the else branch.
    if (done && *done) {
      ov_gpu::CommandEncoder next = r.device.create_command_encoder("frame after the vendor upscaler");
      // After the swap `next` holds everything recorded so far, and `encoder` is the fresh one.
      // The recorded commands go first in the submission, because the vendor's work reads the
      // pictures they draw.
      std::swap(encoder, next);
      std::vector<ov_gpu::CommandBuffer> buffers;
      buffers.push_back(next.finish());
      buffers.push_back(std::move(**done));
      ov_render::submit(r.queue, std::move(buffers));
      c.mid_frame_submissions += 1;
      vendor_ran = true;
      // The group exists only once an output was made for the blit to read.
      if (c.vendor.blit_group.impl() && c.blit) {
        // The uniform is written only when the sharpening changed since the last upload.
        if (c.blit->written != c.vendor.sharpening) {
          timing::write_buffer(r.queue, c.blit->uniform, 0, blit_bytes(c.vendor.sharpening));
          c.blit->written = c.vendor.sharpening;
        }
        auto blit_writes = timing::scope_begin(timer, "vendor blit");
        ov_gpu::RenderPass pass = encoder.begin_render_pass(
            {"vendor blit", {{target.linear_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 1}}}, {},
             blit_writes});
        timing::set_pipeline(pass, c.blit->pipeline);
        timing::set_bind_group(pass, 0, c.vendor.blit_group);
        timing::draw(pass, 0, 3, 0, 1);
        pass.end();
      }
    } else {
      vendor_upscale(r, false);
    }
  }
  // Tested after the vendor part on purpose: a reconfiguration there may just have made this set,
  // which then draws the current frame.
  if (c.temporal_set) {
    const ov_gpu::TextureFormat linear = r.linear_format();
    // The pipelines are made on first use and again when the output's linear format changes.
    if (!c.temporal_pipelines || c.temporal_pipelines->linear_format != linear) {
      c.temporal_pipelines = temporal::make_pipelines(r.device, *c.temporal_resources, linear);
    }
    const std::uint32_t period = r.view_state.jitter_phases;
    const temporal::FrameInputs frame{.render = scene,
                                      .jitter = temporal::jitter_pixels(r.frame_counter, period),
                                      .near = input ? input->camera.projection[14] : 0.1f,
                                      .period = period,
                                      .history_reset = reset};
    temporal::record_temporal(encoder, r.queue, timer, *c.temporal_resources, *c.temporal_pipelines, *c.temporal_set,
                              c.temporal, frame, target.linear_view);
    return;
  }
  // A vendor run, or an empty one without an own upscaler: the output keeps what was written.
  if (vendor_ran || c.vendor.instance) return;
  const post::Passes& passes = post::chain_passes(r);
  const post::Size render = post::pass_size(scene, *c.post);
  // With a scaled picture, anti-aliasing writes at render size into it and a second pass resizes
  // it to the output, for example 2400 by 1350 down to 1920 by 1080. At equal sizes anti-aliasing
  // writes the output directly.
  if (c.scaled) {
    post::record_smaa(encoder, timer, passes, *c.post, c.scaled->view, render);
    post::record_upscale(encoder, timer, passes, c.scaled->group, target.linear_view);
    return;
  }
  post::record_smaa(encoder, timer, passes, *c.post, target.view, render);
}

}  // namespace ov_render::upscaler
