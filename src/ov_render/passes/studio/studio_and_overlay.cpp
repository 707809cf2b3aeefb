/*
 * Paints portrait records: each is rendered as a small lit scene into one shared picture at twice
 * its size, then resolved into its rectangle of an overlay layer. plan_studio runs first and files
 * each record's figures under the record's index; once the figure preparation has turned them into
 * draws, studio_and_overlay finds those draws by the same index. Both must therefore see the
 * records in the same order, from the front of the queue. studio_camera fixes the view,
 * studio_input puts light and sky around it, and the GPU objects are made once and kept in the
 * caller's StudioPasses.
 */
#include "ov_render/passes/studio/studio_and_overlay.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/mat4.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/core/view.hpp"
#include "ov_render/passes/studio/studio.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

namespace ov_render::studio {

namespace {

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 scaled(const Vec3& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
// A length of 1e-6 or less gives the fallback instead of a division by almost zero; a NaN length
// fails the comparison and gives it too.
Vec3 unit_or(const Vec3& a, const Vec3& fallback) {
  const float l = std::sqrt(dot(a, a));
  return l > 1e-6f ? scaled(a, 1.0f / l) : fallback;
}

// The atmosphere rows mirror the part of View that starts at sky_horizon, so a field's byte offset
// from there, divided by the row size, is its index: sky_horizon is row 0, a field two rows
// further on is row 2. The offset must not lie before sky_horizon, as the unsigned subtraction
// would wrap.
void set_row(FrameInput& input, std::size_t view_offset, Vec4 value) {
  input.atmosphere[(view_offset - offsetof(View, sky_horizon)) / sizeof(Vec4)] = value;
}

// The resolve's fixed look: full grading, a little contrast, a touch less saturation, a warm lift.
post::Look studio_look() {
  post::Look look;
  look.grading = 1.0f;
  look.contrast = 0.2f;
  look.saturation = 0.24f;
  look.exposure = 1.0f;
  look.warm_cool = 0.08f;
  look.shadow_tint = {0.06f, 0.05f};
  look.lift = 0.2f;
  look.lift_colour = {0.94f, 1.04f, 0.86f};
  return look;
}

// Builds everything in a local value and stores it at the end, so later frames return at the first
// line and passes is filled only when all of it exists.
void make_passes(const StudioContext& context, std::optional<StudioPasses>& passes) {
  if (passes) return;
  const ov_gpu::Device& device = context.device;
  StudioPasses p;
  p.targets = make_studio(device);
  // Each slot has its own buffers, so a later record of the frame doesn't overwrite the values an
  // earlier record's passes read.
  for (StudioSlot& slot : p.slots) {
    slot.view = device.create_buffer(
        {"studio view", sizeof(View), ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst});
    slot.resolve = device.create_buffer(
        {"studio resolve", kResolveBytes, ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst});
    // The slots' resolve groups all read the same picture, which is why a record must be resolved
    // before the next one is drawn.
    slot.resolve_group = device.create_bind_group({"studio resolve",
                                                   p.targets.layout,
                                                   {{.binding = 0, .buffer = slot.resolve},
                                                    {.binding = 1, .view = p.targets.picture_view},
                                                    {.binding = 2, .sampler = p.targets.sampler}}});
  }
  p.indoors = device.create_buffer(
      {"studio indoors", sizeof(Indoors), ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst});
  const Indoors none{};
  timing::write_buffer(context.queue, p.indoors, 0, std::as_bytes(std::span(&none, 1)));
  passes = std::move(p);
}

// The figure draws of studio `n`: every draw of kind 4 + n the frame's preparation wrote, lit with the studio
// pipelines, which write and test depth in the same draw (a portrait has no prepass).
std::uint32_t draw_figures(const figures::Figures& drawn, ov_gpu::RenderPass& pass, std::uint32_t n) {
  std::uint32_t draws = 0;
  bool bound = false;
  for (const figures::FigureItem& d : drawn.items) {
    // Studio 0 owns layer 4, studio 1 layer 5 and so on; other layers in the list belong to other
    // passes.
    if (d.layer != 4 + n) continue;
    const auto found = drawn.models.find(d.key);
    if (found == drawn.models.end()) ov_base::fatal("no entry found for key");
    const figures::FigureModel& model = found->second;
    if (d.part >= model.parts.size()) {
      ov_base::fatal("index out of bounds: the len is {} but the index is {}", model.parts.size(), d.part);
    }
    // The instance buffer and bone palette are the same for all draws of the pass, so they are
    // bound once, and not at all for a studio without figures.
    if (!bound) {
      if (drawn.frame_slot > 1) ov_base::fatal("figure frame slot {} of 2", drawn.frame_slot);
      pass.set_vertex_buffer(1, drawn.instances);
      timing::set_bind_group(pass, 2, drawn.palettes[drawn.frame_slot]);
      bound = true;
    }
    const std::uint32_t variant = model.variant != 0 ? 1 : 0;
    timing::set_pipeline(pass, drawn.pipelines.studio[variant]);
    timing::set_bind_group(pass, 1, model.material);
    figures::bind_model(pass, model);
    const figures::FigurePart& part = model.parts[d.part];
    timing::draw_indexed(pass, part.first_index, part.first_index + part.index_count, part.base_vertex, d.first,
                         d.end);
    draws += 1;
  }
  return draws;
}

}  // namespace

// A side of 0 becomes 1, which keeps the viewport from being empty and the aspect ratio from
// dividing by zero.
std::uint32_t portrait_side(std::uint32_t side) { return std::clamp<std::uint32_t>(side, 1, kMostPortraitSide); }

StudioCamera studio_camera(const StudioRecord& record) {
  StudioCamera c;
  c.width = portrait_side(record.width);
  c.height = portrait_side(record.height);
  const Vec3 to = sub(record.target, record.eye);
  // The floor keeps the division below finite when the eye sits on its target.
  const float d = std::max(std::sqrt(dot(to, to)), 0.001f);
  // An eye on its target looks down −Z; a camera looking straight up or down takes +X as its right.
  const Vec3 forward = unit_or(scaled(to, 1.0f / d), {0.0f, 0.0f, -1.0f});
  const Vec3 right = unit_or(cross(forward, {0.0f, 1.0f, 0.0f}), {1.0f, 0.0f, 0.0f});
  // Right and forward are perpendicular unit vectors, so up needs no normalising. Looking straight
  // down, right is +X and up comes out as −Z.
  const Vec3 up = cross(right, forward);
  c.right = right;
  c.up = up;
  c.back = scaled(forward, -1.0f);
  const Vec3& eye = record.eye;
  // Column-major: the rotation's rows are right, up and back, and the last column moves the eye to
  // the origin.
  const Mat4 view = {right[0], up[0], -forward[0], 0, right[1], up[1], -forward[1], 0, right[2], up[2], -forward[2], 0,
                     -dot(right, eye), -dot(up, eye), dot(forward, eye), 1};
  // The angle is vertical and in radians. Values outside the range, NaN among them, fall back to
  // 0.5, for which fy is about 3.92.
  const float fov = record.fov > 0.001f && record.fov < 3.1f ? record.fov : 0.5f;
  const float fy = 1.0f / std::tan(0.5f * fov);
  // A portrait of 200 by 100 has aspect 2, so fx is half of fy and shapes keep their proportions.
  const float fx = fy / (static_cast<float>(c.width) / static_cast<float>(c.height));
  // The near plane scales with the distance to the target: 0.04 at distance 2, and never below
  // 0.01.
  c.near = std::max(0.02f * d, 0.01f);
  // Reversed depth without a far plane: clip z is the near distance and w the distance ahead of
  // the eye, so depth is 1 at the near plane and falls towards 0 with distance. The target, at
  // 0.02 of its distance, lands at depth 0.02.
  const Mat4 projection = {fx, 0, 0, 0, 0, fy, 0, 0, 0, 0, 0, -1, 0, 0, c.near, 0};
  c.view_proj = ov_base::mat4_multiply(projection, view);
  return c;
}

// Builds the input of an ordinary frame from the record alone, with fixed fill light and sky, so a
// portrait looks the same wherever the game's camera and sun are.
FrameInput studio_input(const StudioRecord& record) {
  const StudioCamera c = studio_camera(record);
  FrameInput in;
  in.camera.view_proj = c.view_proj;
  in.camera.projection = c.view_proj;
  in.camera.eye = record.eye;
  // Twice the portrait's side each way, matching the viewport of the studio pass, so four picture
  // pixels stand behind each resolved one.
  in.camera.width = 2 * c.width;
  in.camera.height = 2 * c.height;
  in.camera.clock = 0.0f;
  // The key light: from above the eye, a little to its right, so the face is lit and the far side shaded.
  const Vec3 key = unit_or(
      {0.45f * c.right[0] + 0.6f * c.up[0] + 0.66f * c.back[0], 0.45f * c.right[1] + 0.6f * c.up[1] + 0.66f * c.back[1],
       0.45f * c.right[2] + 0.6f * c.up[2] + 0.66f * c.back[2]},
      {0.0f, 1.0f, 0.0f});
  // A negative scale turns the key light off, and NaN or infinity counts as 1. A scale of 0.5
  // gives a sun colour of 1.1, 1.025, 0.925; the fills below are not scaled.
  const float s = std::isfinite(record.light_scale) ? std::max(record.light_scale, 0.0f) : 1.0f;
  in.light.sun_dir = key;
  in.light.sun_color = {2.2f * s, 2.05f * s, 1.85f * s};
  in.light.sky_fill = {0.55f, 0.6f, 0.7f};
  in.light.ground_fill = {0.3f, 0.27f, 0.22f};
  in.light.fog_color = {0.0f, 0.0f, 0.0f};
  in.light.fog_density = 0.0f;
  in.light.sun_shadow_strength = 0.0f;
  in.light.penumbra_scale = 1.0f;
  in.light.shade = {0.6f, 0.62f, 0.72f, 0.35f};
  in.light.light = {0.25f, 0.3f, 3.0f, 0.5f};
  in.light.rim_tint = {0.9f, 0.85f, 0.75f, 0.3f};
  in.light.bounce_tint = {0.5f, 0.45f, 0.35f, 0.0f};
  in.light.land_fill = {{{0.03f, 0.03f, 0.035f}, {0.0f, 0.0f, 0.0f}, {0.02f, 0.02f, 0.03f}, {0.0f, 0.0f, 0.0f}}};
  set_row(in, offsetof(View, sky_sun), {key[0], key[1], key[2], 0.0f});
  set_row(in, offsetof(View, sky_horizon), {0.7f, 0.72f, 0.75f, 1.0f});
  set_row(in, offsetof(View, sky_zenith), {0.45f, 0.5f, 0.6f, 0.0f});
  set_row(in, offsetof(View, cloud_form), {2.0f, 0.0f, 0.0f, 0.0f});  // no clouds, no cloud shadow
  return in;
}

// Gives how much of a side starting at this position fits on the layer: 0 from kStudioSide on, and
// 100 for a side of 256 that starts 100 before the edge. Testing the position first keeps the
// unsigned subtraction from wrapping.
std::uint32_t resolved_span(std::uint32_t at, std::uint32_t side) {
  return at >= kStudioSide ? 0 : std::min(kStudioSide - at, side);
}

void plan_studio(figures::FigureFrame& frame, const std::vector<const StudioRecord*>& records) {
  if (records.size() > kStudioSlots)
    ov_base::fatal("{} studio records in a frame, at most {}", records.size(), kStudioSlots);
  // Emptied by the cut at each frame; a frame whose lists nobody cut must not draw last frame's portraits again
  // in this frame's views.
  frame.studio_figures.clear();
  // The position n becomes the studio number that draw_figures later looks for as layer 4 + n.
  for (std::size_t n = 0; n < records.size(); ++n) {
    for (const PortraitFigure& figure : records[n]->figures) {
      if (!frame.sheets.contains(figure.sheet)) ov_base::fatal("no entry found for key");
      // The middle of the tint seeds: a portrait shows the figure's own colours, without the 0.96 .. 1.04
      // shading that tells the knights of a crowd apart.
      figures::push_studio_figure(frame, static_cast<std::uint32_t>(n), figure.sheet, figure.parts, figure.transform,
                                  figure.bones, figure.look ? &*figure.look : nullptr, kStudioFigureMark);
    }
  }
}

StudioTally studio_and_overlay(const StudioContext& context, std::deque<StudioRecord>& queued, std::size_t planned,
                               std::optional<StudioPasses>& passes, const figures::Figures& drawn,
                               overlay::OverlayState& layers, ov_gpu::CommandEncoder& encoder) {
  StudioTally tally;
  // Records queued after the planning have no figure draws yet, so they wait: with three queued
  // and two planned, two are painted and the third stays at the front for a later frame.
  const std::size_t count = std::min({queued.size(), planned, kStudioSlots});
  if (count == 0) return tally;
  std::vector<const StudioRecord*> records;
  for (std::size_t i = 0; i < count; ++i) {
    const StudioRecord& r = queued[i];
    // Checked for all records before any pass is encoded, as the layer later selects the array
    // slice to draw into.
    if (r.layer >= kLayers) ov_base::fatal("layer {} of {}", r.layer, kLayers);
    records.push_back(&r);
  }
  make_passes(context, passes);
  StudioPasses& p = *passes;

  overlay::ensure_layers(layers, context.device);
  const post::Look look = studio_look();
  for (std::size_t n = 0; n < records.size(); ++n) {
    const StudioRecord& r = *records[n];
    StudioSlot& slot = p.slots[n];
    const StudioCamera camera = studio_camera(r);
    const View view = view::frame_uniforms(studio_input(r), nullptr);
    timing::write_buffer(context.queue, slot.view, 0, std::as_bytes(std::span(&view, 1)));
    // The group is made anew: the frame's group-0 resources (shadow maps, occlusion) may have been replaced.
    slot.view_group = context.view_group(slot.view, p.indoors);
    {
      // Both attachments are cleared because the previous record used the same picture. Depth
      // clears to 0, the far end of the reversed range, and the colour to transparent black.
      ov_gpu::RenderPass pass = encoder.begin_render_pass(
          {"studio",
           {{p.targets.picture_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0.0, 0.0, 0.0, 0.0}}},
           ov_gpu::RenderPassDepthStencilAttachment{p.targets.depth_view, ov_gpu::LoadOp::Clear,
                                                    ov_gpu::StoreOp::Store, 0.0f}});
      pass.set_viewport(0.0f, 0.0f, static_cast<float>(2 * camera.width), static_cast<float>(2 * camera.height), 0.0f,
                        1.0f);
      timing::set_bind_group(pass, 0, slot.view_group);
      tally.draws += draw_figures(drawn, pass, static_cast<std::uint32_t>(n));
      pass.end();
    }
    timing::write_buffer(context.queue, slot.resolve, 0, resolve_bytes(look, r.x, r.y));
    const std::uint32_t w = resolved_span(r.x, camera.width);
    const std::uint32_t h = resolved_span(r.y, camera.height);
    // A portrait wholly off the layer gets no resolve pass, yet still counts as painted and leaves
    // the queue.
    if (w > 0 && h > 0) {
      const ov_gpu::TextureView target = layers.layers.create_view({.label = "overlay layer target",
                                                                    .format = ov_gpu::TextureFormat::Rgba8UnormSrgb,
                                                                    .dimension = ov_gpu::TextureViewDimension::D2,
                                                                    .base_array_layer = r.layer,
                                                                    .array_layer_count = 1});
      // Loading keeps what the layer already holds, such as other portraits; viewport and scissor
      // confine the draw to this rectangle.
      ov_gpu::RenderPass pass =
          encoder.begin_render_pass({"studio resolve", {{target, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store, {}}}});
      pass.set_viewport(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(w),
                        static_cast<float>(h), 0.0f, 1.0f);
      pass.set_scissor_rect(r.x, r.y, w, h);
      timing::set_pipeline(pass, p.targets.pipeline);
      timing::set_bind_group(pass, 0, slot.resolve_group);
      timing::draw(pass, 0, 3, 0, 1);
      pass.end();
    }
    tally.records += 1;
  }
  p.painted += tally.records;
  // Done last, since records holds pointers into the queue until here.
  queued.erase(queued.begin(), queued.begin() + static_cast<std::ptrdiff_t>(count));
  return tally;
}

}  // namespace ov_render::studio
