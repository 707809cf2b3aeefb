/*
 * Fills a model state of its own with three rows of cubes, lets the models' `prepare` choose each
 * cube's level, and draws the resulting main list flat in the colours of the levels. `street_slot`
 * makes mesh n stand for level n, so the mesh number in a draw record picks both the colour and
 * the shade the test looks for. `prepare` leaves the instance records and the draws behind; a
 * second buffer of tones, index for index beside the records, carries the colours to the shader.
 */
#include "ov_render/testing/shots/lod.hpp"

#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/passes/models/prepare.hpp"
#include "ov_render/passes/models/slots.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/core/shader.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/core/timing.hpp"

#include <string>
#include <vector>

namespace ov_render::shots {

using namespace models;

namespace {

// Their red-to-green ratios lie far apart: 0.125, 1.06, 2.11 and 10.6. Face shading scales all
// channels alike and so keeps the ratio, which `level_of` in the test sorts by; a changed colour
// must stay inside its band there.
constexpr std::array<Vec3, 4> kLevelColours = {{{0.1f, 0.8f, 0.15f}, {0.9f, 0.85f, 0.1f}, {0.95f, 0.45f, 0.05f},
                                                {0.85f, 0.08f, 0.05f}}};

// A cube of half side 0.5 from the vertex index, placed by the instance rows; the colour from the level and
// the cross-fade.
std::string lod_shader() {
  // Bits 0, 1 and 2 of a corner are its x, y and z: corner 5 is (1, 0, 1), so (0.5, −0.5, 0.5)
  // after centring. The face number dims the tone from 1.0 on face 0 to 0.55 on face 5. The sign
  // of `inst_cave.w` picks the look: positive blends from white to the tone, negative shrinks the
  // cube to 0.7 and darkens it, zero is the plain tone.
  return R"(
#ifdef OV_VERTEX
layout(location = 0) in vec4 r0;
layout(location = 1) in vec4 r1;
layout(location = 2) in vec4 r2;
layout(location = 3) in vec4 inst_cave;
layout(location = 4) in vec4 tone;
layout(location = 0) out vec3 shade;
void main() {
  const int faces[36] = int[](0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                              2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5);
  int corner = faces[gl_VertexIndex];
  vec3 p = vec3(float(corner & 1), float((corner >> 1) & 1), float((corner >> 2) & 1)) - 0.5;
  float fade = inst_cave.w;
  float size = fade < 0.0 ? 0.7 : 1.0;
  vec4 local = vec4(p * size, 1.0);
  vec3 world = vec3(dot(r0, local), dot(r1, local), dot(r2, local));
  gl_Position = view.view_proj * vec4(world, 1.0);
  vec3 lit = tone.rgb * (0.55 + 0.45 * float(5 - (gl_VertexIndex / 6)) / 5.0);
  shade = fade > 0.0 ? mix(vec3(1.0), lit, fade) : (fade < 0.0 ? lit * 0.4 : lit);
}
#endif
#ifdef OV_FRAGMENT
layout(location = 0) in vec3 shade;
layout(location = 0) out vec4 colour;
void main() { colour = vec4(shade, 1.0); }
#endif
)";
}

ModelSlot street_slot() {
  ModelSlot slot;
  slot.filled = true;
  std::vector<std::uint32_t> part;
  for (std::uint32_t level = 0; level < 4; ++level) {
    // The radius encloses the cube the shader builds: a corner lies √0.75 ≈ 0.87 from the centre.
    slot.meshes.push_back({.material = 0, .first_index = 0, .index_count = 36, .base_vertex = 0, .centre = {},
                           .radius = 0.87f});
    // Mesh and level numbers must stay equal, because the tones are looked up by `draw.mesh`.
    part.push_back(level);
  }
  slot.materials.push_back({});
  slot.parts.push_back(part_levels(slot.meshes, {}, part));  // R 0.87: 10, 25, 62.5; far 80
  slot.impostors.resize(1);
  return slot;
}

}  // namespace

// `at` throws for a level above 3.
Vec3 lod_shot_colour(std::uint32_t level) { return kLevelColours.at(level); }

