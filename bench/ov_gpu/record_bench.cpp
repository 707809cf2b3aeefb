// Recording costs of the GPU layer beside the same work in raw Vulkan on the same lavapipe device, in one
// run: a bind group with one dynamic offset and a draw inside a render pass, and a 256-byte queue write.
// Target: the layer within 1.5 times raw Vulkan.
#include "ov_gpu/command.hpp"
#include "ov_gpu/internal/core.hpp"
#include "ov_gpu/testing/lavapipe.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

using namespace ov_gpu;

// Draws per pass: the pass's end and the submission are spread over this many iterations.
constexpr int kDrawsPerPass = 1024;

// One source serves both stages: OV_VERTEX or OV_FRAGMENT picks which main() is compiled. Each
// vertex lands at the centre as a one-pixel point, so a draw carries almost no shading work and
// recording stays the thing measured. The block's set 0, binding 0 has to agree with the layout
// and group built in Scene.
constexpr std::string_view kShader = R"(
layout(set = 0, binding = 0) uniform Block { vec4 colour; };
#ifdef OV_VERTEX
void main() {
  gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
  gl_PointSize = 1.0;
}
#endif
#ifdef OV_FRAGMENT
layout(location = 0) out vec4 outColour;
void main() { outColour = colour; }
#endif
)";

// What the benchmarks share, so the layer and raw Vulkan record against the same kinds of objects.
// Members are initialised in declaration order and each builds on earlier ones, so reordering them
// would use a member before it exists; `gpu` stands first and is therefore destroyed last.
struct Scene {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  // 4096 bytes make 16 slots of 256, which the dynamic offsets and the buffer writes both cycle
  // through. CopyDst is there for the write benchmarks.
  Buffer uniforms = gpu.device.create_buffer({"uniforms", 4096, BufferUsage::Uniform | BufferUsage::CopyDst});
  BindGroupLayout layout = gpu.device.create_bind_group_layout(
      {"block", {{.binding = 0, .visibility = ShaderStage::Fragment, .type = BindingType::UniformBuffer,
                  .has_dynamic_offset = true}}});
  // The bound size is one slot, not the whole buffer, which leaves room for the dynamic offset:
  // the largest, 3840, ends at exactly 4096.
  BindGroup group = gpu.device.create_bind_group({"block", layout, {{.binding = 0, .buffer = uniforms, .size = 256}}});
  PipelineLayout pipeline_layout = gpu.device.create_pipeline_layout({"draw", {layout}});
  RenderPipeline pipeline = gpu.device.create_render_pipeline(
      {.label = "draw",
       .layout = pipeline_layout,
       .module = gpu.device.create_shader_module("draw", std::string(kShader)),
       .topology = PrimitiveTopology::PointList,
       .targets = {{TextureFormat::Rgba8Unorm}}});
  // The format must match the pipeline's target, and the raw benchmark repeats the 64 by 64 size
  // in its render area, viewport and scissor.
  Texture target = gpu.device.create_texture(
      {"target", {64, 64, 1}, 1, 1, TextureFormat::Rgba8Unorm, TextureUsage::RenderAttachment});
  TextureView view = target.create_view();
};

// An iteration is one bind and one draw. Creating the encoder, opening and ending the pass and
// finishing are timed too, shared among the 1024 draws of a batch.
void BM_BindAndDraw(benchmark::State& state) {
  Scene s;
  std::uint32_t offset = 0;
  while (state.KeepRunningBatch(kDrawsPerPass)) {
    CommandEncoder encoder = s.gpu.device.create_command_encoder("draws");
    {
      // The inner block destroys the pass before finish() is called on its encoder.
      RenderPass pass = encoder.begin_render_pass({.label = "draws", .color_attachments = {{s.view}}});
      pass.set_pipeline(s.pipeline);
      for (int i = 0; i < kDrawsPerPass; ++i) {
        // Offsets run 256, 512, up to 3840, then 0, so two binds in a row never carry the same
        // offset and none is a plain repeat.
        offset = (offset + 256) % 4096;
        pass.set_bind_group(0, s.group, std::span(&offset, 1));
        pass.draw(1);
      }
    }
    CommandBuffer commands = encoder.finish();
    // Execution is kept out of the figure. The wait matters as well: lavapipe renders on the CPU,
    // and work still running would compete with the next batch's recording.
    state.PauseTiming();
    s.gpu.queue.submit({std::move(commands)});
    s.gpu.device.poll(PollType::Wait);
    state.ResumeTiming();
  }
  if (!s.gpu.errors().empty()) state.SkipWithError(s.gpu.errors().front().c_str());
}
BENCHMARK(BM_BindAndDraw);

