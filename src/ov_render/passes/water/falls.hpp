// This file defines the falls: waterfalls and foam drawn from prepared meshes of four kinds of geometry
// (falling sheets, billowing spray, far ribbons seen from kilometres away, foam collars around obstacles in
// running water) by one pipeline, the falls mesh in the scene pass "falls" (before the glass and the water)
// and the foam mesh in "foam" (right after the water). Near geometry shows within 420 m of its fall's middle
// and far geometry from there on; the vertex stage drops the half that does not apply. The vertices the
// presenters build are plain data (`fall_vertex.hpp`).
//
//   falls::FallsPass pass = falls::falls_pass(device, view_layout, ov_gpu::TextureFormat::Rgba16Float);
//   falls::upload_mesh(pass.falls, device, queue, vertices, indices);   // the falls' hand-in, when changed
//   pass.pending = block;                                               // once a frame
//   falls::record_falls(pass, renderer, encoder);                       // step "falls"
//   falls::record_foam(pass, renderer, encoder);                        // step "foam"
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/scene_pass.hpp"
#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/face/water/fall_vertex.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace ov_render::falls {

// The uniform block "falls".
struct FallsBlock {
  Vec4 wind{1.0f, 0.0f, 0.3f, 0.0f};      // direction x, z; strength
  Vec4 far{1.0f, 0.0025f, 1.6f, 420.0f};  // 1; least half width a metre of distance; widening gain; far reach
  Vec4 foam{0.55f, 0.69f, 0.72f, 0.0f};   // the water's foam colour
  friend bool operator==(const FallsBlock&, const FallsBlock&) = default;
};
static_assert(sizeof(FallsBlock) == 48);

// A mesh: "falls" vertices and "falls indices" (32-bit), each at a power of two of bytes, kept while large
// enough. Empty without buffers.
struct MeshSlot {
  ov_gpu::Buffer vertices;
  ov_gpu::Buffer indices;
  std::uint64_t vertex_capacity = 0;  // bytes
  std::uint64_t index_capacity = 0;
  std::uint32_t index_count = 0;
  bool empty() const { return index_count == 0 || !vertices.valid() || !indices.valid(); }
};

struct FallsPass {
  ov_gpu::BindGroupLayout layout;  // "falls": binding 0, uniform, vertex and fragment stages
  ov_gpu::Buffer block;            // "falls"
  ov_gpu::BindGroup group;
  ov_gpu::RenderPipeline pipeline;
  FallsBlock pending;   // written by the frame sync's hand-ins
  FallsBlock uploaded;  // the block last written into `block`
  bool any_uploaded = false;
  MeshSlot falls, foam;
};

std::string_view falls_text();

// The layout, block, group and the pipeline "falls" (triangle list, no culling, depth tested
// greater-or-equal without writes, blended by the source alpha into `scene_format`'s red, green and blue).
FallsPass falls_pass(const ov_gpu::Device& device, const ov_gpu::BindGroupLayout& view_layout,
                     ov_gpu::TextureFormat scene_format);

// Either list empty empties the slot (its buffers released); else the buffers are kept when both are large
// enough or both made anew at the next powers of two of their bytes, then written from offset 0.
void upload_mesh(MeshSlot& slot, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                 std::span<const FallVertex> vertices, std::span<const std::uint32_t> indices);

// One draw of the slot's indices in the open pass (pipeline, group 1, buffers); nothing for an empty slot.
void draw_mesh(const FallsPass& pass, ov_gpu::RenderPass& render_pass, const MeshSlot& slot);

// Writes the pending block when it differs from the uploaded one.
void upload_block(FallsPass& pass, const ov_gpu::Queue& queue);

// With a falls mesh: the block, then the scene pass "falls" drawing it. Gives whether it recorded.
bool record_falls(FallsPass& pass, const SceneContext& scene, ov_gpu::CommandEncoder& encoder);
// With a foam mesh: the block when the falls mesh is empty, then the scene pass "foam" drawing it.
bool record_foam(FallsPass& pass, const SceneContext& scene, ov_gpu::CommandEncoder& encoder);

}  // namespace ov_render::falls
