/*
 * Runs the device's shared state: it batches queue writes and command buffers into submissions,
 * tracks their completion, and destroys the Vulkan objects behind the handles. Queue writes gather
 * in one staged encoder and in staging blocks until submit sends them ahead of the caller's
 * command buffers. Each submission signals the next value of one timeline semaphore and holds its
 * pools, staging blocks and used records until poll sees that value reached and recycles them. The
 * core's mutex guards this shared state and the queue, and methods whose names end in _locked
 * expect the caller to hold it. Error, lost, map and completion handlers are called by error, lose
 * and poll after the mutex is released, so they may call back into the device.
 */
#include "ov_gpu/internal/core.hpp"

#include "ov_base/fatal.hpp"
#include "ov_gpu/command.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <tuple>
#include <utility>

namespace ov_gpu::internal {
namespace {

// Queue writes share blocks of this size; a larger write gets a block of its own.
constexpr std::uint64_t kStagingBlock = 1 << 20;

}  // namespace

// The hook runs first, while the instance still exists, so it can destroy things made from it. An
// instance that is not owned is left alone, but its hook still runs.
InstanceCore::~InstanceCore() {
  if (before_destroy) before_destroy();
  if (owned && instance != VK_NULL_HANDLE && fns.DestroyInstance != nullptr) fns.DestroyInstance(instance, nullptr);
}

// Takes no lock, since the last reference is gone. Everything is gathered into the two free lists
// first, so pools and staging blocks are each destroyed in one place. The instance member is
// released only after this body, so the instance outlives vkDestroyDevice.
DeviceCore::~DeviceCore() {
  if (device == VK_NULL_HANDLE) return;
  // Vulkan forbids destroying pools, buffers or the semaphore while the GPU still uses them, so
  // the wait must come before everything below.
  fns.DeviceWaitIdle(device);
  for (Submission& s : in_flight) {
    for (VkCommandPool pool : s.pools) free_pools.push_back(pool);
    for (StagingBlock& b : s.staging) staging_free.push_back(b);
    s.keep.clear();
  }
  in_flight.clear();
  if (staged) {
    // Nulling the encoder's pool keeps its destructor from giving the same pool back a second
    // time.
    free_pools.push_back(std::exchange(staged->pool, VK_NULL_HANDLE));
    staged.reset();
  }
  for (StagingBlock& b : staging_used) staging_free.push_back(b);
  for (StagingBlock& b : staging_free) {
    fns.DestroyBuffer(device, b.buffer, nullptr);
    fns.FreeMemory(device, b.memory, nullptr);
  }
  // Destroying a pool also frees its command buffer, so pool_buffers needs no separate pass.
  for (VkCommandPool pool : free_pools) fns.DestroyCommandPool(device, pool, nullptr);
  fns.DestroySemaphore(device, timeline, nullptr);
  fns.DestroyDevice(device, nullptr);
}

// The handler is copied under the lock and called outside it: the mutex is not recursive, so a
// handler that submits or polls would otherwise deadlock.
void DeviceCore::error(const std::string& message) {
  std::function<void(ErrorType, const std::string&)> handler;
  {
    std::lock_guard lock(mutex);
    handler = error_handler;
  }
  if (handler) handler(ErrorType::Validation, message);
}

// Ends the device on each call but reports only the first reason. For example, when a failed
// submission has already reported Unknown, a later Destroyed call returns early.
void DeviceCore::lose(DeviceLostReason reason, const std::string& message) {
  std::function<void(DeviceLostReason, const std::string&)> handler;
  {
    std::lock_guard lock(mutex);
    ended = true;
    if (lost_reported) return;
    lost_reported = true;
    // Moving the handler out also frees whatever it captured once this call returns.
    handler = std::move(lost_handler);
  }
  if (handler) handler(reason, message);
}

// Returns the lowest index that is allowed by bits and has all the wanted flags. With bits 0b0110,
// type 0 is skipped; if type 1 lacks a wanted flag and type 2 has them all, the result is 2. With
// wanted 0, the first allowed type matches.
std::optional<std::uint32_t> DeviceCore::memory_type(std::uint32_t bits, VkMemoryPropertyFlags wanted) const {
  for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
    if ((bits & (1u << i)) != 0 && (memory.memoryTypes[i].propertyFlags & wanted) == wanted) return i;
  }
  return std::nullopt;
}

