/*
 * Builds small box models in code, puts them into the renderer's own model table and places them
 * as one instance group, which whole frames then draw. `box_slot` makes a table entry and `placed`
 * an instance that names its entry by index, so the order of the table and the slot numbers must
 * agree. The textures, the table and the group are set before a frame is drawn, and
 * `model_instance_changes` goes up after each change of the group. `draw_models_scene` draws its
 * frames itself, while `place_shot_models` leaves that to the caller.
 */
#include "ov_render/testing/shots/models.hpp"

#include "ov_render/frame/details/frame.hpp"
#include "ov_render/frame/details/frame_models.hpp"
#include "ov_render/passes/models/material.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <cmath>
#include <span>
#include <utility>
#include <vector>

namespace ov_render::shots {

namespace {

// A box of half sizes `half` about (0, half.y, 0), counter-clockwise seen from outside, as a filled slot of
// one part and one level with one material.
models::ModelSlot box_slot(Renderer& r, Vec3 half, const models::MaterialUniform& uniform) {
  models::Models& m = renderer_models(r);
  std::vector<models::ModelVertex> vertices;
  std::vector<std::uint32_t> indices;
  // Adds one face from its outward normal n and its in-plane axes u and v. The cross product u × v
  // must equal n, or the triangles wind clockwise seen from outside. Each face has four vertices
  // of its own, as neighbouring faces differ in normal and uv.
  const auto face = [&](Vec3 n, Vec3 u, Vec3 v) {
    const auto base = static_cast<std::uint32_t>(vertices.size());
    for (const auto& [a, b] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}) {
      models::ModelVertex vertex;
      // For the top face of a box of half size 0.8, a = 1 and b = −1 give (1, 1, 1) · 0.8 = (0.8,
      // 0.8, 0.8); the lift below then raises y to 1.6.
      for (int k = 0; k < 3; ++k) vertex.pos[k] = (n[k] + a * u[k] + b * v[k]) * half[k];
      // Lifts the box by its half height so that its base lies at y = 0 and an instance's position
      // is where it stands.
      vertex.pos[1] += half[1];
      vertex.normal = n;
      // The second coordinate runs downwards: b = 1, the far end of v, gets 0.
      vertex.uv = {0.5f + 0.5f * a, 0.5f - 0.5f * b};
      vertices.push_back(vertex);
    }
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  };
  face({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
  face({0, 0, -1}, {-1, 0, 0}, {0, 1, 0});
  face({1, 0, 0}, {0, 0, -1}, {0, 1, 0});
  face({-1, 0, 0}, {0, 0, 1}, {0, 1, 0});
  face({0, 1, 0}, {1, 0, 0}, {0, 0, -1});
  face({0, -1, 0}, {1, 0, 0}, {0, 0, 1});
  models::ModelSlot slot;
  slot.filled = true;
  const float radius = std::hypot(half[0], half[1], half[2]);
  // Six faces of six indices make the 36. The sphere sits at the box's middle, half its height up,
  // and reaches its corners.
  slot.meshes = {{.material = 0, .first_index = 0, .index_count = 36, .centre = {0.0f, half[1], 0.0f},
                  .radius = radius}};
  const std::vector<models::ProxyBox> proxies(1);
  const std::vector<std::uint32_t> part = {0};
  slot.parts = {models::part_levels(slot.meshes, proxies, part)};
  slot.impostors.resize(1);
  slot.materials = {models::material(m.materials, r.device, m.white, m.flat_normal, uniform, 0, 1)};
  // CopyDst is needed because the queue writes below fill both buffers.
  slot.vertices = r.device.create_buffer({"shot vertices", vertices.size() * sizeof(models::ModelVertex),
                                          ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopyDst});
  slot.indices = r.device.create_buffer(
      {"shot indices", indices.size() * 4, ov_gpu::BufferUsage::Index | ov_gpu::BufferUsage::CopyDst});
  r.queue.write_buffer(slot.vertices, 0, std::as_bytes(std::span(vertices)));
  r.queue.write_buffer(slot.indices, 0, std::as_bytes(std::span(indices)));
  return slot;
}

models::ModelInstance placed(std::uint32_t slot, Vec3 at, float yaw) {
  models::ModelInstance instance;
  const float c = std::cos(yaw), s = std::sin(yaw);
  // Columns, the position last. A positive yaw turns counter-clockwise seen from above: at a
  // quarter turn the model's +x points along −z.
  instance.transform = {{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {at[0], at[1], at[2], 1}}};
  instance.model_slot = slot;
  return instance;
}

}  // namespace

FrameInput models_input(std::uint32_t width, std::uint32_t height) {
  FrameInput in = light_input(width, height, Look::Lit);
  in.camera.eye = {0.0f, 7.0f, 9.0f};
  // The `max` calls keep the aspect ratio finite and above zero when a side is 0.
  in.camera.view_proj = look_at_perspective(in.camera.eye, {0.0f, 0.5f, 0.0f}, 1.0f,
                                            static_cast<float>(std::max(width, 1u)) / std::max(height, 1u));
  in.camera.projection = in.camera.view_proj;
  // The length is about 0.967, which makes the direction (−0.517, 0.776, 0.362). It points towards
  // the sun, so shadows fall towards +x and −z.
  const float l = std::hypot(-0.5f, 0.75f, 0.35f);
  in.light.sun_dir = {-0.5f / l, 0.75f / l, 0.35f / l};
  in.flags.sky_hidden = 1;  // the models against black: a drawn pixel is one the scene's geometry covers
  return in;
}

// An outdoor share of 1 puts the instances fully in the open.
void draw_models_scene(Renderer& renderer) {
  const auto [w, h] = renderer.render_size;
  draw_models_scene(renderer, models_input(w, h), 1.0f);
}

void draw_models_scene(Renderer& renderer, const FrameInput& input, float outdoor) {
  models::Models& m = renderer_models(renderer);
  const std::array<std::uint8_t, 4> white{255, 255, 255, 255};
  // The usual encoding of a normal that points straight out of the surface: 128 decodes to about 0
  // and 255 to 1.
  const std::array<std::uint8_t, 4> flat{128, 128, 255, 255};
  renderer.queue.write_texture({m.white}, std::as_bytes(std::span(&white, 1)), {0, 4, 1}, {1, 1, 1});
  renderer.queue.write_texture({m.flat_normal}, std::as_bytes(std::span(&flat, 1)), {0, 4, 1}, {1, 1, 1});
  models::MaterialUniform ground;
  ground.base_color = {0.45f, 0.5f, 0.35f, 1.0f};
  models::MaterialUniform cube;
  cube.base_color = {0.7f, 0.35f, 0.25f, 1.0f};
  models::MaterialUniform stone;
  stone.base_color = {0.55f, 0.55f, 0.52f, 1.0f};
  stone.params[3] = 1.0f;  // the stone look
  // The position in this list is the slot number given to `placed` below: 0 the ground, 1 the
  // cube, 2 the stone block.
  m.state.table = {box_slot(renderer, {8.0f, 0.05f, 8.0f}, ground), box_slot(renderer, {0.6f, 0.6f, 0.6f}, cube),
                   box_slot(renderer, {0.9f, 0.35f, 0.6f}, stone)};
  // The slab is 0.1 thick and stands at y = −0.1, so its top is at y = 0, where the cubes and the
  // block stand.
  std::vector<models::ModelInstance> instances = {
      placed(0, {0.0f, -0.1f, 0.0f}, 0.0f), placed(1, {-2.0f, 0.0f, 0.5f}, 0.3f),
      placed(1, {0.2f, 0.0f, -1.5f}, 0.0f), placed(1, {2.2f, 0.0f, 1.0f}, -0.4f), placed(2, {0.0f, 0.0f, 2.0f}, 0.8f)};
  for (models::ModelInstance& instance : instances) instance.outdoor_share = outdoor;
  models::set_instance_group(m.state.groups, m.state.table, 1, {}, instances, 0);
  renderer.model_instance_changes += 1;
  frame(renderer, input);
  frame(renderer, input);
  renderer.device.poll(ov_gpu::PollType::Wait);
}

void place_shot_models(Renderer& renderer, const std::vector<ShotPlacement>& placements) {
  models::Models& m = renderer_models(renderer);
  const std::array<std::uint8_t, 4> white{255, 255, 255, 255};
  const std::array<std::uint8_t, 4> flat{128, 128, 255, 255};
  renderer.queue.write_texture({m.white}, std::as_bytes(std::span(&white, 1)), {0, 4, 1}, {1, 1, 1});
  renderer.queue.write_texture({m.flat_normal}, std::as_bytes(std::span(&flat, 1)), {0, 4, 1}, {1, 1, 1});
  models::MaterialUniform wood;
  wood.base_color = {0.55f, 0.33f, 0.16f, 1.0f};
  models::MaterialUniform stone;
  stone.base_color = {0.6f, 0.58f, 0.54f, 1.0f};
  stone.params[3] = 1.0f;  // the stone look
  // The order must follow the values of `ShotModel`, which are cast straight to slot numbers:
  // Crate is 0 and Stone is 1. A new model needs its box at the matching index.
  m.state.table = {box_slot(renderer, {0.8f, 0.8f, 0.8f}, wood), box_slot(renderer, {1.2f, 0.5f, 0.8f}, stone)};
  std::vector<models::ModelInstance> instances;
  for (const ShotPlacement& p : placements) instances.push_back(placed(static_cast<std::uint32_t>(p.model), p.at, p.yaw));
  // Groups set earlier name slots of the table just replaced: the block of `draw_models_scene`
  // uses slot 2, which this table of two does not have. The key is copied and the iterator moved
  // on before the removal, which may erase the entry it stood on.
  for (auto it = m.state.groups.map.begin(); it != m.state.groups.map.end();) {
    const std::uint64_t key = it->first;
    ++it;
    models::remove_instance_group(m.state.groups, key);
  }
  // Has to follow the loop, which would otherwise remove this group too.
  models::set_instance_group(m.state.groups, m.state.table, 1, {}, instances, 0);
  renderer.model_instance_changes += 1;
}

}  // namespace ov_render::shots
