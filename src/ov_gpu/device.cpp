/*
 * Turns the descriptors of a WebGPU-like interface into Vulkan objects and stages the queue's
 * writes. A create method checks its descriptor first, then makes the Vulkan object through the
 * function table in the shared DeviceCore; on failure it reports to the core and gives back a
 * handle without that object, which later calls recognise by its null Vulkan handle. Layouts come
 * before what is built from them: bind group layouts feed bind groups and pipeline layouts, and
 * pipeline layouts feed pipelines. Buffer fills and queue writes are recorded, under the core's
 * mutex, into one staged encoder. The core's uniforms_as_storage flag must be applied alike to
 * buffer usage, descriptor types and shader text.
 */
#include "ov_gpu/device.hpp"

#include "ov_base/fatal.hpp"
#include "ov_gpu/command.hpp"
#include "ov_gpu/internal/core.hpp"
#include "ov_gpu/internal/shader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace ov_gpu {

using internal::Access;
using internal::inside;
using internal::DeviceCore;

namespace {

// With uniforms_as_storage set, a Uniform buffer gets the storage bit in place of the uniform one.
// descriptor_type makes the same swap, and the two must agree because Vulkan wants a buffer's
// usage to match the descriptor type it is bound through.
VkBufferUsageFlags vk_buffer_usage(BufferUsage usage, bool uniforms_as_storage) {
  VkBufferUsageFlags out = 0;
  // Map usages copy through the buffer like copy usages do.
  if (any(usage & (BufferUsage::CopySrc | BufferUsage::MapWrite))) out |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
  // QueryResolve counts as a copy target because Vulkan writes query results into a buffer as a
  // transfer.
  if (any(usage & (BufferUsage::CopyDst | BufferUsage::MapRead | BufferUsage::QueryResolve))) {
    out |= VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  }
  if (any(usage & BufferUsage::Index)) out |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
  if (any(usage & BufferUsage::Vertex)) out |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
  if (any(usage & BufferUsage::Uniform)) {
    out |= uniforms_as_storage ? VK_BUFFER_USAGE_STORAGE_BUFFER_BIT : VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  }
  if (any(usage & BufferUsage::Storage)) out |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
  if (any(usage & BufferUsage::Indirect)) out |= VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT;
  // Queue writes and clears copy into every buffer.
  return out | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
}

// Adds nothing beyond what the caller asked for, unlike the buffer version: a texture made without
// CopyDst has no transfer-destination bit, which is why write_texture has to refuse it.
VkImageUsageFlags vk_texture_usage(TextureUsage usage, TextureFormat format) {
  VkImageUsageFlags out = 0;
  if (any(usage & TextureUsage::CopySrc)) out |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  if (any(usage & TextureUsage::CopyDst)) out |= VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (any(usage & TextureUsage::TextureBinding)) out |= VK_IMAGE_USAGE_SAMPLED_BIT;
  if (any(usage & TextureUsage::StorageBinding)) out |= VK_IMAGE_USAGE_STORAGE_BIT;
  // Vulkan has separate attachment bits for depth and colour, so the single RenderAttachment usage
  // is split by format.
  if (any(usage & TextureUsage::RenderAttachment)) {
    out |= is_depth(format) ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  }
  return out;
}

// Gives the stage bits a descriptor set layout takes as its visibility. pipeline_stages maps the
// same input to the synchronization2 bits used in barriers; the two bit sets are different types
// with different values, so they can't be swapped.
VkShaderStageFlags vk_stages(ShaderStage stages) {
  VkShaderStageFlags out = 0;
  if (any(stages & ShaderStage::Vertex)) out |= VK_SHADER_STAGE_VERTEX_BIT;
  if (any(stages & ShaderStage::Fragment)) out |= VK_SHADER_STAGE_FRAGMENT_BIT;
  if (any(stages & ShaderStage::Compute)) out |= VK_SHADER_STAGE_COMPUTE_BIT;
  return out;
}

// Tells barriers which shader stages touch a binding. create_bind_group stores the result in each
// BindingUse, so a stage left out here would be left out of the synchronisation as well.
VkPipelineStageFlags2 pipeline_stages(ShaderStage stages) {
  VkPipelineStageFlags2 out = 0;
  if (any(stages & ShaderStage::Vertex)) out |= VK_PIPELINE_STAGE_2_VERTEX_SHADER_BIT;
  if (any(stages & ShaderStage::Fragment)) out |= VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT;
  if (any(stages & ShaderStage::Compute)) out |= VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT;
  return out;
}

// Both create_bind_group_layout and create_bind_group ask this function with the same flag, since
// Vulkan requires the type written into a set to equal the type its layout declares. Changing one
// caller alone would break that match.
VkDescriptorType descriptor_type(const BindGroupLayoutEntry& e, bool uniforms_as_storage) {
  switch (e.type) {
    case BindingType::UniformBuffer:
      if (!uniforms_as_storage) {
        return e.has_dynamic_offset ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
      }
      // A uniform buffer treated as storage takes the storage types below, keeping its dynamic or
      // fixed offset.
      [[fallthrough]];
    case BindingType::StorageBuffer:
    case BindingType::ReadOnlyStorageBuffer:
      return e.has_dynamic_offset ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC : VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    case BindingType::SampledTexture: return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case BindingType::StorageTexture: return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    case BindingType::Sampler: return VK_DESCRIPTOR_TYPE_SAMPLER;
  }
  // Reached only by a value outside the enum, since each case above returns. The other enum
  // mappings here end the same way, so a new enumerator needs a case in each of them.
  ov_base::fatal("ov_gpu: unknown binding type");
}

// Separates bindings that take a buffer range from those that take a view or sampler. Only these
// may have a dynamic offset, and create_bind_group picks its branch by this test.
bool is_buffer_binding(BindingType type) {
  return type == BindingType::UniformBuffer || type == BindingType::StorageBuffer ||
         type == BindingType::ReadOnlyStorageBuffer;
}

VkCompareOp vk_compare(CompareFunction f) {
  switch (f) {
    case CompareFunction::Never: return VK_COMPARE_OP_NEVER;
    case CompareFunction::Less: return VK_COMPARE_OP_LESS;
    case CompareFunction::Equal: return VK_COMPARE_OP_EQUAL;
    case CompareFunction::LessEqual: return VK_COMPARE_OP_LESS_OR_EQUAL;
    case CompareFunction::Greater: return VK_COMPARE_OP_GREATER;
    case CompareFunction::NotEqual: return VK_COMPARE_OP_NOT_EQUAL;
    case CompareFunction::GreaterEqual: return VK_COMPARE_OP_GREATER_OR_EQUAL;
    case CompareFunction::Always: return VK_COMPARE_OP_ALWAYS;
  }
  ov_base::fatal("ov_gpu: unknown compare function");
}

// Wording for the error create_bind_group gives when a sampler doesn't fit its binding.
std::string_view sampler_kind(SamplerBindingType type) {
  switch (type) {
    case SamplerBindingType::Filtering: return "filtering";
    case SamplerBindingType::NonFiltering: return "non-filtering";
    case SamplerBindingType::Comparison: return "comparison";
  }
  ov_base::fatal("ov_gpu: unknown sampler binding type");
}

// Wording for error messages. UnfilterableFloat reads as plain "float" because that binding also
// accepts formats which do filter; only Float demands filtering.
std::string_view sample_kind(TextureSampleType type) {
  switch (type) {
    case TextureSampleType::Float: return "filterable float";
    case TextureSampleType::UnfilterableFloat: return "float";
    case TextureSampleType::Depth: return "depth";
    case TextureSampleType::Uint: return "unsigned integer";
    case TextureSampleType::Sint: return "signed integer";
  }
  ov_base::fatal("ov_gpu: unknown texture sample type");
}

// WebGPU's table of the sample types each format may be bound as: 32-bit floats do not filter, and depth is
// also read as an unfilterable float.
bool takes_sample_type(TextureSampleType type, TextureFormat format) {
  // Integer and 32-bit float formats are listed by name. A format not listed here, and not depth,
  // passes as filterable float, so a new integer or 32-bit float format has to be added to these
  // lines.
  const bool uint = format == TextureFormat::R32Uint;
  const bool sint = format == TextureFormat::Rg32Sint;
  const bool wide_float = format == TextureFormat::R32Float || format == TextureFormat::Rg32Float ||
                          format == TextureFormat::Rgba32Float;
  switch (type) {
    case TextureSampleType::Float: return !uint && !sint && !wide_float && !is_depth(format);
    // Takes ordinary floats, the 32-bit ones and depth alike. For example R32Float is refused as
    // Float but accepted here, and a depth format is accepted both here and as Depth.
    case TextureSampleType::UnfilterableFloat: return !uint && !sint;
    case TextureSampleType::Depth: return is_depth(format);
    case TextureSampleType::Uint: return uint;
    case TextureSampleType::Sint: return sint;
  }
  ov_base::fatal("ov_gpu: unknown texture sample type");
}

// The access bits go into the barrier for a storage texture, so they must cover what the layout
// lets the shader do; ReadWrite therefore sets both.
VkAccessFlags2 storage_access(StorageTextureAccess access) {
  switch (access) {
    case StorageTextureAccess::WriteOnly: return VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT;
    case StorageTextureAccess::ReadOnly: return VK_ACCESS_2_SHADER_STORAGE_READ_BIT;
    case StorageTextureAccess::ReadWrite: return VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT;
  }
  ov_base::fatal("ov_gpu: unknown storage texture access");
}

VkFormat vk_vertex_format(VertexFormat f) {
  switch (f) {
    case VertexFormat::Float32: return VK_FORMAT_R32_SFLOAT;
    case VertexFormat::Float32x2: return VK_FORMAT_R32G32_SFLOAT;
    case VertexFormat::Float32x3: return VK_FORMAT_R32G32B32_SFLOAT;
    case VertexFormat::Float32x4: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case VertexFormat::Uint32: return VK_FORMAT_R32_UINT;
    case VertexFormat::Unorm8x4: return VK_FORMAT_R8G8B8A8_UNORM;
    case VertexFormat::Snorm8x4: return VK_FORMAT_R8G8B8A8_SNORM;
    case VertexFormat::Uint8x4: return VK_FORMAT_R8G8B8A8_UINT;
    case VertexFormat::Unorm16x2: return VK_FORMAT_R16G16_UNORM;
    case VertexFormat::Unorm16x4: return VK_FORMAT_R16G16B16A16_UNORM;
    case VertexFormat::Snorm16x2: return VK_FORMAT_R16G16_SNORM;
    case VertexFormat::Uint16x4: return VK_FORMAT_R16G16B16A16_UINT;
    case VertexFormat::Uint32x2: return VK_FORMAT_R32G32_UINT;
    case VertexFormat::Uint32x4: return VK_FORMAT_R32G32B32A32_UINT;
  }
  ov_base::fatal("ov_gpu: unknown vertex format");
}

VkSamplerAddressMode vk_address(AddressMode m) {
  switch (m) {
    case AddressMode::ClampToEdge: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    case AddressMode::Repeat: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case AddressMode::MirrorRepeat: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
  }
  ov_base::fatal("ov_gpu: unknown address mode");
}

// Serves the magnification and minification filters only. The filter between mips has its own
// Vulkan enum and is chosen in create_sampler.
VkFilter vk_filter(FilterMode m) { return m == FilterMode::Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST; }

// One table serves both colour and alpha factors. In an alpha equation Vulkan reads the colour
// factors as their alpha part, so Src there means the source's alpha. The Constant factors read
// the blend constants, which create_render_pipeline leaves as dynamic state.
VkBlendFactor vk_blend_factor(BlendFactor f) {
  switch (f) {
    case BlendFactor::Zero: return VK_BLEND_FACTOR_ZERO;
    case BlendFactor::One: return VK_BLEND_FACTOR_ONE;
    case BlendFactor::Src: return VK_BLEND_FACTOR_SRC_COLOR;
    case BlendFactor::OneMinusSrc: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha: return VK_BLEND_FACTOR_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::Dst: return VK_BLEND_FACTOR_DST_COLOR;
    case BlendFactor::OneMinusDst: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case BlendFactor::DstAlpha: return VK_BLEND_FACTOR_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case BlendFactor::Constant: return VK_BLEND_FACTOR_CONSTANT_COLOR;
    case BlendFactor::OneMinusConstant: return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
  }
  ov_base::fatal("ov_gpu: unknown blend factor");
}

VkBlendOp vk_blend_op(BlendOperation op) {
  switch (op) {
    case BlendOperation::Add: return VK_BLEND_OP_ADD;
    case BlendOperation::Subtract: return VK_BLEND_OP_SUBTRACT;
    case BlendOperation::ReverseSubtract: return VK_BLEND_OP_REVERSE_SUBTRACT;
    case BlendOperation::Min: return VK_BLEND_OP_MIN;
    case BlendOperation::Max: return VK_BLEND_OP_MAX;
  }
  ov_base::fatal("ov_gpu: unknown blend operation");
}


}  // namespace

