// This file defines the private records behind the GPU layer's handles: the device core that every object
// shares (dispatch table, queue, submissions in flight, staged writes, handlers), and one record per kind
// of object. Handles are shared pointers to these records; a submission holds pointers to every record its
// command buffers used, so a record (and its Vulkan object) outlives its last submission.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_gpu/internal/tracker.hpp"
#include "ov_gpu/types.hpp"
#include "ov_gpu/vulkan.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ov_gpu::internal {

struct EncoderState;

// A Vulkan instance and its functions; owned ones are destroyed with the record.
struct InstanceCore {
  vk::Entry entry;
  vk::InstanceFns fns{};
  VkInstance instance = VK_NULL_HANDLE;
  std::uint32_t api_version = 0;
  std::vector<std::string> extensions;
  bool owned = true;
  std::function<void()> before_destroy;
  ~InstanceCore();
};

// A physical device of an instance, with what the GPU layer read of it.
struct AdapterImpl {
  std::shared_ptr<InstanceCore> instance;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  std::uint32_t queue_family = 0;
  AdapterInfo info;
  Features features = Features::None;
  Limits limits;
  float timestamp_period = 1.0f;
  bool has_swapchain = false;
  bool has_mutable_swapchain = false;  // VK_KHR_swapchain_mutable_format
};

// A staging block for queue writes: host-visible and mapped, reused once its submission has finished.
struct StagingBlock {
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  std::byte* bytes = nullptr;
  std::uint64_t size = 0;
  std::uint64_t used = 0;
};

// One queue submission in flight.
struct Submission {
  std::uint64_t value = 0;  // the timeline value it signals
  std::vector<VkCommandPool> pools;
  std::vector<StagingBlock> staging;
  std::vector<std::shared_ptr<void>> keep;  // every record its command buffers used
  std::vector<std::function<void()>> on_done;
};

struct PendingMap {
  std::shared_ptr<BufferImpl> buffer;
  std::uint64_t after = 0;  // the submission value that must have finished
  std::function<void(MapStatus)> done;
};

struct GraphicsPipelineShare;

struct DeviceCore {
  std::shared_ptr<InstanceCore> instance;
  vk::DeviceFns fns{};
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  std::uint32_t queue_family = 0;
  VkPhysicalDeviceMemoryProperties memory{};
  Features features = Features::None;
  Limits limits;
  float timestamp_period = 1.0f;
  // Whether samplers asking for anisotropy get it (see `Device::create_sampler`).
  bool anisotropic = false;
  // Whether uniform buffers are bound as read-only storage buffers and their shaders' blocks declared so
  // (see `create_device`).
  bool uniforms_as_storage = false;
  VkSemaphore timeline = VK_NULL_HANDLE;
  std::vector<std::string> device_extensions;  // enabled at creation

  std::atomic<bool> ended{false};  // lost or destroyed: every later operation is dropped
  std::atomic<std::int64_t> live_objects{0};

  std::mutex mutex;  // guards the members below and the queue
  std::uint64_t submitted = 0;  // the timeline value of the last submission
  std::uint64_t completed = 0;
  std::deque<Submission> in_flight;
  std::vector<VkCommandPool> free_pools;
  std::unordered_map<VkCommandPool, VkCommandBuffer> pool_buffers;  // each pool's one command buffer
  std::shared_ptr<EncoderState> staged;  // queue writes since the last submission; null when none
  std::vector<StagingBlock> staging_free;
  std::vector<StagingBlock> staging_used;  // filled since the last submission
  std::vector<PendingMap> pending_maps;
  std::vector<std::function<void()>> ready_callbacks;  // run at the next poll
  // Binary semaphores of acquired surface images: the next submission waits for them before any command.
  std::vector<VkSemaphore> next_waits;
  std::function<void(ErrorType, const std::string&)> error_handler;
  std::function<void(DeviceLostReason, const std::string&)> lost_handler;
  bool lost_reported = false;

  // The graphics pipelines alive, by everything they were made from but the depth writes and test.
  std::mutex pipelines_mutex;
  std::map<std::string, std::weak_ptr<GraphicsPipelineShare>> pipelines;
  std::size_t pipelines_swept = 16;  // the map's size after its last sweep

  DeviceCore() = default;
  DeviceCore(const DeviceCore&) = delete;
  ~DeviceCore();

