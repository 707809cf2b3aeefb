// This file defines the water reflection map: a 512 × 512 map of one texel per square metre around the
// player that the water shader reads to mirror the land and the trees without drawing the scene twice.
// Each texel holds the mean ground height of its square metre, the top of the highest tree canopy over it,
// the tree's shape class plus 0.45 × the local tree density, and the height where that canopy begins.
//
//   tree_shape(name)             conifer, broadleaf, bush or not a tree, from a model name's two parts
//   build_reflection_map(job)    the map of a job: chunk grounds, tree domes and cones, blurred density
//   build_reflection_map_using(job, lanes)   the same with the plain steps or 256-bit lanes, for tests
//   encode_map_job / decode_reflection_map / write_tree_models   the "reflection-map" lane's byte forms
//
// The system that asks for maps and the upload live with the rest of the water presenter
// (chunks.hpp, sync.hpp).
#pragma once

#include "ov_app/present/models/models.hpp"
#include "ov_base/unwritten.hpp"
#include "ov_platform/job_lane.hpp"
#include "ov_platform/lane_attachment.hpp"
#include "ov_render/face/renderer.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ov_app::water {

inline constexpr std::string_view kMapLane = "reflection-map";
inline constexpr std::uint64_t kMapSide = 512;
inline constexpr float kNoGround = -1000.0f;

// A map's texels; grown a row at a time and written at once, so not zeroed first.
using MapTexels = std::vector<ov_render::Vec4, ov_base::UnwrittenAllocator<ov_render::Vec4>>;

// A finished map: texel (tx, tz) at index tz × size + tx covers world x in [origin_x + tx, origin_x + tx + 1)
// and z likewise; its four values are ground, canopy top, class + 0.45 × density, canopy bottom.
struct ReflectionMap {
  MapTexels texels;
  std::uint64_t size = 0;
  double origin_x = 0.0;
  double origin_z = 0.0;
  friend bool operator==(const ReflectionMap&, const ReflectionMap&) = default;
};

// What a model name is to the map: `kind` 0 broadleaf or bush, 1 conifer, 2 not a tree; `shape` the class
// the map stores (1 conifer, 2 broadleaf or bush); `crown` where the crown begins, a share of the height.
struct TreeShape {
  float shape = 0.0f;
  std::uint8_t kind = 2;
  float crown = 0.0f;
  friend bool operator==(const TreeShape&, const TreeShape&) = default;
};

inline constexpr std::uint8_t kBroadleafOrBush = 0;
inline constexpr std::uint8_t kConifer = 1;
inline constexpr std::uint8_t kNotATree = 2;

TreeShape tree_shape(std::string_view name);

// A tree model as the map jobs know it: its part names, one box per variant then per part, and its
// variant count.
struct TreeModel {
  std::vector<std::string> variant_names;
  std::vector<models::PartBounds> bounds;
  std::uint64_t variant_count = 0;
};

// The tree models by file path ("baked/{name}.glb"); shared with the jobs as an attachment.
using TreeModelTable = std::unordered_map<std::string, TreeModel>;

// The trees among the registry's models with known bounds.
TreeModelTable tree_model_table(const models::ModelRegistry& registry);

// One map job: the chunk window's slots (each a chunk content's attachment, or empty), the tree table
// (an attachment holding a `TreeModelTable`) and the map's centre.
struct ReflectionMapJob {
  std::vector<std::shared_ptr<const ov_platform::LaneAttachment>> slots;
  std::shared_ptr<const ov_platform::LaneAttachment> trees;
  double centre_x = 0.0;
  double centre_z = 0.0;
};

using MapLane = ov_platform::JobLane<ReflectionMapJob, ReflectionMap>;

// The map of a job; a pure function of its inputs, on any thread.
ReflectionMap build_reflection_map(const ReflectionMapJob& job);

// The steps a map is built with: those every x86-64 processor has, or 256-bit lanes (AVX2), which
// `build_reflection_map` takes where the processor has them. Both give the same bytes; tests build a map
// both ways. `kWide` on a processor without AVX2 stops it with an illegal instruction (off x86-64 it is the
// plain steps).
enum class MapLanes : std::uint8_t { kPlain, kWide };

// The map of a job built with the given steps.
ReflectionMap build_reflection_map_using(const ReflectionMapJob& job, MapLanes lanes);

// The job's bytes: centre x and z (f64), the slot count (u64) and per slot 0, or 1 and the content's id,
// then the tree table's id. A job without its tree table stops the program.
ov_platform::LaneMessage encode_map_job(const ReflectionMapJob& job);

// The result's bytes: the side (u64), the corner x and z (f64), then the texels as a u64 count and four f32
// each.
std::vector<std::uint8_t> encode_reflection_map(const ReflectionMap& map);

// A result from its bytes, or the reader's "past the end" texts, "too long" or "{n} bytes left over".
std::expected<ReflectionMap, std::string> decode_reflection_map(std::span<const std::uint8_t> bytes);

// The tree table's attachment form: the entry count (u64), then per entry its path, variant count, variant
// names and bounds (six f32 each), strings and lists with u64 counts.
std::vector<std::uint8_t> write_tree_models(const TreeModelTable& table);

}  // namespace ov_app::water