// --- Buffer -------------------------------------------------------------------------------------------

bool Buffer::valid() const { return impl_ && impl_->buffer != VK_NULL_HANDLE; }
// An empty handle reports zero. A buffer that passed its checks but got no memory still reports
// the size asked for, so use valid() to tell whether it can be used.
std::uint64_t Buffer::size() const { return impl_ ? impl_->size : 0; }
BufferUsage Buffer::usage() const { return impl_ ? impl_->usage : BufferUsage::None; }
// Returns a reference, so an empty handle needs a string that outlives the call; the static one
// provides it.
const std::string& Buffer::label() const {
  static const std::string kNone;
  return impl_ ? impl_->label : kNone;
}

// Checks the request, then queues it with the buffer's last submission. The buffer isn't readable
// on return: its state is Pending, and mapped_range refuses it until the state is Mapped. An empty
// or invalid buffer is ignored without an error.
void Buffer::map_async(MapMode mode, std::uint64_t offset, std::uint64_t size, std::function<void(MapStatus)> done) {
  if (!valid()) return;
  DeviceCore& core = *impl_->core;
  const BufferUsage needed = mode == MapMode::Read ? BufferUsage::MapRead : BufferUsage::MapWrite;
  std::string problem;
  // The offset must be a multiple of 8 and the size a multiple of 4: 8 with 12 bytes passes, 4
  // with 12 bytes doesn't. The state is tested last, so a second request on a Pending or Mapped
  // buffer is refused and leaves the first one as it was.
  if (!any(impl_->usage & needed)) {
    problem = mode == MapMode::Read ? "it has no MapRead usage" : "it has no MapWrite usage";
  } else if (!inside(offset, size, impl_->size) || offset % 8 != 0 || size % 4 != 0) {
    problem = fmt::format("range {}..{} is outside the buffer's {} bytes or unaligned", offset, offset + size,
                          impl_->size);
  } else if (impl_->map_state != internal::BufferImpl::MapState::Unmapped) {
    problem = "it is already mapped or being mapped";
  }
  if (!problem.empty()) {
    core.error(fmt::format("map_async of \"{}\": {}", impl_->label, problem));
    return;
  }
  std::lock_guard lock(core.mutex);
  impl_->map_state = internal::BufferImpl::MapState::Pending;
  impl_->map_offset = offset;
  impl_->map_size = size;
  // The entry shares ownership of the buffer, so the buffer outlives its request even if the
  // caller drops the handle.
  core.pending_maps.push_back({impl_, impl_->last_submission, std::move(done)});
}

// The offset counts from the start of the buffer, not from the start of the mapped range. With 64
// bytes mapped from 256, a call for 16 bytes at 272 is tested as 16 within 64 and succeeds.
// Failure gives an empty span.
std::span<std::byte> Buffer::mapped_range(std::uint64_t offset, std::uint64_t size) {
  if (!valid()) return {};
  // The comparison with map_offset has to come before the subtraction: the values are unsigned,
  // and a smaller offset would wrap round to a huge one.
  if (impl_->map_state != internal::BufferImpl::MapState::Mapped || offset < impl_->map_offset ||
      !inside(offset - impl_->map_offset, size, impl_->map_size)) {
    impl_->core->error(fmt::format("mapped_range of \"{}\": {}..{} is not mapped", impl_->label, offset, offset + size));
    return {};
  }
  // mapped_bytes points at byte 0 of the buffer, since its memory is bound at offset 0; that is
  // why map_offset isn't added or taken off here.
  return {impl_->mapped_bytes + offset, static_cast<std::size_t>(size)};
}

// Ends a mapping or cancels a pending one. On a buffer that is already unmapped it changes
// nothing.
void Buffer::unmap() {
  if (!valid()) return;
  std::lock_guard lock(impl_->core->mutex);
  // A pending map is cancelled by its callback running with an error at the next poll.
  if (impl_->map_state == internal::BufferImpl::MapState::Pending) {
    for (auto& m : impl_->core->pending_maps) {
      if (m.buffer == impl_) {
        // The callback is moved out before its entry is erased below and is queued rather than
        // called, because the core's mutex is held here. The caller therefore hears of the
        // cancellation after unmap has returned.
        auto done = std::move(m.done);
        impl_->core->ready_callbacks.push_back([done] {
          if (done) done(MapStatus::Error);
        });
      }
    }
    // Erasing waits until the loop is over, so that the loop never walks a container that is
    // changing under it.
    std::erase_if(impl_->core->pending_maps, [&](const internal::PendingMap& m) { return m.buffer == impl_; });
  }
  impl_->map_state = internal::BufferImpl::MapState::Unmapped;
}

// --- Textures ------------------------------------------------------------------------------------------

bool Texture::valid() const { return impl_ && impl_->image != VK_NULL_HANDLE; }
Extent3d Texture::size() const { return impl_ ? impl_->size : Extent3d{}; }
TextureFormat Texture::format() const { return impl_ ? impl_->format : TextureFormat::Undefined; }
std::uint32_t Texture::mip_level_count() const { return impl_ ? impl_->mips : 0; }
bool TextureView::valid() const { return impl_ && impl_->view != VK_NULL_HANDLE; }

