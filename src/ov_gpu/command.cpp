/*
 * Records render passes, compute passes and copies into a Vulkan command buffer, in WebGPU's
 * terms. Calls on a pass are checked at once and stored as PassCommands; ending the pass, by
 * end(), by destruction or by move assignment over it, replays the list into Vulkan with barriers
 * worked out from what the pass used. Copies, clears and query commands on the encoder go to
 * Vulkan straight away, each behind its own barriers. Everything shares one EncoderState: the
 * command buffer, the usage tracker, pending barriers, written queries and the references that
 * keep used objects alive. A call that fails its checks reports an error through the core and
 * records nothing.
 */
#include "ov_gpu/command.hpp"

#include "ov_base/fatal.hpp"
#include "ov_gpu/internal/core.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <tuple>

namespace ov_gpu {

using internal::Access;
using internal::inside;
using internal::EncoderState;

namespace internal {

// One recorded pass command; which fields hold what depends on `op`.
struct PassCommand {
  // RenderPass records all of these but ComputePipeline and Dispatch; ComputePass records
  // ComputePipeline, BindGroup, Dispatch and Timestamp. The two replay loops call fatal on an op
  // of the other kind, so a new op needs a case in the loop of each pass that records it.
  enum class Op : std::uint8_t { RenderPipeline, ComputePipeline, BindGroup, VertexBuffer, IndexBuffer, Viewport,
                                 Scissor, Draw, DrawIndexed, DrawIndirect, DrawIndexedIndirect, Dispatch, Timestamp };
  Op op;
  // Arguments in the order the recording method stores them. Draw: vertex count, instance count,
  // first vertex, first instance. Scissor: x, y, width, height. BindGroup: group index in a,
  // number of dynamic offsets in b. IndexBuffer: a is 0 for 16-bit indices and 1 for 32-bit ones.
  // Timestamp: a is the query index.
  std::uint32_t a = 0, b = 0, c = 0, d = 0;
  // The base vertex of DrawIndexed, kept apart from a to d because it may be negative.
  std::int32_t e = 0;
  std::uint64_t offset = 0;
  // The pipeline, group, buffer or query set of the command, cast back according to op. It owns
  // nothing: the method that records the command also puts a shared reference into the encoder's
  // keep list, and without that the pointer could dangle by the time of the replay.
  const void* object = nullptr;
  // Dynamic offsets of a BindGroup command, the first b of them in use. The array's size is why
  // set_bind_group_common refuses more than four.
  std::array<std::uint32_t, 4> offsets{};
  // Viewport arguments as the caller gave them: x, y, width, height, min depth, max depth. The y
  // flip happens at the replay.
  std::array<float, 6> f{};
};

// What a pass gathers between its beginning and its end. The recording methods read the bound
// state to check draws and dispatches; the replay walks commands again from the start and tracks
// its own bindings. The raw pointers in here rely on the encoder's keep list for their lifetime.
struct PassState {
  // Shared, so the recording state stays alive for the pass even if the CommandEncoder object goes
  // first.
  std::shared_ptr<EncoderState> encoder;
  bool compute = false;
  std::string label;
  std::vector<PassCommand> commands;
  std::vector<RenderPassColorAttachment> colors;
  std::optional<RenderPassDepthStencilAttachment> depth;
  std::optional<PassTimestampWrites> timestamps;
  // Size common to the attachments, taken from the first one checked; 0 means none has been seen
  // yet. It becomes the render area, the default viewport and scissor, and the bounds for
  // set_scissor_rect. A compute pass leaves it at 0.
  std::uint32_t width = 0, height = 0;
  bool invalid = false;  // the pass could not begin: every command is dropped
  // What is bound, for checking draws and dispatches.
  const RenderPipelineImpl* render_pipeline = nullptr;
  const ComputePipelineImpl* compute_pipeline = nullptr;
  // The group last set at each index. check_groups compares these with the pipeline's layout at
  // the draw or dispatch, so groups and pipeline may be set in either order.
  std::array<const BindGroupImpl*, 4> groups{};
  // Bit i is set once a vertex buffer has been put in slot i; nothing clears it during the pass.
  std::uint32_t vertex_mask = 0;
  bool index_bound = false;
  // Render passes: every group set and every buffer used, made into barriers at the end.
  std::vector<const BindGroupImpl*> used_groups;
  // One entry for each successful vertex, index or indirect buffer call, so a buffer used twice is
  // listed twice.
  std::vector<std::pair<BufferImpl*, Access>> buffer_uses;
};

}  // namespace internal

namespace {

using internal::PassCommand;
using internal::PassState;

void error(EncoderState& e, const std::string& message) { e.core->error(message); }


// Tells the tracker about each buffer and texture view of a group, which adds the barriers needed
// to e.barriers. Nothing reaches the command buffer until the caller emits them, so several groups
// can share one emit. A render pass calls this once per distinct group, a compute pass once per
// group at each dispatch.
void use_group(EncoderState& e, const internal::BindGroupImpl& group) {
  for (const internal::BindingUse& use : group.uses) {
    if (use.buffer) {
      e.tracker.use_buffer(use.buffer.get(), use.access, e.barriers);
    } else {
      const internal::TextureViewImpl& v = *use.view;
      e.tracker.use_texture(v.texture.get(), v.base_mip, v.mips, v.base_layer, v.layers, use.access, e.barriers);
    }
  }
}

// Notes a query written by this command buffer; it is reset in front of it at submission.
bool note_query(EncoderState& e, const QuerySet& set, std::uint32_t index, std::string_view where) {
  // The checks come before the label of the set is read further down, which needs a valid set.
  if (!set.valid() || index >= set.count()) {
    error(e, fmt::format("{} in \"{}\": query {} is outside the query set", where, e.label, index));
    return false;
  }
  // A Vulkan query has to be reset between two writes, and the reset happens once, ahead of the
  // command buffer, so each query may be written once per encoder. The key is the set together
  // with the index: query 3 of one set and query 3 of another do not collide.
  const auto key = std::make_pair(set.impl().get(), index);
  if (std::find(e.queries_written.begin(), e.queries_written.end(), key) != e.queries_written.end()) {
    error(e, fmt::format("{} in \"{}\": query {} of \"{}\" is written twice", where, e.label, index, set.impl()->label));
    return false;
  }
  e.queries_written.push_back(key);
  // The encoder holds the set from here on, so the pools that recorded timestamp commands name
  // stay alive, as do the raw pointers in Timestamp commands.
  e.keep.push_back(set.impl());
  return true;
}

// Writes the timestamp into the command buffer at once, where write_timestamp on a pass queues a
// command for the replay. The all-commands stage makes it wait for the work recorded before it.
// The query must have gone through note_query first.
void write_timestamp_now(EncoderState& e, const QuerySet& set, std::uint32_t index) {
  e.core->fns.CmdWriteTimestamp2(e.commands, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, set.impl()->pool, index);
}

// Whether two group layouts are equal entry by entry: WebGPU's group equivalence, which lets a group made
// on one layout serve a pipeline made with another of the same entries (Vulkan calls such set layouts
// identically defined, and compatible).
bool same_entries(const internal::BindGroupLayoutImpl& a, const internal::BindGroupLayoutImpl& b) {
  // The fields that have to agree, compared as one tuple. A field added to BindGroupLayoutEntry
  // that changes the Vulkan layout has to be added here too, or groups that do not fit would pass.
  // The comparison runs in order, so the same entries listed in another order count as different.
  const auto key = [](const BindGroupLayoutEntry& e) {
    return std::tuple(e.binding, e.visibility, e.type, e.has_dynamic_offset, e.storage_format, e.view_dimension,
                      e.sample_type, e.sampler_type, e.storage_access, e.min_binding_size);
  };
  return std::ranges::equal(a.entries, b.entries, [&](const auto& x, const auto& y) { return key(x) == key(y); });
}

// Checks that the bound groups fit the pipeline layout; the problem, or empty.
std::string check_groups(const PassState& p, const internal::PipelineLayoutImpl& layout) {
  // Walks the groups the layout names, so a group set at a higher index is ignored. With a layout
  // of two groups, indexes 0 and 1 must be set and index 3 may hold anything. The pointer
  // comparison comes first and spares the entry-by-entry one when both sides share a layout
  // object.
  for (std::size_t i = 0; i < layout.groups.size(); ++i) {
    if (p.groups[i] == nullptr) return fmt::format("bind group {} is not set", i);
    if (p.groups[i]->layout != layout.groups[i] && !same_entries(*p.groups[i]->layout, *layout.groups[i])) {
      return fmt::format("bind group {} does not match the pipeline", i);
    }
  }
  return {};
}

// Does the work of set_bind_group for both kinds of pass. A refused group leaves the earlier one
// at that index in place, since p.groups and the command list change after the checks alone.
void set_bind_group_common(PassState& p, std::uint32_t index, const BindGroup& group,
                           std::span<const std::uint32_t> dynamic_offsets) {
  if (p.invalid) return;
  EncoderState& e = *p.encoder;
  const auto& g = group.impl();
  std::string problem;
  if (!g || g->set == VK_NULL_HANDLE) {
    problem = "the bind group is invalid";
  } else if (index >= e.core->limits.max_bind_groups || index >= p.groups.size()) {
    // Two bounds: the device's limit, and the size of the arrays here and in the replay loops,
    // which are indexed by this number without another check.
    problem = fmt::format("group index {} is past the limit", index);
  } else if (dynamic_offsets.size() != g->layout->dynamic_count || dynamic_offsets.size() > 4) {
    // The count must match the layout exactly. The second half guards the copy into
    // PassCommand::offsets, which has four places.
    problem = fmt::format("{} dynamic offsets for {}", dynamic_offsets.size(), g->layout->dynamic_count);
  } else {
    for (std::size_t i = 0; i < dynamic_offsets.size(); ++i) {
      // Offset i is matched with uses[i], so a group has to list its buffers with dynamic offsets
      // first and in the order of the offsets. The dynamic offset is added to the one the group
      // was made with: a use at 256 with a dynamic offset of 512 and a size of 64 needs the buffer
      // to hold bytes 768 to 831.
      const internal::BindingUse& use = g->uses[i];
      if (dynamic_offsets[i] % 256 != 0 || !inside(use.offset + dynamic_offsets[i], use.size, use.buffer->size)) {
        problem = fmt::format("dynamic offset {} of \"{}\" is unaligned or past the buffer", dynamic_offsets[i], g->label);
        break;
      }
    }
  }
  if (!problem.empty()) {
    error(e, fmt::format("set_bind_group in \"{}\": {}", p.label, problem));
    return;
  }
  PassCommand c{PassCommand::Op::BindGroup};
  c.a = index;
  c.b = static_cast<std::uint32_t>(dynamic_offsets.size());
  std::copy(dynamic_offsets.begin(), dynamic_offsets.end(), c.offsets.begin());
  c.object = g.get();
  p.commands.push_back(c);
  p.groups[index] = g.get();
  // A group set many times in a pass is listed and kept once; the BindGroup command above is still
  // recorded each time, since its dynamic offsets may differ.
  if (std::find(p.used_groups.begin(), p.used_groups.end(), g.get()) == p.used_groups.end()) {
    p.used_groups.push_back(g.get());
    e.keep.push_back(g);
  }
}

// Binds one set at index c.a, with the dynamic offsets stored in the command. The cast holds for
// BindGroup commands, which are what both replay loops store in bound.
void bind_descriptor_set(EncoderState& e, const PassCommand& c, VkPipelineBindPoint point, VkPipelineLayout layout) {
  const auto* g = static_cast<const internal::BindGroupImpl*>(c.object);
  e.core->fns.CmdBindDescriptorSets(e.commands, point, layout, c.a, 1, &g->set, c.b, c.offsets.data());
}

// Sets a viewport given in WebGPU's terms (y down from the top) with Vulkan's y flipped, so clip space y
// points up as in WebGPU.
void flipped_viewport(EncoderState& e, const std::array<float, 6>& f) {
  // A negative height flips y, and the origin moves to the bottom edge to make up for it. For x 0,
  // y 0, width 800 and height 600 this gives y 600 and height -600, which covers the same 800 x
  // 600 pixels.
  const VkViewport viewport{f[0], f[1] + f[3], f[2], -f[3], f[4], f[5]};
  e.core->fns.CmdSetViewport(e.commands, 0, 1, &viewport);
}

// Used both for the barrier and for the attachment info in end_render: the layout the texture is
// moved to and the one the rendering names must be the same.
VkImageLayout depth_layout(const RenderPassDepthStencilAttachment& depth) {
  return depth.depth_read_only ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL : VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
}

// An attachment's mip and layer that a bound group also uses: the pass would need two layouts at once.
std::string attachment_conflict(const PassState& p) {
  // Two half-open ranges overlap when each starts before the other ends, tested for mips and for
  // layers. An attachment on mip 0 and a view of mips 1 to 3 give 0 < 4 but not 1 < 1, so
  // rendering one mip while sampling the next ones is allowed.
  auto overlaps = [](const internal::TextureViewImpl& a, const internal::TextureViewImpl& b) {
    return a.texture == b.texture && a.base_mip < b.base_mip + b.mips && b.base_mip < a.base_mip + a.mips &&
           a.base_layer < b.base_layer + b.layers && b.base_layer < a.base_layer + a.layers;
  };
  std::vector<const internal::TextureViewImpl*> attachments;
  for (const auto& a : p.colors) attachments.push_back(a.view.impl().get());
  if (p.depth) attachments.push_back(p.depth->view.impl().get());
  // Goes over each group set during the pass, including those no draw used, because end_render
  // makes barriers for all of them.
  for (const auto* g : p.used_groups) {
    for (const internal::BindingUse& use : g->uses) {
      if (!use.view) continue;
      for (const auto* a : attachments) {
        // A read-only depth attachment and a sampled view share one layout.
        const bool shared_read = p.depth && p.depth->depth_read_only && a == p.depth->view.impl().get() &&
                                 use.access.layout == VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL;
        if (!shared_read && overlaps(*a, *use.view)) {
          return fmt::format("texture \"{}\" is both an attachment and bound in group \"{}\"", a->texture->label,
                             g->label);
        }
      }
    }
  }
  return {};
}

// Replays a render pass in a fixed order: conflict check, barriers, opening timestamp, begin
// rendering, the commands, end rendering, closing timestamp. The barriers must stand ahead of
// CmdBeginRendering, and which resources are used is known once the last command is in; that is
// why the pass is stored first and written at its end.
void end_render(PassState& p) {
  EncoderState& e = *p.encoder;
  const vk::DeviceFns& fns = e.core->fns;
  // Comes before any tracker or Vulkan call, so a dropped pass leaves neither barriers nor
  // commands behind.
  if (std::string conflict = attachment_conflict(p); !conflict.empty()) {
    error(e, fmt::format("render pass \"{}\": {}; the pass is dropped", p.label, conflict));
    return;
  }
  for (const auto& a : p.colors) {
    const auto& v = *a.view.impl();
    // One mip and one layer are enough, as begin_render_pass refuses attachment views with more.
    e.tracker.use_texture(v.texture.get(), v.base_mip, 1, v.base_layer, 1,
                          {VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                           VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT,
                           VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL},
                          e.barriers);
  }
  if (p.depth) {
    const auto& v = *p.depth->view.impl();
    constexpr VkPipelineStageFlags2 kTests =
        VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT;
    // A read-only attachment is read by the shaders of the pass too: the barrier before the pass covers both.
    const internal::Access access =
        p.depth->depth_read_only
            ? internal::Access{kTests | VK_PIPELINE_STAGE_2_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                               VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_2_SHADER_SAMPLED_READ_BIT,
                               depth_layout(*p.depth)}
            : internal::Access{
                  kTests, VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
                  depth_layout(*p.depth)};
    e.tracker.use_texture(v.texture.get(), v.base_mip, 1, v.base_layer, 1, access, e.barriers);
  }
  // The groups and buffers join the attachments in e.barriers, and a single emit then writes all
  // of them.
  for (const auto* g : p.used_groups) use_group(e, *g);
  for (const auto& [buffer, access] : p.buffer_uses) e.tracker.use_buffer(buffer, access, e.barriers);
  e.barriers.emit(fns, e.commands);
  // Written after the barriers and ahead of CmdBeginRendering, so the measured span starts outside
  // the rendering itself.
  if (p.timestamps && p.timestamps->beginning_of_pass_write_index) {
    write_timestamp_now(e, p.timestamps->query_set, *p.timestamps->beginning_of_pass_write_index);
  }
  std::vector<VkRenderingAttachmentInfo> colors;
  for (const auto& a : p.colors) {
    VkRenderingAttachmentInfo info{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    info.imageView = a.view.impl()->view;
    info.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    // Clear and Store are the values tested for; the other value of each becomes load, or
    // don't-care, which lets Vulkan discard the contents after the pass.
    info.loadOp = a.load_op == LoadOp::Clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
    info.storeOp = a.store_op == StoreOp::Store ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
    info.clearValue.color.float32[0] = static_cast<float>(a.clear_value.r);
    info.clearValue.color.float32[1] = static_cast<float>(a.clear_value.g);
    info.clearValue.color.float32[2] = static_cast<float>(a.clear_value.b);
    info.clearValue.color.float32[3] = static_cast<float>(a.clear_value.a);
    colors.push_back(info);
  }
  // Declared outside the branch below because info keeps a pointer to it until CmdBeginRendering.
  VkRenderingAttachmentInfo depth{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
  info.renderArea = {{0, 0}, {p.width, p.height}};
  // One layer, matching attachment views that hold a single layer each.
  info.layerCount = 1;
  info.colorAttachmentCount = static_cast<std::uint32_t>(colors.size());
  // Taken once the vector is full: a later push_back could move the elements and leave this
  // pointer dangling.
  info.pColorAttachments = colors.data();
  if (p.depth) {
    depth.imageView = p.depth->view.impl()->view;
    const bool read_only = p.depth->depth_read_only;
    depth.imageLayout = depth_layout(*p.depth);
    // A read-only attachment must not be written, and clearing is a write, so a clear asked for on
    // one turns into a load.
    depth.loadOp = p.depth->depth_load_op == LoadOp::Clear && !read_only ? VK_ATTACHMENT_LOAD_OP_CLEAR
                                                                         : VK_ATTACHMENT_LOAD_OP_LOAD;
    // The none operation leaves the contents as they were without counting as a write, which suits
    // the read-only layout.
    depth.storeOp = read_only                                   ? VK_ATTACHMENT_STORE_OP_NONE
                    : p.depth->depth_store_op == StoreOp::Store ? VK_ATTACHMENT_STORE_OP_STORE
                                                                : VK_ATTACHMENT_STORE_OP_DONT_CARE;
    depth.clearValue.depthStencil.depth = p.depth->depth_clear_value;
    info.pDepthAttachment = &depth;
  }
  fns.CmdBeginRendering(e.commands, &info);
  // Viewport and scissor start out covering the whole attachments, as WebGPU expects of a pass
  // that sets neither. Both are dynamic state here, so they need a value before the first draw.
  flipped_viewport(e, {0, 0, static_cast<float>(p.width), static_cast<float>(p.height), 0, 1});
  const VkRect2D scissor{{0, 0}, {p.width, p.height}};
  fns.CmdSetScissor(e.commands, 0, 1, &scissor);
  // Groups are bound at the draws, with the layout of the pipeline drawing: a group set for a later pipeline
  // must not be bound with an earlier one's layout, whose set of that index may be laid out otherwise.
  const internal::RenderPipelineImpl* pipeline = nullptr;
  // bound holds the latest command for each index and stale marks those not yet sent to Vulkan.
  // The pointers go into p.commands, which does not change during the replay.
  std::array<const PassCommand*, 4> bound{};
  std::array<bool, 4> stale{};
  // Sends what has changed since the last draw, for the indexes the current pipeline uses. A group
  // beyond the pipeline's layout stays stale and goes out when a pipeline that has that index
  // draws. Setting one group five times before a draw costs one bind.
  const auto bind_stale = [&] {
    if (pipeline == nullptr) return;
    for (std::size_t i = 0; i < pipeline->layout->groups.size() && i < bound.size(); ++i) {
      if (!stale[i] || bound[i] == nullptr) continue;
      bind_descriptor_set(e, *bound[i], VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline->layout->layout);
      stale[i] = false;
    }
  };
  for (const PassCommand& c : p.commands) {
    switch (c.op) {
      case PassCommand::Op::RenderPipeline: {
        const auto* next = static_cast<const internal::RenderPipelineImpl*>(c.object);
        fns.CmdBindPipeline(e.commands, VK_PIPELINE_BIND_POINT_GRAPHICS, next->pipeline);
        // Depth write and compare are dynamic state and are set again with each pipeline that has
        // a depth format; otherwise the values of the previous pipeline would carry over.
        if (next->depth_format) {
          fns.CmdSetDepthWriteEnable(e.commands, next->depth_writes ? VK_TRUE : VK_FALSE);
          fns.CmdSetDepthCompareOp(e.commands, next->depth_compare);
        }
        // Sets bound under another pipeline layout may not survive the switch, so all four are
        // marked and the next draw binds them again. Pipelines that share one VkPipelineLayout
        // keep their bindings.
        if (pipeline == nullptr || pipeline->layout->layout != next->layout->layout) stale.fill(true);
        pipeline = next;
        break;
      }
      case PassCommand::Op::BindGroup:
        bound[c.a] = &c;
        stale[c.a] = true;
        break;
      case PassCommand::Op::VertexBuffer: {
        const auto* b = static_cast<const internal::BufferImpl*>(c.object);
        const VkDeviceSize offset = c.offset;
        fns.CmdBindVertexBuffers(e.commands, c.a, 1, &b->buffer, &offset);
        break;
      }
      case PassCommand::Op::IndexBuffer: {
        const auto* b = static_cast<const internal::BufferImpl*>(c.object);
        fns.CmdBindIndexBuffer(e.commands, b->buffer, c.offset, c.a == 0 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
        break;
      }
      case PassCommand::Op::Viewport: flipped_viewport(e, c.f); break;
      case PassCommand::Op::Scissor: {
        const VkRect2D rect{{static_cast<std::int32_t>(c.a), static_cast<std::int32_t>(c.b)}, {c.c, c.d}};
        fns.CmdSetScissor(e.commands, 0, 1, &rect);
        break;
      }
      case PassCommand::Op::Draw:
        bind_stale();
        fns.CmdDraw(e.commands, c.a, c.b, c.c, c.d);
        break;
      case PassCommand::Op::DrawIndexed:
        bind_stale();
        // Vulkan takes the vertex offset before the first instance, hence c.e ahead of c.d.
        fns.CmdDrawIndexed(e.commands, c.a, c.b, c.c, c.e, c.d);
        break;
      case PassCommand::Op::DrawIndirect:
        bind_stale();
        // One draw per command; with a draw count of 1 Vulkan does not use the stride, so it is 0.
        fns.CmdDrawIndirect(e.commands, static_cast<const internal::BufferImpl*>(c.object)->buffer, c.offset, 1, 0);
        break;
      case PassCommand::Op::DrawIndexedIndirect:
        bind_stale();
        fns.CmdDrawIndexedIndirect(e.commands, static_cast<const internal::BufferImpl*>(c.object)->buffer, c.offset, 1,
                                   0);
        break;
      case PassCommand::Op::Timestamp:
        fns.CmdWriteTimestamp2(e.commands, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
                               static_cast<const internal::QuerySetImpl*>(c.object)->pool, c.a);
        break;
      case PassCommand::Op::ComputePipeline:
      case PassCommand::Op::Dispatch: ov_base::fatal("ov_gpu: a compute command in a render pass");
    }
  }
  // The closing timestamp comes after this call, so it covers the whole rendering, attachment
  // stores included.
  fns.CmdEndRendering(e.commands);
  if (p.timestamps && p.timestamps->end_of_pass_write_index) {
    write_timestamp_now(e, p.timestamps->query_set, *p.timestamps->end_of_pass_write_index);
  }
}

// Replays a compute pass. Barriers may stand between dispatches here, so they are worked out one
// dispatch at a time instead of once for the pass, and a dispatch can read what the one before it
// wrote.
void end_compute(PassState& p) {
  EncoderState& e = *p.encoder;
  const vk::DeviceFns& fns = e.core->fns;
  if (p.timestamps && p.timestamps->beginning_of_pass_write_index) {
    write_timestamp_now(e, p.timestamps->query_set, *p.timestamps->beginning_of_pass_write_index);
  }
  // Each dispatch is a usage scope of its own: the groups bound at it become barriers just before it.
  const internal::ComputePipelineImpl* pipeline = nullptr;
  std::array<const PassCommand*, 4> bound{};
  for (const PassCommand& c : p.commands) {
    switch (c.op) {
      case PassCommand::Op::ComputePipeline:
        pipeline = static_cast<const internal::ComputePipelineImpl*>(c.object);
        fns.CmdBindPipeline(e.commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline->pipeline);
        break;
      case PassCommand::Op::BindGroup: bound[c.a] = &c; break;
      case PassCommand::Op::Dispatch:
        // Neither pipeline nor bound[i] can be null at this point: dispatch_workgroups records a
        // Dispatch after it has found a pipeline and a fitting group for each index of its layout,
        // and the replay sees the same commands in the same order.
        for (std::size_t i = 0; i < pipeline->layout->groups.size(); ++i) {
          use_group(e, *static_cast<const internal::BindGroupImpl*>(bound[i]->object));
        }
        e.barriers.emit(fns, e.commands);
        // The sets are bound again at each dispatch with the current pipeline's layout, so there
        // is no stale tracking as in end_render.
        for (std::size_t i = 0; i < pipeline->layout->groups.size(); ++i) {
          bind_descriptor_set(e, *bound[i], VK_PIPELINE_BIND_POINT_COMPUTE, pipeline->layout->layout);
        }
        fns.CmdDispatch(e.commands, c.a, c.b, c.c);
        break;
      case PassCommand::Op::Timestamp:
        fns.CmdWriteTimestamp2(e.commands, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
                               static_cast<const internal::QuerySetImpl*>(c.object)->pool, c.a);
        break;
      default: ov_base::fatal("ov_gpu: a render command in a compute pass");
    }
  }
  if (p.timestamps && p.timestamps->end_of_pass_write_index) {
    write_timestamp_now(e, p.timestamps->query_set, *p.timestamps->end_of_pass_write_index);
  }
}

// Ends a pass of either kind and is reached from end(), the destructors and the move assignments.
void end_pass(std::unique_ptr<PassState>& state) {
  if (!state) return;
  // Takes the state out of the pass object, so a second end(), or the destructor after end(),
  // finds null and returns. The local pointer frees the state once the replay is done.
  std::unique_ptr<PassState> p = std::move(state);
  EncoderState& e = *p->encoder;
  e.pass_open = false;
  // An invalid pass has nothing to replay, and without a command buffer there is nowhere to write
  // it.
  if (p->invalid || e.commands == VK_NULL_HANDLE) return;
  if (p->compute) {
    end_compute(*p);
  } else {
    end_render(*p);
  }
}

// Checks pass timestamp writes and notes their queries; false (after one error) when they are invalid.
bool check_pass_timestamps(EncoderState& e, const std::optional<PassTimestampWrites>& t, const std::string& label) {
  if (!t) return true;
  if (!any(e.core->features & Features::TimestampQuery)) {
    error(e, fmt::format("pass \"{}\": timestamps need timestamp-query", label));
    return false;
  }
  // The opening index is noted first, so a pass that names one query for both ends, say 3 and 3,
  // is refused at the second as written twice. Either index may be absent and is then skipped.
  for (const auto& index : {t->beginning_of_pass_write_index, t->end_of_pass_write_index}) {
    if (index && !note_query(e, t->query_set, *index, "pass timestamps")) return false;
  }
  return true;
}

}  // namespace

// --- RenderPass ----------------------------------------------------------------------------------------

RenderPass::RenderPass(std::unique_ptr<internal::PassState> state) : state_(std::move(state)) {}
// The moved-from pass holds a null state, so its destructor ends nothing and the replay happens
// once.
RenderPass::RenderPass(RenderPass&&) noexcept = default;
// Assigning over a pass ends the one held so far, writing its commands before the new state moves
// in. Without that step the old pass would be dropped and its encoder would stay marked as open.
RenderPass& RenderPass::operator=(RenderPass&& other) noexcept {
  if (this != &other) {
    end_pass(state_);
    state_ = std::move(other.state_);
  }
  return *this;
}
RenderPass::~RenderPass() { end_pass(state_); }
void RenderPass::end() { end_pass(state_); }

void RenderPass::set_pipeline(const RenderPipeline& pipeline) {
  // Calls on an ended or moved-from pass, and on one that could not begin, do nothing and report
  // nothing further. The other recording methods begin the same way.
  if (!state_ || state_->invalid) return;
  PassState& p = *state_;
  const auto& impl = pipeline.impl();
  std::string problem;
  if (!impl || impl->pipeline == VK_NULL_HANDLE) {
    problem = "the pipeline is invalid";
  } else if (impl->color_formats.size() != p.colors.size() || impl->depth_format.has_value() != p.depth.has_value()) {
    problem = fmt::format("pipeline \"{}\" does not match the attachments", impl->label);
  } else if (p.depth && p.depth->depth_read_only && impl->depth_writes) {
    problem = fmt::format("pipeline \"{}\" writes depth into a read-only depth attachment", impl->label);
  } else {
    // The counts were found equal above, so both lists can be indexed by i. The loop runs on after
    // a mismatch, and the error names the last attachment that differs.
    for (std::size_t i = 0; i < p.colors.size(); ++i) {
      if (impl->color_formats[i] != p.colors[i].view.impl()->format) {
        problem = fmt::format("pipeline \"{}\" does not match the format of attachment {}", impl->label, i);
      }
    }
  }
  if (!problem.empty()) {
    error(*p.encoder, fmt::format("set_pipeline in \"{}\": {}", p.label, problem));
    return;
  }
  // Skips the extra reference when the same pipeline is set twice in a row; the command is
  // recorded either way.
  if (p.render_pipeline != impl.get()) p.encoder->keep.push_back(impl);
  p.render_pipeline = impl.get();
  PassCommand c{PassCommand::Op::RenderPipeline};
  c.object = impl.get();
  p.commands.push_back(c);
}

void RenderPass::set_bind_group(std::uint32_t index, const BindGroup& group,
                                std::span<const std::uint32_t> dynamic_offsets) {
  // Whether the pass is invalid is checked in set_bind_group_common.
  if (state_) set_bind_group_common(*state_, index, group, dynamic_offsets);
}

void RenderPass::set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset) {
  if (!state_ || state_->invalid) return;
  PassState& p = *state_;
  if (!buffer.valid() || !any(buffer.usage() & BufferUsage::Vertex) || offset > buffer.size() ||
      slot >= p.encoder->core->limits.max_vertex_buffers) {
    error(*p.encoder, fmt::format("set_vertex_buffer in \"{}\": \"{}\" is invalid, has no Vertex usage or the offset "
                                  "or slot is out of range",
                                  p.label, buffer.label()));
    return;
  }
  PassCommand c{PassCommand::Op::VertexBuffer};
  c.a = slot;
  c.offset = offset;
  c.object = buffer.impl().get();
  p.commands.push_back(c);
  // One bit per slot: slots 0 and 2 give a mask of 5. check_draw compares it with the number of
  // buffers the pipeline reads.
  p.vertex_mask |= 1u << slot;
  p.buffer_uses.push_back({buffer.impl().get(), {VK_PIPELINE_STAGE_2_VERTEX_ATTRIBUTE_INPUT_BIT,
                                                 VK_ACCESS_2_VERTEX_ATTRIBUTE_READ_BIT}});
  p.encoder->keep.push_back(buffer.impl());
}

void RenderPass::set_index_buffer(const Buffer& buffer, IndexFormat format, std::uint64_t offset) {
  if (!state_ || state_->invalid) return;
  PassState& p = *state_;
  // Size of one index in bytes; the offset must be a multiple of it. An offset of 6 works for
  // 16-bit indices and is refused for 32-bit ones.
  const std::uint64_t unit = format == IndexFormat::Uint16 ? 2 : 4;
  if (!buffer.valid() || !any(buffer.usage() & BufferUsage::Index) || offset > buffer.size() || offset % unit != 0) {
    error(*p.encoder, fmt::format("set_index_buffer in \"{}\": \"{}\" is invalid, has no Index usage or the offset is "
                                  "out of range",
                                  p.label, buffer.label()));
    return;
  }
  PassCommand c{PassCommand::Op::IndexBuffer};
  c.a = format == IndexFormat::Uint16 ? 0 : 1;
  c.offset = offset;
  c.object = buffer.impl().get();
  p.commands.push_back(c);
  p.index_bound = true;
  p.buffer_uses.push_back({buffer.impl().get(), {VK_PIPELINE_STAGE_2_INDEX_INPUT_BIT, VK_ACCESS_2_INDEX_READ_BIT}});
  p.encoder->keep.push_back(buffer.impl());
}

void RenderPass::set_viewport(float x, float y, float width, float height, float min_depth, float max_depth) {
  if (!state_ || state_->invalid) return;
  PassState& p = *state_;
  // Written as negated comparisons so that a NaN, for which each comparison is false, is refused
  // as well. The depths must satisfy 0 <= min <= max <= 1. The position x, y is not checked.
  if (!(width > 0) || !(height > 0) || !(min_depth >= 0 && min_depth <= max_depth && max_depth <= 1)) {
    error(*p.encoder, fmt::format("set_viewport in \"{}\": {} x {} with depths {}..{}", p.label, width, height,
                                  min_depth, max_depth));
    return;
  }
  PassCommand c{PassCommand::Op::Viewport};
  c.f = {x, y, width, height, min_depth, max_depth};
  p.commands.push_back(c);
}

void RenderPass::set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
  if (!state_ || state_->invalid) return;
  PassState& p = *state_;
  // The rectangle must lie within the attachments: in a pass 800 wide, x 700 with width 200 is an
  // error and is not cut down to fit.
  if (!inside(x, width, p.width) || !inside(y, height, p.height)) {
    error(*p.encoder, fmt::format("set_scissor_rect in \"{}\": the rectangle leaves the attachments", p.label));
    return;
  }
  PassCommand c{PassCommand::Op::Scissor};
  c.a = x;
  c.b = y;
  c.c = width;
  c.d = height;
  p.commands.push_back(c);
}

namespace {

// Whether a draw can go to Vulkan; raises the error otherwise.
bool check_draw(PassState& p, bool indexed) {
  std::string problem;
  if (p.render_pipeline == nullptr) {
    problem = "no pipeline is set";
  } else if (indexed && !p.index_bound) {
    // The vertex buffer test asks for the lowest bits of vertex_mask, one for each buffer of the
    // pipeline. With 3 buffers the wanted mask is 7: slots 0, 1 and 3 give 11, and 11 & 7 is 3, so
    // slot 2 is reported as unset. Buffers in higher slots do no harm.
    problem = "no index buffer is set";
  } else if ((p.vertex_mask & ((1u << p.render_pipeline->vertex_buffers) - 1)) !=
             (1u << p.render_pipeline->vertex_buffers) - 1) {
    problem = "a vertex buffer of the pipeline is not set";
  } else {
    problem = check_groups(p, *p.render_pipeline->layout);
  }
  if (problem.empty()) return true;
  error(*p.encoder, fmt::format("draw in \"{}\": {}", p.label, problem));
  return false;
}

// Checks the argument buffer and, when it fits, also notes its use and keeps it alive. Because of
// that side effect the callers run it last, after the checks of the draw itself, so a refused draw
// adds no barrier.
bool check_indirect(PassState& p, const Buffer& buffer, std::uint64_t offset, std::uint64_t size) {
  if (buffer.valid() && any(buffer.usage() & BufferUsage::Indirect) && offset % 4 == 0 &&
      inside(offset, size, buffer.size())) {
    // Vulkan reads the arguments in its indirect stage, so earlier writes to the buffer, by a
    // compute pass for instance, have to be made visible there.
    p.buffer_uses.push_back(
        {buffer.impl().get(), {VK_PIPELINE_STAGE_2_DRAW_INDIRECT_BIT, VK_ACCESS_2_INDIRECT_COMMAND_READ_BIT}});
    p.encoder->keep.push_back(buffer.impl());
    return true;
  }
  error(*p.encoder, fmt::format("draw_indirect in \"{}\": \"{}\" is invalid, has no Indirect usage or the range is "
                                "outside it",
                                p.label, buffer.label()));
  return false;
}

}  // namespace

void RenderPass::draw(std::uint32_t vertex_count, std::uint32_t instance_count, std::uint32_t first_vertex,
                      std::uint32_t first_instance) {
  if (!state_ || state_->invalid || !check_draw(*state_, false)) return;
  PassCommand c{PassCommand::Op::Draw};
  c.a = vertex_count;
  c.b = instance_count;
  c.c = first_vertex;
  c.d = first_instance;
  state_->commands.push_back(c);
}

void RenderPass::draw_indexed(std::uint32_t index_count, std::uint32_t instance_count, std::uint32_t first_index,
                              std::int32_t base_vertex, std::uint32_t first_instance) {
  if (!state_ || state_->invalid || !check_draw(*state_, true)) return;
  PassCommand c{PassCommand::Op::DrawIndexed};
  c.a = index_count;
  c.b = instance_count;
  c.c = first_index;
  c.d = first_instance;
  c.e = base_vertex;
  state_->commands.push_back(c);
}

void RenderPass::draw_indirect(const Buffer& buffer, std::uint64_t offset) {
  // 16 bytes is the size of Vulkan's indirect draw arguments, four 32-bit values.
  if (!state_ || state_->invalid || !check_draw(*state_, false) || !check_indirect(*state_, buffer, offset, 16)) return;
  PassCommand c{PassCommand::Op::DrawIndirect};
  c.object = buffer.impl().get();
  c.offset = offset;
  state_->commands.push_back(c);
}

void RenderPass::draw_indexed_indirect(const Buffer& buffer, std::uint64_t offset) {
  // 20 bytes for the indexed form, which has five 32-bit values. The index buffer is required here
  // as in draw_indexed.
  if (!state_ || state_->invalid || !check_draw(*state_, true) || !check_indirect(*state_, buffer, offset, 20)) return;
  PassCommand c{PassCommand::Op::DrawIndexedIndirect};
  c.object = buffer.impl().get();
  c.offset = offset;
  state_->commands.push_back(c);
}

void RenderPass::write_timestamp(const QuerySet& query_set, std::uint32_t index) {
  if (!state_ || state_->invalid) return;
  EncoderState& e = *state_->encoder;
  if (!any(e.core->features & Features::TimestampQueryInsidePasses)) {
    error(e, fmt::format("write_timestamp in \"{}\": needs timestamp-query-inside-passes", state_->label));
    return;
  }
  // Comes after the feature check, so a refused timestamp does not use up its query. The query
  // counts as written from here on, before the command reaches Vulkan.
  if (!note_query(e, query_set, index, "write_timestamp")) return;
  PassCommand c{PassCommand::Op::Timestamp};
  c.a = index;
  c.object = query_set.impl().get();
  state_->commands.push_back(c);
}

// --- ComputePass ---------------------------------------------------------------------------------------

ComputePass::ComputePass(std::unique_ptr<internal::PassState> state) : state_(std::move(state)) {}
ComputePass::ComputePass(ComputePass&&) noexcept = default;
// Ends the compute pass held so far before taking the other one, as RenderPass does.
ComputePass& ComputePass::operator=(ComputePass&& other) noexcept {
  if (this != &other) {
    end_pass(state_);
    state_ = std::move(other.state_);
  }
  return *this;
}
ComputePass::~ComputePass() { end_pass(state_); }
void ComputePass::end() { end_pass(state_); }

void ComputePass::set_pipeline(const ComputePipeline& pipeline) {
  if (!state_ || state_->invalid) return;
  PassState& p = *state_;
  const auto& impl = pipeline.impl();
  if (!impl || impl->pipeline == VK_NULL_HANDLE) {
    error(*p.encoder, fmt::format("set_pipeline in \"{}\": the pipeline is invalid", p.label));
    return;
  }
  if (p.compute_pipeline != impl.get()) p.encoder->keep.push_back(impl);
  p.compute_pipeline = impl.get();
  PassCommand c{PassCommand::Op::ComputePipeline};
  c.object = impl.get();
  p.commands.push_back(c);
}

void ComputePass::set_bind_group(std::uint32_t index, const BindGroup& group,
                                 std::span<const std::uint32_t> dynamic_offsets) {
  if (state_) set_bind_group_common(*state_, index, group, dynamic_offsets);
}

void ComputePass::dispatch_workgroups(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  if (!state_ || state_->invalid) return;
  PassState& p = *state_;
  const std::uint32_t max = p.encoder->core->limits.max_compute_workgroups_per_dimension;
  std::string problem;
  // The null check must come first, since the last branch reads the pipeline's layout. Each side
  // has its own limit: with 65535 a side, 65535 x 1 x 1 passes and 65536 x 1 x 1 does not. A side
  // of 0 passes and is recorded as it is.
  if (p.compute_pipeline == nullptr) {
    problem = "no pipeline is set";
  } else if (x > max || y > max || z > max) {
    problem = fmt::format("{} x {} x {} workgroups, at most {} a side", x, y, z, max);
  } else {
    problem = check_groups(p, *p.compute_pipeline->layout);
  }
  if (!problem.empty()) {
    error(*p.encoder, fmt::format("dispatch in \"{}\": {}", p.label, problem));
    return;
  }
  PassCommand c{PassCommand::Op::Dispatch};
  c.a = x;
  c.b = y;
  c.c = z;
  p.commands.push_back(c);
}

void ComputePass::write_timestamp(const QuerySet& query_set, std::uint32_t index) {
  if (!state_ || state_->invalid) return;
  EncoderState& e = *state_->encoder;
  if (!any(e.core->features & Features::TimestampQueryInsidePasses)) {
    error(e, fmt::format("write_timestamp in \"{}\": needs timestamp-query-inside-passes", state_->label));
    return;
  }
  if (!note_query(e, query_set, index, "write_timestamp")) return;
  PassCommand c{PassCommand::Op::Timestamp};
  c.a = index;
  c.object = query_set.impl().get();
  state_->commands.push_back(c);
}

// --- CommandEncoder ------------------------------------------------------------------------------------

CommandEncoder::CommandEncoder(std::shared_ptr<internal::EncoderState> state) : state_(std::move(state)) {}
CommandEncoder::CommandEncoder(CommandEncoder&&) noexcept = default;
CommandEncoder& CommandEncoder::operator=(CommandEncoder&&) noexcept = default;
CommandEncoder::~CommandEncoder() = default;

CommandEncoder Device::create_command_encoder(std::string label) const {
  auto state = std::make_shared<EncoderState>();
  state->core = core();
  state->label = std::move(label);
  // The lock covers both the test of ended and begin_commands_locked, so the device cannot end
  // between the two.
  std::lock_guard lock(state->core->mutex);
  // On an ended device the encoder gets no command buffer; encoder_open then turns each later
  // command away without an error.
  if (!state->core->ended) std::tie(state->pool, state->commands) = state->core->begin_commands_locked();
  return CommandEncoder(std::move(state));
}

namespace {

// Whether the encoder takes a command now; raises the error when a pass is open or it is finished.
bool encoder_open(EncoderState& e, std::string_view what) {
  // Tested before the flags and silent, so an encoder without a command buffer does not report an
  // error for each call.
  if (e.commands == VK_NULL_HANDLE) return false;
  if (e.pass_open || e.finished) {
    error(e, fmt::format("{} on \"{}\": {}", what, e.label, e.finished ? "the encoder is finished" : "a pass is open"));
    return false;
  }
  return true;
}

}  // namespace

RenderPass CommandEncoder::begin_render_pass(const RenderPassDescriptor& d) {
  auto p = std::make_unique<PassState>();
  p->encoder = state_;
  p->label = d.label;
  EncoderState& e = *state_;
  if (!encoder_open(e, "begin_render_pass")) {
    // The caller gets a pass object in any case. Marked invalid, it takes calls and drops them, so
    // calling code needs no check of its own.
    p->invalid = true;
    return RenderPass(std::move(p));
  }
  // Set ahead of the attachment checks, so a pass refused by them counts as open too, until it is
  // ended.
  e.pass_open = true;
  std::string problem;
  // Returns the problem with one attachment, or an empty string. The first attachment that gets
  // this far fixes the size of the pass and the later ones, depth included, must match it, so the
  // order of the calls decides which one is the reference.
  auto check_attachment = [&](const TextureView& view) {
    if (!view.valid()) return std::string("an attachment is invalid");
    const auto& v = *view.impl();
    if (!any(v.texture->usage & TextureUsage::RenderAttachment)) {
      return fmt::format("\"{}\" has no RenderAttachment usage", v.texture->label);
    }
    if (v.mips != 1 || v.layers != 1) return fmt::format("a view of \"{}\" is more than one mip and layer", v.texture->label);
    // Size of the mip the view shows: each level halves it, rounding down, and it stops at 1. A
    // width of 100 at mip 3 gives 12; a width of 5 at mip 3 would give 0 and becomes 1. As the
    // result is at least 1, a width of 0 can stand for not yet set.
    const std::uint32_t w = std::max(1u, v.texture->size.width >> v.base_mip);
    const std::uint32_t h = std::max(1u, v.texture->size.height >> v.base_mip);
    if (p->width == 0) {
      p->width = w;
      p->height = h;
    } else if (p->width != w || p->height != h) {
      return std::string("the attachments differ in size");
    }
    return std::string();
  };
  if (d.color_attachments.empty() && !d.depth_stencil_attachment) problem = "no attachments";
  if (d.color_attachments.size() > e.core->limits.max_color_attachments) problem = "too many attachments";
  for (const auto& a : d.color_attachments) {
    // The first problem found stays, and the depth test is reached with a valid view alone, as it
    // reads the view's format.
    if (problem.empty()) problem = check_attachment(a.view);
    if (problem.empty() && is_depth(a.view.impl()->format)) problem = "a depth view as a colour attachment";
  }
  if (problem.empty() && d.depth_stencil_attachment) {
    problem = check_attachment(d.depth_stencil_attachment->view);
    if (problem.empty() && !is_depth(d.depth_stencil_attachment->view.impl()->format)) {
      problem = "a colour view as the depth attachment";
    }
  }
  if (!problem.empty()) {
    error(e, fmt::format("begin_render_pass \"{}\": {}", d.label, problem));
    p->invalid = true;
    return RenderPass(std::move(p));
  }
  if (!check_pass_timestamps(e, d.timestamp_writes, d.label)) {
    p->invalid = true;
    return RenderPass(std::move(p));
  }
  // The descriptor's contents are copied because the replay reads them when the pass ends, by
  // which time the caller's descriptor may be gone.
  p->colors = d.color_attachments;
  p->depth = d.depth_stencil_attachment;
  p->timestamps = d.timestamp_writes;
  // The pass's own copies go away with its state at the end, while the command buffer still names
  // the views; these references cover the time after that.
  for (const auto& a : d.color_attachments) e.keep.push_back(a.view.impl());
  if (d.depth_stencil_attachment) e.keep.push_back(d.depth_stencil_attachment->view.impl());
  return RenderPass(std::move(p));
}

ComputePass CommandEncoder::begin_compute_pass(const ComputePassDescriptor& d) {
  auto p = std::make_unique<PassState>();
  p->encoder = state_;
  p->label = d.label;
  p->compute = true;
  EncoderState& e = *state_;
  if (!encoder_open(e, "begin_compute_pass")) {
    p->invalid = true;
    return ComputePass(std::move(p));
  }
  e.pass_open = true;
  if (!check_pass_timestamps(e, d.timestamp_writes, d.label)) {
    p->invalid = true;
    return ComputePass(std::move(p));
  }
  p->timestamps = d.timestamp_writes;
  return ComputePass(std::move(p));
}

void CommandEncoder::copy_buffer_to_buffer(const Buffer& source, std::uint64_t source_offset, const Buffer& destination,
                                           std::uint64_t destination_offset, std::uint64_t size) {
  EncoderState& e = *state_;
  if (!encoder_open(e, "copy_buffer_to_buffer") || !source.valid() || !destination.valid()) return;
  std::string problem;
  // A mappable buffer counts without the copy usage: MapWrite serves as a source and MapRead as a
  // destination.
  if (!any(source.usage() & (BufferUsage::CopySrc | BufferUsage::MapWrite))) {
    problem = fmt::format("\"{}\" has no CopySrc usage", source.label());
  } else if (!any(destination.usage() & (BufferUsage::CopyDst | BufferUsage::MapRead))) {
    problem = fmt::format("\"{}\" has no CopyDst usage", destination.label());
  } else if (!inside(source_offset, size, source.size()) || !inside(destination_offset, size, destination.size()) ||
             source_offset % 4 != 0 || destination_offset % 4 != 0 || size % 4 != 0) {
    problem = fmt::format("{} bytes from \"{}\" at {} to \"{}\" at {} are outside or unaligned", size, source.label(),
                          source_offset, destination.label(), destination_offset);
  } else if (source.impl() == destination.impl()) {
    problem = fmt::format("\"{}\" is both source and destination", source.label());
  }
  if (!problem.empty()) {
    error(e, fmt::format("copy_buffer_to_buffer in \"{}\": {}", e.label, problem));
    return;
  }
  // An empty copy is still checked and then dropped: Vulkan does not allow a region of size 0.
  if (size == 0) return;
  e.tracker.use_buffer(source.impl().get(), {VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_READ_BIT}, e.barriers);
  e.tracker.use_buffer(destination.impl().get(), {VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT},
                       e.barriers);
  // Both uses are noted first, so one emit brings the barriers of source and destination together,
  // ahead of the copy.
  e.barriers.emit(e.core->fns, e.commands);
  const VkBufferCopy region{source_offset, destination_offset, size};
  e.core->fns.CmdCopyBuffer(e.commands, source.impl()->buffer, destination.impl()->buffer, 1, &region);
  e.keep.push_back(source.impl());
  e.keep.push_back(destination.impl());
}

namespace {

// Checks a copy between a buffer and a texture; the problem, or empty.
std::string check_texel_copy(const Buffer& buffer, bool buffer_is_source, const TexelCopyTextureInfo& t,
                             const TexelCopyBufferLayout& layout, Extent3d size) {
  if (!buffer.valid() || !t.texture.valid()) return "an object is invalid";
  const auto& tex = *t.texture.impl();
  const BufferUsage buffer_usage = buffer_is_source ? BufferUsage::CopySrc : BufferUsage::CopyDst;
  const TextureUsage texture_usage = buffer_is_source ? TextureUsage::CopyDst : TextureUsage::CopySrc;
  if (!any(buffer.usage() & buffer_usage)) return fmt::format("\"{}\" lacks the copy usage", buffer.label());
  if (!any(tex.usage & texture_usage)) return fmt::format("\"{}\" lacks the copy usage", tex.label);
  const internal::BlockRegion region = internal::block_region(tex, t.mip_level, t.origin_x, t.origin_y, t.origin_z, size);
  if (!region.problem.empty()) return region.problem;
  const std::uint64_t row = region.row_bytes;
  const std::uint32_t block_rows = region.block_rows;
  // Zero rows per image means the images follow one another with as many block rows as the copy
  // has.
  const std::uint32_t rows = layout.rows_per_image == 0 ? block_rows : layout.rows_per_image;
  if (layout.bytes_per_row % 256 != 0 || layout.bytes_per_row < row || rows < block_rows ||
      layout.offset % texel_bytes(tex.format) != 0) {
    return fmt::format("rows of {} bytes (a multiple of 256 holding {}) at offset {}", layout.bytes_per_row, row,
                       layout.offset);
  }
  // Has to come before the sum below, where a count of 0 less 1 would wrap round to a huge number.
  if (size.width == 0 || size.height == 0 || size.depth_or_array_layers == 0) return {};
  // Bytes from the start of the buffer to the end of the last row; full images and full rows come
  // before it, and the last row needs no padding. For 2 layers of 10 rows, 400 bytes of texels in
  // rows of 512 at offset 0: 1 * 10 * 512 + 9 * 512 + 400 = 10128. The casts make the products
  // 64-bit.
  const std::uint64_t needed = layout.offset +
                               (std::uint64_t{size.depth_or_array_layers} - 1) * rows * layout.bytes_per_row +
                               (std::uint64_t{block_rows} - 1) * layout.bytes_per_row + row;
  if (needed > buffer.size()) return fmt::format("\"{}\" is too small for the region", buffer.label());
  return {};
}

// Turns a copy that check_texel_copy has passed into Vulkan's region. Both directions use it, as
// Vulkan has one structure for the two.
VkBufferImageCopy texel_region(const TexelCopyTextureInfo& t, const TexelCopyBufferLayout& layout, Extent3d size) {
  const auto& tex = *t.texture.impl();
  VkBufferImageCopy region{};
  region.bufferOffset = layout.offset;
  const std::uint32_t side = block_side(tex.format);
  // Vulkan wants the row length in texels, not bytes: bytes over bytes per block gives blocks,
  // times the block's side gives texels. For 8-byte blocks of 4 x 4 texels, 256 bytes are 32
  // blocks, or 128 texels. For formats without blocks the side is 1.
  region.bufferRowLength = layout.bytes_per_row / texel_bytes(tex.format) * side;
  region.bufferImageHeight = layout.rows_per_image == 0 ? size.height : layout.rows_per_image * side;
  // The z origin and depth of the copy select array layers, so they go into the subresource and
  // the image offset keeps z at 0.
  region.imageSubresource = {tex.aspect(), t.mip_level, t.origin_z, size.depth_or_array_layers};
  region.imageOffset = {static_cast<std::int32_t>(t.origin_x), static_cast<std::int32_t>(t.origin_y), 0};
  region.imageExtent = internal::block_region(tex, t.mip_level, t.origin_x, t.origin_y, t.origin_z, size).extent;
  return region;
}

}  // namespace

void CommandEncoder::copy_buffer_to_texture(const Buffer& source, const TexelCopyBufferLayout& layout,
                                            const TexelCopyTextureInfo& destination, Extent3d size) {
  EncoderState& e = *state_;
  if (!encoder_open(e, "copy_buffer_to_texture")) return;
  if (std::string problem = check_texel_copy(source, true, destination, layout, size); !problem.empty()) {
    error(e, fmt::format("copy_buffer_to_texture in \"{}\": {}", e.label, problem));
    return;
  }
  // Follows the check, so an empty copy with wrong usages still reports its error.
  if (size.width == 0 || size.height == 0 || size.depth_or_array_layers == 0) return;
  e.tracker.use_buffer(source.impl().get(), {VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_READ_BIT}, e.barriers);
  // Only the mip and layers written are moved to the transfer layout; the rest of the texture
  // keeps its state in the tracker.
  e.tracker.use_texture(destination.texture.impl().get(), destination.mip_level, 1, destination.origin_z,
                        size.depth_or_array_layers,
                        {VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
                         VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL},
                        e.barriers);
  e.barriers.emit(e.core->fns, e.commands);
  const VkBufferImageCopy region = texel_region(destination, layout, size);
  e.core->fns.CmdCopyBufferToImage(e.commands, source.impl()->buffer, destination.texture.impl()->image,
                                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
  e.keep.push_back(source.impl());
  e.keep.push_back(destination.texture.impl());
}

void CommandEncoder::copy_texture_to_buffer(const TexelCopyTextureInfo& source, const Buffer& destination,
                                            const TexelCopyBufferLayout& layout, Extent3d size) {
  EncoderState& e = *state_;
  if (!encoder_open(e, "copy_texture_to_buffer")) return;
  if (std::string problem = check_texel_copy(destination, false, source, layout, size); !problem.empty()) {
    error(e, fmt::format("copy_texture_to_buffer in \"{}\": {}", e.label, problem));
    return;
  }
  // Nothing is copied for an empty size, and the texture keeps its layout.
  if (size.width == 0 || size.height == 0 || size.depth_or_array_layers == 0) return;
  e.tracker.use_texture(source.texture.impl().get(), source.mip_level, 1, source.origin_z, size.depth_or_array_layers,
                        {VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_READ_BIT,
                         VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL},
                        e.barriers);
  e.tracker.use_buffer(destination.impl().get(), {VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT},
                       e.barriers);
  e.barriers.emit(e.core->fns, e.commands);
  const VkBufferImageCopy region = texel_region(source, layout, size);
  e.core->fns.CmdCopyImageToBuffer(e.commands, source.texture.impl()->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                   destination.impl()->buffer, 1, &region);
  e.keep.push_back(source.texture.impl());
  e.keep.push_back(destination.impl());
}

void CommandEncoder::copy_texture_to_texture(const TexelCopyTextureInfo& source, const TexelCopyTextureInfo& destination,
                                             Extent3d size) {
  EncoderState& e = *state_;
  if (!encoder_open(e, "copy_texture_to_texture")) return;
  // Whether the copy's box lies inside the texture's mip level in whole blocks, with the usage it needs.
  const auto fits = [&](const TexelCopyTextureInfo& t, TextureUsage usage) {
    const internal::TextureImpl* impl = t.texture.impl().get();
    return impl != nullptr && impl->image != VK_NULL_HANDLE && has(impl->usage, usage) &&
           internal::block_region(*impl, t.mip_level, t.origin_x, t.origin_y, t.origin_z, size).problem.empty();
  };
  // Formats are compared through linear_form, so two formats with the same linear form can be
  // copied into each other.
  const bool formats_agree = source.texture.valid() && destination.texture.valid() &&
                             linear_form(source.texture.format()) == linear_form(destination.texture.format());
  // Copies within one mip of one texture must not share a layer, since a layer would need the
  // source and destination layouts at once. From layer 0 to layer 1, one layer passes (0 < 2 but
  // not 1 < 1); two layers overlap (0 < 3 and 1 < 2). The boxes' x and y play no part.
  const bool overlap = source.texture.impl() == destination.texture.impl() && source.mip_level == destination.mip_level &&
                       source.origin_z < destination.origin_z + size.depth_or_array_layers &&
                       destination.origin_z < source.origin_z + size.depth_or_array_layers;
  if (!fits(source, TextureUsage::CopySrc) || !fits(destination, TextureUsage::CopyDst) || !formats_agree || overlap) {
    error(e, fmt::format("copy_texture_to_texture in \"{}\": the textures' usages, formats, boxes or layers do not allow it",
                         e.label));
    return;
  }
  // Vulkan copies one extent, cut at a mip's own edge inside its last block: a box of whole blocks that is cut
  // on one side only (a full block into a mip smaller than a block) has no extent that serves both.
  const VkExtent3D extent =
      internal::block_region(*source.texture.impl(), source.mip_level, source.origin_x, source.origin_y,
                             source.origin_z, size)
          .extent;
  const VkExtent3D to_extent = internal::block_region(*destination.texture.impl(), destination.mip_level,
                                                      destination.origin_x, destination.origin_y, destination.origin_z,
                                                      size)
                                   .extent;
  // With blocks of 4 x 4, a 4 x 4 box keeps its extent in a 16 x 16 mip but is cut to 2 x 2 in a 2
  // x 2 mip, so that pair is refused.
  if (extent.width != to_extent.width || extent.height != to_extent.height) {
    error(e, fmt::format("copy_texture_to_texture in \"{}\": the box ends inside the last blocks of one mip only",
                         e.label));
    return;
  }
  if (size.width == 0 || size.height == 0 || size.depth_or_array_layers == 0) return;
  internal::TextureImpl* from = source.texture.impl().get();
  internal::TextureImpl* to = destination.texture.impl().get();
  // The two uses go to the tracker separately, each with its own layout. For two mips or layers of
  // one texture this gives each its own transition, and the emit below writes both.
  e.tracker.use_texture(from, source.mip_level, 1, source.origin_z, size.depth_or_array_layers,
                        {VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_READ_BIT,
                         VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL},
                        e.barriers);
  e.tracker.use_texture(to, destination.mip_level, 1, destination.origin_z, size.depth_or_array_layers,
                        {VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
                         VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL},
                        e.barriers);
  e.barriers.emit(e.core->fns, e.commands);
  VkImageCopy region{};
  region.srcSubresource = {from->aspect(), source.mip_level, source.origin_z, size.depth_or_array_layers};
  region.srcOffset = {static_cast<std::int32_t>(source.origin_x), static_cast<std::int32_t>(source.origin_y), 0};
  region.dstSubresource = {to->aspect(), destination.mip_level, destination.origin_z, size.depth_or_array_layers};
  region.dstOffset = {static_cast<std::int32_t>(destination.origin_x), static_cast<std::int32_t>(destination.origin_y), 0};
  region.extent = extent;
  e.core->fns.CmdCopyImage(e.commands, from->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, to->image,
                           VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
  e.keep.push_back(source.texture.impl());
  e.keep.push_back(destination.texture.impl());
}

void CommandEncoder::clear_buffer(const Buffer& buffer, std::uint64_t offset, std::optional<std::uint64_t> size) {
  EncoderState& e = *state_;
  if (!encoder_open(e, "clear_buffer") || !buffer.valid()) return;
  // Without a size the clear runs to the end of the buffer: 1024 bytes from offset 256 gives 768.
  // The minimum keeps the subtraction from wrapping when the offset is past the end; the length is
  // then 0 and the range check deals with the offset.
  const std::uint64_t length = size.value_or(buffer.size() - std::min(offset, buffer.size()));
  if (!any(buffer.usage() & BufferUsage::CopyDst) || !inside(offset, length, buffer.size()) || offset % 4 != 0 ||
      length % 4 != 0) {
    error(e, fmt::format("clear_buffer in \"{}\": \"{}\" has no CopyDst usage or {}..{} is outside or unaligned",
                         e.label, buffer.label(), offset, offset + length));
    return;
  }
  // Vulkan does not accept a fill of size 0, so an empty clear stops here after its checks.
  if (length == 0) return;
  e.tracker.use_buffer(buffer.impl().get(), {VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT}, e.barriers);
  e.barriers.emit(e.core->fns, e.commands);
  e.core->fns.CmdFillBuffer(e.commands, buffer.impl()->buffer, offset, length, 0);
  e.keep.push_back(buffer.impl());
}

void CommandEncoder::write_timestamp(const QuerySet& query_set, std::uint32_t index) {
  EncoderState& e = *state_;
  if (!encoder_open(e, "write_timestamp")) return;
  if (!any(e.core->features & Features::TimestampQueryInsideEncoders)) {
    error(e, fmt::format("write_timestamp on \"{}\": needs timestamp-query-inside-encoders", e.label));
    return;
  }
  if (!note_query(e, query_set, index, "write_timestamp")) return;
  // On the encoder there is no list to replay, so the timestamp goes into the command buffer right
  // here, in order with the copies around it.
  write_timestamp_now(e, query_set, index);
}

// Copies query results into a buffer as 64-bit values, in this order: fill the range with zeros,
// wait for the fill and for the timestamps, copy the results over the zeros.
void CommandEncoder::resolve_query_set(const QuerySet& query_set, std::uint32_t first_query, std::uint32_t query_count,
                                       const Buffer& destination, std::uint64_t destination_offset) {
  EncoderState& e = *state_;
  if (!encoder_open(e, "resolve_query_set")) return;
  std::string problem;
  if (!query_set.valid() || !destination.valid()) {
    problem = "an object is invalid";
  } else if (!inside(first_query, query_count, query_set.count())) {
    problem = fmt::format("queries {}..{} are outside \"{}\"", first_query, first_query + query_count,
                          query_set.impl()->label);
  } else if (!any(destination.usage() & BufferUsage::QueryResolve)) {
    problem = fmt::format("\"{}\" has no QueryResolve usage", destination.label());
  } else if (destination_offset % 256 != 0 || !inside(destination_offset, std::uint64_t{query_count} * 8,
                                                       destination.size())) {
    problem = fmt::format("{} bytes at {} do not fit \"{}\"", query_count * 8, destination_offset, destination.label());
  }
  if (!problem.empty()) {
    error(e, fmt::format("resolve_query_set in \"{}\": {}", e.label, problem));
    return;
  }
  if (query_count == 0) return;
  const vk::DeviceFns& fns = e.core->fns;
  // Eight bytes per query, so 3 queries fill 24 bytes. The count is widened first so that the
  // product cannot wrap.
  const std::uint64_t bytes = std::uint64_t{query_count} * 8;
  // Zeros first: Vulkan writes nothing for a query that was never written, which then reads 0.
  e.tracker.use_buffer(destination.impl().get(), {VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT},
                       e.barriers);
  e.barriers.emit(fns, e.commands);
  fns.CmdFillBuffer(e.commands, destination.impl()->buffer, destination_offset, bytes, 0);
  // The same use is noted a second time because fill and copy both write the range: the copy has
  // to come after the fill, or the zeros could land on top of the results.
  e.tracker.use_buffer(destination.impl().get(), {VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT},
                       e.barriers);
  // The timestamps written before must have landed before the copy reads their availability.
  VkMemoryBarrier2 wait{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
  wait.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  wait.dstStageMask = VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT;
  // Written by hand instead of through emit, so that the wait for the timestamps and the tracker's
  // buffer barriers go out in one call.
  VkDependencyInfo info{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  info.memoryBarrierCount = 1;
  info.pMemoryBarriers = &wait;
  info.bufferMemoryBarrierCount = static_cast<std::uint32_t>(e.barriers.buffers.size());
  info.pBufferMemoryBarriers = e.barriers.buffers.data();
  fns.CmdPipelineBarrier2(e.commands, &info);
  // These barriers have just been written without emit, so they must be removed here or the next
  // emit would write them again.
  e.barriers.clear();
  // No wait flag is given: waiting for a query that was never written would not end. Such a query
  // leaves the zero from the fill in place.
  fns.CmdCopyQueryPoolResults(e.commands, query_set.impl()->pool, first_query, query_count, destination.impl()->buffer,
                              destination_offset, 8, VK_QUERY_RESULT_64_BIT);
  e.keep.push_back(query_set.impl());
  e.keep.push_back(destination.impl());
}

// Notes a mapping to be made once the command buffer is submitted; nothing is mapped and no Vulkan
// command is recorded here. A refused request reports an error and does not call done.
void CommandEncoder::map_buffer_on_submit(const Buffer& buffer, MapMode mode, std::uint64_t offset, std::uint64_t size,
                                          std::function<void(MapStatus)> done) {
  EncoderState& e = *state_;
  if (!encoder_open(e, "map_buffer_on_submit") || !buffer.valid()) return;
  // A buffer is mapped for the one direction its usage allows: MapRead for reading, MapWrite for
  // writing.
  const BufferUsage needed = mode == MapMode::Read ? BufferUsage::MapRead : BufferUsage::MapWrite;
  if (!any(buffer.usage() & needed) || !inside(offset, size, buffer.size()) || offset % 8 != 0 || size % 4 != 0 ||
      buffer.impl()->map_state != internal::BufferImpl::MapState::Unmapped) {
    error(e, fmt::format("map_buffer_on_submit of \"{}\": no map usage, a range outside or unaligned, or mapped",
                         buffer.label()));
    return;
  }
  // The range is stored on the buffer itself at this call, while the callback waits in the
  // encoder's list with a reference that keeps the buffer alive.
  buffer.impl()->map_offset = offset;
  buffer.impl()->map_size = size;
  e.maps_on_submit.push_back({buffer.impl(), 0, std::move(done)});
}

CommandBuffer CommandEncoder::finish() {
  EncoderState& e = *state_;
  if (e.pass_open) error(e, fmt::format("finish of \"{}\": a pass is open", e.label));
  // Set even after the error above, so encoder_open refuses whatever comes next.
  e.finished = true;
  auto buffer = std::make_shared<internal::CommandBufferImpl>();
  // The command buffer shares the encoder's state, and with it everything in the keep list. If a
  // pass is still open or there are no Vulkan commands, the caller still gets an object, but one
  // with no encoder behind it.
  if (e.commands != VK_NULL_HANDLE && !e.pass_open) buffer->encoder = state_;
  return CommandBuffer(std::move(buffer));
}

}  // namespace ov_gpu
