#include "ov_render/testing/model_fixture.hpp"

namespace ov_render::testing {

models::ModelSlot cube_slot(const CubeSpec& spec) {
  models::ModelSlot slot;
  slot.filled = true;
  std::vector<models::ProxyBox> proxies;
  std::vector<std::uint32_t> part;
  for (std::uint32_t level = 0; level < spec.levels; ++level) {
    // Coarser levels hold fewer triangles, so a draw's level shows in the triangle count.
    slot.meshes.push_back({.material = 0,
                           .first_index = 0,
                           .index_count = 36u >> level,
                           .base_vertex = 0,
                           .centre = {0.0f, 0.0f, 0.0f},
                           .radius = spec.radius});
    models::ProxyBox proxy;
    if (spec.proxy) {
      proxy.flags = 1;
      proxy.axes = {{{spec.radius, 0, 0}, {0, spec.radius, 0}, {0, 0, spec.radius}, {0, 0, 0}}};
    }
    proxies.push_back(proxy);
    part.push_back(level);
  }
  slot.materials.push_back({.pipeline_class = spec.pipeline_class, .variant = 1});
  slot.parts.push_back(models::part_levels(slot.meshes, proxies, part));
  slot.impostors.resize(1);
  if (spec.impostor) slot.impostors[0] = models::Impostor{};
  return slot;
}

models::ModelInstance placed(std::uint32_t slot, Vec3 at, float scale, std::uint32_t seed) {
  models::ModelInstance instance;
  instance.transform = {{{scale, 0, 0, 0}, {0, scale, 0, 0}, {0, 0, scale, 0}, {at[0], at[1], at[2], 1}}};
  instance.model_slot = slot;
  instance.seed = seed;
  return instance;
}

models::PrepareView camera(Vec3 eye, float time) {
  // Reversed infinite perspective with f = 1 (90°): clip = (x, y, near, −z) in view space, eye translated.
  models::PrepareView view;
  const float near = 0.1f;
  view.view_proj = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, -1, -eye[0], -eye[1], near, eye[2]};
  view.view_proj[14] = near;
  // Column 3 (translation): x' = x − ex, y' = y − ey, z' = near, w' = −(z − ez) = −z + ez.
  view.eye = eye;
  view.viewport_height = 240;
  view.time = time;
  return view;
}

}  // namespace ov_render::testing