// Fills in the descriptor's defaults, checks the result against the texture and makes the Vulkan
// view. Any failure returns an empty handle, where the Device methods return one that still has an
// implementation behind it.
TextureView Texture::create_view(const TextureViewDescriptor& d) const {
  if (!valid()) return {};
  internal::TextureImpl& t = *impl_;
  DeviceCore& core = *t.core;
  const TextureFormat format = d.format == TextureFormat::Undefined ? t.format : d.format;
  // A count of zero means all the mips from the base on: 5 mips with base 2 give 3. The min stops
  // the unsigned subtraction from wrapping, so base 7 gives 0 and is refused below.
  const std::uint32_t mips = d.mip_level_count == 0 ? t.mips - std::min(d.base_mip_level, t.mips) : d.mip_level_count;
  const std::uint32_t layers =
      d.array_layer_count == 0 ? t.layers() - std::min(d.base_array_layer, t.layers()) : d.array_layer_count;
  std::string problem;
  // Only the texture's own format or the one view format named at its creation may be used, as the
  // image was created to be viewed in just those.
  if (format != t.format && (!t.view_format || format != *t.view_format)) {
    problem = fmt::format("format {} is neither the texture's nor its view format", format_name(format));
  } else if (mips == 0 || !inside(d.base_mip_level, mips, t.mips)) {
    problem = fmt::format("mips {}..{} are outside the texture's {}", d.base_mip_level, d.base_mip_level + mips, t.mips);
  } else if (layers == 0 || !inside(d.base_array_layer, layers, t.layers())) {
    problem = fmt::format("layers {}..{} are outside the texture's {}", d.base_array_layer, d.base_array_layer + layers,
                          t.layers());
  } else if (d.dimension == TextureViewDimension::D2 && layers != 1) {
    problem = "a 2D view takes one layer";
  }
  if (!problem.empty()) {
    core.error(fmt::format("create_view of \"{}\": {}", t.label, problem));
    return {};
  }
  auto view = std::make_shared<internal::TextureViewImpl>();
  // The view shares ownership of its texture, so the image stays alive as long as any view of it
  // does.
  view->texture = impl_;
  view->label = d.label.empty() ? t.label : d.label;
  view->format = format;
  view->base_mip = d.base_mip_level;
  view->mips = mips;
  view->base_layer = d.base_array_layer;
  view->layers = layers;
  // Without a stated dimension, one layer gives a 2D view and more give an array. A one-layer
  // array view has to be asked for by name.
  const TextureViewDimension dimension = d.dimension.value_or(layers == 1 ? TextureViewDimension::D2
                                                                          : TextureViewDimension::D2Array);
  VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  info.image = t.image;
  info.viewType = dimension == TextureViewDimension::D2 ? VK_IMAGE_VIEW_TYPE_2D : VK_IMAGE_VIEW_TYPE_2D_ARRAY;
  info.format = internal::vk_format(format);
  info.subresourceRange = {t.aspect(), d.base_mip_level, mips, d.base_array_layer, layers};
  if (core.fns.CreateImageView(core.device, &info, nullptr, &view->view) != VK_SUCCESS) {
    core.error(fmt::format("create_view of \"{}\": vkCreateImageView failed", t.label));
    return {};
  }
  ++core.live_objects;
  return TextureView(std::move(view));
}

// The pool handle is stored only by a successful create_query_set, so a refused set is not valid
// even though it has an implementation.
bool QuerySet::valid() const { return impl_ && impl_->pool != VK_NULL_HANDLE; }
std::uint32_t QuerySet::count() const { return impl_ ? impl_->count : 0; }

// --- Device --------------------------------------------------------------------------------------------

Device::Device(std::shared_ptr<internal::DeviceOwner> owner) : owner_(std::move(owner)) {}
// Returns a reference to the owner's pointer, so the static empty pointer below lets an empty
// handle answer without a temporary.
const std::shared_ptr<DeviceCore>& Device::core() const {
  // An empty handle has no core: the raw access reads it as a device without Vulkan.
  static const std::shared_ptr<DeviceCore> kNone;
  return owner_ != nullptr ? owner_->core : kNone;
}
// Like the other methods that go straight through core(), this needs a device that isn't an empty
// handle.
Features Device::features() const { return core()->features; }
const Limits& Device::limits() const { return core()->limits; }
Queue Device::queue() const { return Queue(core()); }
// Only PollType::Wait asks the core to wait; any other type polls without waiting.
bool Device::poll(PollType type) const { return core()->poll(type == PollType::Wait); }
std::int64_t Device::live_objects() const { return core()->live_objects.load(); }

// The handler is replaced under the core's mutex, so the swap can't interleave with other code
// that holds it. A second call replaces the first handler.
void Device::set_uncaptured_error_handler(std::function<void(ErrorType, const std::string&)> handler) const {
  std::lock_guard lock(core()->mutex);
  core()->error_handler = std::move(handler);
}

void Device::set_device_lost_handler(std::function<void(DeviceLostReason, const std::string&)> handler) const {
  std::lock_guard lock(core()->mutex);
  core()->lost_handler = std::move(handler);
}

// Does nothing on a device that has already ended. Waiting for idle comes first, so no submitted
// work is still running on the GPU when the device is declared lost; the final poll doesn't wait,
// as nothing is left to wait for.
void Device::destroy() const {
  DeviceCore& c = *core();
  if (c.ended) return;
  c.fns.DeviceWaitIdle(c.device);
  c.lose(DeviceLostReason::Destroyed, "the device was destroyed");
  c.poll(false);
}

// Makes the buffer, its memory and its zeroed contents. The Vulkan handle is stored in the
// implementation only after memory is bound, so valid() can't be true for a buffer that is half
// made.
Buffer Device::create_buffer(const BufferDescriptor& d) const {
  DeviceCore& c = *core();
  std::string problem;
  // Map usages are narrow: MapRead combines only with CopyDst and MapWrite only with CopySrc, so
  // MapRead with Storage is refused. Mapping at creation needs no map usage at all, only a size
  // that is a multiple of 4.
  if (d.size == 0 || d.size > c.limits.max_buffer_size) {
    problem = fmt::format("size {} is outside 1..{}", d.size, c.limits.max_buffer_size);
  } else if (d.usage == BufferUsage::None) {
    problem = "no usage";
  } else if (any(d.usage & BufferUsage::MapRead) && any(d.usage & ~(BufferUsage::MapRead | BufferUsage::CopyDst))) {
    problem = "MapRead goes only with CopyDst";
  } else if (any(d.usage & BufferUsage::MapWrite) && any(d.usage & ~(BufferUsage::MapWrite | BufferUsage::CopySrc))) {
    problem = "MapWrite goes only with CopySrc";
  } else if (d.mapped_at_creation && d.size % 4 != 0) {
    problem = "a buffer mapped at creation has a size that is a multiple of 4";
  }
  if (!problem.empty()) {
    c.error(fmt::format("create_buffer \"{}\": {}", d.label, problem));
    // The refused buffer keeps its core and label but has no Vulkan buffer, so later calls can
    // still name it in an error.
    return Buffer(std::make_shared<internal::BufferImpl>(internal::BufferImpl{core(), d.label}));
  }
  auto b = std::make_shared<internal::BufferImpl>();
  b->core = core();
  b->label = d.label;
  b->size = d.size;
  b->usage = d.usage;
  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = d.size;
  info.usage = vk_buffer_usage(d.usage, c.uniforms_as_storage);
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  VkBuffer buffer = VK_NULL_HANDLE;
  if (c.fns.CreateBuffer(c.device, &info, nullptr, &buffer) != VK_SUCCESS) {
    c.error(fmt::format("create_buffer \"{}\": out of memory", d.label));
    return Buffer(std::move(b));
  }
  VkMemoryRequirements requirements;
  c.fns.GetBufferMemoryRequirements(c.device, buffer, &requirements);
  // Memory the CPU can reach is requested for both kinds of mapping. All other buffers are filled
  // and written through staged copies.
  const bool host = d.mapped_at_creation || any(d.usage & (BufferUsage::MapRead | BufferUsage::MapWrite));
  void* mapped = nullptr;
  b->memory = c.allocate(requirements, host, &mapped);
  // The buffer isn't owned by b yet, so it has to be destroyed by hand on this path.
  if (b->memory == VK_NULL_HANDLE) {
    c.fns.DestroyBuffer(c.device, buffer, nullptr);
    c.error(fmt::format("create_buffer \"{}\": out of memory", d.label));
    return Buffer(std::move(b));
  }
  c.fns.BindBufferMemory(c.device, buffer, b->memory, 0);
  b->buffer = buffer;
  b->mapped_bytes = static_cast<std::byte*>(mapped);
  // Host memory can be zeroed directly. It must happen before the buffer is returned, since a
  // caller may write to a buffer mapped at creation straight away.
  if (host) {
    std::memset(mapped, 0, d.size);
  } else {
    // Buffers start as zeros, as in WebGPU: a fill ahead of the next submission's command buffers.
    std::lock_guard lock(c.mutex);
    internal::EncoderState& staged = c.staged_locked();
    // Declares the coming write of the whole buffer to the staged encoder before the fill is
    // recorded, so that any barrier it needs comes ahead of the fill.
    staged.stage_buffer_write(c.fns, b, 0, d.size);
    c.fns.CmdFillBuffer(staged.commands, buffer, 0, VK_WHOLE_SIZE, 0);
  }
  // The whole buffer counts as mapped, so mapped_range works without map_async, while queue writes
  // are refused until unmap is called.
  if (d.mapped_at_creation) {
    b->map_state = internal::BufferImpl::MapState::Mapped;
    b->map_size = d.size;
  }
  // Counted only once everything has succeeded, as in the other create methods, so refused or
  // failed objects never enter the live count.
  ++c.live_objects;
  return Buffer(std::move(b));
}

