/*
 * Draws named test scenes and reads their pixels back to the CPU. draw_scene picks a drawing
 * function by name, and shown_on_output tells whether the picture ends up in the offscreen output,
 * for read_output_rgb, or not. draw_light is the base that the post and particle scenes build on:
 * it submits its own work, waits, and returns the View that later passes need. A new scene needs
 * its name in scene_names and draw_scene, and in scene_size and shown_on_output where the fallback
 * does not suit it.
 */
#include "ov_render/testing/shots/shots.hpp"

#include "ov_base/mat4.hpp"
#include "ov_render/core/shader.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/frame/details/post_chain.hpp"
#include "ov_render/frame/details/upscaler.hpp"
#include "ov_render/passes/overlay/card.hpp"
#include "ov_render/passes/overlay/pass.hpp"
#include "ov_render/passes/shadow/shadow.hpp"
#include "ov_render/testing/shots/cover.hpp"
#include "ov_render/testing/shots/falls.hpp"
#include "ov_render/testing/shots/lod.hpp"
#include "ov_render/testing/shots/mirror.hpp"
#include "ov_render/testing/shots/models.hpp"
#include "ov_render/testing/shots/particles.hpp"
#include "ov_render/testing/shots/sky.hpp"
#include "ov_render/testing/shots/snow.hpp"
#include "ov_render/testing/shots/temporal.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_render/testing/shots/world.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

namespace ov_render::shots {

namespace {

// The camera stands above and behind the scene and looks down at it. It must not end up straight
// above the target, as look_at_perspective cannot find a right-hand direction there.
constexpr Vec3 kEye = {0.0f, 6.0f, 7.5f};
constexpr Vec3 kTarget = {0.0f, 0.0f, -0.5f};

// Turns a member's byte offset in View into a row of input.atmosphere, whose row 0 is sky_horizon.
// A member 32 bytes after sky_horizon lands in row 32 / 16 = 2. The offset must not lie before
// sky_horizon: the subtraction is unsigned and would wrap to a huge index.
void set_row(FrameInput& input, std::size_t view_offset, Vec4 value) {
  input.atmosphere[(view_offset - offsetof(View, sky_horizon)) / sizeof(Vec4)] = value;
}

// Writes a vector as GLSL source. Whole numbers may be printed without a decimal point, which the
// vec3 constructor accepts.
std::string vec3_text(const Vec3& v) { return fmt::format("vec3({}, {}, {})", v[0], v[1], v[2]); }

// The scene's ray cast: the nearest of the ground and the spheres along the pixel's ray, then `shade_solid`
// with the sun shadow and `world_air`. Derivatives are taken at the top, before any branch.
std::string light_shader() {
  // One block of GLSL per sphere, each keeping its hit if it is nearer than the best so far. The
  // ray direction has unit length, so the quadratic needs no leading factor. A sphere of radius 1
  // met head on from 10 away gives b = -10, c = 99, h = 1 and t = 10 - 1 = 9. The test t > 0 drops
  // spheres behind the eye, and also one that the eye is inside. Doubled braces are fmt's escape
  // for single ones.
  std::string spheres;
  for (std::size_t i = 0; i < kSpheres.size(); ++i) {
    spheres += fmt::format(
        "  {{ vec3 oc = eye - {0}; float b = dot(oc, dir); float c = dot(oc, oc) - {1} * {1}; float h = b * b - c;\n"
        "    if (h > 0.0) {{ float t = -b - sqrt(h); if (t > 0.0 && t < best) {{ best = t; albedo = {2}; centre = {0}; "
        "round_hit = true; }} }} }}\n",
        vec3_text(kSpheres[i].centre), kSpheres[i].radius, vec3_text(kSpheres[i].albedo));
  }
  // Vertices 0, 1 and 2 become (-1, -1), (3, -1) and (-1, 3), one triangle that covers the whole
  // target. The ray is rebuilt from two depths, 1 being the near plane because depth is reversed.
  // The ground is the plane y = 0: from height 6 with dir.y = -0.6 it is hit at t = 10. Rays that
  // do not go down get a distance of a million and are shaded out there as ground, unless a sphere
  // is nearer. The two empty placeholders take the ground colour and then the sphere blocks, in
  // that order.
  return fmt::format(R"(
#ifdef OV_VERTEX
void main() {{
  vec2 p = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}}
#endif
#ifdef OV_FRAGMENT
layout(location = 0) out vec4 colour;
void main() {{
  vec2 ndc = vec2(gl_FragCoord.x / view.params.y * 2.0 - 1.0, 1.0 - gl_FragCoord.y / view.params.z * 2.0);
  vec4 near_point = view.inv_view_proj * vec4(ndc, 1.0, 1.0);
  vec4 mid_point = view.inv_view_proj * vec4(ndc, 0.5, 1.0);
  vec3 eye = view.eye.xyz;
  vec3 dir = normalize(mid_point.xyz / mid_point.w - near_point.xyz / near_point.w);
  float best = dir.y < 0.0 ? -eye.y / dir.y : 1e6;
  vec3 albedo = {};
  vec3 centre = vec3(0.0);
  bool round_hit = false;
{}  vec3 p = eye + dir * best;
  vec3 n = round_hit ? normalize(p - centre) : vec3(0.0, 1.0, 0.0);
  vec3 dwx = dFdx(p), dwy = dFdy(p);
  float shadow = sun_shadow(p, n, dwx, dwy);
  colour = vec4(world_air(shade_solid(albedo, n, p, shadow), p), 1.0);
}}
#endif
)",
                     vec3_text(kGroundAlbedo), spheres);
}

// The square, two triangles facing up, drawn depth only into a cascade.
std::string square_shader() {
  // The corners are built into the shader and picked by gl_VertexIndex, so the draw needs six
  // vertices and no vertex buffer. The second component of a corner is the world z; the height
  // comes from kSquare.y.
  return fmt::format(R"(
#ifdef OV_VERTEX
void main() {{
  const vec2 corners[6] = vec2[](vec2({0}, {2}), vec2({1}, {2}), vec2({1}, {3}), vec2({0}, {2}), vec2({1}, {3}), vec2({0}, {3}));
  vec2 c = corners[gl_VertexIndex];
  gl_Position = view.view_proj * vec4(c.x, {4}, c.y, 1.0);
}}
#endif
)",
                     kSquare.x0, kSquare.x1, kSquare.z0, kSquare.z1, kSquare.y);
}

}  // namespace