void draw_lod_shot(Renderer& renderer) {
  const ov_gpu::Device& device = renderer.device;
  ModelState state;
  state.table.push_back(street_slot());
  std::vector<ModelInstance> street;
  for (int row = 0; row < 60; ++row) {
    for (const float x : {-3.0f, 0.0f, 3.0f}) {
      ModelInstance cube;
      const float z = -2.0f - 2.0f * static_cast<float>(row);
      // The last row stands at z = −2 − 2 · 59 = −120. The height of 0.5 puts the base of a cube
      // of half side 0.5 on y = 0.
      cube.transform[3] = {x, 0.5f, z, 1.0f};
      cube.seed = static_cast<std::uint32_t>(row);
      street.push_back(cube);
    }
  }
  set_instance_group(state.groups, state.table, 1, {}, street, 0);

  const auto [width, height] = renderer.render_size;
  FrameInput input = light_input(width, height, Look::Lit);
  const Vec3 eye{0.0f, 2.5f, 2.0f};
  input.camera.eye = eye;
  input.camera.view_proj = look_at_perspective(eye, {0.0f, 0.0f, -40.0f}, 0.9f,
                                                      static_cast<float>(width) / static_cast<float>(height));
  input.camera.projection = input.camera.view_proj;
  write_frame_views(renderer, input, nullptr);

  // Settled frames first, then a metre forward: the cubes that cross a switch distance fade for two frames.
  PrepareView view;
  // The matrix is the final camera's in all three calls; only the eye moves.
  view.view_proj = input.camera.view_proj;
  view.viewport_height = height;
  // One metre behind the camera. The middle cube of row 10, at z = −22, is 25.08 m from this eye
  // and 24.08 m from the final one, so it passes the 25 m switch.
  view.eye = {eye[0], eye[1], eye[2] + 1.0f};
  prepare(state, device, renderer.queue, view, {}, 0, nullptr);
  view.eye = eye;
  // The records and draws used below are those left after the last of these calls.
  for (const float time : {1.0f, 2.0f}) {
    view.time = time;
    prepare(state, device, renderer.queue, view, {}, 0, nullptr);
  }

  // One tone for each instance record, at the same index. Records outside the main list stay
  // black.
  std::vector<Vec4> tones(state.instance_records.size(), Vec4{0, 0, 0, 1});
  for (const DrawRecord& draw : state.draws[0]) {
    const Vec3 c = kLevelColours.at(draw.mesh);
    // The range is half open: a draw of mesh 2 with first 6 and end 9 colours records 6, 7 and 8
    // orange.
    for (std::uint32_t i = draw.first; i < draw.end; ++i) tones[i] = {c[0], c[1], c[2], 1.0f};
  }
  // At least one tone's 16 bytes, so that an empty list does not ask for a buffer of size zero.
  ov_gpu::Buffer tone_buffer = device.create_buffer(
      {"lod shot tones", std::max<std::uint64_t>(tones.size(), 1) * 16, ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopyDst});
  timing::write_buffer(renderer.queue, tone_buffer, 0, std::as_bytes(std::span(tones)));

  using ov_gpu::VertexFormat;
  // The attributes must match the 80-byte instance record: three rows at 0, 16 and 32, then
  // `inst_cave` at 64, with bytes 48 to 63 left unread. Both buffers step per instance, so a
  // draw's first instance offsets records and tones together. The depth test is GreaterEqual
  // because depth is reversed, and without culling the winding of the shader's faces does not
  // matter.
  const ov_gpu::RenderPipeline pipeline = device.create_render_pipeline(
      {.label = "lod shot",
       .layout = device.create_pipeline_layout({"lod shot", {renderer.frame_view_layout}}),
       .module = device.create_shader_module("lod shot", compose_shader({lod_shader()})),
       .buffers = {{80, ov_gpu::VertexStepMode::Instance,
                    {{VertexFormat::Float32x4, 0, 0}, {VertexFormat::Float32x4, 16, 1}, {VertexFormat::Float32x4, 32, 2},
                     {VertexFormat::Float32x4, 64, 3}}},
                   {16, ov_gpu::VertexStepMode::Instance, {{VertexFormat::Float32x4, 0, 4}}}},
       .cull_mode = ov_gpu::CullMode::None,
       .depth_stencil = ov_gpu::DepthStencilState{ov_gpu::TextureFormat::Depth32Float, true,
                                                  ov_gpu::CompareFunction::GreaterEqual},
       .targets = {{ov_gpu::TextureFormat::Rgba16Float}}});

  ov_gpu::CommandEncoder encoder = device.create_command_encoder("lod shot");
  {
    // The pass lives in a block of its own so that it is gone before `encoder.finish()`. The clear
    // colour is the sky the test expects in the top row.
    ov_gpu::RenderPass pass = begin_scene_pass(renderer, "lod shot", encoder, renderer.hdr_scene_view,
                                               {.clear = true, .clear_color = {0.55, 0.65, 0.8, 1.0}});
    timing::set_pipeline(pass, pipeline);
    pass.set_vertex_buffer(0, state.instance_buffer.buffer);
    pass.set_vertex_buffer(1, tone_buffer);
    // No index buffer is bound: `gl_VertexIndex` runs from 0 to 35 and the shader looks up the
    // corners itself.
    for (const DrawRecord& draw : state.draws[0]) timing::draw(pass, 0, 36, draw.first, draw.end);
  }
  submit(renderer.queue, {encoder.finish()});
  device.poll(ov_gpu::PollType::Wait);
}

}  // namespace ov_render::shots