// Checks run from the simplest to those that build on them: an undefined format and a zero size
// are caught before anything is derived from them, and only the first problem found is reported.
Texture Device::create_texture(const TextureDescriptor& d) const {
  DeviceCore& c = *core();
  const std::uint32_t largest = std::max(d.size.width, d.size.height);
  // A full mip chain has as many levels as the largest side has bits: 256 gives 32 - 23 = 9, for
  // 256 down to 1, and 300 gives 9 as well. Zero is handled apart because __builtin_clz is
  // undefined for it.
  const std::uint32_t max_mips = largest == 0 ? 0 : 32 - static_cast<std::uint32_t>(__builtin_clz(largest));
  std::string problem;
  if (d.format == TextureFormat::Undefined) {
    problem = "no format";
  } else if (d.usage == TextureUsage::None) {
    problem = "no usage";
  } else if (d.size.width == 0 || d.size.height == 0 || d.size.depth_or_array_layers == 0 ||
             largest > c.limits.max_texture_dimension_2d ||
             d.size.depth_or_array_layers > c.limits.max_texture_array_layers) {
    problem = fmt::format("size {} x {} x {} is outside the limits", d.size.width, d.size.height,
                          d.size.depth_or_array_layers);
  } else if (d.mip_level_count == 0 || d.mip_level_count > max_mips) {
    problem = fmt::format("{} mips, at most {}", d.mip_level_count, max_mips);
  } else if (d.sample_count != 1) {
    problem = "only one sample";
  } else if (d.view_format && *d.view_format != srgb_form(d.format) && *d.view_format != linear_form(d.format)) {
    problem = fmt::format("view format {} is not a form of {}", format_name(*d.view_format), format_name(d.format));
  } else if (const Features needed = required_format_feature(d.format); !has(c.features, needed)) {
    problem = fmt::format("format {} needs the device feature {}", format_name(d.format), feature_names(needed));
  } else if (const std::uint32_t side = block_side(d.format);
             side > 1 && (d.size.width % side != 0 || d.size.height % side != 0 ||
                          any(d.usage & (TextureUsage::RenderAttachment | TextureUsage::StorageBinding)))) {
    // Block-compressed formats have a side above 1. With 4x4 blocks a width of 10 is refused, as
    // 10 % 4 leaves 2, while 12 passes.
    problem = fmt::format("a {} texture is whole {}x{} blocks and is never rendered or stored to",
                          format_name(d.format), side, side);
  }
  // Made before the error test so that a refused texture still has its core and label, though no
  // image.
  auto t = std::make_shared<internal::TextureImpl>();
  t->core = core();
  t->label = d.label;
  if (!problem.empty()) {
    c.error(fmt::format("create_texture \"{}\": {}", d.label, problem));
    return Texture(std::move(t));
  }
  t->size = d.size;
  t->mips = d.mip_level_count;
  t->format = d.format;
  t->view_format = d.view_format;
  t->usage = d.usage;
  t->id = internal::new_texture_id();
  // One tracked state for each mip of each layer: 9 mips and 6 layers give 54. The first factor is
  // widened so that the product is computed in size_t.
  t->states.resize(std::size_t{d.mip_level_count} * d.size.depth_or_array_layers);
  VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  std::array<VkFormat, 2> formats{internal::vk_format(d.format), VK_FORMAT_UNDEFINED};
  VkImageFormatListCreateInfo list{VK_STRUCTURE_TYPE_IMAGE_FORMAT_LIST_CREATE_INFO};
  // Vulkan lets a view have another format only if the image is created as mutable; the list
  // narrows that to the two formats in use. Images whose view format equals their own skip both.
  // The list and the array are locals, so they must stay in scope until CreateImage.
  if (d.view_format && *d.view_format != d.format) {
    formats[1] = internal::vk_format(*d.view_format);
    list.viewFormatCount = 2;
    list.pViewFormats = formats.data();
    info.pNext = &list;
    info.flags = VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
  }
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = formats[0];
  info.extent = {d.size.width, d.size.height, 1};
  info.mipLevels = d.mip_level_count;
  info.arrayLayers = d.size.depth_or_array_layers;
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  info.usage = vk_texture_usage(d.usage, d.format);
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  // Contents and layout start undefined, so the first use has to move the image into a layout
  // before anything touches it.
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  VkImage image = VK_NULL_HANDLE;
  if (c.fns.CreateImage(c.device, &info, nullptr, &image) != VK_SUCCESS) {
    c.error(fmt::format("create_texture \"{}\": the format does not take this usage", d.label));
    return Texture(std::move(t));
  }
  VkMemoryRequirements requirements;
  c.fns.GetImageMemoryRequirements(c.device, image, &requirements);
  t->memory = c.allocate(requirements, false, nullptr);
  if (t->memory == VK_NULL_HANDLE) {
    c.fns.DestroyImage(c.device, image, nullptr);
    c.error(fmt::format("create_texture \"{}\": out of memory", d.label));
    return Texture(std::move(t));
  }
  c.fns.BindImageMemory(c.device, image, t->memory, 0);
  // Set last, after memory is bound, because valid() goes by this handle.
  t->image = image;
  ++c.live_objects;
  return Texture(std::move(t));
}

// Translates and checks the descriptor, and records what create_bind_group needs in order to match
// the sampler with a layout entry.
Sampler Device::create_sampler(const SamplerDescriptor& d) const {
  DeviceCore& c = *core();
  auto s = std::make_shared<internal::SamplerImpl>();
  s->core = core();
  VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  info.magFilter = vk_filter(d.mag_filter);
  info.minFilter = vk_filter(d.min_filter);
  info.mipmapMode = d.mipmap_filter == FilterMode::Linear ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
  info.addressModeU = vk_address(d.address_mode_u);
  info.addressModeV = vk_address(d.address_mode_v);
  info.addressModeW = vk_address(d.address_mode_w);
  // Anisotropy above 1 needs all three filters to be linear. This differs from s->filters below,
  // where a single linear filter is enough.
  const bool linear = d.mag_filter == FilterMode::Linear && d.min_filter == FilterMode::Linear &&
                      d.mipmap_filter == FilterMode::Linear;
  // The comparisons are negated so that NaN fails them too: NaN >= 0 is false, so its negation
  // refuses it, where a plain "< 0" would let it through.
  if (!(d.lod_min_clamp >= 0.0f) || !(d.lod_max_clamp >= d.lod_min_clamp) || d.max_anisotropy < 1 ||
      d.max_anisotropy > 16 || (d.max_anisotropy > 1 && !linear)) {
    c.error(fmt::format("create_sampler \"{}\": a level-of-detail range or anisotropy WebGPU refuses", d.label));
    return Sampler(std::move(s));
  }
  info.minLod = d.lod_min_clamp;
  info.maxLod = d.lod_max_clamp;
  // A device without anisotropic filtering still gets its sampler, with plain linear filtering and
  // no error.
  if (d.max_anisotropy > 1 && c.anisotropic) {
    info.anisotropyEnable = VK_TRUE;
    info.maxAnisotropy = static_cast<float>(d.max_anisotropy);
  }
  // These two flags are compared with the layout's sampler type when the sampler is bound, since a
  // Vulkan sampler handle can't be asked for them.
  s->compares = d.compare.has_value();
  s->filters = d.mag_filter == FilterMode::Linear || d.min_filter == FilterMode::Linear ||
               d.mipmap_filter == FilterMode::Linear;
  if (d.compare) {
    info.compareEnable = VK_TRUE;
    info.compareOp = vk_compare(*d.compare);
  }
  if (c.fns.CreateSampler(c.device, &info, nullptr, &s->sampler) != VK_SUCCESS) {
    c.error(fmt::format("create_sampler \"{}\": vkCreateSampler failed", d.label));
    return Sampler(std::move(s));
  }
  ++c.live_objects;
  return Sampler(std::move(s));
}