// The same draws written straight into a Vulkan command buffer.
void BM_BindAndDrawRawVulkan(benchmark::State& state) {
  Scene s;
  internal::DeviceCore& core = *s.gpu.device.core();
  const vk::DeviceFns& fns = core.fns;
  VkCommandPool pool = VK_NULL_HANDLE;
  VkCommandPoolCreateInfo pool_info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  pool_info.queueFamilyIndex = core.queue_family;
  fns.CreateCommandPool(core.device, &pool_info, nullptr, &pool);
  VkCommandBuffer commands = VK_NULL_HANDLE;
  VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  alloc.commandPool = pool;
  alloc.commandBufferCount = 1;
  fns.AllocateCommandBuffers(core.device, &alloc, &commands);
  // The target's layout once, as a raw renderer that knows its frame would.
  s.gpu.queue.submit({});
  std::uint32_t offset = 0;
  // True until the target has been through one barrier here; it selects the old layout below.
  bool first = true;
  while (state.KeepRunningBatch(kDrawsPerPass)) {
    // Resetting the pool also resets its command buffer, which is legal only once the GPU is done
    // with it; the QueueWaitIdle ending each batch ensures that.
    fns.ResetCommandPool(core.device, pool, 0);
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    fns.BeginCommandBuffer(commands, &begin);
    VkImageMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
    barrier.srcStageMask = VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT;
    barrier.srcAccessMask = VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT;
    barrier.dstStageMask = VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT;
    barrier.dstAccessMask = VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT;
    // UNDEFINED lets the first transition ignore the image's earlier contents, which the clear
    // discards anyway. Later batches find it in the layout the previous one left, and the barrier
    // then just orders their colour writes.
    barrier.oldLayout = first ? VK_IMAGE_LAYOUT_UNDEFINED : VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    barrier.newLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    barrier.image = s.target.impl()->image;
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dependency.imageMemoryBarrierCount = 1;
    dependency.pImageMemoryBarriers = &barrier;
    fns.CmdPipelineBarrier2(commands, &dependency);
    first = false;
    VkRenderingAttachmentInfo colour{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    colour.imageView = s.view.impl()->view;
    colour.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    colour.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    colour.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    VkRenderingInfo rendering{VK_STRUCTURE_TYPE_RENDERING_INFO};
    rendering.renderArea = {{0, 0}, {64, 64}};
    rendering.layerCount = 1;
    rendering.colorAttachmentCount = 1;
    rendering.pColorAttachments = &colour;
    fns.CmdBeginRendering(commands, &rendering);
    // The negative height turns y upwards: clip y of 1 maps to row 0 and -1 to row 64. Viewport
    // and scissor are set in every batch because a newly begun command buffer inherits neither.
    const VkViewport viewport{0, 64, 64, -64, 0, 1};
    fns.CmdSetViewport(commands, 0, 1, &viewport);
    const VkRect2D scissor{{0, 0}, {64, 64}};
    fns.CmdSetScissor(commands, 0, 1, &scissor);
    fns.CmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, s.pipeline.impl()->pipeline);
    for (int i = 0; i < kDrawsPerPass; ++i) {
      offset = (offset + 256) % 4096;
      // The single offset answers the layout's single dynamic binding; the two counts have to
      // agree.
      fns.CmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, s.pipeline_layout.impl()->layout, 0, 1,
                                &s.group.impl()->set, 1, &offset);
      fns.CmdDraw(commands, 1, 1, 0, 0);
    }
    fns.CmdEndRendering(commands);
    fns.EndCommandBuffer(commands);
    state.PauseTiming();
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    fns.QueueSubmit(core.queue, 1, &submit, VK_NULL_HANDLE);
    fns.QueueWaitIdle(core.queue);
    state.ResumeTiming();
  }
  // Frees the command buffer along with the pool, and must come before `s` goes and takes the
  // device with it.
  fns.DestroyCommandPool(core.device, pool, nullptr);
}
BENCHMARK(BM_BindAndDrawRawVulkan);

