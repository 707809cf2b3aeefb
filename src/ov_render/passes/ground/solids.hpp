// This file defines the solids' pipelines: the rock, cave walls and cave floors that travel with the terrain
// chunks in 24-byte vertices (position, snorm8 normal, sRGB colour with the bare-rock share in alpha, the
// cave bytes: open-air share, glow-cap light, cave paint on). Their buffers live in the terrain's chunk
// records, and the terrain's `draw_solids` and shadow draw use these pipelines.
#pragma once

#include "ov_gpu/device.hpp"

#include <cstdint>
#include <optional>

namespace ov_render::solids {

inline constexpr std::uint64_t kVertexBytes = 24;

// The solid vertex (24 bytes).
ov_gpu::VertexBufferLayout vertex_layout();

// Which "solids" pipeline: `fs_main` with depth writes, greater-or-equal; `fs_depth` with no colour written;
// `fs_main` on equal depth without writes.
enum class Variant : std::uint8_t { Main = 0, Depth = 1, Equal = 2 };

// The pipeline "solids" on `solids_layout` = [frame view, terrain chunk, "stone maps"]; nothing culled.
ov_gpu::RenderPipeline pipeline(const ov_gpu::Device& device, ov_gpu::TextureFormat colour,
                                const ov_gpu::PipelineLayout& solids_layout, Variant variant);

// The pipeline "solids shadow" on the "terrain shadow" layout: vertex stage only, nothing culled, compare
// less, slope bias 1.
ov_gpu::RenderPipeline shadow_pipeline(const ov_gpu::Device& device, const ov_gpu::PipelineLayout& shadow_layout);

// The three colour and depth pipelines the world passes keep.
struct SolidsPass {
  std::optional<ov_gpu::RenderPipeline> main, depth, equal;
};

}  // namespace ov_render::solids