// Each call makes a separate Vulkan allocation, and the caller binds and frees it. Failure is
// reported as VK_NULL_HANDLE, never as an error raised here. When host_visible is set, mapped must
// point to a pointer that receives the address; otherwise it is not touched.
VkDeviceMemory DeviceCore::allocate(const VkMemoryRequirements& requirements, bool host_visible, void** mapped) {
  // Coherent memory lets the CPU write and read through the mapping without flush or invalidate
  // calls.
  const VkMemoryPropertyFlags wanted = host_visible
                                           ? VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT
                                           : VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
  std::optional<std::uint32_t> type = memory_type(requirements.memoryTypeBits, wanted);
  // Device-local memory is a preference, so any allowed type will do instead. Host-visible memory
  // is a requirement, because the caller needs the mapping, so it has no fallback.
  if (!type && !host_visible) type = memory_type(requirements.memoryTypeBits, 0);
  if (!type) return VK_NULL_HANDLE;
  VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  info.allocationSize = requirements.size;
  info.memoryTypeIndex = *type;
  VkDeviceMemory result = VK_NULL_HANDLE;
  if (fns.AllocateMemory(device, &info, nullptr, &result) != VK_SUCCESS) return VK_NULL_HANDLE;
  if (host_visible && fns.MapMemory(device, result, 0, VK_WHOLE_SIZE, 0, mapped) != VK_SUCCESS) {
    fns.FreeMemory(device, result, nullptr);
    return VK_NULL_HANDLE;
  }
  return result;
}

// The caller owns the returned pool and must see that it comes back to free_pools, reset, once the
// GPU is done with it. The command buffer is already recording.
std::pair<VkCommandPool, VkCommandBuffer> DeviceCore::begin_commands_locked() {
  // Each pool holds one command buffer, kept across resets: every pool is given back reset, and a pool taken
  // again begins its buffer anew. Allocating a buffer at every take left each pool holding one more buffer a
  // frame, which the driver kept for the pool's whole life.
  VkCommandPool pool = VK_NULL_HANDLE;
  VkCommandBuffer commands = VK_NULL_HANDLE;
  if (!free_pools.empty()) {
    pool = free_pools.back();
    free_pools.pop_back();
    // Every pool made below is entered in pool_buffers and stays there, so the lookup finds its
    // buffer.
    commands = pool_buffers.at(pool);
  } else {
    VkCommandPoolCreateInfo info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // The pool is made without the flag for resetting single buffers, so only vkResetCommandPool
    // can make its buffer ready to begin again. A pool put on the free list without that reset
    // would break the next begin.
    info.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    info.queueFamilyIndex = queue_family;
    if (fns.CreateCommandPool(device, &info, nullptr, &pool) != VK_SUCCESS) {
      ov_base::fatal("ov_gpu: vkCreateCommandPool failed");
    }
    VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    alloc.commandPool = pool;
    alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    alloc.commandBufferCount = 1;
    if (fns.AllocateCommandBuffers(device, &alloc, &commands) != VK_SUCCESS) {
      ov_base::fatal("ov_gpu: vkAllocateCommandBuffers failed");
    }
    pool_buffers.emplace(pool, commands);
  }
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  fns.BeginCommandBuffer(commands, &begin);
  return {pool, commands};
}