  // Raises one uncaptured error. Must be called without the lock held.
  void error(const std::string& message);
  // Marks the device ended and runs the lost handler, the first time only. Without the lock held.
  void lose(DeviceLostReason reason, const std::string& message);
  std::optional<std::uint32_t> memory_type(std::uint32_t bits, VkMemoryPropertyFlags wanted) const;
  // Memory for `requirements`, host-visible (and mapped into `mapped`) when asked.
  VkDeviceMemory allocate(const VkMemoryRequirements& requirements, bool host_visible, void** mapped);
  // A command pool (from the free list, under the lock) and a primary command buffer begun in it.
  std::pair<VkCommandPool, VkCommandBuffer> begin_commands_locked();
  // Space for `size` bytes of queue-write data, under the lock.
  StagingBlock& staging_locked(std::uint64_t size);
  // The encoder of staged queue writes, made when needed, under the lock.
  EncoderState& staged_locked();
  bool poll(bool wait);
  std::uint64_t submit(std::vector<std::shared_ptr<CommandBufferImpl>> buffers);
};

// The user's device handle: dropping the last one ends the device ("Destroyed").
struct DeviceOwner {
  std::shared_ptr<DeviceCore> core;
  DeviceOwner() = default;
  DeviceOwner(const DeviceOwner&) = delete;
  ~DeviceOwner();
};

struct BufferImpl {
  std::shared_ptr<DeviceCore> core;
  std::string label;
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  std::byte* mapped_bytes = nullptr;  // persistent mapping of host-visible buffers
  std::uint64_t size = 0;
  BufferUsage usage = BufferUsage::None;
  enum class MapState : std::uint8_t { Unmapped, Pending, Mapped } map_state = MapState::Unmapped;
  std::uint64_t map_offset = 0, map_size = 0;
  // Guarded by the core's lock:
  Access state;
  std::uint64_t last_submission = 0;
  ~BufferImpl();
};

struct TextureImpl {
  std::shared_ptr<DeviceCore> core;
  std::string label;
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  Extent3d size;
  std::uint32_t mips = 1;
  TextureFormat format = TextureFormat::Undefined;
  std::optional<TextureFormat> view_format;
  TextureUsage usage = TextureUsage::None;
  std::uint64_t id = 0;  // unique per process, for the trackers' keys
  // Guarded by the core's lock: the state of each mip and layer, index mip * layers + layer.
  std::vector<Access> states;
  // Set for a swapchain image: the swapchain owns the image, and this keeps the swapchain alive.
  std::shared_ptr<void> swapchain;
  VkImageAspectFlags aspect() const;
  std::uint32_t layers() const { return size.depth_or_array_layers; }
  ~TextureImpl();
};

struct TextureViewImpl {
  std::shared_ptr<TextureImpl> texture;
  std::string label;
  VkImageView view = VK_NULL_HANDLE;
  TextureFormat format = TextureFormat::Undefined;
  std::uint32_t base_mip = 0, mips = 1, base_layer = 0, layers = 1;
  ~TextureViewImpl();
};

struct SamplerImpl {
  std::shared_ptr<DeviceCore> core;
  VkSampler sampler = VK_NULL_HANDLE;
  bool compares = false;
  bool filters = false;  // some filter is linear
  ~SamplerImpl();
};

struct QuerySetImpl {
  std::shared_ptr<DeviceCore> core;
  std::string label;
  VkQueryPool pool = VK_NULL_HANDLE;
  std::uint32_t count = 0;
  ~QuerySetImpl();
};

struct ShaderModuleImpl {
  std::string label;
  std::string glsl;
};

struct BindGroupLayoutImpl {
  std::shared_ptr<DeviceCore> core;
  std::string label;
  VkDescriptorSetLayout layout = VK_NULL_HANDLE;
  std::vector<BindGroupLayoutEntry> entries;
  std::uint32_t dynamic_count = 0;
  ~BindGroupLayoutImpl();
};

// What one resource of a bind group is used for.
struct BindingUse {
  std::shared_ptr<BufferImpl> buffer;
  std::shared_ptr<TextureViewImpl> view;
  Access access;
  std::uint64_t offset = 0, size = 0;  // buffers: the bound range before any dynamic offset
  bool dynamic = false;
};

struct BindGroupImpl {
  std::shared_ptr<DeviceCore> core;
  std::string label;
  std::shared_ptr<BindGroupLayoutImpl> layout;
  VkDescriptorPool pool = VK_NULL_HANDLE;
  VkDescriptorSet set = VK_NULL_HANDLE;
  std::vector<BindingUse> uses;  // dynamic buffers in binding order first among the dynamic ones
  std::vector<std::shared_ptr<SamplerImpl>> samplers;
  ~BindGroupImpl();
};