// Needs the TimestampQuery feature, because the pool made here holds timestamps only. The count is
// stored after the pool exists and has been reset.
QuerySet Device::create_query_set(const QuerySetDescriptor& d) const {
  DeviceCore& c = *core();
  auto q = std::make_shared<internal::QuerySetImpl>();
  q->core = core();
  q->label = d.label;
  if (!any(c.features & Features::TimestampQuery) || d.count == 0 || d.count > 4096) {
    c.error(fmt::format("create_query_set \"{}\": needs timestamp-query and 1..4096 queries", d.label));
    return QuerySet(std::move(q));
  }
  VkQueryPoolCreateInfo info{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
  info.queryType = VK_QUERY_TYPE_TIMESTAMP;
  info.queryCount = d.count;
  if (c.fns.CreateQueryPool(c.device, &info, nullptr, &q->pool) != VK_SUCCESS) {
    c.error(fmt::format("create_query_set \"{}\": vkCreateQueryPool failed", d.label));
    return QuerySet(std::move(q));
  }
  // Reset once on the host, so that a query never written is unavailable rather than undefined.
  c.fns.ResetQueryPool(c.device, q->pool, 0, d.count);
  q->count = d.count;
  ++c.live_objects;
  return QuerySet(std::move(q));
}

// Stores the text and compiles nothing, so it can't fail. Errors in the GLSL appear only when a
// pipeline is created from the module, which is also when the stage and entry are known.
ShaderModule Device::create_shader_module(std::string label, std::string glsl) const {
  return ShaderModule(std::make_shared<internal::ShaderModuleImpl>(internal::ShaderModuleImpl{std::move(label),
                                                                                              std::move(glsl)}));
}

// Keeps a sorted copy of the entries and makes the matching Vulkan layout, one descriptor to a
// binding.
BindGroupLayout Device::create_bind_group_layout(const BindGroupLayoutDescriptor& d) const {
  DeviceCore& c = *core();
  auto l = std::make_shared<internal::BindGroupLayoutImpl>();
  l->core = core();
  l->label = d.label;
  l->entries = d.entries;
  // Sorting brings duplicates side by side, so one look at the previous entry finds them: 3, 0, 3
  // becomes 0, 3, 3 and fails at the third. create_bind_group also depends on this order for its
  // dynamic offsets.
  std::sort(l->entries.begin(), l->entries.end(), [](auto& a, auto& b) { return a.binding < b.binding; });
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  for (std::size_t i = 0; i < l->entries.size(); ++i) {
    const BindGroupLayoutEntry& e = l->entries[i];
    if (i > 0 && l->entries[i - 1].binding == e.binding) {
      c.error(fmt::format("create_bind_group_layout \"{}\": binding {} twice", d.label, e.binding));
      return BindGroupLayout(std::move(l));
    }
    if (e.has_dynamic_offset && !is_buffer_binding(e.type)) {
      c.error(fmt::format("create_bind_group_layout \"{}\": binding {} has a dynamic offset but no buffer", d.label,
                          e.binding));
      return BindGroupLayout(std::move(l));
    }
    if (e.has_dynamic_offset) ++l->dynamic_count;
    bindings.push_back({e.binding, descriptor_type(e, c.uniforms_as_storage), 1, vk_stages(e.visibility), nullptr});
  }
  VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  info.bindingCount = static_cast<std::uint32_t>(bindings.size());
  info.pBindings = bindings.data();
  if (c.fns.CreateDescriptorSetLayout(c.device, &info, nullptr, &l->layout) != VK_SUCCESS) {
    c.error(fmt::format("create_bind_group_layout \"{}\": vkCreateDescriptorSetLayout failed", d.label));
    return BindGroupLayout(std::move(l));
  }
  ++c.live_objects;
  return BindGroupLayout(std::move(l));
}

// Matches each layout entry with a resource, checks it, and builds three things side by side: the
// descriptor write, the pool size and the BindingUse that records how the resource is accessed.
// Vulkan objects are made only once all entries have passed, so a refusal in the loop has nothing
// to free.
BindGroup Device::create_bind_group(const BindGroupDescriptor& d) const {
  DeviceCore& c = *core();
  auto g = std::make_shared<internal::BindGroupImpl>();
  g->core = core();
  g->label = d.label;
  const auto& layout = d.layout.impl();
  // Returns the group without a descriptor set. Every path through it must come before g->pool is
  // set or clean up its pool first.
  auto fail = [&](const std::string& problem) {
    c.error(fmt::format("create_bind_group \"{}\": {}", d.label, problem));
    return BindGroup(g);
  };
  if (!layout || layout->layout == VK_NULL_HANDLE) return fail("its layout is invalid");
  // Together with the lookup of each binding below, equal counts make the match one to one. For a
  // layout of 0 and 1, entries 0 and 0 pass this test but then fail because binding 1 is missing.
  if (d.entries.size() != layout->entries.size()) {
    return fail(fmt::format("{} entries for a layout of {}", d.entries.size(), layout->entries.size()));
  }
  g->layout = layout;
  // Sized in full before the loop because the descriptor writes hold pointers into both vectors;
  // growing them with push_back could move the elements and leave those pointers dangling.
  std::vector<VkDescriptorBufferInfo> buffer_infos(d.entries.size());
  std::vector<VkDescriptorImageInfo> image_infos(d.entries.size());
  std::vector<VkWriteDescriptorSet> writes;
  std::vector<VkDescriptorPoolSize> sizes;
  // Dynamic buffers take their offsets in binding order; the layout's entries are sorted by binding.
  std::vector<internal::BindingUse> dynamic_uses, other_uses;
  for (std::size_t i = 0; i < layout->entries.size(); ++i) {
    const BindGroupLayoutEntry& le = layout->entries[i];
    auto entry = std::find_if(d.entries.begin(), d.entries.end(), [&](auto& e) { return e.binding == le.binding; });
    if (entry == d.entries.end()) return fail(fmt::format("binding {} is missing", le.binding));
    VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    w.dstBinding = le.binding;
    w.descriptorCount = 1;
    w.descriptorType = descriptor_type(le, c.uniforms_as_storage);
    sizes.push_back({w.descriptorType, 1});
    internal::BindingUse use;
    const VkPipelineStageFlags2 stages = pipeline_stages(le.visibility);
    if (is_buffer_binding(le.type)) {
      const Buffer& buffer = entry->buffer;
      if (!buffer.valid()) return fail(fmt::format("binding {} has no valid buffer", le.binding));
      const bool uniform = le.type == BindingType::UniformBuffer;
      const BufferUsage needed = uniform ? BufferUsage::Uniform : BufferUsage::Storage;
      if (!any(buffer.usage() & needed)) {
        return fail(fmt::format("buffer \"{}\" has no {} usage", buffer.label(), uniform ? "Uniform" : "Storage"));
      }
      // Size zero means the rest of the buffer: 1024 bytes from offset 256 give 768. An offset
      // past the end gives 0 through the min and is then refused, rather than wrapping.
      const std::uint64_t size = entry->size == 0 ? buffer.size() - std::min(entry->offset, buffer.size()) : entry->size;
      const std::uint32_t alignment =
          uniform ? c.limits.min_uniform_buffer_offset_alignment : c.limits.min_storage_buffer_offset_alignment;
      const std::uint64_t max = uniform ? c.limits.max_uniform_buffer_binding_size : c.limits.max_storage_buffer_binding_size;
      // With an alignment of 256, offset 512 passes and 300 doesn't. The minimum binding size
      // comes from the layout entry, while alignment and the maximum come from the device limits
      // and differ between uniform and storage.
      if (size == 0 || !inside(entry->offset, size, buffer.size()) || entry->offset % alignment != 0 || size > max ||
          size < le.min_binding_size) {
        return fail(fmt::format("range {}..{} of \"{}\" is outside, unaligned or too large", entry->offset,
                                entry->offset + size, buffer.label()));
      }
      buffer_infos[i] = {buffer.impl()->buffer, entry->offset, size};
      w.pBufferInfo = &buffer_infos[i];
      use.buffer = buffer.impl();
      use.offset = entry->offset;
      use.size = size;
      use.dynamic = le.has_dynamic_offset;
      use.access = {stages,
                    uniform && !c.uniforms_as_storage ? VK_ACCESS_2_UNIFORM_READ_BIT
                    : le.type == BindingType::ReadOnlyStorageBuffer
                        ? VK_ACCESS_2_SHADER_STORAGE_READ_BIT
                        : VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT,
                    VK_IMAGE_LAYOUT_UNDEFINED};
    } else if (le.type == BindingType::Sampler) {
      if (!entry->sampler.impl() || entry->sampler.impl()->sampler == VK_NULL_HANDLE) {
        return fail(fmt::format("binding {} has no valid sampler", le.binding));
      }
      const internal::SamplerImpl& sampler = *entry->sampler.impl();
      // A comparison binding takes only a comparison sampler. A filtering binding takes any other
      // sampler, and a non-filtering one refuses a sampler with even one linear filter.
      const bool fits = le.sampler_type == SamplerBindingType::Comparison
                            ? sampler.compares
                            : !sampler.compares && (le.sampler_type == SamplerBindingType::Filtering || !sampler.filters);
      if (!fits) return fail(fmt::format("binding {} needs a {} sampler", le.binding, sampler_kind(le.sampler_type)));
      image_infos[i].sampler = sampler.sampler;
      w.pImageInfo = &image_infos[i];
      // Samplers need no barrier and so no BindingUse; this list is what keeps them alive as long
      // as the group.
      g->samplers.push_back(entry->sampler.impl());
    } else {
      const TextureView& view = entry->view;
      if (!view.valid()) return fail(fmt::format("binding {} has no valid texture view", le.binding));
      const auto& v = *view.impl();
      const bool storage = le.type == BindingType::StorageTexture;
      const TextureUsage needed = storage ? TextureUsage::StorageBinding : TextureUsage::TextureBinding;
      if (!any(v.texture->usage & needed)) {
        return fail(fmt::format("texture \"{}\" has no {} usage", v.texture->label,
                                storage ? "StorageBinding" : "TextureBinding"));
      }
      // Tested against the view's format, which may be the texture's other view format.
      if (!storage && !takes_sample_type(le.sample_type, v.format)) {
        return fail(fmt::format("view of \"{}\" in {} is not a {} texture", v.texture->label, format_name(v.format),
                                sample_kind(le.sample_type)));
      }
      // A storage binding must see exactly the layout's format and a single mip level. Sampled
      // views may span several mips.
      if (storage && (v.format != le.storage_format || v.mips != 1)) {
        return fail(fmt::format("view of \"{}\" is not one mip of {}", v.texture->label, format_name(le.storage_format)));
      }
      const bool array = v.layers > 1 || le.view_dimension == TextureViewDimension::D2Array;
      if (array != (le.view_dimension == TextureViewDimension::D2Array)) {
        return fail(fmt::format("view of \"{}\" has the wrong dimension", v.texture->label));
      }
      // Sampled depth takes the layout a read-only depth attachment has, so one pass may do both.
      const VkImageLayout image_layout = storage             ? VK_IMAGE_LAYOUT_GENERAL
                                         : is_depth(v.format) ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL
                                                              : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
      image_infos[i] = {VK_NULL_HANDLE, v.view, image_layout};
      w.pImageInfo = &image_infos[i];
      use.view = view.impl();
      use.access = {stages, storage ? storage_access(le.storage_access) : VK_ACCESS_2_SHADER_SAMPLED_READ_BIT,
                    image_layout};
    }
    writes.push_back(w);
    // use stays empty for a sampler, so it is skipped here. Buffers with a dynamic offset are
    // collected apart from everything else.
    if (use.buffer || use.view) (use.dynamic ? dynamic_uses : other_uses).push_back(std::move(use));
  }
  VkDescriptorPoolCreateInfo pool_info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  // Each group has a pool of its own with room for one set, so destroying the pool frees the set.
  // The sizes list may name a type more than once; Vulkan adds the counts up.
  pool_info.maxSets = 1;
  pool_info.poolSizeCount = static_cast<std::uint32_t>(sizes.size());
  pool_info.pPoolSizes = sizes.data();
  if (sizes.empty()) {
    // A pool needs one size at least, even for a group without bindings.
    sizes.push_back({VK_DESCRIPTOR_TYPE_SAMPLER, 1});
    pool_info.poolSizeCount = 1;
    pool_info.pPoolSizes = sizes.data();
  }
  VkDescriptorPool pool = VK_NULL_HANDLE;
  if (c.fns.CreateDescriptorPool(c.device, &pool_info, nullptr, &pool) != VK_SUCCESS) return fail("out of memory");
  VkDescriptorSetAllocateInfo alloc{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
  alloc.descriptorPool = pool;
  alloc.descriptorSetCount = 1;
  alloc.pSetLayouts = &layout->layout;
  if (c.fns.AllocateDescriptorSets(c.device, &alloc, &g->set) != VK_SUCCESS) {
    // g doesn't own the pool until the end, so it has to be destroyed here.
    c.fns.DestroyDescriptorPool(c.device, pool, nullptr);
    return fail("out of memory");
  }
  // The set exists only now, as its pool had to be sized by the loop that built the writes. The
  // writes must have it before the update below.
  for (VkWriteDescriptorSet& w : writes) w.dstSet = g->set;
  c.fns.UpdateDescriptorSets(c.device, static_cast<std::uint32_t>(writes.size()), writes.data(), 0, nullptr);
  g->pool = pool;
  // Dynamic uses come first and stay in binding order, so the dynamic offset at index n belongs to
  // uses[n]. Bindings 0 fixed, 1 dynamic and 2 dynamic are stored as 1, 2, 0.
  g->uses = std::move(dynamic_uses);
  for (auto& u : other_uses) g->uses.push_back(std::move(u));
  ++c.live_objects;
  return BindGroup(std::move(g));
}

// The position of a layout in the descriptor is its set number in the shaders. Sharing ownership
// of each group layout keeps them alive as long as the pipeline layout.
PipelineLayout Device::create_pipeline_layout(const PipelineLayoutDescriptor& d) const {
  DeviceCore& c = *core();
  auto l = std::make_shared<internal::PipelineLayoutImpl>();
  l->core = core();
  l->label = d.label;
  std::vector<VkDescriptorSetLayout> sets;
  for (const BindGroupLayout& g : d.bind_group_layouts) {
    if (!g.impl() || g.impl()->layout == VK_NULL_HANDLE) {
      c.error(fmt::format("create_pipeline_layout \"{}\": a bind group layout is invalid", d.label));
      return PipelineLayout(std::move(l));
    }
    sets.push_back(g.impl()->layout);
    l->groups.push_back(g.impl());
  }
  if (sets.size() > c.limits.max_bind_groups) {
    c.error(fmt::format("create_pipeline_layout \"{}\": {} bind groups, at most {}", d.label, sets.size(),
                        c.limits.max_bind_groups));
    return PipelineLayout(std::move(l));
  }
  VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  info.setLayoutCount = static_cast<std::uint32_t>(sets.size());
  info.pSetLayouts = sets.data();
  if (c.fns.CreatePipelineLayout(c.device, &info, nullptr, &l->layout) != VK_SUCCESS) {
    c.error(fmt::format("create_pipeline_layout \"{}\": vkCreatePipelineLayout failed", d.label));
    return PipelineLayout(std::move(l));
  }
  ++c.live_objects;
  return PipelineLayout(std::move(l));
}

namespace {

// A shader module of one stage, destroyed when it goes out of scope (pipelines keep their own code).
struct StageModule {
  const vk::DeviceFns* fns = nullptr;
  VkDevice device = VK_NULL_HANDLE;
  VkShaderModule module = VK_NULL_HANDLE;
  // Has to be written out, because declaring the deleted copy constructor below stops the compiler
  // from supplying a default one.
  StageModule() = default;
  // Two copies would destroy the same module twice. This also rules out moves, which is why
  // make_stage fills one in by reference.
  StageModule(const StageModule&) = delete;
  ~StageModule() {
    if (module != VK_NULL_HANDLE) fns->DestroyShaderModule(device, module, nullptr);
  }
};

// Compiles and makes the module of one stage; the compiler's or Vulkan's message on failure.
std::expected<void, std::string> make_stage(DeviceCore& c, const ShaderModule& module, ShaderStage stage,
                                            std::string_view entry, StageModule& out) {
  if (!module.impl()) return std::unexpected(std::string("no shader module"));
  // When uniform buffers are bound as storage, the shader text must declare them as storage too,
  // so the blocks are rewritten before compiling. This is the shader's side of the swap in
  // descriptor_type.
  auto spirv = c.uniforms_as_storage
                   ? internal::compile_stage(internal::uniform_blocks_as_storage(module.impl()->glsl), stage, entry)
                   : internal::compile_stage(module.impl()->glsl, stage, entry);
  if (!spirv) return std::unexpected(spirv.error());
  VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  // Vulkan wants the size in bytes, while the compiler returns 32-bit words: 250 words give 1000.
  info.codeSize = spirv->size() * 4;
  info.pCode = spirv->data();
  // Set before the call, so the destructor has what it needs as soon as a module exists.
  out.fns = &c.fns;
  out.device = c.device;
  if (c.fns.CreateShaderModule(c.device, &info, nullptr, &out.module) != VK_SUCCESS) {
    return std::unexpected(std::string("vkCreateShaderModule failed"));
  }
  return {};
}

// Everything a graphics pipeline is made from but its depth writes and test, in bytes: the shader text and
// entry, the layout (kept alive by the share) and the fixed-function state as Vulkan is given it.
std::string pipeline_key(const RenderPipelineDescriptor& d, bool has_fragment,
                         const VkPipelineVertexInputStateCreateInfo& vertex_input,
                         const VkPipelineInputAssemblyStateCreateInfo& assembly,
                         const VkPipelineRasterizationStateCreateInfo& raster,
                         std::span<const VkPipelineColorBlendAttachmentState> blends,
                         std::span<const VkFormat> color_formats) {
  std::string key;
  // Copies raw bytes, so it suits only values without padding or pointers: padding could make
  // equal states differ, and a pointer would compare by address.
  const auto add = [&key](const auto& value) {
    key.append(reinterpret_cast<const char*>(&value), sizeof(value));
  };
  const auto add_all = [&key](const auto* values, std::size_t count) {
    key.append(reinterpret_cast<const char*>(values), count * sizeof(*values));
  };
  // The layout goes in by address. A live share holds its layout, so no other layout can have that
  // address meanwhile; once the share is gone its entry no longer locks, and a reused address
  // finds nothing.
  add(d.layout.impl().get());
  add(has_fragment);
  add(d.depth_stencil.has_value());
  if (d.depth_stencil) add(d.depth_stencil->format);
  // Counts go in ahead of their arrays so that different splits of the same bytes can't give the
  // same key.
  add(vertex_input.vertexBindingDescriptionCount);
  add_all(vertex_input.pVertexBindingDescriptions, vertex_input.vertexBindingDescriptionCount);
  add(vertex_input.vertexAttributeDescriptionCount);
  add_all(vertex_input.pVertexAttributeDescriptions, vertex_input.vertexAttributeDescriptionCount);
  add(assembly.topology);
  add(raster.cullMode);
  add(raster.frontFace);
  add(raster.depthBiasEnable);
  add(raster.depthBiasConstantFactor);
  add(raster.depthBiasSlopeFactor);
  add(raster.depthBiasClamp);
  add(blends.size());
  add_all(blends.data(), blends.size());
  // Needs no count of its own, since there is one format for each blend state counted above.
  add_all(color_formats.data(), color_formats.size());
  // With the length in front, entry "ab" followed by text "c" differs from "a" followed by "bc".
  // The shader text comes last and so needs no length.
  add(d.entry.size());
  key += d.entry;
  key += d.module.impl()->glsl;
  return key;
}

// Returns null both for an unknown key and for one whose pipelines are all gone, as the map holds
// weak pointers. Locking under the mutex gives the caller ownership before a sweep can drop the
// entry.
std::shared_ptr<internal::GraphicsPipelineShare> find_pipeline(DeviceCore& c, const std::string& key) {
  std::lock_guard lock(c.pipelines_mutex);
  const auto found = c.pipelines.find(key);
  return found == c.pipelines.end() ? nullptr : found->second.lock();
}

// Kept by key; the entries of pipelines gone since are dropped whenever the map has doubled.
void keep_pipeline(DeviceCore& c, const std::string& key, const std::shared_ptr<internal::GraphicsPipelineShare>& share) {
  std::lock_guard lock(c.pipelines_mutex);
  // If two threads built the same pipeline at once, the later one replaces the entry; the earlier
  // stays alive through its own holders.
  c.pipelines[key] = share;
  if (c.pipelines.size() >= 2 * c.pipelines_swept) {
    std::erase_if(c.pipelines, [](const auto& entry) { return entry.second.expired(); });
    // The floor of 16 keeps a small map from being swept at nearly every insertion: 10 entries
    // left put the next sweep at 32, and 40 left put it at 80.
    c.pipelines_swept = std::max<std::size_t>(c.pipelines.size(), 16);
  }
}

}  // namespace

// Checks the descriptor, compiles the stages, fills in the Vulkan state and only then looks for an
// existing pipeline with the same key. A hit saves making the Vulkan pipeline but not compiling
// the shaders. The many state structs are locals that point at one another, so they must all live
// until the pipeline is created.
RenderPipeline Device::create_render_pipeline(const RenderPipelineDescriptor& d) const {
  DeviceCore& c = *core();
  auto p = std::make_shared<internal::RenderPipelineImpl>();
  p->core = core();
  p->label = d.label;
  auto fail = [&](const std::string& problem) {
    c.error(fmt::format("create_render_pipeline \"{}\": {}", d.label, problem));
    return RenderPipeline(p);
  };
  if (!d.layout.impl() || d.layout.impl()->layout == VK_NULL_HANDLE) return fail("its layout is invalid");
  if (d.targets.size() > c.limits.max_color_attachments) return fail("too many colour targets");
  if (d.buffers.size() > c.limits.max_vertex_buffers) return fail("too many vertex buffers");
  // Declared here so that both modules last until the pipeline is made and are destroyed on every
  // way out, early failures included.
  StageModule vertex, fragment;
  if (auto made = make_stage(c, d.module, ShaderStage::Vertex, d.entry, vertex); !made) return fail(made.error());
  // A pipeline without colour targets runs no fragment shader, even if the descriptor asks for
  // one, unless depth_fragment is set as well.
  const bool has_fragment = d.fragment && (!d.targets.empty() || d.depth_fragment);
  if (has_fragment) {
    if (auto made = make_stage(c, d.module, ShaderStage::Fragment, d.entry, fragment); !made) return fail(made.error());
  }
  std::vector<VkPipelineShaderStageCreateInfo> stages;
  // Vulkan is told "main" whatever d.entry says, so the code returned by compile_stage must have
  // an entry point of that name. The descriptor's entry matters only during compilation.
  stages.push_back({VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, nullptr, 0, VK_SHADER_STAGE_VERTEX_BIT,
                    vertex.module, "main", nullptr});
  if (has_fragment) {
    stages.push_back({VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, nullptr, 0, VK_SHADER_STAGE_FRAGMENT_BIT,
                      fragment.module, "main", nullptr});
  }
  std::vector<VkVertexInputBindingDescription> bindings;
  std::vector<VkVertexInputAttributeDescription> attributes;
  for (std::uint32_t i = 0; i < d.buffers.size(); ++i) {
    const VertexBufferLayout& b = d.buffers[i];
    // A stride of 20 passes and 18 is refused. The limit check also comes before the narrowing to
    // 32 bits below.
    if (b.array_stride > c.limits.max_vertex_buffer_array_stride || b.array_stride % 4 != 0) {
      return fail(fmt::format("vertex buffer {} has a stride of {}", i, b.array_stride));
    }
    // The index in the descriptor is the Vulkan binding slot, and the attributes below refer to
    // the same number.
    bindings.push_back({i, static_cast<std::uint32_t>(b.array_stride),
                        b.step_mode == VertexStepMode::Instance ? VK_VERTEX_INPUT_RATE_INSTANCE
                                                                : VK_VERTEX_INPUT_RATE_VERTEX});
    for (const VertexAttribute& a : b.attributes) {
      attributes.push_back({a.shader_location, i, vk_vertex_format(a.format), static_cast<std::uint32_t>(a.offset)});
    }
  }
  VkPipelineVertexInputStateCreateInfo vertex_input{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  vertex_input.vertexBindingDescriptionCount = static_cast<std::uint32_t>(bindings.size());
  vertex_input.pVertexBindingDescriptions = bindings.data();
  vertex_input.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size());
  vertex_input.pVertexAttributeDescriptions = attributes.data();
  VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  switch (d.topology) {
    case PrimitiveTopology::TriangleList: assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST; break;
    case PrimitiveTopology::TriangleStrip: assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP; break;
    case PrimitiveTopology::LineList: assembly.topology = VK_PRIMITIVE_TOPOLOGY_LINE_LIST; break;
    case PrimitiveTopology::PointList: assembly.topology = VK_PRIMITIVE_TOPOLOGY_POINT_LIST; break;
  }
  VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  // Only the counts are given, with no viewport or scissor values, because both are dynamic state.
  viewport.viewportCount = 1;
  viewport.scissorCount = 1;
  VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  raster.polygonMode = VK_POLYGON_MODE_FILL;
  raster.lineWidth = 1.0f;
  raster.cullMode = d.cull_mode == CullMode::None    ? VK_CULL_MODE_NONE
                    : d.cull_mode == CullMode::Front ? VK_CULL_MODE_FRONT_BIT
                                                     : VK_CULL_MODE_BACK_BIT;
  // The negative viewport height that makes y point up also mirrors the winding Vulkan sees, so WebGPU's
  // counter-clockwise is Vulkan's counter-clockwise here.
  raster.frontFace = d.front_face == FrontFace::Ccw ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE;
  VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  // One sample, matching create_texture, which accepts no other count.
  multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
  VkPipelineDepthStencilStateCreateInfo depth{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  if (d.depth_stencil) {
    depth.depthTestEnable = VK_TRUE;
    // This value and the compare operation are dynamic state, so the ones used in drawing are
    // those set at bind time. That is why they are copied into p and left out of the key.
    depth.depthWriteEnable = d.depth_stencil->depth_write_enabled ? VK_TRUE : VK_FALSE;
    depth.depthCompareOp = vk_compare(d.depth_stencil->depth_compare);
    p->depth_format = d.depth_stencil->format;
    p->depth_writes = d.depth_stencil->depth_write_enabled;
    p->depth_compare = depth.depthCompareOp;
    // A bias clamp alone doesn't turn the bias on. With bias off its fields stay zero, so
    // pipelines that differ only in an unused clamp get the same key.
    if (d.depth_stencil->depth_bias != 0 || d.depth_stencil->depth_bias_slope_scale != 0.0f) {
      raster.depthBiasEnable = VK_TRUE;
      raster.depthBiasConstantFactor = static_cast<float>(d.depth_stencil->depth_bias);
      raster.depthBiasSlopeFactor = d.depth_stencil->depth_bias_slope_scale;
      raster.depthBiasClamp = d.depth_stencil->depth_bias_clamp;
    }
  }
  std::vector<VkPipelineColorBlendAttachmentState> blends;
  std::vector<VkFormat> color_formats;
  for (const ColorTargetState& t : d.targets) {
    VkPipelineColorBlendAttachmentState b{};
    b.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT |
                       VK_COLOR_COMPONENT_A_BIT;
    // The cast needs write_mask to have Vulkan's bit values: red 1, green 2, blue 4, alpha 8.
    b.colorWriteMask = static_cast<VkColorComponentFlags>(t.write_mask);
    // An explicit blend state wins over the alpha_blend shorthand, and with neither the target is
    // overwritten.
    if (t.blend) {
      b.blendEnable = VK_TRUE;
      b.srcColorBlendFactor = vk_blend_factor(t.blend->color.src_factor);
      b.dstColorBlendFactor = vk_blend_factor(t.blend->color.dst_factor);
      b.colorBlendOp = vk_blend_op(t.blend->color.operation);
      b.srcAlphaBlendFactor = vk_blend_factor(t.blend->alpha.src_factor);
      b.dstAlphaBlendFactor = vk_blend_factor(t.blend->alpha.dst_factor);
      b.alphaBlendOp = vk_blend_op(t.blend->alpha.operation);
    } else if (t.alpha_blend) {
      b.blendEnable = VK_TRUE;
      // Ordinary "over" blending for colour that isn't premultiplied: a source alpha of 0.25 gives
      // 0.25 of the source plus 0.75 of what is there. Alpha uses factor one instead, so over an
      // opaque target it stays 0.25 + 0.75 = 1.
      b.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
      b.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
      b.colorBlendOp = VK_BLEND_OP_ADD;
      b.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
      b.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
      b.alphaBlendOp = VK_BLEND_OP_ADD;
    }
    blends.push_back(b);
    color_formats.push_back(internal::vk_format(t.format));
    p->color_formats.push_back(t.format);
  }
  VkPipelineColorBlendStateCreateInfo blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  blend.attachmentCount = static_cast<std::uint32_t>(blends.size());
  blend.pAttachments = blends.data();
  // Depth writes and the depth test are set at each bind (see `GraphicsPipelineShare`).
  const std::array<VkDynamicState, 5> dynamic_states{VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                                     VK_DYNAMIC_STATE_BLEND_CONSTANTS,
                                                     VK_DYNAMIC_STATE_DEPTH_WRITE_ENABLE,
                                                     VK_DYNAMIC_STATE_DEPTH_COMPARE_OP};
  VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  // Without a depth state only the first three are declared, so the two depth entries must stay at
  // the end of the array.
  dynamic.dynamicStateCount = static_cast<std::uint32_t>(d.depth_stencil ? 5 : 3);
  dynamic.pDynamicStates = dynamic_states.data();
  VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
  rendering.colorAttachmentCount = static_cast<std::uint32_t>(color_formats.size());
  rendering.pColorAttachmentFormats = color_formats.data();
  rendering.depthAttachmentFormat = d.depth_stencil ? internal::vk_format(d.depth_stencil->format) : VK_FORMAT_UNDEFINED;
  VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  // The attachment formats are chained in here, in place of a render pass, for use with dynamic
  // rendering. An undefined depth format means there is no depth attachment.
  info.pNext = &rendering;
  info.stageCount = static_cast<std::uint32_t>(stages.size());
  info.pStages = stages.data();
  info.pVertexInputState = &vertex_input;
  info.pInputAssemblyState = &assembly;
  info.pViewportState = &viewport;
  info.pRasterizationState = &raster;
  info.pMultisampleState = &multisample;
  info.pDepthStencilState = &depth;
  info.pColorBlendState = &blend;
  info.pDynamicState = &dynamic;
  info.layout = d.layout.impl()->layout;
  const std::string key = pipeline_key(d, has_fragment, vertex_input, assembly, raster, blends, color_formats);
  // The shared object is looked up only now, because the key needs the finished vertex, raster and
  // blend state.
  p->share = find_pipeline(c, key);
  if (!p->share) {
    auto share = std::make_shared<internal::GraphicsPipelineShare>();
    share->core = core();
    // Holding the layout here is what makes its address usable in the key.
    share->layout = d.layout.impl();
    if (c.fns.CreateGraphicsPipelines(c.device, VK_NULL_HANDLE, 1, &info, nullptr, &share->pipeline) != VK_SUCCESS) {
      share->pipeline = VK_NULL_HANDLE;
      return fail("vkCreateGraphicsPipelines failed");
    }
    // Stored only after success, so a failed creation is tried again the next time.
    keep_pipeline(c, key, share);
    p->share = std::move(share);
  }
  // A plain copy of the handle; ownership stays with the share, which p must hold for as long as
  // it uses this.
  p->pipeline = p->share->pipeline;
  p->layout = d.layout.impl();
  p->vertex_buffers = static_cast<std::uint32_t>(d.buffers.size());
  ++c.live_objects;
  return RenderPipeline(std::move(p));
}

// Unlike render pipelines these aren't shared by key: each call compiles the shader and makes a
// Vulkan pipeline that p holds directly.
ComputePipeline Device::create_compute_pipeline(const ComputePipelineDescriptor& d) const {
  DeviceCore& c = *core();
  auto p = std::make_shared<internal::ComputePipelineImpl>();
  p->core = core();
  p->label = d.label;
  auto fail = [&](const std::string& problem) {
    c.error(fmt::format("create_compute_pipeline \"{}\": {}", d.label, problem));
    return ComputePipeline(p);
  };
  if (!d.layout.impl() || d.layout.impl()->layout == VK_NULL_HANDLE) return fail("its layout is invalid");
  StageModule compute;
  if (auto made = make_stage(c, d.module, ShaderStage::Compute, d.entry, compute); !made) return fail(made.error());
  VkComputePipelineCreateInfo info{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
  info.stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, nullptr, 0, VK_SHADER_STAGE_COMPUTE_BIT,
                compute.module, "main", nullptr};
  info.layout = d.layout.impl()->layout;
  if (c.fns.CreateComputePipelines(c.device, VK_NULL_HANDLE, 1, &info, nullptr, &p->pipeline) != VK_SUCCESS) {
    // Vulkan may have written to the handle, so it is cleared to mark the returned pipeline as
    // having none.
    p->pipeline = VK_NULL_HANDLE;
    return fail("vkCreateComputePipelines failed");
  }
  p->layout = d.layout.impl();
  ++c.live_objects;
  return ComputePipeline(std::move(p));
}

// --- Queue ---------------------------------------------------------------------------------------------

float Queue::timestamp_period() const { return core_->timestamp_period; }

// Capturing by reference is enough here, since the copy runs before write_buffer_with returns.
void Queue::write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::byte> data) const {
  write_buffer_with(buffer, offset, data.size(),
                    [&](std::span<std::byte> staged) { std::memcpy(staged.data(), data.data(), data.size()); });
}

// Lets the caller produce the bytes straight in staging memory, then records a copy into the
// buffer. The GPU sees the data once the staged commands are submitted. On an ended device or an
// invalid buffer the call is dropped without an error, and fill never runs.
void Queue::write_buffer_with(const Buffer& buffer, std::uint64_t offset, std::uint64_t size,
                              const std::function<void(std::span<std::byte>)>& fill) const {
  if (core_->ended || !buffer.valid()) return;
  const auto& b = *buffer.impl();
  std::string problem;
  // Offset and size must both be multiples of 4, and a mapped or map-pending buffer is refused. A
  // size of zero is checked like any other and then returns before fill is called.
  if (!any(b.usage & BufferUsage::CopyDst)) {
    problem = "it has no CopyDst usage";
  } else if (!inside(offset, size, b.size) || offset % 4 != 0 || size % 4 != 0) {
    problem = fmt::format("range {}..{} is outside the buffer's {} bytes or unaligned", offset, offset + size, b.size);
  } else if (b.map_state != internal::BufferImpl::MapState::Unmapped) {
    problem = "it is mapped";
  }
  if (!problem.empty()) {
    core_->error(fmt::format("write_buffer to \"{}\": {}", b.label, problem));
    return;
  }
  if (size == 0) return;
  std::lock_guard lock(core_->mutex);
  internal::StagingBlock& block = core_->staging_locked(size);
  // Runs with the core's mutex held, and block.used hasn't moved yet, so fill must not call back
  // into the queue. It has exactly size bytes to write.
  fill(std::span<std::byte>(block.bytes + block.used, size));
  internal::EncoderState& staged = core_->staged_locked();
  // Takes the start and the end of the range, not its start and length. It comes before the copy
  // so that any barrier is recorded first.
  staged.stage_buffer_write(core_->fns, buffer.impl(), offset, offset + size);
  const VkBufferCopy region{block.used, offset, size};
  core_->fns.CmdCopyBuffer(staged.commands, block.buffer, b.buffer, 1, &region);
  // Rounds the used space up to a multiple of 16: 20 bytes take 32, and 16 take 16. That keeps the
  // next write's start aligned, which texture copies need because Vulkan wants their buffer offset
  // to be a multiple of the block size.
  block.used += (size + 15) & ~std::uint64_t{15};
}

// Repacks the caller's rows tightly into staging memory and records a copy into one mip level.
// origin_z and depth_or_array_layers select array layers, as the images are two-dimensional.
void Queue::write_texture(const TexelCopyTextureInfo& destination, std::span<const std::byte> data,
                          const TexelCopyBufferLayout& layout, Extent3d size) const {
  const Texture& texture = destination.texture;
  if (core_->ended || !texture.valid()) return;
  const auto& t = *texture.impl();
  const internal::BlockRegion blocks = internal::block_region(t, destination.mip_level, destination.origin_x,
                                                              destination.origin_y, destination.origin_z, size);
  const std::uint64_t row = blocks.row_bytes;
  const std::uint32_t rows_per_image = layout.rows_per_image == 0 ? blocks.block_rows : layout.rows_per_image;
  // Counts up to the last byte read, so the final row needs only its own bytes and not a full
  // stride. For 100 x 50 texels of 4 bytes in 2 layers, with 512 bytes per row and 64 rows per
  // image: 64 * 512 + 49 * 512 + 400 = 58256. Empty sizes give 0 first, since subtracting 1 from
  // them would wrap.
  const std::uint64_t needed =
      size.width == 0 || size.height == 0 || size.depth_or_array_layers == 0
          ? 0
          : layout.offset + (std::uint64_t{size.depth_or_array_layers} - 1) * rows_per_image * layout.bytes_per_row +
                (std::uint64_t{blocks.block_rows} - 1) * layout.bytes_per_row + row;
  std::string problem;
  if (!any(t.usage & TextureUsage::CopyDst)) {
    problem = "it has no CopyDst usage";
  } else if (!blocks.problem.empty()) {
    problem = blocks.problem;
  } else if (is_depth(t.format)) {
    // Bytes per row may exceed the row but not fall short of it, and likewise for rows per image.
    problem = "depth textures take no writes";
  } else if (layout.bytes_per_row < row || rows_per_image < blocks.block_rows || needed > data.size()) {
    problem = fmt::format("{} bytes do not hold the region", data.size());
  }
  if (!problem.empty()) {
    core_->error(fmt::format("write_texture to \"{}\": {}", t.label, problem));
    return;
  }
  if (needed == 0) return;
  std::lock_guard lock(core_->mutex);
  // The staging copy leaves out the caller's padding, so the example above takes 400 * 50 * 2 =
  // 40000 bytes.
  const std::uint64_t tight = row * blocks.block_rows * size.depth_or_array_layers;
  internal::StagingBlock& block = core_->staging_locked(tight);
  std::byte* out = block.bytes + block.used;
  for (std::uint32_t z = 0; z < size.depth_or_array_layers; ++z) {
    for (std::uint32_t y = 0; y < blocks.block_rows; ++y) {
      // Reads by the caller's strides and writes by the tight ones. In the same example, layer 1,
      // row 2 is read from (64 + 2) * 512 = 33792 and written to (50 + 2) * 400 = 20800.
      const std::uint64_t from = layout.offset + (std::uint64_t{z} * rows_per_image + y) * layout.bytes_per_row;
      std::memcpy(out + (std::uint64_t{z} * blocks.block_rows + y) * row, data.data() + from, row);
    }
  }
  internal::EncoderState& staged = core_->staged_locked();
  // The copy needs the target layers in the transfer-destination layout. The tracker collects the
  // barriers for that, and they must be emitted before the copy is recorded.
  staged.tracker.use_texture(texture.impl().get(), destination.mip_level, 1, destination.origin_z,
                             size.depth_or_array_layers,
                             {VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
                              VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL},
                             staged.barriers);
  staged.barriers.emit(core_->fns, staged.commands);
  // Row length and image height stay zero, which tells Vulkan that the data is tightly packed, as
  // the loop above left it.
  VkBufferImageCopy region{};
  region.bufferOffset = block.used;
  region.imageSubresource = {t.aspect(), destination.mip_level, destination.origin_z, size.depth_or_array_layers};
  // Depth is 0 here because the layer is already chosen by the subresource.
  region.imageOffset = {static_cast<std::int32_t>(destination.origin_x), static_cast<std::int32_t>(destination.origin_y),
                        0};
  region.imageExtent = blocks.extent;
  core_->fns.CmdCopyBufferToImage(staged.commands, block.buffer, t.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                                  &region);
  block.used += (tight + 15) & ~std::uint64_t{15};
  // Keeps the texture alive with the staged commands, even if the caller drops its handle before
  // they have run.
  staged.keep.push_back(texture.impl());
}

// Only unwraps the command buffers and hands them to the core in the order given.
SubmissionIndex Queue::submit(std::vector<CommandBuffer> command_buffers) const {
  std::vector<std::shared_ptr<internal::CommandBufferImpl>> impls;
  impls.reserve(command_buffers.size());
  for (CommandBuffer& b : command_buffers) impls.push_back(b.impl());
  return core_->submit(std::move(impls));
}

// With nothing in flight the callback is queued as ready; it isn't called from here. Otherwise it
// hangs on the newest submission, so it is tied to the last work submitted before this call.
void Queue::on_submitted_work_done(std::function<void()> done) const {
  std::lock_guard lock(core_->mutex);
  if (core_->in_flight.empty()) {
    core_->ready_callbacks.push_back(std::move(done));
  } else {
    core_->in_flight.back().on_done.push_back(std::move(done));
  }
}

}  // namespace ov_gpu