// Returns a block with at least size bytes left, but does not advance its used count: the caller
// does that after placing its data. The reference points into staging_used, so a later call that
// adds a block may invalidate it.
StagingBlock& DeviceCore::staging_locked(std::uint64_t size) {
  // Rounds up to a multiple of 16: 20 becomes (20 + 15) & ~15 = 32, and 32 stays 32.
  const std::uint64_t aligned = (size + 15) & ~std::uint64_t{15};
  // Only the newest block is tried; space left at the end of earlier ones goes unused until they
  // are recycled.
  if (!staging_used.empty() && staging_used.back().size - staging_used.back().used >= aligned) {
    return staging_used.back();
  }
  // Blocks on the free list have used set back to 0 by poll, so the whole size is available. The
  // first one large enough is taken, not the closest fit.
  auto fits = std::find_if(staging_free.begin(), staging_free.end(),
                           [&](const StagingBlock& b) { return b.size >= aligned; });
  if (fits != staging_free.end()) {
    staging_used.push_back(*fits);
    staging_free.erase(fits);
    return staging_used.back();
  }
  StagingBlock block;
  // With the 1 MiB minimum, a 100-byte write makes a block that later small writes share, while a
  // 3 MiB write gets a block of exactly its aligned size.
  block.size = std::max(aligned, kStagingBlock);
  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = block.size;
  info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  if (fns.CreateBuffer(device, &info, nullptr, &block.buffer) != VK_SUCCESS) ov_base::fatal("ov_gpu: staging buffer");
  VkMemoryRequirements requirements;
  fns.GetBufferMemoryRequirements(device, block.buffer, &requirements);
  void* mapped = nullptr;
  block.memory = allocate(requirements, true, &mapped);
  if (block.memory == VK_NULL_HANDLE) ov_base::fatal("ov_gpu: staging memory");
  fns.BindBufferMemory(device, block.buffer, block.memory, 0);
  block.bytes = static_cast<std::byte*>(mapped);
  staging_used.push_back(block);
  return staging_used.back();
}

// The new encoder's core is left null here. Its kept records already hold the core, and the
// encoder's destructor gives back a pool only when core is set, so whoever drops the staged
// encoder must return the pool, as submit and the destructors of DeviceCore and DeviceOwner do.
EncoderState& DeviceCore::staged_locked() {
  if (!staged) {
    staged = std::make_shared<EncoderState>();
    staged->label = "queue writes";
    std::tie(staged->pool, staged->commands) = begin_commands_locked();
  }
  return *staged;
}

