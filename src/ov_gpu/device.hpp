// This file defines the GPU device and what it makes: buffers, textures and their views, samplers, query
// sets, shader modules, bind group layouts and bind groups, pipeline layouts and pipelines, and the queue.
// Every object is a shared handle: copies refer to the same GPU object, which is freed once the last handle
// is gone and the last submission that used it has finished.
//
// Safe forms: a create call or queue operation that would be invalid in Vulkan is not passed on. It raises
// one uncaptured error (the device's error handler) whose text names the object's label, and is dropped;
// a create call then returns an invalid object, on which every later use is dropped silently.
#pragma once

#include "ov_gpu/types.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace ov_gpu {

namespace internal {
struct DeviceCore;
struct DeviceOwner;
struct BufferImpl;
struct TextureImpl;
struct TextureViewImpl;
struct SamplerImpl;
struct QuerySetImpl;
struct ShaderModuleImpl;
struct BindGroupLayoutImpl;
struct BindGroupImpl;
struct PipelineLayoutImpl;
struct RenderPipelineImpl;
struct ComputePipelineImpl;
struct CommandBufferImpl;
}  // namespace internal

class CommandEncoder;
class CommandBuffer;

class Buffer {
 public:
  Buffer() = default;
  explicit Buffer(std::shared_ptr<internal::BufferImpl> impl) : impl_(std::move(impl)) {}
  bool valid() const;
  std::uint64_t size() const;
  BufferUsage usage() const;
  const std::string& label() const;
  // Asks for the range to be mapped once the submissions using the buffer have finished; `done` runs in a
  // later `Device::poll` (never inside this call).
  void map_async(MapMode mode, std::uint64_t offset, std::uint64_t size, std::function<void(MapStatus)> done);
  // The mapped bytes; empty (and an error) when the range is not inside a mapped range.
  std::span<std::byte> mapped_range(std::uint64_t offset, std::uint64_t size);
  void unmap();
  const std::shared_ptr<internal::BufferImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<internal::BufferImpl> impl_;
};

class TextureView {
 public:
  TextureView() = default;
  explicit TextureView(std::shared_ptr<internal::TextureViewImpl> impl) : impl_(std::move(impl)) {}
  bool valid() const;
  const std::shared_ptr<internal::TextureViewImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<internal::TextureViewImpl> impl_;
};

class Texture {
 public:
  Texture() = default;
  explicit Texture(std::shared_ptr<internal::TextureImpl> impl) : impl_(std::move(impl)) {}
  bool valid() const;
  Extent3d size() const;
  TextureFormat format() const;
  std::uint32_t mip_level_count() const;
  // A view of the mips and layers the descriptor names; an invalid view (and one error) when they are
  // outside the texture or the format is neither the texture's nor its view format.
  TextureView create_view(const TextureViewDescriptor& descriptor = {}) const;
  const std::shared_ptr<internal::TextureImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<internal::TextureImpl> impl_;
};

class Sampler {
 public:
  Sampler() = default;
  explicit Sampler(std::shared_ptr<internal::SamplerImpl> impl) : impl_(std::move(impl)) {}
  const std::shared_ptr<internal::SamplerImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<internal::SamplerImpl> impl_;
};

class QuerySet {
 public:
  QuerySet() = default;
  explicit QuerySet(std::shared_ptr<internal::QuerySetImpl> impl) : impl_(std::move(impl)) {}
  bool valid() const;
  std::uint32_t count() const;
  const std::shared_ptr<internal::QuerySetImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<internal::QuerySetImpl> impl_;
};

// GLSL text, compiled for each stage a pipeline takes from it (see `Device::create_shader_module`).
class ShaderModule {
 public:
  ShaderModule() = default;
  explicit ShaderModule(std::shared_ptr<internal::ShaderModuleImpl> impl) : impl_(std::move(impl)) {}
  const std::shared_ptr<internal::ShaderModuleImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<internal::ShaderModuleImpl> impl_;
};

enum class BindingType : std::uint8_t { UniformBuffer, StorageBuffer, ReadOnlyStorageBuffer, SampledTexture,
                                        StorageTexture, Sampler };
// What a sampled texture binding holds: filterable float formats, any float format (and depth, read with texel
// loads), depth (sampled with comparison or gathered), unsigned or signed integers.
enum class TextureSampleType : std::uint8_t { Float, UnfilterableFloat, Depth, Uint, Sint };
// A sampler binding: one that may filter linearly, one that filters nearest only, or one that compares.
enum class SamplerBindingType : std::uint8_t { Filtering, NonFiltering, Comparison };
enum class StorageTextureAccess : std::uint8_t { WriteOnly, ReadOnly, ReadWrite };

