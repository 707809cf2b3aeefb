/*
 * Draws one bent figure and its sun shadow on a flat ground, and answers on the CPU whether a
 * ground point should lie in that shadow. The drawing function plans the shadow cascades, uploads
 * the sheet if needed, poses the figure, records the passes and waits for the GPU. It returns the
 * mesh, palette and instance record that were used. `figure_shadowed` poses the same triangles
 * from that record and casts a ray towards the sun, so a test can compare picture and geometry.
 */
#include "ov_render/testing/figure_shadow_scene.hpp"

#include "ov_render/frame/details/figure_steps.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/core/shader.hpp"
#include "ov_render/passes/shadow/shadow.hpp"
#include "ov_render/testing/figure_twin.hpp"
#include "ov_render/core/timing.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ov_render::testing {

namespace {

constexpr std::array<float, 3> kEye{0.6f, 3.2f, 4.2f};
constexpr std::array<float, 3> kTarget{-0.7f, 0.4f, -1.0f};

std::array<float, 3> sun_direction() {
  const std::array<float, 3> s{0.5f, 0.6f, 0.65f};
  // The length is about 1.016, which gives roughly (0.492, 0.590, 0.640), pointing from the ground
  // towards the sun.
  const float l = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  return {s[0] / l, s[1] / l, s[2] / l};
}

// The upper bone turned by `angle` about the middle joint (0, 1, 0), in the strip's plane.
figures::Matrix bent(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  // Stored column by column. The last column (s, 1 - c, 0) keeps the joint in place: (0, 1, 0)
  // goes to (-s + s, c + 1 - c, 0). At a quarter turn (0, 2, 0) goes to (-1, 1, 0).
  return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, s, 1.0f - c, 0, 1};
}

// The ground: each pixel's ray onto y = 0 (the sky above the horizon left at −1), lit by `shade_solid` with
// the sun shadow and passed through `world_air`. Derivatives are taken before any branch.
std::string ground_shader() {
  // Doubled braces are literal ones to fmt; the three single pairs take the albedo. Vertices 0, 1,
  // 2 land at (-1, -1), (3, -1), (-1, 3), one triangle that covers the screen. Rays that do not go
  // down use a point one unit along, which keeps `p` finite for the derivatives next to the
  // horizon.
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
  vec3 p = eye + dir * (dir.y < 0.0 ? -eye.y / dir.y : 1.0);
  vec3 n = vec3(0.0, 1.0, 0.0);
  vec3 dwx = dFdx(p), dwy = dFdy(p);
  float shadow = sun_shadow(p, n, dwx, dwy);
  colour = dir.y < 0.0 ? vec4(world_air(shade_solid(vec3({}, {}, {}), n, p, shadow), p), 1.0) : vec4(-1.0);
}}
#endif
)",
                     kShadowGroundAlbedo[0], kShadowGroundAlbedo[1], kShadowGroundAlbedo[2]);
}

std::array<float, 3> sub(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
std::array<float, 3> cross(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace

ov_assets::model::Model checkered_strip_model() {
  ov_assets::model::Model model = strip_model();
  model.materials.resize(1);
  // Index 0 is the only image that `draw_figure_shadow_scene` uploads with this model.
  model.materials[0].base_texture = 0;
  return model;
}

PictureLevels checker_picture() {
  PictureLevels picture{{}, 32, 64, 1, PictureKind::Rgba8};
  constexpr std::array<std::uint8_t, 4> kCream{240, 226, 196, 255}, kRed{140, 30, 26, 255};
  // Six levels, from 32×64 down to 1×2, with cells of 4, 2, 1, 1, 1, 1 texels. Each is drawn
  // afresh instead of averaged from the one before, so every texel is pure cream or pure red.
  for (std::uint32_t w = 32, h = 64, cell = 4; w >= 1 && h >= 1; w /= 2, h /= 2, cell = std::max(cell / 2, 1u)) {
    std::vector<std::uint8_t>& level = picture.levels.emplace_back();
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) {
        const auto& c = ((x / cell + y / cell) % 2 == 0) ? kCream : kRed;
        level.insert(level.end(), c.begin(), c.end());
      }
    }
    if (w == 1) break;
  }
  return picture;
}

