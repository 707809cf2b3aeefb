// This file defines tree trunk outlines: `TrunkOutline`, the centre and radius of a tree's trunk at heights
// 0.3 m, 0.55 m, 0.8 m, ... in model space, made from the rigid triangles of the first part of a model variant
// (those whose three vertices carry a "_WIND" weight below 0.45), and `parse_model_file`, which loads a model
// from a file's bytes together with the outline of each of its variants.
//
// Slicing walks up the trunk one height at a time: the rigid triangles crossing the height give segments,
// segments that share an edge end (keyed by integer millimetres, so no float comparison joins them) form
// loops, each loop of three or more segments is a candidate cross-section, and the candidate that continues
// the trunk best (near the centre predicted from the slices below, not much narrower) is taken, the widest
// when several qualify; at a fork the wider branch is followed. Slicing stops where no candidate qualifies,
// and after 1,024 slices (256 m) whatever the model, so a damaged model cannot hold a job thread.
//
// Pure functions of their inputs; any number may run at once.
#pragma once

#include "ov_assets/model/model.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace ov_assets::trunk {

// A vertex whose wind weight is below this is rigid.
inline constexpr float kRigidWeight = 0.45f;
// Height of the first slice and the step between slices, metres.
inline constexpr float kFirstHeight = 0.3f;
inline constexpr float kSliceStep = 0.25f;
// An outline holds at least this many slices, and slicing stops at the most.
inline constexpr std::size_t kLeastSlices = 4;
inline constexpr std::size_t kMostSlices = 1024;

// One cross-section: its centre in model x and z and its radius, metres.
struct TrunkSlice {
  float x = 0.0f;
  float z = 0.0f;
  float radius = 0.0f;
  friend bool operator==(const TrunkSlice&, const TrunkSlice&) = default;
};

// Slice k lies at height 0.3 + 0.25 k.
using TrunkOutline = std::vector<TrunkSlice>;

// The slices of `triangles` (three indices into `positions` each, every index valid), however few.
TrunkOutline slice_triangles(std::span<const model::Vec3> positions,
                             std::span<const std::array<std::uint32_t, 3>> triangles);

// The outline of one mesh from its rigid triangles: none without a one-component "_WIND" weight per vertex,
// or when it gives fewer than 4 slices.
std::shared_ptr<const TrunkOutline> mesh_trunk(const model::ModelMesh& mesh);

// The outlines of a model: empty when no mesh carries "_WIND"; else one per variant (its first mesh's), null
// where there is none.
std::vector<std::shared_ptr<const TrunkOutline>> model_trunks(const model::Model& model);

// A model and the outlines of its variants.
struct ParsedModel {
  model::Model model;
  std::vector<std::shared_ptr<const TrunkOutline>> trunks;
};

// Loads the model in `bytes` (the loader's error text on failure) and derives its trunk outlines.
std::expected<ParsedModel, std::string> parse_model_file(std::span<const std::uint8_t> bytes);

}  // namespace ov_assets::trunk