namespace {

// Makes writes of the command buffer visible to mapped reads once its submission has finished.
void host_barrier(const vk::DeviceFns& fns, VkCommandBuffer commands) {
  // Waiting for the timeline value only shows that the work has finished. Vulkan also needs a
  // dependency to the host stage before the CPU may read what the GPU wrote, even in coherent
  // memory.
  VkMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
  barrier.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  barrier.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
  barrier.dstStageMask = VK_PIPELINE_STAGE_2_HOST_BIT;
  barrier.dstAccessMask = VK_ACCESS_2_HOST_READ_BIT;
  VkDependencyInfo info{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  info.memoryBarrierCount = 1;
  info.pMemoryBarriers = &barrier;
  fns.CmdPipelineBarrier2(commands, &info);
}

}  // namespace

// Sends the staged writes and the given command buffers as one queue submission and returns its
// timeline value. Invalid buffers are left out and reported while the rest still go. A submission
// is made even when nothing is left to run, so the returned value is still signalled. Once the
// device has ended, nothing is sent and the last value is returned.
std::uint64_t DeviceCore::submit(std::vector<std::shared_ptr<CommandBufferImpl>> buffers) {
  std::vector<std::string> errors;
  std::uint64_t value = 0;
  VkResult result = VK_SUCCESS;
  {
    std::lock_guard lock(mutex);
    if (ended) return submitted;
    std::vector<std::shared_ptr<EncoderState>> encoders;
    // Staged writes go first, so the command buffers of this call see data written to the queue
    // before it.
    if (staged) encoders.push_back(std::exchange(staged, nullptr));
    for (auto& buffer : buffers) {
      if (!buffer || !buffer->encoder) {
        errors.push_back("submit: a command buffer was submitted twice or is invalid");
        continue;
      }
      // Taking the encoder out marks the handle as submitted. If the same command buffer appears
      // twice in the list, the second entry finds null and is reported.
      std::shared_ptr<EncoderState> encoder = std::exchange(buffer->encoder, nullptr);
      bool mapped = false;
      for (const auto& entry : encoder->tracker.buffers()) {
        // Pending counts as mapped here too: the CPU may be given the memory at any poll, so the
        // GPU must not use it. This check runs over the whole list before maps_on_submit is
        // handled below, so a map requested in one command buffer does not reject another of the
        // same call.
        if (entry.buffer->map_state != BufferImpl::MapState::Unmapped) {
          errors.push_back(fmt::format("submit of \"{}\": buffer \"{}\" is mapped", encoder->label, entry.buffer->label));
          mapped = true;
          break;
        }
      }
      if (mapped) {
        fns.ResetCommandPool(device, encoder->pool, 0);
        free_pools.push_back(std::exchange(encoder->pool, VK_NULL_HANDLE));
        continue;
      }
      encoders.push_back(std::move(encoder));
    }
    Submission submission;
    // Values rise by one under the lock, in the order of the queue, which keeps in_flight sorted
    // for poll.
    submission.value = value = ++submitted;
    std::vector<VkCommandBuffer> list;
    Barriers prefix;
    for (auto& encoder : encoders) {
      // Settling happens in submission order, because the state one encoder leaves behind is what
      // the next one starts from.
      encoder->tracker.settle(prefix);
      if (!prefix.empty() || !encoder->queries_written.empty()) {
        // The encoder's own commands are already recorded, so barriers and query resets that must
        // come before them go into a small command buffer of their own, listed just ahead. Vulkan
        // requires a query to be reset before it is written and allows this reset only outside a
        // render pass.
        auto [pool, commands] = begin_commands_locked();
        for (auto [set, index] : encoder->queries_written) fns.CmdResetQueryPool(commands, set->pool, index, 1);
        prefix.emit(fns, commands);
        fns.EndCommandBuffer(commands);
        submission.pools.push_back(pool);
        list.push_back(commands);
      }
      // The encoder's command buffer has stayed open until now, which lets this barrier follow all
      // its commands.
      host_barrier(fns, encoder->commands);
      fns.EndCommandBuffer(encoder->commands);
      list.push_back(encoder->commands);
      submission.pools.push_back(std::exchange(encoder->pool, VK_NULL_HANDLE));
      for (const auto& entry : encoder->tracker.buffers()) entry.buffer->last_submission = value;
      // Pending maps get this submission's value, so poll completes them only when the GPU has
      // finished it. Clearing the list below keeps the encoder's destructor from failing them.
      for (PendingMap& map : encoder->maps_on_submit) {
        map.after = value;
        map.buffer->map_state = BufferImpl::MapState::Pending;
        pending_maps.push_back(std::move(map));
      }
      encoder->maps_on_submit.clear();
      for (auto& kept : encoder->keep) submission.keep.push_back(std::move(kept));
    }
    // Takes all blocks filled since the last submission, leaving an empty list, so no later write
    // can land in a block the GPU is reading.
    submission.staging = std::exchange(staging_used, {});
    VkTimelineSemaphoreSubmitInfo timeline_info{VK_STRUCTURE_TYPE_TIMELINE_SEMAPHORE_SUBMIT_INFO};
    // Only the signalled timeline semaphore needs a value; the semaphores waited for are binary
    // and have none.
    timeline_info.signalSemaphoreValueCount = 1;
    timeline_info.pSignalSemaphoreValues = &value;
    VkSubmitInfo info{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    info.pNext = &timeline_info;
    const std::vector<VkSemaphore> waits = std::exchange(next_waits, {});
    const std::vector<VkPipelineStageFlags> wait_stages(waits.size(), VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
    info.waitSemaphoreCount = static_cast<std::uint32_t>(waits.size());
    info.pWaitSemaphores = waits.data();
    info.pWaitDstStageMask = wait_stages.data();
    info.commandBufferCount = static_cast<std::uint32_t>(list.size());
    info.pCommandBuffers = list.data();
    info.signalSemaphoreCount = 1;
    info.pSignalSemaphores = &timeline;
    result = fns.QueueSubmit(queue, 1, &info, VK_NULL_HANDLE);
    // Kept even when the submission failed: ended is then set, and the next poll releases the
    // pools, staging blocks and records.
    in_flight.push_back(std::move(submission));
    // Set under the lock, so no other thread can submit between here and the lose call below,
    // which reports the loss.
    if (result != VK_SUCCESS) ended = true;
  }
  for (const std::string& e : errors) error(e);
  if (result != VK_SUCCESS) lose(DeviceLostReason::Unknown, fmt::format("vkQueueSubmit: {}", vk::result_name(result)));
  return value;
}

// Recycles what finished submissions held and runs their callbacks. With wait set, it first blocks
// until everything submitted so far is done. The result says whether nothing was in flight before
// the callbacks ran; a callback may have submitted more since.
bool DeviceCore::poll(bool wait) {
  std::vector<std::shared_ptr<void>> released;
  std::vector<std::function<void()>> callbacks;
  std::vector<std::pair<std::function<void(MapStatus)>, MapStatus>> maps;
  bool idle = false;
  {
    std::unique_lock lock(mutex);
    if (wait && !ended && submitted > completed) {
      // The target is read before unlocking, so work that other threads submit during the wait
      // does not prolong it, and they are not blocked meanwhile.
      const std::uint64_t target = submitted;
      lock.unlock();
      VkSemaphoreWaitInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
      info.semaphoreCount = 1;
      info.pSemaphores = &timeline;
      info.pValues = &target;
      fns.WaitSemaphores(device, &info, std::numeric_limits<std::uint64_t>::max());
      lock.lock();
    }
    std::uint64_t value = completed;
    // Checked again after the wait, since the device may have ended while the lock was released.
    if (ended) {
      // A lost device runs nothing more; what it held may go.
      fns.DeviceWaitIdle(device);
      value = submitted;
    } else if (fns.GetSemaphoreCounterValue(device, timeline, &value) != VK_SUCCESS) {
      value = completed;
    }
    // Another thread may have moved completed forward during the wait, so it must never be set
    // back.
    completed = std::max(completed, value);
    // Values rise from front to back, so the loop can stop at the first unfinished one. With 4, 5
    // and 6 in flight and completed at 5, the first two are popped and 6 stays.
    while (!in_flight.empty() && in_flight.front().value <= completed) {
      Submission& s = in_flight.front();
      for (VkCommandPool pool : s.pools) {
        // Resetting keeps the command buffer allocated, so its entry in pool_buffers remains
        // right.
        fns.ResetCommandPool(device, pool, VK_COMMAND_POOL_RESET_RELEASE_RESOURCES_BIT);
        free_pools.push_back(pool);
      }
      for (StagingBlock& b : s.staging) {
        b.used = 0;
        staging_free.push_back(b);
      }
      // Records are moved out rather than dropped here, so their destructors run after the lock is
      // released.
      for (auto& kept : s.keep) released.push_back(std::move(kept));
      for (auto& done : s.on_done) callbacks.push_back(std::move(done));
      in_flight.pop_front();
    }
    for (auto& done : ready_callbacks) callbacks.push_back(std::move(done));
    ready_callbacks.clear();
    // The map state changes under the lock, and the callback runs later without it, so a callback
    // already finds its buffer Mapped, or Unmapped when the device has ended.
    std::erase_if(pending_maps, [&](PendingMap& m) {
      if (!ended && m.after > completed) return false;
      if (ended) {
        m.buffer->map_state = BufferImpl::MapState::Unmapped;
        maps.emplace_back(std::move(m.done), MapStatus::Error);
      } else {
        m.buffer->map_state = BufferImpl::MapState::Mapped;
        maps.emplace_back(std::move(m.done), MapStatus::Success);
      }
      return true;
    });
    idle = in_flight.empty();
  }
  for (auto& [done, status] : maps) {
    if (done) done(status);
  }
  for (auto& done : callbacks) {
    if (done) done();
  }
  // Cleared after the callbacks, so the records of a finished submission live until its callbacks
  // have run.
  released.clear();
  return idle;
}

// Breaks the reference cycle that would keep the core alive: submissions in flight and staged
// writes belong to the core but hold records that point back to it. Setting ended first makes the
// poll treat every submission as finished, so it releases them all and fails the pending maps.
DeviceOwner::~DeviceOwner() {
  if (!core->ended) {
    core->fns.DeviceWaitIdle(core->device);
    core->lose(DeviceLostReason::Destroyed, "the device was destroyed");
  }
  core->poll(false);
  // Staged writes hold records that hold the core: drop them so the core can go.
  std::lock_guard lock(core->mutex);
  if (core->staged) {
    core->fns.ResetCommandPool(core->device, core->staged->pool, 0);
    // The lock is held here, so the pool is handed back directly and nulled before the encoder
    // goes. The lock itself is released at the end of this body, before the core member is.
    core->free_pools.push_back(std::exchange(core->staged->pool, VK_NULL_HANDLE));
    core->staged.reset();
  }
}

// Freeing the memory also ends its mapping, so mapped_bytes needs no unmap call. The core member
// is released after the body, so the device is still there for these calls.
BufferImpl::~BufferImpl() {
  if (buffer == VK_NULL_HANDLE) return;  // an invalid object made nothing
  core->fns.DestroyBuffer(core->device, buffer, nullptr);
  core->fns.FreeMemory(core->device, memory, nullptr);
  --core->live_objects;
}

VkImageAspectFlags TextureImpl::aspect() const { return aspect_of(format); }

TextureImpl::~TextureImpl() {
  if (image == VK_NULL_HANDLE) return;  // an invalid object made nothing
  // This returns before the counter changes, so live_objects must not count such an image when it
  // is made.
  if (swapchain) return;                // the swapchain's own image, freed with it
  core->fns.DestroyImage(core->device, image, nullptr);
  core->fns.FreeMemory(core->device, memory, nullptr);
  --core->live_objects;
}

// The view has no core of its own and reaches it through its texture. That reference is dropped
// after the body, so the view is destroyed before its image.
TextureViewImpl::~TextureViewImpl() {
  if (view == VK_NULL_HANDLE) return;  // an invalid object made nothing
  texture->core->fns.DestroyImageView(texture->core->device, view, nullptr);
  --texture->core->live_objects;
}

SamplerImpl::~SamplerImpl() {
  if (sampler == VK_NULL_HANDLE) return;  // an invalid object made nothing
  core->fns.DestroySampler(core->device, sampler, nullptr);
  --core->live_objects;
}

QuerySetImpl::~QuerySetImpl() {
  if (pool == VK_NULL_HANDLE) return;  // an invalid object made nothing
  core->fns.DestroyQueryPool(core->device, pool, nullptr);
  --core->live_objects;
}

BindGroupLayoutImpl::~BindGroupLayoutImpl() {
  if (layout == VK_NULL_HANDLE) return;  // an invalid object made nothing
  core->fns.DestroyDescriptorSetLayout(core->device, layout, nullptr);
  --core->live_objects;
}

// Destroying the descriptor pool frees the set allocated from it.
BindGroupImpl::~BindGroupImpl() {
  if (pool == VK_NULL_HANDLE) return;  // an invalid object made nothing
  core->fns.DestroyDescriptorPool(core->device, pool, nullptr);
  --core->live_objects;
}

PipelineLayoutImpl::~PipelineLayoutImpl() {
  if (layout == VK_NULL_HANDLE) return;  // an invalid object made nothing
  core->fns.DestroyPipelineLayout(core->device, layout, nullptr);
  --core->live_objects;
}

// Leaves live_objects alone: the render pipelines sharing this object are what is counted.
GraphicsPipelineShare::~GraphicsPipelineShare() {
  if (pipeline != VK_NULL_HANDLE) core->fns.DestroyPipeline(core->device, pipeline, nullptr);
}

// Only the count changes here. The Vulkan pipeline belongs to the share and goes when the last
// render pipeline lets go of it.
RenderPipelineImpl::~RenderPipelineImpl() {
  if (pipeline == VK_NULL_HANDLE) return;  // an invalid object made nothing
  --core->live_objects;
}

ComputePipelineImpl::~ComputePipelineImpl() {
  if (pipeline == VK_NULL_HANDLE) return;  // an invalid object made nothing
  core->fns.DestroyPipeline(core->device, pipeline, nullptr);
  --core->live_objects;
}

// Must be called before the copy it describes is recorded, since the barrier it may emit has to
// come first in the command buffer.
void EncoderState::stage_buffer_write(const vk::DeviceFns& fns, const std::shared_ptr<BufferImpl>& buffer,
                                      std::uint64_t begin, std::uint64_t end) {
  const Access write{VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT};
  if (!tracker.tracks(buffer.get())) {
    // The first use of the buffer in this encoder emits nothing here; submit settles the tracker
    // and places the needed barriers ahead of these commands. The buffer is kept once, on this
    // first use.
    tracker.use_buffer(buffer.get(), write, barriers);
    keep.push_back(buffer);
  } else if (std::any_of(written.begin(), written.end(), [&](const WrittenRange& r) {
               // Ranges are half-open, so neighbours do not overlap: after [0, 64), a write to
               // [64, 128) needs no barrier because 64 < 64 is false, while [32, 96) needs one.
               return r.buffer == buffer.get() && r.begin < end && begin < r.end;
             })) {
    tracker.use_buffer(buffer.get(), write, barriers);
    barriers.emit(fns, commands);
    // The barrier orders all earlier writes to this buffer, so its old ranges no longer matter;
    // only the new one is recorded.
    std::erase_if(written, [&](const WrittenRange& r) { return r.buffer == buffer.get(); });
  }
  written.push_back({buffer.get(), begin, end});
}

// For a submitted encoder this does nothing, because submit has cleared the maps and nulled the
// pool. Otherwise it takes the core's lock, so an encoder that still has its pool and core must
// not be dropped by code holding that lock.
EncoderState::~EncoderState() {
  // An encoder dropped unsubmitted gives its pool back; the GPU never saw it. Its maps fail.
  for (PendingMap& map : maps_on_submit) {
    if (map.done) map.done(MapStatus::Error);
  }
  if (pool != VK_NULL_HANDLE && core) {
    std::lock_guard lock(core->mutex);
    core->fns.ResetCommandPool(core->device, pool, 0);
    core->free_pools.push_back(pool);
  }
}

// Depth formats get the depth aspect alone; vk_format maps none to a format with stencil.
VkImageAspectFlags aspect_of(TextureFormat format) {
  return is_depth(format) ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
}

std::uint64_t new_texture_id() {
  // Counting from 1 leaves 0, the default id of a texture record, unused. The atomic lets threads
  // create textures at the same time.
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1);
}

// Checks a copy region and measures it in blocks. On a problem, only the message is set and the
// sizes stay zero, so callers must look at problem first. The z range is checked against the
// layers, but row_bytes and block_rows describe a single layer.
BlockRegion block_region(const TextureImpl& texture, std::uint32_t mip_level, std::uint32_t x, std::uint32_t y,
                         std::uint32_t z, Extent3d size) {
  BlockRegion out;
  // Checked before the shifts below, which are defined only for counts under 32.
  if (mip_level >= texture.mips) {
    out.problem = fmt::format("\"{}\" has no mip {}", texture.label, mip_level);
    return out;
  }
  // A mip smaller than a block still holds one whole block.
  const std::uint32_t side = block_side(texture.format);
  // Each mip halves the size but never falls below one texel: a width of 5 at mip 3 gives 5 >> 3 =
  // 0, raised to 1.
  const std::uint32_t w = std::max(1u, texture.size.width >> mip_level);
  const std::uint32_t h = std::max(1u, texture.size.height >> mip_level);
  // Rounds a size up to whole blocks: with side 4, 10 becomes 13 / 4 * 4 = 12. A region may thus
  // reach past the texel edge to the end of the last block.
  const auto whole = [side](std::uint32_t n) { return (n + side - 1) / side * side; };
  if (x % side != 0 || y % side != 0 || size.width % side != 0 || size.height % side != 0) {
    out.problem = fmt::format("the region is not made of whole {}x{} blocks of \"{}\"", side, side, texture.label);
  } else if (!inside(x, size.width, whole(w)) || !inside(y, size.height, whole(h)) ||
             !inside(z, size.depth_or_array_layers, texture.layers())) {
    out.problem = fmt::format("the region is outside \"{}\"", texture.label);
  }
  if (!out.problem.empty()) return out;
  out.block_rows = size.height / side;
  out.row_bytes = std::uint64_t{size.width / side} * texel_bytes(texture.format);
  // Vulkan wants the extent cut at the real edge. With w = 10 and blocks of 4, x = 8 and width 4
  // pass the check and give min(4, 10 - 8) = 2. The inner min keeps the unsigned subtraction from
  // wrapping when an empty region starts at 12.
  out.extent = {std::min(size.width, w - std::min(x, w)), std::min(size.height, h - std::min(y, h)), 1};
  return out;
}

VkFormat vk_format(TextureFormat format) {
  // There is no default case, so compilers that check switches over enums can point out a format
  // added without a mapping. Undefined maps to its Vulkan counterpart instead of failing.
  switch (format) {
    case TextureFormat::Undefined: return VK_FORMAT_UNDEFINED;
    case TextureFormat::R8Unorm: return VK_FORMAT_R8_UNORM;
    case TextureFormat::Rg8Unorm: return VK_FORMAT_R8G8_UNORM;
    case TextureFormat::R16Float: return VK_FORMAT_R16_SFLOAT;
    case TextureFormat::Rg16Float: return VK_FORMAT_R16G16_SFLOAT;
    case TextureFormat::R32Uint: return VK_FORMAT_R32_UINT;
    case TextureFormat::R32Float: return VK_FORMAT_R32_SFLOAT;
    case TextureFormat::Rg32Float: return VK_FORMAT_R32G32_SFLOAT;
    case TextureFormat::Rg32Sint: return VK_FORMAT_R32G32_SINT;
    case TextureFormat::Rgba8Unorm: return VK_FORMAT_R8G8B8A8_UNORM;
    case TextureFormat::Rgba8UnormSrgb: return VK_FORMAT_R8G8B8A8_SRGB;
    case TextureFormat::Bgra8Unorm: return VK_FORMAT_B8G8R8A8_UNORM;
    case TextureFormat::Bgra8UnormSrgb: return VK_FORMAT_B8G8R8A8_SRGB;
    case TextureFormat::Rgba16Float: return VK_FORMAT_R16G16B16A16_SFLOAT;
    case TextureFormat::Rgba32Float: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case TextureFormat::Depth32Float: return VK_FORMAT_D32_SFLOAT;
    case TextureFormat::Bc1RgbaUnorm: return VK_FORMAT_BC1_RGBA_UNORM_BLOCK;
    case TextureFormat::Bc1RgbaUnormSrgb: return VK_FORMAT_BC1_RGBA_SRGB_BLOCK;
    case TextureFormat::Bc5RgUnorm: return VK_FORMAT_BC5_UNORM_BLOCK;
    case TextureFormat::Bc5RgSnorm: return VK_FORMAT_BC5_SNORM_BLOCK;
    case TextureFormat::Bc7RgbaUnorm: return VK_FORMAT_BC7_UNORM_BLOCK;
    case TextureFormat::Bc7RgbaUnormSrgb: return VK_FORMAT_BC7_SRGB_BLOCK;
    case TextureFormat::Etc2Rgb8Unorm: return VK_FORMAT_ETC2_R8G8B8_UNORM_BLOCK;
    case TextureFormat::Etc2Rgb8UnormSrgb: return VK_FORMAT_ETC2_R8G8B8_SRGB_BLOCK;
    case TextureFormat::Etc2Rgba8Unorm: return VK_FORMAT_ETC2_R8G8B8A8_UNORM_BLOCK;
    case TextureFormat::Etc2Rgba8UnormSrgb: return VK_FORMAT_ETC2_R8G8B8A8_SRGB_BLOCK;
    case TextureFormat::EacR11Unorm: return VK_FORMAT_EAC_R11_UNORM_BLOCK;
    case TextureFormat::EacRg11Unorm: return VK_FORMAT_EAC_R11G11_UNORM_BLOCK;
    case TextureFormat::Astc4x4Unorm: return VK_FORMAT_ASTC_4x4_UNORM_BLOCK;
    case TextureFormat::Astc4x4UnormSrgb: return VK_FORMAT_ASTC_4x4_SRGB_BLOCK;
    case TextureFormat::Astc8x8Unorm: return VK_FORMAT_ASTC_8x8_UNORM_BLOCK;
    case TextureFormat::Astc8x8UnormSrgb: return VK_FORMAT_ASTC_8x8_SRGB_BLOCK;
  }
  // Reached only by a value that matches no case, such as a bad cast.
  ov_base::fatal("ov_gpu: unknown texture format");
}

}  // namespace ov_gpu::internal
