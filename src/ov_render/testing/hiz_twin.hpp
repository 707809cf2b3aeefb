// This file defines the C++ twins of the hi-Z shaders for the culling tests: the min-reduction of a depth
// picture into pyramid levels (`cs_first`, `cs_down`) and the box test against a pyramid (`occluded` of
// "hiz_cull.wgsl"), in single precision as the GPU computes them.
#pragma once

#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/passes/shadow/hiz.hpp"

#include <cstdint>
#include <vector>

namespace ov_render::testing {

// One pyramid level: width × height floats, rows top first.
struct TwinLevel {
  std::uint32_t width = 0, height = 0;
  std::vector<float> texels;
  float at(std::uint32_t x, std::uint32_t y) const { return texels[std::size_t{y} * width + x]; }
};

// The levels `level_count(width, height)` reduces `depth` (width × height, rows top first) into.
std::vector<TwinLevel> min_pyramid(const std::vector<float>& depth, std::uint32_t width, std::uint32_t height);

// Whether a sphere-bounding box at `centre` of `radius` lies behind the pyramid for the record `cull`.
bool occluded(const hiz::CullRecord& cull, const std::vector<TwinLevel>& pyramid, const Vec3& centre, float radius);

// The record `write_cull` writes for a region with `levels` levels (no chunk counts).
hiz::CullRecord cull_record(const Mat4& view_proj, std::uint32_t width, std::uint32_t height, std::uint32_t levels);

}  // namespace ov_render::testing