struct BindGroupLayoutEntry {
  std::uint32_t binding = 0;
  ShaderStage visibility = ShaderStage::None;
  BindingType type = BindingType::UniformBuffer;
  // Buffers: the offset is given when the group is set (one of the pass's dynamic offsets).
  bool has_dynamic_offset = false;
  // Storage textures: their format.
  TextureFormat storage_format = TextureFormat::Undefined;
  // Textures: an array view.
  TextureViewDimension view_dimension = TextureViewDimension::D2;
  TextureSampleType sample_type = TextureSampleType::Float;
  SamplerBindingType sampler_type = SamplerBindingType::Filtering;
  StorageTextureAccess storage_access = StorageTextureAccess::WriteOnly;
  // Buffers: the fewest bytes a bound range may hold (0: any).
  std::uint64_t min_binding_size = 0;
};

struct BindGroupLayoutDescriptor {
  std::string label{};
  std::vector<BindGroupLayoutEntry> entries{};
};

class BindGroupLayout {
 public:
  BindGroupLayout() = default;
  explicit BindGroupLayout(std::shared_ptr<internal::BindGroupLayoutImpl> impl) : impl_(std::move(impl)) {}
  const std::shared_ptr<internal::BindGroupLayoutImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<internal::BindGroupLayoutImpl> impl_;
};

// One resource of a bind group: a buffer range (size 0: to the end), a texture view or a sampler.
struct BindGroupEntry {
  std::uint32_t binding = 0;
  Buffer buffer{};
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  TextureView view{};
  Sampler sampler{};
};

struct BindGroupDescriptor {
  std::string label{};
  BindGroupLayout layout{};
  std::vector<BindGroupEntry> entries{};
};

class BindGroup {
 public:
  BindGroup() = default;
  explicit BindGroup(std::shared_ptr<internal::BindGroupImpl> impl) : impl_(std::move(impl)) {}
  const std::shared_ptr<internal::BindGroupImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<internal::BindGroupImpl> impl_;
};

struct PipelineLayoutDescriptor {
  std::string label{};
  std::vector<BindGroupLayout> bind_group_layouts{};
};

class PipelineLayout {
 public:
  PipelineLayout() = default;
  explicit PipelineLayout(std::shared_ptr<internal::PipelineLayoutImpl> impl) : impl_(std::move(impl)) {}
  const std::shared_ptr<internal::PipelineLayoutImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<internal::PipelineLayoutImpl> impl_;
};

struct VertexAttribute {
  VertexFormat format = VertexFormat::Float32x4;
  std::uint64_t offset = 0;
  std::uint32_t shader_location = 0;
};

struct VertexBufferLayout {
  std::uint64_t array_stride = 0;
  VertexStepMode step_mode = VertexStepMode::Vertex;
  std::vector<VertexAttribute> attributes{};
};

struct ColorTargetState {
  TextureFormat format = TextureFormat::Undefined;
  // Standard alpha blending (source alpha, one minus source alpha) when set; replace otherwise.
  bool alpha_blend = false;
  // Any other blending; takes the place of `alpha_blend` when given.
  std::optional<BlendState> blend{};
  ColorWrites write_mask = ColorWrites::All;
};

struct DepthStencilState {
  TextureFormat format = TextureFormat::Depth32Float;
  bool depth_write_enabled = true;
  CompareFunction depth_compare = CompareFunction::Always;
  // Depth bias: a constant in units of the format's least step, a factor of the depth slope, a clamp (0: none).
  std::int32_t depth_bias = 0;
  float depth_bias_slope_scale = 0.0f;
  float depth_bias_clamp = 0.0f;
};

struct RenderPipelineDescriptor {
  std::string label{};
  PipelineLayout layout{};
  ShaderModule module;  // compiled once with OV_VERTEX and, when there are targets, once with OV_FRAGMENT
  // The entry point: when not empty, OV_ENTRY_<entry> is defined too in both stages (one text, several
  // pipelines: `#ifdef OV_ENTRY_fs_shadow`).
  std::string entry{};
  std::vector<VertexBufferLayout> buffers{};
  PrimitiveTopology topology = PrimitiveTopology::TriangleList;
  FrontFace front_face = FrontFace::Ccw;
  CullMode cull_mode = CullMode::None;
  std::optional<DepthStencilState> depth_stencil{};
  std::vector<ColorTargetState> targets{};
  bool fragment = true;  // false: a depth-only pipeline without a fragment stage
  // A pipeline without colour targets has no fragment stage unless this is set: then its fragment stage runs
  // for its discards and depth alone (cut-out casters).
  bool depth_fragment = false;
};

class RenderPipeline {
 public:
  RenderPipeline() = default;
  explicit RenderPipeline(std::shared_ptr<internal::RenderPipelineImpl> impl) : impl_(std::move(impl)) {}
  const std::shared_ptr<internal::RenderPipelineImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<internal::RenderPipelineImpl> impl_;
};

struct ComputePipelineDescriptor {
  std::string label{};
  PipelineLayout layout{};
  ShaderModule module;  // compiled with OV_COMPUTE
  std::string entry{};  // as for render pipelines
};