// Writes per submission: the submission is spread over this many writes.
constexpr int kWritesPerSubmit = 256;

void BM_QueueWrite256(benchmark::State& state) {
  Scene s;
  std::array<std::byte, 256> data{};
  while (state.KeepRunningBatch(kWritesPerSubmit)) {
    // Slots repeat every 16 writes, so a batch of 256 fills each slot 16 times and never passes
    // the buffer's 4096 bytes.
    for (int i = 0; i < kWritesPerSubmit; ++i) s.gpu.queue.write_buffer(s.uniforms, (i % 16) * 256, data);
    state.PauseTiming();
    s.gpu.queue.submit({});
    s.gpu.device.poll(PollType::Wait);
    state.ResumeTiming();
  }
  if (!s.gpu.errors().empty()) state.SkipWithError(s.gpu.errors().front().c_str());
}
BENCHMARK(BM_QueueWrite256);

// The same writes as raw Vulkan: a copy into mapped staging memory and a buffer copy command.
void BM_QueueWrite256RawVulkan(benchmark::State& state) {
  Scene s;
  internal::DeviceCore& core = *s.gpu.device.core();
  const vk::DeviceFns& fns = core.fns;
  VkBufferCreateInfo staging_info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  // 65536 bytes, a separate piece for each write of a batch: the copies run only after submission,
  // so a shared piece would give them all the last data written.
  staging_info.size = 256 * kWritesPerSubmit;
  staging_info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
  VkBuffer staging = VK_NULL_HANDLE;
  fns.CreateBuffer(core.device, &staging_info, nullptr, &staging);
  VkMemoryRequirements requirements;
  fns.GetBufferMemoryRequirements(core.device, staging, &requirements);
  void* mapped = nullptr;
  VkDeviceMemory memory = core.allocate(requirements, true, &mapped);
  fns.BindBufferMemory(core.device, staging, memory, 0);
  VkCommandPool pool = VK_NULL_HANDLE;
  VkCommandPoolCreateInfo pool_info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  pool_info.queueFamilyIndex = core.queue_family;
  fns.CreateCommandPool(core.device, &pool_info, nullptr, &pool);
  VkCommandBuffer commands = VK_NULL_HANDLE;
  VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  alloc.commandPool = pool;
  alloc.commandBufferCount = 1;
  fns.AllocateCommandBuffers(core.device, &alloc, &commands);
  // Submitted and waited for here so that it falls outside the timed batches.
  s.gpu.queue.submit({});  // the uniform buffer's zeroing
  s.gpu.device.poll(PollType::Wait);
  std::array<std::byte, 256> data{};
  while (state.KeepRunningBatch(kWritesPerSubmit)) {
    fns.ResetCommandPool(core.device, pool, 0);
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    fns.BeginCommandBuffer(commands, &begin);
    for (int i = 0; i < kWritesPerSubmit; ++i) {
      std::memcpy(static_cast<std::byte*>(mapped) + i * 256, data.data(), 256);
      // Source pieces advance with every write while destinations wrap: write 17 copies from byte
      // 4352 to byte 256.
      const VkBufferCopy region{static_cast<VkDeviceSize>(i) * 256, static_cast<VkDeviceSize>(i % 16) * 256, 256};
      fns.CmdCopyBuffer(commands, staging, s.uniforms.impl()->buffer, 1, &region);
    }
    fns.EndCommandBuffer(commands);
    state.PauseTiming();
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    fns.QueueSubmit(core.queue, 1, &submit, VK_NULL_HANDLE);
    fns.QueueWaitIdle(core.queue);
    state.ResumeTiming();
  }
  fns.DestroyCommandPool(core.device, pool, nullptr);
  // The buffer goes before the memory bound to it, and both only after the last batch's wait for
  // the queue.
  fns.DestroyBuffer(core.device, staging, nullptr);
  fns.FreeMemory(core.device, memory, nullptr);
}
BENCHMARK(BM_QueueWrite256RawVulkan);

}  // namespace