FigureShadowScene draw_figure_shadow_scene(Renderer& r, const FigureShadowOptions& options) {
  const auto [w, h] = r.render_size;
  FrameInput in = shots::light_input(w, h, options.look);
  in.camera.eye = kEye;
  in.camera.view_proj = shots::look_at_perspective(kEye, kTarget, 1.0f, static_cast<float>(w) / static_cast<float>(h));
  in.camera.projection = in.camera.view_proj;
  in.light.sun_dir = sun_direction();
  const shadow::PlanInput plan_input{r.quality.shadow_size, r.quality.shadow_far, r.cascade_settings,
                                     caster_generation(r)};
  // There may be no plan; the frame views then get null and no shadow maps are recorded.
  const std::optional<shadow::CascadePlan> plan =
      shadow::plan_cascades(in.camera, in.light, plan_input, r.cascade_cache);

  FigureShadowScene scene;
  scene.view = write_frame_views(r, in, plan ? &*plan : nullptr);
  figures::Figures& drawn = figures::renderer_figures(r);
  const std::uint32_t sheet = options.checkered ? kCheckeredStripSheet : kShadowStripSheet;
  // The sheet stays with the renderer, so a second scene on it reuses the upload. Separate ids
  // keep the plain and the checkered strip from replacing each other.
  if (drawn.frame.sheets.find(sheet) == drawn.frame.sheets.end()) {
    const std::optional<PictureLevels> images[] = {checker_picture()};
    figures::upload_sheet(drawn, r.device, r.queue, sheet, options.checkered ? checkered_strip_model() : strip_model(),
                          options.checkered ? figures::SheetImages(images) : figures::SheetImages{},
                          figures::FigureMaterialParams{});
  }
  // The plain strip serves both cases, as the checkered one differs only in its materials.
  scene.mesh = figures::build_sheet_mesh(strip_model());
  // Drops figures from an earlier scene, so the one pushed below is the only instance.
  figures::clear_figures(drawn.frame);
  const std::array<figures::Matrix, 2> bones{figures::Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                                             bent(options.bend)};
  const figures::Columns at_origin{figures::Row{1, 0, 0, 0}, figures::Row{0, 1, 0, 0}, figures::Row{0, 0, 1, 0},
                                   figures::Row{0, 0, 0, 1}};
  figures::FigureLook look;
  look.tints = {{1, 1, 1}, {0.8f, 0.3f, 0.2f}, {0.25f, 0.35f, 0.8f}};
  // Equal tints leave the checker picture as the source of colour differences.
  if (options.checkered) look.tints = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  figures::push_figure(drawn.frame, sheet, 1, at_origin, bones, &look, 7);
  // Must come before `prepare`, which works from the instance records.
  drawn.frame.instances.back().shadow_only = options.shadow_only;
  figures::prepare(drawn, r.device, r.queue, figures::plan_view(in.camera, plan ? &*plan : nullptr));
  // Copied, because the next scene on this renderer clears and refills the frame's lists.
  scene.palette.assign(drawn.frame.palette.begin(), drawn.frame.palette.end());
  scene.shadow_instances = drawn.frame.stats.shadow_instances;
  for (const figures::FigureDraw& d : drawn.frame.draws) {
    // `first` indexes the instance records prepared for the GPU. Without a draw of this kind
    // `scene.figure` keeps its default.
    if (d.kind == 1) scene.figure = drawn.frame.gpu_now.at(d.first);
  }

  // The ground passes the depth test at every pixel and writes no depth, so it cannot hide the
  // figure drawn after it.
  const ov_gpu::RenderPipeline ground = r.device.create_render_pipeline(
      {.label = "figure shadow ground",
       .layout = r.device.create_pipeline_layout({"figure shadow ground", {r.frame_view_layout}}),
       .module = r.device.create_shader_module("figure shadow ground", compose_shader({ground_shader()})),
       .depth_stencil = ov_gpu::DepthStencilState{ov_gpu::TextureFormat::Depth32Float, false,
                                                  ov_gpu::CompareFunction::Always},
       .targets = {{ov_gpu::TextureFormat::Rgba16Float}}});
  ov_gpu::CommandEncoder encoder = r.device.create_command_encoder("figure shadow scene");
  if (plan) {
    // Recorded ahead of the ground, whose shader reads the shadow through `sun_shadow`.
    shadow::record_sun_shadows(encoder, r.timer ? &*r.timer : nullptr, *plan, r.shadows.maps, r.views.caster_groups,
                               r.shadow_casters);
  }
  {
    ov_gpu::RenderPass pass = begin_scene_pass(r, "figure shadow ground", encoder, r.hdr_scene_view);
    timing::set_pipeline(pass, ground);
    timing::draw(pass, 0, 3, 0, 1);
    pass.end();
  }
  {
    // Not clearing keeps the ground already in the colour target.
    ov_gpu::RenderPass pass = begin_scene_pass(r, "depth figures", encoder, r.hdr_scene_view, {.clear = false});
    figures::draw_camera(drawn, pass, figures::CameraPass::Depth);
    pass.end();
  }
  figures::record_figures_pass(r, encoder, drawn);
  submit(r.queue, {encoder.finish()});
  // The GPU has finished on return, so the caller can read the picture straight away.
  r.device.poll(ov_gpu::PollType::Wait);
  return scene;
}