struct PipelineLayoutImpl {
  std::shared_ptr<DeviceCore> core;
  std::string label;
  VkPipelineLayout layout = VK_NULL_HANDLE;
  std::vector<std::shared_ptr<BindGroupLayoutImpl>> groups;
  ~PipelineLayoutImpl();
};

// A Vulkan graphics pipeline shared by the render pipelines that differ only in their depth writes and depth
// test, which are set at each bind: a pass's colour pipeline and the one drawing on its depth prepass compile
// once. Destroyed with the last of them.
struct GraphicsPipelineShare {
  std::shared_ptr<DeviceCore> core;
  std::shared_ptr<PipelineLayoutImpl> layout;  // the key names the layout: it stays while the pipeline does
  VkPipeline pipeline = VK_NULL_HANDLE;
  ~GraphicsPipelineShare();
};

struct RenderPipelineImpl {
  std::shared_ptr<DeviceCore> core;
  std::string label;
  std::shared_ptr<PipelineLayoutImpl> layout;
  std::shared_ptr<GraphicsPipelineShare> share;
  VkPipeline pipeline = VK_NULL_HANDLE;  // the share's
  std::uint32_t vertex_buffers = 0;
  std::vector<TextureFormat> color_formats;
  std::optional<TextureFormat> depth_format;
  bool depth_writes = false;
  VkCompareOp depth_compare = VK_COMPARE_OP_ALWAYS;
  ~RenderPipelineImpl();
};

struct ComputePipelineImpl {
  std::shared_ptr<DeviceCore> core;
  std::string label;
  std::shared_ptr<PipelineLayoutImpl> layout;
  VkPipeline pipeline = VK_NULL_HANDLE;
  ~ComputePipelineImpl();
};

// The recording side of a command encoder (also used for the queue's staged writes).
struct EncoderState {
  std::shared_ptr<DeviceCore> core;
  std::string label;
  VkCommandPool pool = VK_NULL_HANDLE;
  VkCommandBuffer commands = VK_NULL_HANDLE;
  Tracker tracker;
  Barriers barriers;
  std::vector<std::shared_ptr<void>> keep;
  std::vector<std::pair<QuerySetImpl*, std::uint32_t>> queries_written;
  std::vector<PendingMap> maps_on_submit;  // `after` is set at the submission
  bool pass_open = false;
  bool finished = false;
  // Staged queue writes: the byte ranges written since each buffer's last barrier. Writes to ranges apart
  // need no barrier between them; an overlap does.
  struct WrittenRange {
    const BufferImpl* buffer;
    std::uint64_t begin, end;
  };
  std::vector<WrittenRange> written;
  // Records a transfer write of [begin, end) of `buffer`, with a barrier only when it overlaps an earlier
  // one (or follows another use); keeps the buffer alive with the commands.
  void stage_buffer_write(const vk::DeviceFns& fns, const std::shared_ptr<BufferImpl>& buffer, std::uint64_t begin,
                          std::uint64_t end);
  ~EncoderState();
};

struct CommandBufferImpl {
  std::shared_ptr<EncoderState> encoder;  // null once submitted
};

// Whether [offset, offset + size) lies inside `length`, without overflow.
inline bool inside(std::uint64_t offset, std::uint64_t size, std::uint64_t length) {
  return offset <= length && size <= length - offset;
}

// A copy region of one mip of a texture measured in whole blocks (single texels for uncompressed formats).
struct BlockRegion {
  std::uint32_t block_rows = 0;   // rows of blocks in one layer
  std::uint64_t row_bytes = 0;    // bytes of one row of blocks
  VkExtent3D extent{};            // the texel extent Vulkan takes, cut at the mip's own edge
  std::string problem{};          // empty when the region is whole blocks inside the mip
};
BlockRegion block_region(const TextureImpl& texture, std::uint32_t mip_level, std::uint32_t x, std::uint32_t y,
                         std::uint32_t z, Extent3d size);

// A texture id unique in the process, for the trackers' keys.
std::uint64_t new_texture_id();

// The image aspect of a format.
VkImageAspectFlags aspect_of(TextureFormat format);
VkFormat vk_format(TextureFormat format);

}  // namespace ov_gpu::internal