class ComputePipeline {
 public:
  ComputePipeline() = default;
  explicit ComputePipeline(std::shared_ptr<internal::ComputePipelineImpl> impl) : impl_(std::move(impl)) {}
  const std::shared_ptr<internal::ComputePipelineImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<internal::ComputePipelineImpl> impl_;
};

// Where a texture copy starts: one mip level and, for arrays, the first layer in `origin_z`.
struct TexelCopyTextureInfo {
  Texture texture{};
  std::uint32_t mip_level = 0;
  std::uint32_t origin_x = 0, origin_y = 0, origin_z = 0;
};

// How texels lie in a buffer or in host bytes: rows of `bytes_per_row` (a multiple of 256 for buffer
// copies), `rows_per_image` rows a layer (0: the copy's height).
struct TexelCopyBufferLayout {
  std::uint64_t offset = 0;
  std::uint32_t bytes_per_row = 0;
  std::uint32_t rows_per_image = 0;
};

// The order of submissions: a growing number, the first submission being 1.
using SubmissionIndex = std::uint64_t;

class Queue {
 public:
  Queue() = default;
  explicit Queue(std::shared_ptr<internal::DeviceCore> core) : core_(std::move(core)) {}
  // Copies `data` now; the copy into the buffer runs before the command buffers of the next submission.
  void write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::byte> data) const;
  // The same, the bytes written by `fill` straight into the staging memory (no copy of the caller's). `fill`
  // runs at once, under the device's lock: it must not use the device or the queue.
  void write_buffer_with(const Buffer& buffer, std::uint64_t offset, std::uint64_t size,
                         const std::function<void(std::span<std::byte>)>& fill) const;
  void write_texture(const TexelCopyTextureInfo& destination, std::span<const std::byte> data,
                     const TexelCopyBufferLayout& layout, Extent3d size) const;
  // Submits the staged writes and then the command buffers, in list order; each command buffer can be
  // submitted once.
  SubmissionIndex submit(std::vector<CommandBuffer> command_buffers) const;
  // `done` runs in a later `Device::poll` once the work submitted so far has finished.
  void on_submitted_work_done(std::function<void()> done) const;
  // Nanoseconds per timestamp tick.
  float timestamp_period() const;

 private:
  std::shared_ptr<internal::DeviceCore> core_;
};

// What `Device::poll` waits for.
enum class PollType : std::uint8_t { Poll, Wait };

class Device {
 public:
  Device() = default;
  explicit Device(std::shared_ptr<internal::DeviceOwner> owner);

  Features features() const;
  const Limits& limits() const;
  Queue queue() const;

  Buffer create_buffer(const BufferDescriptor& descriptor) const;
  Texture create_texture(const TextureDescriptor& descriptor) const;
  Sampler create_sampler(const SamplerDescriptor& descriptor) const;
  QuerySet create_query_set(const QuerySetDescriptor& descriptor) const;
  // GLSL text. Each stage compiles it with "#version 460" and one of OV_VERTEX, OV_FRAGMENT, OV_COMPUTE
  // defined before the text, entry `main`; compiled stages are cached by the hash of text and stage, so
  // modules of the same text share their SPIR-V. Compile errors are reported when a pipeline needs the stage.
  ShaderModule create_shader_module(std::string label, std::string glsl) const;
  BindGroupLayout create_bind_group_layout(const BindGroupLayoutDescriptor& descriptor) const;
  BindGroup create_bind_group(const BindGroupDescriptor& descriptor) const;
  PipelineLayout create_pipeline_layout(const PipelineLayoutDescriptor& descriptor) const;
  RenderPipeline create_render_pipeline(const RenderPipelineDescriptor& descriptor) const;
  ComputePipeline create_compute_pipeline(const ComputePipelineDescriptor& descriptor) const;
  CommandEncoder create_command_encoder(std::string label) const;

  // Runs the callbacks of finished work (maps, work done) and frees what only finished submissions held.
  // `Poll` never blocks; `Wait` first waits for every submission so far. True when nothing is in flight.
  bool poll(PollType type = PollType::Poll) const;

  // The handler of errors that no one captured; it may run on any thread that uses the device.
  void set_uncaptured_error_handler(std::function<void(ErrorType, const std::string&)> handler) const;
  // The handler of the device's loss, run once: "Unknown" for a loss the driver reported, "Destroyed" for
  // `destroy` or the last handle dropped.
  void set_device_lost_handler(std::function<void(DeviceLostReason, const std::string&)> handler) const;
  // Waits for the GPU, then ends the device: every later operation is dropped.
  void destroy() const;

  // Vulkan objects alive now (freed ones not counted), for tests of when things are freed.
  std::int64_t live_objects() const;
  // The shared core; null for an empty handle.
  const std::shared_ptr<internal::DeviceCore>& core() const;

 private:
  std::shared_ptr<internal::DeviceOwner> owner_;
};

}  // namespace ov_gpu