bool figure_shadowed(const FigureShadowScene& scene, const std::array<float, 3>& point,
                     const std::array<float, 3>& sun) {
  for (const figures::SheetPrimitive& prim : scene.mesh.primitives) {
    // Only whole triangles are read: 7 indices give two, and fewer than 3 give none.
    for (std::uint32_t t = 0; t + 2 < prim.index_count; t += 3) {
      std::array<std::array<float, 3>, 3> c{};
      bool shown = true;
      for (std::uint32_t k = 0; k < 3; ++k) {
        const figures::SheetVertex& v =
            scene.mesh.vertices.at(prim.base_vertex + scene.mesh.indices.at(prim.first_index + t + k));
        // The default material parameters match those of the upload; other values here could pose
        // the figure differently from the one drawn.
        const TwinVertex tv = figure_vertex(v, scene.figure, scene.palette, figures::FigureMaterialParams{});
        // One hidden or cut corner removes the whole triangle.
        if (tv.hidden || tv.cut) shown = false;
        c[k] = tv.world;
      }
      if (!shown) continue;
      // Möller and Trumbore: the ray point + s × sun, s > 0, inside the triangle.
      const std::array<float, 3> e1 = sub(c[1], c[0]), e2 = sub(c[2], c[0]);
      const std::array<float, 3> q = cross(sun, e2);
      const float det = dot(e1, q);
      // The ray runs along the triangle's plane, or the triangle has no area. Taking the absolute
      // value lets triangles facing either way cast a shadow.
      if (std::fabs(det) < 1e-9f) continue;
      const std::array<float, 3> o = sub(point, c[0]);
      const float u = dot(o, q) / det;
      const std::array<float, 3> rq = cross(o, e1);
      const float v = dot(sun, rq) / det;
      const float s = dot(e2, rq) / det;
      // For corners (0, 1, 0), (1, 1, 0), (0, 1, 1), the point (0.25, 0, 0.25) and a sun straight
      // up, u = v = 0.25 and s = 1: shadowed. Edges count as inside; triangles behind the point do
      // not count.
      if (u >= 0.0f && v >= 0.0f && u + v <= 1.0f && s > 0.0f) return true;
    }
  }
  return false;
}

// The direction the scene is lit with, to be passed to `figure_shadowed` as `sun`.
std::array<float, 3> figure_shadow_sun() { return sun_direction(); }

}  // namespace ov_render::testing