// Builds a column-major view-projection matrix with reversed depth and no far plane; fov is the
// vertical angle in radians. Clip z is the constant near and w is the distance ahead, so depth is
// 0.1 / distance: 1 at the near plane, 0.01 at 10 units, and towards 0 far away. Depth tests on
// this camera must therefore treat greater as nearer.
Mat4 look_at_perspective(const Vec3& eye, const Vec3& target, float fov, float aspect) {
  const auto sub = [](const Vec3& a, const Vec3& b) { return Vec3{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
  const auto cross = [](const Vec3& a, const Vec3& b) {
    return Vec3{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  };
  const auto dot = [](const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  // Divides by the length without a check, so the vector must not be zero. That rules out an eye
  // equal to the target and a view straight up or down, where the cross product with the y axis
  // vanishes.
  const auto unit = [&](const Vec3& a) {
    const float l = std::sqrt(dot(a, a));
    return Vec3{a[0] / l, a[1] / l, a[2] / l};
  };
  const Vec3 forward = unit(sub(target, eye));
  const Vec3 right = unit(cross(forward, {0.0f, 1.0f, 0.0f}));
  const Vec3 up = cross(right, forward);
  // Each group of four is a column. The camera looks along its own negative z, hence the negated
  // forward, and the last column moves the eye to the origin.
  const Mat4 view = {right[0], up[0], -forward[0], 0, right[1], up[1], -forward[1], 0, right[2], up[2], -forward[2], 0,
                     -dot(right, eye), -dot(up, eye), dot(forward, eye), 1};
  const float f = 1.0f / std::tan(0.5f * fov);
  const float near = 0.1f;
  const Mat4 projection = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, 0, -1, 0, 0, near, 0};
  return ov_base::mat4_multiply(projection, view);
}

// Both sizes are raised to at least 1 for the aspect ratio, so an empty target does not divide by
// zero; the camera's width and height keep the values given.
FrameInput light_input(std::uint32_t width, std::uint32_t height, Look look) {
  FrameInput in;
  in.camera.width = width;
  in.camera.height = height;
  in.camera.eye = kEye;
  in.camera.view_proj = look_at_perspective(kEye, kTarget, 1.0f,
                                            static_cast<float>(std::max(width, 1u)) / std::max(height, 1u));
  in.camera.projection = in.camera.view_proj;
  in.camera.clock = 1.0f;
  // The sun stands straight overhead, so the square's shadow falls directly below it.
  in.light.sun_dir = {0.0f, 1.0f, 0.0f};
  in.light.sun_shadow_strength = 1.0f;
  in.light.penumbra_scale = 0.01f;
  // The plain look ends here: a white sun, with the fills, fog and atmosphere rows left as
  // FrameInput makes them. Anything set below this point affects Lit alone.
  if (look == Look::Anchor) {
    in.light.sun_color = {1.0f, 1.0f, 1.0f};
    return in;
  }
  in.light.sun_color = {2.0f, 1.85f, 1.6f};
  in.light.sky_fill = {0.3f, 0.4f, 0.6f};
  in.light.ground_fill = {0.15f, 0.12f, 0.08f};
  in.light.fog_color = {0.6f, 0.65f, 0.7f};
  in.light.fog_density = 0.004f;
  in.light.shade = {0.55f, 0.6f, 0.8f, 0.35f};
  in.light.light = {0.2f, 0.3f, 3.0f, 0.5f};
  in.light.rim_tint = {0.9f, 0.85f, 0.7f, 0.4f};
  in.light.bounce_tint = {0.5f, 0.45f, 0.3f, 0.0f};
  in.light.land_fill = {{{0.02f, 0.02f, 0.03f}, {0.01f, 0.0f, 0.0f}, {0.03f, 0.03f, 0.05f}, {0.0f, 0.01f, 0.0f}}};
  // The first three values repeat sun_dir, so the two have to change together. The rows are found
  // by offset, and the order of these calls does not matter.
  set_row(in, offsetof(View, sky_sun), {0.0f, 1.0f, 0.0f, 0.6f});
  set_row(in, offsetof(View, sunward), {1.0f, 0.8f, 0.5f, 6.0f});
  set_row(in, offsetof(View, haze), {0.4f, 0.004f, 300.0f, 0.3f});
  set_row(in, offsetof(View, haze_lie), {0.6f, 900.0f, 0.0f, 0.0f});
  set_row(in, offsetof(View, sky_horizon), {0.7f, 0.75f, 0.8f, 1.0f});
  set_row(in, offsetof(View, sky_zenith), {0.2f, 0.35f, 0.7f, 0.0f});
  set_row(in, offsetof(View, mist), {0.8f, 0.82f, 0.85f, 0.02f});
  set_row(in, offsetof(View, mist_shape), {-1.0f, 2.0f, 0.5f, 0.6f});
  set_row(in, offsetof(View, cloud_form), {2.0f, 0.0f, 0.0f, 0.0f});  // no clouds: no cloud shadow
  return in;
}

// Renders the scene into the renderer's HDR target and waits for the GPU. The cascades are planned
// first because the frame views are written from the plan. With no plan, the views get a null
// pointer and the shadow passes are skipped.
View draw_light(Renderer& renderer, const FrameInput& input) {
  const ov_gpu::Device& device = renderer.device;
  const shadow::PlanInput plan_input{renderer.quality.shadow_size, renderer.quality.shadow_far,
                                     renderer.cascade_settings, caster_generation(renderer)};
  const std::optional<shadow::CascadePlan> plan =
      shadow::plan_cascades(input.camera, input.light, plan_input, renderer.cascade_cache);
  const View main = write_frame_views(renderer, input, plan ? &*plan : nullptr);

  // Depth only: no colour target and no fragment stage. LessEqual keeps the surface nearest to the
  // sun, so the cascades are not reversed as the camera's depth is.
  const ov_gpu::RenderPipeline square = device.create_render_pipeline(
      {.label = "square shadow",
       .layout = device.create_pipeline_layout({"square shadow", {renderer.shadow_caster_view_layout}}),
       .module = device.create_shader_module("square shadow", compose_shader({square_shader()})),
       .depth_stencil = ov_gpu::DepthStencilState{ov_gpu::TextureFormat::Depth32Float, true,
                                                  ov_gpu::CompareFunction::LessEqual},
       .fragment = false});
  // The ray cast sorts its own surfaces, so depth is neither tested nor written. The format is
  // still named, because a pipeline must match the depth attachment of the pass it is used in.
  const ov_gpu::RenderPipeline scene = device.create_render_pipeline(
      {.label = "light",
       .layout = device.create_pipeline_layout({"light", {renderer.frame_view_layout}}),
       .module = device.create_shader_module("light", compose_shader({light_shader()})),
       .depth_stencil = ov_gpu::DepthStencilState{ov_gpu::TextureFormat::Depth32Float, false,
                                                  ov_gpu::CompareFunction::Always},
       .targets = {{ov_gpu::TextureFormat::Rgba16Float}}});

  timing::GpuTimer* timer = renderer.timer ? &*renderer.timer : nullptr;
  ov_gpu::CommandEncoder encoder = device.create_command_encoder("light");
  if (plan) {
    // Draws the square into whichever cascade is being recorded; the index is ignored as the
    // geometry is the same for each. The spheres are not drawn here and so cast no shadow through
    // the maps, while the square is seen by its shadow alone.
    const shadow::ShadowCaster caster = [&](ov_gpu::RenderPass& pass, std::size_t) {
      timing::set_pipeline(pass, square);
      timing::draw(pass, 0, 6, 0, 1);
    };
    // Recorded ahead of the scene pass in the same encoder, since the scene's shader samples these
    // maps.
    shadow::record_sun_shadows(encoder, timer, *plan, renderer.shadows.maps, renderer.views.caster_groups,
                               std::span(&caster, 1));
  }
  {
    // The block ends the pass before the encoder is finished; the particle, overlay and blit
    // passes are scoped in the same way.
    ov_gpu::RenderPass pass = begin_scene_pass(renderer, "light", encoder, renderer.hdr_scene_view);
    timing::set_pipeline(pass, scene);
    timing::draw(pass, 0, 3, 0, 1);
  }
  submit(renderer.queue, {encoder.finish()});
  device.poll(ov_gpu::PollType::Wait);
  return main;
}

namespace {

// The overlay card drawn over a slate blue by the overlay pass into "hdr scene".
void draw_overlay_card(Renderer& renderer) {
  overlay::OverlayState state = overlay::new_overlay(renderer.device, ov_gpu::TextureFormat::Rgba16Float,
                                                     overlay::kAtlasW, overlay::kAtlasH);
  const auto size = renderer.hdr_scene.size();
  // The card's pictures go in as the presenters' do: queued in a hand-over, then written by the step.
  overlay::HandOver card{.quads = overlay::card_quads(), .made = true, .screen = {size.width, size.height}};
  // A reference into card, not a copy, so card has to stay alive until draw_quads is done.
  overlay::QuadList& list = card.quads;
  overlay::queue_atlas_picture(card, 0, overlay::kAtlasW, overlay::kAtlasH, overlay::card_atlas_pixels());
  overlay::queue_layer_write(card, overlay::kCardLayer, 0, 0, 32, 32, overlay::card_layer_pixels());
  // The queued pictures have to reach the atlas and layer textures before the submit that draws
  // quads from them.
  overlay::write_pictures(state, renderer.device, renderer.queue, card.uploads);
  ov_gpu::CommandEncoder encoder = renderer.device.create_command_encoder("overlay card");
  {
    // The background gets a pass of its own, so the quads can then be drawn over a target that
    // already has its colour.
    ov_gpu::RenderPass clear = encoder.begin_render_pass(
        {.label = "clear",
         .color_attachments = {{renderer.hdr_scene_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store,
                                {0.012, 0.021, 0.032, 1}}}});
  }
  overlay::draw_quads(state, list, renderer.device, renderer.queue, encoder, renderer.hdr_scene_view,
                      static_cast<float>(size.width), static_cast<float>(size.height));
  submit(renderer.queue, {encoder.finish()});
  renderer.device.poll(ov_gpu::PollType::Wait);
}

// The "light" scene through the post chain into "graded": a little bloom, a mild grade, and a haze over the
// distance.
void record_post_scene(Renderer& renderer, ov_gpu::CommandEncoder& encoder) {
  const auto [w, h] = renderer.render_size;
  FrameInput input = light_input(w, h, Look::Lit);
  const View main = draw_light(renderer, input);
  input.post.look.bloom_share = 0.04f;
  input.post.look.grading = 0.6f;
  input.post.look.contrast = 0.3f;
  input.post.look.saturation = 0.1f;
  input.post.look.exposure = 1.2f;
  input.post.haze.shape = {0.3f, 5.0f, 30.0f, 0.4f};
  input.post.haze.colour = {0.6f, 0.66f, 0.75f};
  input.post.haze.sun_colour = {0.9f, 0.8f, 0.6f};
  // The same eye as the camera that drew the scene, so that the haze is measured from where the
  // picture was taken.
  input.post.haze.eye = input.camera.eye;
  post::record_chain(renderer, encoder, input, main);
}

// The post scene through the output path into the offscreen output.
void draw_post_scene(Renderer& renderer) {
  ov_gpu::CommandEncoder encoder = renderer.device.create_command_encoder("post scene");
  record_post_scene(renderer, encoder);
  upscaler::record_output_path(renderer, encoder, renderer.acquire());
  submit(renderer.queue, {encoder.finish()});
  renderer.device.poll(ov_gpu::PollType::Wait);
}

// The post scene's "graded" picture as a vendor upscaler at full scale hands it back (a plain copy into a
// "vendor output" of the display size), through the vendor blit with sharpening `sharpness` into the output.
void vendor_blit_scene(Renderer& renderer, float sharpness) {
  ov_gpu::CommandEncoder encoder = renderer.device.create_command_encoder("vendor blit scene");
  record_post_scene(renderer, encoder);
  const auto [w, h] = renderer.display_size();
  const ov_gpu::Texture output = renderer.device.create_texture(
      {"vendor output", {w, h, 1}, 1, 1, ov_gpu::TextureFormat::Rgba8Unorm,
       ov_gpu::TextureUsage::TextureBinding | ov_gpu::TextureUsage::CopyDst});
  // chain.post is used without a check and has to exist by now; the post chain has been recorded
  // above.
  const ov_gpu::Texture& graded = renderer.chain.post->graded.texture;
  ov_gpu::TexelCopyTextureInfo from, to;
  from.texture = graded;
  to.texture = output;
  // Copies the part both textures share, as a copy may not reach past the edge of either. With a
  // 256 wide graded picture and a 200 wide display, 200 columns are copied. The copy does no
  // scaling.
  encoder.copy_texture_to_texture(from, to, {std::min(w, graded.size().width), std::min(h, graded.size().height), 1});
  const upscaler::Blit blit = upscaler::make_blit(renderer.device, renderer.linear_format());
  // A queue write takes effect before commands submitted after it, so the blit sees this sharpness
  // although the encoder was opened earlier.
  timing::write_buffer(renderer.queue, blit.uniform, 0, upscaler::blit_bytes(sharpness));
  const ov_gpu::BindGroup group = renderer.device.create_bind_group(
      {"vendor blit", blit.layout, {{.binding = 0, .view = output.create_view()}, {.binding = 1, .buffer = blit.uniform}}});
  const FrameTarget target = renderer.acquire();
  {
    ov_gpu::RenderPass pass = encoder.begin_render_pass(
        {"vendor blit", {{target.linear_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 1}}}});
    pass.set_pipeline(blit.pipeline);
    pass.set_bind_group(0, group);
    pass.draw(3);
    // Ended by hand, though the scope would end it as well; either way it must be over before the
    // encoder is finished.
    pass.end();
  }
  submit(renderer.queue, {encoder.finish()});
  renderer.device.poll(ov_gpu::PollType::Wait);
}

}  // namespace

// Makes the file-local function above callable from outside with a sharpness of the caller's
// choice, where draw_scene uses a fixed one.
void draw_vendor_blit_scene(Renderer& renderer, float sharpness) { vendor_blit_scene(renderer, sharpness); }

// Names the scenes whose final picture is in the offscreen output; an unknown name gives false, as
// any other scene does.
bool shown_on_output(std::string_view name) { return name == "post" || name == "temporal" || name == "vendor-blit" || name == "frame"; }

// Returns the output as tightly packed rows of three bytes per pixel, top row first, with the
// bytes in the order the texture stores them. The result is empty if the renderer has no offscreen
// output or the mapping fails, so callers should check the size.
std::vector<std::uint8_t> read_output_rgb(Renderer& renderer) {
  if (!renderer.output.offscreen) return {};
  const ov_gpu::Texture& texture = renderer.output.offscreen->texture;
  const ov_gpu::Extent3d size = texture.size();
  // Buffer copies need rows in multiples of 256 bytes: a width of 100 takes 400 bytes and is
  // padded to 512, while 256 takes 1024 and needs no padding.
  const std::uint32_t padded = (size.width * 4 + 255) / 256 * 256;
  const std::uint64_t bytes = std::uint64_t{padded} * size.height;
  ov_gpu::Buffer pixels = renderer.device.create_buffer(
      {"output read back", bytes, ov_gpu::BufferUsage::MapRead | ov_gpu::BufferUsage::CopyDst});
  ov_gpu::CommandEncoder encoder = renderer.device.create_command_encoder("output read back");
  encoder.copy_texture_to_buffer({texture}, pixels, {0, padded, 0}, {size.width, size.height, 1});
  submit(renderer.queue, {encoder.finish()});
  bool mapped = false;
  // The callback writes to a local through a reference, so the waiting poll below must come before
  // mapped is read and before the function returns.
  pixels.map_async(ov_gpu::MapMode::Read, 0, bytes, [&](ov_gpu::MapStatus s) { mapped = s == ov_gpu::MapStatus::Success; });
  renderer.device.poll(ov_gpu::PollType::Wait);
  std::vector<std::uint8_t> rgb;
  if (!mapped) return rgb;
  const std::span<std::byte> data = pixels.mapped_range(0, bytes);
  rgb.reserve(std::size_t{size.width} * size.height * 3);
  for (std::uint32_t y = 0; y < size.height; ++y) {
    for (std::uint32_t x = 0; x < size.width; ++x) {
      for (std::uint32_t k = 0; k < 3; ++k) {
        // Steps by the padded row but by four bytes within it, which skips both the padding and
        // each pixel's fourth byte.
        rgb.push_back(std::to_integer<std::uint8_t>(data[std::size_t{y} * padded + std::size_t{x} * 4 + k]));
      }
    }
  }
  // The span points into the mapped memory and is dead after this, so the pixels are copied out
  // first.
  pixels.unmap();
  return rgb;
}

// Each name here is one that draw_scene accepts. The views point at string literals, so they stay
// valid after the vector is gone.
std::vector<std::string_view> scene_names() {
  return {"light", "lod", "terrain", "overlay", "particles", "particles-flat", "models", "post", "sky", "world", "cover", "temporal", "vendor-blit", "frame", "mirror", "falls", "snow"};
}

// Width and height for a scene's target. Names without a size of their own get 256 by 256, and so
// do unknown ones: this function does not tell whether a scene exists.
std::pair<std::uint32_t, std::uint32_t> scene_size(std::string_view name) {
  if (name == "lod") return {kLodShotWidth, kLodShotHeight};
  if (name == "frame") return {320, 240};
  if (name == "temporal") return {128, 96};
  if (name == "overlay") return {overlay::kCardW, overlay::kCardH};
  return {256, 256};
}

// Returns false and draws nothing for an unknown name. Names must match exactly, including case.
bool draw_scene(Renderer& renderer, std::string_view name) {
  if (name == "terrain") {
    draw_terrain_scene(renderer);
    return true;
  }
  if (name == "lod") {
    draw_lod_shot(renderer);
    return true;
  }
  if (name == "overlay") {
    draw_overlay_card(renderer);
    return true;
  }
  if (name == "particles") {
    draw_particle_scene(renderer);
    return true;
  }
  if (name == "particles-flat") {
    draw_particle_scene(renderer, terrain::GroundDetail::Flat);
    return true;
  }
  if (name == "models") {
    draw_models_scene(renderer);
    return true;
  }
  if (name == "post") {
    draw_post_scene(renderer);
    return true;
  }
  if (name == "temporal") {
    temporal::temporal_shot(renderer);  // the output shows the eighth frame
    return true;
  }
  if (name == "frame") {
    draw_frame_scene(renderer);
    return true;
  }
  if (name == "vendor-blit") {
    draw_vendor_blit_scene(renderer, kVendorBlitSharpness);
    return true;
  }
  if (name == "sky") {
    draw_sky_scene(renderer);
    return true;
  }
  if (name == "world") {
    draw_world_scene(renderer);
    return true;
  }
  if (name == "cover") {
    draw_cover_scene(renderer);
    return true;
  }
  if (name == "mirror") {
    draw_mirror_scene(renderer);
    return true;
  }
  if (name == "snow") {
    draw_snow_scene(renderer);
    return true;
  }
  if (name == "falls") {
    draw_falls_scene(renderer);
    return true;
  }
  // The light scene comes last, so this one test also turns away all names that matched nothing
  // above.
  if (name != "light") return false;
  const auto [w, h] = renderer.render_size;
  draw_light(renderer, light_input(w, h, Look::Lit));
  return true;
}

// Widens a 16-bit float: one sign bit, five exponent bits biased by 15, ten mantissa bits. 0x3C00
// has exponent 15 and mantissa 0, which gives 1.0; 0xC000 gives -2.0. Exponent 0 has no implied
// leading one, so 0x0001 is 2 to the power -24 and zero keeps its sign. Exponent 31 is infinity,
// or NaN if the mantissa is not zero.
float half_to_float(std::uint16_t h) {
  const int exponent = (h >> 10) & 31, mantissa = h & 1023;
  const float sign = (h & 0x8000) != 0 ? -1.0f : 1.0f;
  if (exponent == 31) return mantissa == 0 ? sign * INFINITY : NAN;
  if (exponent == 0) return sign * std::ldexp(static_cast<float>(mantissa), -24);
  return sign * std::ldexp(1.0f + static_cast<float>(mantissa) / 1024.0f, exponent - 15);
}

// Reads back one array of four floats per pixel, row by row. The texture must have 8 bytes per
// texel in four half floats and allow being copied from. A failed mapping gives an empty vector.
// The values stay linear and unclamped, so they can be above 1.
std::vector<std::array<float, 4>> read_rgba16f(Renderer& renderer, const ov_gpu::Texture& texture) {
  const ov_gpu::Extent3d size = texture.size();
  const std::uint32_t row = size.width * 8;
  const std::uint32_t padded = (row + 255) / 256 * 256;  // buffer copies take rows of multiples of 256
  const std::uint64_t bytes = std::uint64_t{padded} * size.height;
  ov_gpu::Buffer pixels = renderer.device.create_buffer(
      {"hdr read back", bytes, ov_gpu::BufferUsage::MapRead | ov_gpu::BufferUsage::CopyDst});
  ov_gpu::CommandEncoder encoder = renderer.device.create_command_encoder("hdr read back");
  encoder.copy_texture_to_buffer({texture}, pixels, {0, padded, 0}, {size.width, size.height, 1});
  submit(renderer.queue, {encoder.finish()});
  bool mapped = false;
  pixels.map_async(ov_gpu::MapMode::Read, 0, bytes, [&](ov_gpu::MapStatus s) { mapped = s == ov_gpu::MapStatus::Success; });
  renderer.device.poll(ov_gpu::PollType::Wait);
  std::vector<std::array<float, 4>> out;
  if (!mapped) return out;
  const std::span<std::byte> data = pixels.mapped_range(0, bytes);
  out.reserve(std::size_t{size.width} * size.height);
  for (std::uint32_t y = 0; y < size.height; ++y) {
    for (std::uint32_t x = 0; x < size.width; ++x) {
      std::array<std::uint16_t, 4> halves{};
      // Copied as bytes, because the mapped memory is a byte span and not an array of 16-bit
      // numbers.
      std::memcpy(halves.data(), data.data() + std::size_t{y} * padded + std::size_t{x} * 8, 8);
      out.push_back({half_to_float(halves[0]), half_to_float(halves[1]), half_to_float(halves[2]),
                     half_to_float(halves[3])});
    }
  }
  pixels.unmap();
  return out;
}

// Encodes a linear value as an sRGB byte: 0.5 becomes about 0.735 and then 188. Values outside 0
// to 1 are clamped, so infinity gives 255. NaN is turned into 0 first, since clamp would pass it
// on and rounding it to an integer has no defined result.
std::uint8_t srgb_byte(float linear) {
  const float c = std::clamp(std::isnan(linear) ? 0.0f : linear, 0.0f, 1.0f);
  const float encoded = c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
  return static_cast<std::uint8_t>(std::lround(encoded * 255.0f));
}

}  // namespace ov_render::shots
