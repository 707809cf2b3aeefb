// This file defines command recording: the command encoder, its render and compute passes and the finished
// command buffer. A pass keeps its commands in a compact list together with what each resource is used for;
// when the pass ends, the uses become the barriers and layout changes in front of it and the list is
// written to Vulkan. The first needs of each resource in a command buffer are met at submission, by a short
// command buffer the queue puts in front (the encoder cannot know what ran before it).
//
// Clip space is WebGPU's: y points up. Every viewport is given to Vulkan with a negative height.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_gpu/types.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ov_gpu {

namespace internal {
struct EncoderState;
struct PassState;
}  // namespace internal

// Timestamps written at the start and end of a pass into a query set (indices, either may be absent).
struct PassTimestampWrites {
  QuerySet query_set{};
  std::optional<std::uint32_t> beginning_of_pass_write_index{};
  std::optional<std::uint32_t> end_of_pass_write_index{};
};

struct RenderPassColorAttachment {
  TextureView view{};
  LoadOp load_op = LoadOp::Clear;
  StoreOp store_op = StoreOp::Store;
  Color clear_value{};
};

struct RenderPassDepthStencilAttachment {
  TextureView view{};
  LoadOp depth_load_op = LoadOp::Clear;
  StoreOp depth_store_op = StoreOp::Store;
  float depth_clear_value = 0.0f;
  // Depth is tested but never written: the attachment is loaded (the load and store ops are not used), only
  // pipelines without depth writes draw in the pass, and groups of the pass may sample the same texture.
  bool depth_read_only = false;
};

struct RenderPassDescriptor {
  std::string label{};
  std::vector<RenderPassColorAttachment> color_attachments{};
  std::optional<RenderPassDepthStencilAttachment> depth_stencil_attachment{};
  std::optional<PassTimestampWrites> timestamp_writes{};
};

struct ComputePassDescriptor {
  std::string label{};
  std::optional<PassTimestampWrites> timestamp_writes{};
};

class CommandBuffer {
 public:
  CommandBuffer() = default;
  explicit CommandBuffer(std::shared_ptr<internal::CommandBufferImpl> impl) : impl_(std::move(impl)) {}
  const std::shared_ptr<internal::CommandBufferImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<internal::CommandBufferImpl> impl_;
};

class RenderPass {
 public:
  void set_pipeline(const RenderPipeline& pipeline);
  void set_bind_group(std::uint32_t index, const BindGroup& group, std::span<const std::uint32_t> dynamic_offsets = {});
  void set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset = 0);
  void set_index_buffer(const Buffer& buffer, IndexFormat format, std::uint64_t offset = 0);
  // y grows downwards from the attachment's top-left corner here, as in WebGPU.
  void set_viewport(float x, float y, float width, float height, float min_depth, float max_depth);
  void set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);
  void draw(std::uint32_t vertex_count, std::uint32_t instance_count = 1, std::uint32_t first_vertex = 0,
            std::uint32_t first_instance = 0);
  void draw_indexed(std::uint32_t index_count, std::uint32_t instance_count = 1, std::uint32_t first_index = 0,
                    std::int32_t base_vertex = 0, std::uint32_t first_instance = 0);
  void draw_indirect(const Buffer& buffer, std::uint64_t offset);
  void draw_indexed_indirect(const Buffer& buffer, std::uint64_t offset);
  // Needs Features::TimestampQueryInsidePasses.
  void write_timestamp(const QuerySet& query_set, std::uint32_t index);
  // Ends the pass: its barriers and commands go into the encoder. A pass not ended is ended by its
  // destructor.
  void end();

  RenderPass(RenderPass&&) noexcept;
  RenderPass& operator=(RenderPass&&) noexcept;
  ~RenderPass();

 private:
  friend class CommandEncoder;
  explicit RenderPass(std::unique_ptr<internal::PassState> state);
  std::unique_ptr<internal::PassState> state_;
};

class ComputePass {
 public:
  void set_pipeline(const ComputePipeline& pipeline);
  void set_bind_group(std::uint32_t index, const BindGroup& group, std::span<const std::uint32_t> dynamic_offsets = {});
  void dispatch_workgroups(std::uint32_t x, std::uint32_t y = 1, std::uint32_t z = 1);
  void write_timestamp(const QuerySet& query_set, std::uint32_t index);
  void end();

  ComputePass(ComputePass&&) noexcept;
  ComputePass& operator=(ComputePass&&) noexcept;
  ~ComputePass();

 private:
  friend class CommandEncoder;
  explicit ComputePass(std::unique_ptr<internal::PassState> state);
  std::unique_ptr<internal::PassState> state_;
};

class CommandEncoder {
 public:
  explicit CommandEncoder(std::shared_ptr<internal::EncoderState> state);
  CommandEncoder(CommandEncoder&&) noexcept;
  CommandEncoder& operator=(CommandEncoder&&) noexcept;
  ~CommandEncoder();

  // One pass may be open at a time; commands on the encoder while it is are dropped with an error.
  RenderPass begin_render_pass(const RenderPassDescriptor& descriptor);
  ComputePass begin_compute_pass(const ComputePassDescriptor& descriptor = {});
  void copy_buffer_to_buffer(const Buffer& source, std::uint64_t source_offset, const Buffer& destination,
                             std::uint64_t destination_offset, std::uint64_t size);
  void copy_buffer_to_texture(const Buffer& source, const TexelCopyBufferLayout& layout,
                              const TexelCopyTextureInfo& destination, Extent3d size);
  void copy_texture_to_buffer(const TexelCopyTextureInfo& source, const Buffer& destination,
                              const TexelCopyBufferLayout& layout, Extent3d size);
  // Copies texels between textures of one format (or its sRGB twin): the source needs CopySrc, the destination
  // CopyDst; a copy within one mip level of one texture whose layers overlap is refused.
  void copy_texture_to_texture(const TexelCopyTextureInfo& source, const TexelCopyTextureInfo& destination,
                               Extent3d size);
  void clear_buffer(const Buffer& buffer, std::uint64_t offset = 0, std::optional<std::uint64_t> size = {});
  // Needs Features::TimestampQueryInsideEncoders.
  void write_timestamp(const QuerySet& query_set, std::uint32_t index);
  // Writes queries [first, first + count) as 64-bit values at `destination_offset` (a multiple of 256);
  // a query that was never written reads 0.
  void resolve_query_set(const QuerySet& query_set, std::uint32_t first_query, std::uint32_t query_count,
                         const Buffer& destination, std::uint64_t destination_offset);
  // Asks for the range to be mapped once this encoder's command buffer has been submitted and has finished
  // (a map requested before the submission, which `Buffer::map_async` cannot do: the submission would find
  // the buffer mapped). `done` runs in a later `Device::poll`; with an error if the buffer is not submitted.
  void map_buffer_on_submit(const Buffer& buffer, MapMode mode, std::uint64_t offset, std::uint64_t size,
                            std::function<void(MapStatus)> done);
  CommandBuffer finish();
  const std::shared_ptr<internal::EncoderState>& impl() const { return state_; }

 private:
  std::shared_ptr<internal::EncoderState> state_;
};

}  // namespace ov_gpu
