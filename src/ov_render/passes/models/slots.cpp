/*
 * Looks up and empties model slots and derives the distances at which a part changes mesh or is no
 * longer drawn. `part_levels` works from the first mesh alone; the others only add thresholds.
 */
#include "ov_render/passes/models/slots.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"

#include <cmath>

namespace ov_render::models {

std::uint8_t ModelSlot::pipeline_class(std::uint32_t mesh) const {
  // `at` throws for a mesh index out of range, while a bad material index stops the program.
  const std::uint32_t material = meshes.at(mesh).material;
  if (material >= materials.size()) ov_base::fatal("model mesh {} names material {} of {}", mesh, material,
                                                   materials.size());
  return materials[material].pipeline_class;
}

const ModelSlot* filled_slot(const ModelTable& table, std::uint32_t index) {
  if (index >= table.size() || !table[index].filled) return nullptr;
  return &table[index];
}

void free_slot(ModelSlot& slot) { slot = ModelSlot{}; }

PartLevels part_levels(std::span<const MeshRecord> meshes, std::span<const ProxyBox> proxies,
                       std::span<const std::uint32_t> part_meshes) {
  if (part_meshes.empty()) ov_base::fatal("a model part needs at least one mesh");
  const std::uint32_t first = part_meshes.front();
  if (first >= meshes.size()) ov_base::fatal("model part names mesh {} of {}", first, meshes.size());
  const MeshRecord& finest = meshes[first];
  // Bounds the finest mesh's distance from the origin: centre length plus radius. The base below
  // is 10 at reach 1, stays 31 between about 6.9 and 11, and then grows, to about 56.4 at 20.
  const float reach = std::sqrt(finest.centre[0] * finest.centre[0] + finest.centre[1] * finest.centre[1] +
                                finest.centre[2] * finest.centre[2]) +
                      finest.radius;
  // A NaN reach stays NaN through the clamp and is passed over by the maxima.
  const float base = ov_base::max_num(ov_base::clamp(4.5f * reach, 10.0f, 31.0f), 31.0f * reach / 11.0f);

  PartLevels levels;
  levels.meshes.assign(part_meshes.begin(), part_meshes.end());
  // The subtraction cannot wrap, because an empty part has already stopped the program.
  levels.thresholds.reserve(part_meshes.size() - 1);
  float step = 1.0f;
  for (std::size_t i = 0; i + 1 < part_meshes.size(); ++i) {
    levels.thresholds.push_back(base * step);
    step *= 2.5f;
  }
  levels.far_distance = ov_base::max_num(80.0f * reach, 30.0f);
  if (first < proxies.size()) levels.proxy = proxies[first];
  return levels;
}

}  // namespace ov_render::models
