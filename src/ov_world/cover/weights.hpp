// This file defines the plant weights: how strongly each of the 120 plant kinds grows at a vertex of a
// chunk's ground layers. `base_weights` follows the ground kind's plant list, shade, wet ground, altitude
// and woodland patches; `plant_weights_at` reshapes them with leaf litter, grass and mushroom terms, the
// calm patches (calm.hpp), heath patches and the tall-grass and fern gates into the final weights that the
// cover grows from. The lazily built plant tables (the name lookup, the kind sets and the ground kinds'
// plant lists) and the scatter's per-kind flags are here too. The primitives are in noise.hpp.
#pragma once

#include "ov_world/cover/ground_layers.hpp"
#include "ov_world/cover/plant_kinds.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ov_world::cover {

// The layer values of one ground-layer vertex that the plant weights read.
struct LayerSample {
  std::string_view ground_kind;  // one of the 21 ground kind names
  double altitude = 0.0;
  double south_lowland = 0.0;
  double deep_wood = 0.0;
  double glade = 0.0;
  double height = 0.0;  // metres, from the chunk's heights
  double slope = 0.0;
  double wetness = 0.0;
  double shade = 0.0;
  double stone_shade = 0.0;
  double snow_line = 0.0;  // the chunk-wide value of the ground layers
};

// The sample of vertex index `vertex` (x + 65 z); an index of 4225 or more stops the program.
LayerSample layer_sample_at(const GroundLayers& layers, std::size_t vertex);

}  // namespace ov_world::cover

namespace ov_world::cover::weights {

// A plant kind and its weight.
struct KindWeight {
  std::uint16_t kind = 0;
  double weight = 0.0;
  friend bool operator==(const KindWeight&, const KindWeight&) = default;
};

// The plant list of one ground kind, in the merged order of its source rows.
struct GroundKindPlants {
  std::string ground_kind;
  std::vector<KindWeight> plants;
};

// The plant tables, built once on first use and read-only afterwards.
struct PlantTables {
  std::array<std::uint8_t, kPlantKindCount> open_ground{};  // 1: thins under canopy
  std::array<std::uint8_t, kPlantKindCount> woodland{};     // 1: thickens under canopy
  std::vector<std::uint16_t> meadow_flowers;                // order is part of each kind's noise key
  std::vector<std::uint16_t> woodland_floor;                // order is part of each kind's noise key
  std::vector<std::uint16_t> broadleaf_litter;
  std::vector<std::uint16_t> conifer_litter;
  std::vector<std::uint16_t> canopy_litter;
  std::vector<std::uint16_t> damped;
  std::unordered_map<std::string_view, std::uint16_t> names;  // looked up, never walked
  std::vector<GroundKindPlants> ground_kinds;                 // 17 lists, looked up by exact name

  // The plant list of a ground kind by its exact name, or null when it has none.
  const std::vector<KindWeight>* plants_of(std::string_view ground_kind) const;
};

// The tables (`PLANT_TABLES`), built on the first call from any thread.
const PlantTables& plant_tables();

// The kind index of a plant name; a name not in the table stops the program with "no entry found for key".
std::uint16_t kind_index(std::string_view name);
// The kind indices of names in order; a missing name stops the program with "no plant " and the name.
std::vector<std::uint16_t> kind_indices(std::span<const std::string_view> names);

// The kinds the patch placement leaves to the carpet scatter (`CARPET_KINDS`), one flag per kind.
const std::array<std::uint8_t, kPlantKindCount>& carpet_kinds();

// Edge and path plants (`EDGE_FLAGS`).
struct EdgeFlags {
  std::uint8_t edge = 0;  // grows denser near ground-class-7 edges
  std::uint8_t path = 0;  // may stand on ground class 7 at a reduced rate
};
const std::array<EdgeFlags, kPlantKindCount>& edge_flags();

// Writes the base weights of a vertex at world (x, z) into a zeroed buffer of 120 weights; only the
// entries its rules name are written, and nothing on an early exit (snow, steepness, bare ground kinds).
void base_weights(const LayerSample& sample, double x, double z, std::uint32_t seed,
                  std::span<double, kPlantKindCount> weights);

// Clears the buffer and fills it with the final weights of the 120 kinds at the vertex's world point.
void plant_weights_at(const LayerSample& sample, double x, double z, std::uint32_t seed,
                      std::span<double, kPlantKindCount> weights);

}  // namespace ov_world::cover::weights
