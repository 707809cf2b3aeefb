/*
 * Builds a depth pyramid on the GPU and uses it to cull instanced draws, with a gate that decides
 * when culling pays off. create makes the fixed resources, build makes the pyramid for a source
 * size, and record_pyramid fills it level by level. A CullSet gathers draws on the CPU, and its
 * upload must come before record_cull, as must write_cull, which fills the shared record and
 * zeroes the tally. The tally comes back through mapped buffers some time later, and decide_cull
 * turns it into the next decision.
 */
#include "ov_render/passes/shadow/hiz.hpp"

#include "ov_base/mat4.hpp"
#include "ov_render/passes/shadow/internal/hiz_text.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <span>
#include <string>

namespace ov_render::hiz {

namespace {

using ov_gpu::BindGroupLayoutEntry;
using ov_gpu::BindingType;
using ov_gpu::BufferUsage;
using ov_gpu::ShaderStage;

// Gives a view of the vector's own memory, not a copy, so the vector must stay alive and unchanged
// while the span is in use. The bytes go to the shader as they lie, so T has to match the shader's
// record layout.
template <class T>
std::span<const std::byte> record_bytes(const std::vector<T>& records) {
  return std::as_bytes(std::span<const T>(records));
}

// Makes a pipeline with one bind group layout; the entry name doubles as the label of the pipeline
// and its layout.
ov_gpu::ComputePipeline compute_pipeline(const ov_gpu::Device& device, const ov_gpu::BindGroupLayout& layout,
                                         const ov_gpu::ShaderModule& module, const std::string& entry) {
  return device.create_compute_pipeline(
      {entry, device.create_pipeline_layout({entry, {layout}}), module, entry});
}

// "hiz first" and "hiz down": the level record, the source and the level written.
ov_gpu::BindGroupLayout build_layout(const ov_gpu::Device& device, const char* label,
                                     ov_gpu::TextureSampleType source) {
  // The dynamic offset lets the group of each level bind the start of the same uniform buffer and
  // choose its record when it is set. The 16 bytes are the four 32-bit words of one level record.
  return device.create_bind_group_layout(
      {label,
       {{.binding = 0, .visibility = ShaderStage::Compute, .type = BindingType::UniformBuffer,
         .has_dynamic_offset = true, .min_binding_size = 16},
        {.binding = 1, .visibility = ShaderStage::Compute, .type = BindingType::SampledTexture, .sample_type = source},
        {.binding = 2, .visibility = ShaderStage::Compute, .type = BindingType::StorageTexture,
         .storage_format = ov_gpu::TextureFormat::R32Float,
         .storage_access = ov_gpu::StorageTextureAccess::WriteOnly}}});
}

// One layout serves the model and card pipelines, so a single kind of group fits both. Its
// bindings must agree with the group made in CullSet::upload: 2 to 4 are read, 5 to 8 are written.
ov_gpu::BindGroupLayout cull_layout(const ov_gpu::Device& device) {
  auto storage = [](std::uint32_t binding, BindingType type) {
    return BindGroupLayoutEntry{.binding = binding, .visibility = ShaderStage::Compute, .type = type};
  };
  return device.create_bind_group_layout(
      {"hiz cull",
       {storage(0, BindingType::UniformBuffer),
        {.binding = 1, .visibility = ShaderStage::Compute, .type = BindingType::SampledTexture,
         .sample_type = ov_gpu::TextureSampleType::UnfilterableFloat},
        storage(2, BindingType::ReadOnlyStorageBuffer), storage(3, BindingType::ReadOnlyStorageBuffer),
        storage(4, BindingType::ReadOnlyStorageBuffer), storage(5, BindingType::StorageBuffer),
        storage(6, BindingType::StorageBuffer), storage(7, BindingType::StorageBuffer),
        storage(8, BindingType::StorageBuffer)}});
}

// CopyDst is needed for the queue writes in upload, and Storage for the bindings in the cull
// shader.
constexpr BufferUsage kListUsage =
    BufferUsage::Storage | BufferUsage::Vertex | BufferUsage::CopyDst | BufferUsage::CopySrc;

ov_gpu::Buffer list_buffer(const ov_gpu::Device& device, const char* label, std::uint64_t size, BufferUsage usage) {
  return device.create_buffer({label, size, usage});
}

// Workgroups of 8 × 8 over a level of `dims`.
std::uint32_t groups_of(std::uint32_t texels) { return (texels + 7) / 8; }

// Normalizes the first three components and drops the fourth, so only a direction is left: (0, 3,
// 4, 7) becomes (0, 0.6, 0.8, 0).
Vec4 unit_row(const Mat4& m, int row) {
  const Vec4 r = ov_base::mat4_row(m, row);
  const float length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  const float inverse = 1.0f / length;
  // A row of zero length gives an infinite inverse; a zero axis is returned so that no NaN reaches
  // the shader.
  if (!std::isfinite(inverse)) return {0.0f, 0.0f, 0.0f, 0.0f};
  return {r[0] * inverse, r[1] * inverse, r[2] * inverse, 0.0f};
}

}  // namespace

// Gives the position of the highest set bit, not the number of set bits: 0 gives 0, 8 gives 4 and
// 960 gives 10.
std::uint32_t bit_count(std::uint32_t n) { return static_cast<std::uint32_t>(std::bit_width(n)); }

// Level 0 is already half the source, so the count starts from the halved larger side, rounded up.
// A source of 1920 x 1080 gives 960 and thus 10 levels, if kMaxLevels allows them. The 64-bit type
// keeps the addition from wrapping, and a source of 0 x 0 has no levels.
std::uint32_t level_count(std::uint32_t width, std::uint32_t height) {
  const std::uint64_t largest = std::max(width, height);
  return std::min(bit_count(static_cast<std::uint32_t>((largest + 1) / 2)), kMaxLevels);
}

// Divides by 2 to the power level + 1 and rounds up, so texels at the border keep a place: a
// height of 1080 gives 68 at level 3, where 1080 / 16 is 67.5. The 64-bit divisor also keeps the
// sum from wrapping.
std::pair<std::uint32_t, std::uint32_t> level_dims(std::uint32_t width, std::uint32_t height, std::uint32_t level) {
  const std::uint64_t d = std::uint64_t{1} << (level + 1);
  return {static_cast<std::uint32_t>((width + d - 1) / d), static_cast<std::uint32_t>((height + d - 1) / d)};
}

// Finds a base size whose mips, which round down, still hold levels that round up. A side of 10
// needs levels of 5, 3 and 2 texels; a base of 5 would give mips of 5, 2 and 1, so the result is
// 8, with mips of 8, 4 and 2.
std::pair<std::uint32_t, std::uint32_t> pyramid_extent(std::uint32_t width, std::uint32_t height) {
  const std::uint32_t levels = level_count(width, height);
  std::uint32_t w = 1, h = 1;
  for (std::uint32_t level = 0; level < levels; ++level) {
    const auto [lw, lh] = level_dims(width, height, level);
    // A level of one texel fits any chain: mips never measure below 1.
    if (lw > 1) w = std::max(w, lw << level);
    if (lh > 1) h = std::max(h, lh << level);
  }
  return {w, h};
}

// Rows 0, 1 and 3 give the directions along which clip x, y and w grow. With a perspective matrix
// these are right, up and forward; row 2, the depth row, is not needed.
std::array<Vec4, 3> cull_axes(const Mat4& view_proj) {
  return {unit_row(view_proj, 0), unit_row(view_proj, 1), unit_row(view_proj, 3)};
}

// The current state picks the threshold. With kTurnOff below kTurnOn, a count between the two
// leaves the state as it is, which stops the gate from flipping each frame.
bool next_worthwhile(bool worthwhile, std::uint32_t occluded) {
  if (worthwhile) return occluded >= kTurnOff;
  return occluded >= kTurnOn;
}

// Stops at 0 instead of wrapping: 100 tested and 30 kept give 70 occluded, while more kept than
// tested gives 0.
std::uint32_t occluded_of(std::uint32_t kept, std::uint32_t tested) { return kept >= tested ? 0 : tested - kept; }

// While culling is worthwhile it runs and its result is used. Otherwise it runs only on every
// kSampleFrames-th call with work, and the result is left unused: that run just refreshes the
// tally, without which the gate could not turn on again.
CullDecision decide(CullGate& gate, bool has_work) {
  if (!has_work) return {};
  if (gate.worthwhile) return {.run = true, .use_culled = true};
  gate.sampling += 1;
  if (gate.sampling < kSampleFrames) return {};
  gate.sampling = 0;
  return {.run = true, .use_culled = false};
}

// Makes everything that does not depend on the source size. The pyramid, its views and the build
// groups come from build.
HiZ create(const ov_gpu::Device& device) {
  HiZ hiz;
  // The first step reads the depth texture itself, while later steps read R32Float levels, so each
  // needs its own layout and pipeline.
  hiz.first_layout = build_layout(device, "hiz first", ov_gpu::TextureSampleType::Depth);
  hiz.down_layout = build_layout(device, "hiz down", ov_gpu::TextureSampleType::UnfilterableFloat);
  hiz.cull_layout = cull_layout(device);
  hiz.first = compute_pipeline(device, hiz.first_layout,
                               device.create_shader_module("hiz.wgsl", std::string(internal::hiz_first_text())),
                               "cs_first");
  hiz.down = compute_pipeline(device, hiz.down_layout,
                              device.create_shader_module("hiz_down.wgsl", std::string(internal::hiz_down_text())),
                              "cs_down");
  const ov_gpu::ShaderModule cull =
      device.create_shader_module("hiz_cull.wgsl", std::string(internal::hiz_cull_text()));
  hiz.models = compute_pipeline(device, hiz.cull_layout, cull, "cs_models");
  hiz.cards = compute_pipeline(device, hiz.cull_layout, cull, "cs_cards");
  hiz.levels_buffer =
      device.create_buffer({"hiz levels", kMaxLevels * kLevelStride, BufferUsage::Uniform | BufferUsage::CopyDst});
  hiz.cull_buffer =
      device.create_buffer({"hiz cull", sizeof(CullRecord), BufferUsage::Uniform | BufferUsage::CopyDst});
  // The shader writes its counts here, and they are copied to separate buffers for mapping. Having
  // several readbacks lets a new copy start while an older one is still in flight.
  hiz.tally = device.create_buffer(
      {"hiz tally", 16, BufferUsage::Storage | BufferUsage::CopySrc | BufferUsage::CopyDst});
  for (TallyReadback& readback : hiz.readbacks) {
    readback.buffer =
        device.create_buffer({"hiz tally readback", 16, BufferUsage::MapRead | BufferUsage::CopyDst});
  }
  return hiz;
}

// Replaces the pyramid, its views and the build groups. It has to run again when the source size
// or the depth view changes, because the first group holds that view.
void build(HiZ& hiz, const ov_gpu::Device& device, const ov_gpu::TextureView& depth, std::uint32_t width,
           std::uint32_t height) {
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  const std::uint32_t levels = level_count(width, height);
  const auto [w0, h0] = pyramid_extent(width, height);
  hiz.pyramid = device.create_texture({.label = "hiz",
                                       .size = {w0, h0, 1},
                                       .mip_level_count = levels,
                                       .format = ov_gpu::TextureFormat::R32Float,
                                       .usage = ov_gpu::TextureUsage::TextureBinding | ov_gpu::TextureUsage::CopySrc |
                                                ov_gpu::TextureUsage::StorageBinding});
  hiz.whole = hiz.pyramid.create_view({.label = "hiz"});
  hiz.level_views.clear();
  hiz.build_groups.clear();
  for (std::uint32_t level = 0; level < levels; ++level) {
    hiz.level_views.push_back(
        hiz.pyramid.create_view({.label = "hiz level", .base_mip_level = level, .mip_level_count = 1}));
  }
  // A separate loop after the views, each covering a single mip: a level reads the view before it
  // and writes its own, so one texture can be source and target at once.
  for (std::uint32_t level = 0; level < levels; ++level) {
    const bool first = level == 0;
    hiz.build_groups.push_back(device.create_bind_group(
        {"hiz build",
         first ? hiz.first_layout : hiz.down_layout,
         {{.binding = 0, .buffer = hiz.levels_buffer, .size = 16},
          {.binding = 1, .view = first ? depth : hiz.level_views[level - 1]},
          {.binding = 2, .view = hiz.level_views[level]}}}));
  }
  hiz.source_width = width;
  hiz.source_height = height;
  hiz.levels = levels;
  // Tells each CullSet that its group still refers to the former pyramid; upload compares this
  // number.
  hiz.generation += 1;
}

// A readback's state is 0 when free, 1 while its copy is in flight and 2 when mapped. This
// collects the mapped ones without waiting. If several are ready, the last in array order sets the
// count; if none is, the former count is used again.
void read_tallies(HiZ& hiz) {
  if (!hiz.has_pyramid()) return;
  for (TallyReadback& readback : hiz.readbacks) {
    if (readback.state->load() != 2) continue;
    std::array<std::uint32_t, 2> words{};
    const std::span<std::byte> mapped = readback.buffer.mapped_range(0, 16);
    // The first word counts the kept instances and the second the tested ones. A shorter mapped
    // range leaves both at 0, which reads as nothing occluded.
    if (mapped.size() >= sizeof(words)) std::memcpy(words.data(), mapped.data(), sizeof(words));
    hiz.gate.occluded = occluded_of(words[0], words[1]);
    // Unmapped before the slot is marked free, since a mapped buffer cannot be the target of the
    // next copy.
    readback.buffer.unmap();
    readback.state->store(0);
  }
  hiz.gate.worthwhile = next_worthwhile(hiz.gate.worthwhile, hiz.gate.occluded);
}

// Reads the tallies first, so the decision uses the newest finished count. Without work it returns
// early, and neither the sampling count nor the readbacks change.
CullDecision decide_cull(HiZ& hiz, bool has_work) {
  if (!has_work) return {};
  read_tallies(hiz);
  return decide(hiz.gate, true);
}

// Rounds up to a power of two, so a slowly growing list rarely needs a new buffer: 5 gives 8, 8
// stays 8 and 0 gives 1.
std::uint64_t grown_capacity(std::uint64_t n) { return std::bit_ceil(std::max<std::uint64_t>(n, 1)); }

// Each buffer starts with room for one element, so none has size zero. An instance takes as many
// 16-byte vectors as the vectors argument says, plus 4 bytes of flags.
CullSet CullSet::create(const ov_gpu::Device& device, std::uint32_t vectors) {
  CullSet set;
  set.vectors = vectors;
  set.draws_buffer = list_buffer(device, "cull draws", sizeof(DrawMeta), kListUsage);
  set.chunks_buffer = list_buffer(device, "cull chunks", sizeof(ChunkMeta), kListUsage);
  set.args_buffer = list_buffer(device, "cull args", sizeof(DrawArgs),
                                BufferUsage::Indirect | BufferUsage::Storage | BufferUsage::CopyDst |
                                    BufferUsage::CopySrc);
  set.packed = list_buffer(device, "cull packed", std::uint64_t{vectors} * 16, kListUsage);
  set.flags = list_buffer(device, "cull flags", 4, kListUsage);
  return set;
}

// Empties only the CPU lists; buffers, capacities and the bind group stay for the next frame.
void CullSet::clear() {
  draws.clear();
  chunks.clear();
  args.clear();
}

// Keeps draws and args parallel, so one index serves both. The instances are split into chunks
// whose start counts from the draw's own beginning: with chunks of 64, a count of 150 gives starts
// 0, 64 and 128. A count of 0 adds a draw without chunks.
void CullSet::push_draw(std::uint32_t first, std::uint32_t count, const Vec4& shape, const DrawArgs& arguments) {
  const auto index = static_cast<std::uint32_t>(draws.size());
  draws.push_back({first, count, index, 0, shape});
  args.push_back(arguments);
  for (std::uint32_t start = 0; start < count; start += kChunkInstances) chunks.push_back({index, start});
}

void CullSet::upload(const ov_gpu::Device& device, const ov_gpu::Queue& queue, const HiZ& hiz,
                     const ov_gpu::Buffer& source, std::uint64_t instance_count) {
  // Set when a buffer is replaced, because the existing bind group would still point at the old
  // one.
  bool remade = false;
  if (instance_count > instance_capacity) {
    instance_capacity = grown_capacity(instance_count);
    packed = list_buffer(device, "cull packed", instance_capacity * vectors * 16, kListUsage);
    flags = list_buffer(device, "cull flags", instance_capacity * 4, kListUsage);
    remade = true;
  }
  if (draws.size() > draw_capacity) {
    draw_capacity = grown_capacity(draws.size());
    draws_buffer = list_buffer(device, "cull draws", draw_capacity * sizeof(DrawMeta), kListUsage);
    args_buffer = list_buffer(device, "cull args", draw_capacity * sizeof(DrawArgs),
                              BufferUsage::Indirect | BufferUsage::Storage | BufferUsage::CopyDst |
                                  BufferUsage::CopySrc);
    remade = true;
  }
  if (chunks.size() > chunk_capacity) {
    chunk_capacity = grown_capacity(chunks.size());
    chunks_buffer = list_buffer(device, "cull chunks", chunk_capacity * sizeof(ChunkMeta), kListUsage);
    remade = true;
  }
  if (!draws.empty()) {
    timing::write_buffer(queue, draws_buffer, 0, record_bytes(draws));
    if (!chunks.empty()) timing::write_buffer(queue, chunks_buffer, 0, record_bytes(chunks));
    // Uploaded each time, since the cull shader has write access to this buffer and may have
    // changed the arguments.
    timing::write_buffer(queue, args_buffer, 0, record_bytes(args));
  }
  if (!hiz.has_pyramid()) return;
  const void* identity = source.impl().get();
  // The group is kept only if no buffer was replaced and both the source buffer and the pyramid
  // are those it was made with.
  if (has_group && !remade && identity == source_identity && pyramid_generation == hiz.generation) return;
  group = device.create_bind_group({"hiz cull",
                                    hiz.cull_layout,
                                    {{.binding = 0, .buffer = hiz.cull_buffer},
                                     {.binding = 1, .view = hiz.whole},
                                     {.binding = 2, .buffer = draws_buffer},
                                     {.binding = 3, .buffer = chunks_buffer},
                                     {.binding = 4, .buffer = source},
                                     {.binding = 5, .buffer = packed},
                                     {.binding = 6, .buffer = args_buffer},
                                     {.binding = 7, .buffer = flags},
                                     {.binding = 8, .buffer = hiz.tally}}});
  source_identity = identity;
  pyramid_generation = hiz.generation;
  has_group = true;
}

void record_pyramid(HiZ& hiz, const ov_gpu::Queue& queue, ov_gpu::CommandEncoder& encoder, timing::GpuTimer* timer,
                    std::uint32_t width, std::uint32_t height) {
  if (!hiz.has_pyramid()) return;
  // The region may be smaller than the size given to build, and it then fills only part of each
  // level. build keeps the source size at 1 or more, so the clamp bounds stay in order.
  const std::uint32_t w = std::clamp(width, 1u, hiz.source_width);
  const std::uint32_t h = std::clamp(height, 1u, hiz.source_height);
  const std::uint32_t n = std::min(level_count(w, h), hiz.levels);
  // The records lie in a zeroed block at the dynamic-offset stride.
  std::array<std::byte, kMaxLevels * kLevelStride> block{};
  for (std::uint32_t level = 0; level < n; ++level) {
    const PyrRecord record{w, h, level, 0};
    std::memcpy(block.data() + std::size_t{level} * kLevelStride, &record, sizeof(record));
  }
  timing::write_buffer(queue, hiz.levels_buffer, 0, std::span(block).first(std::size_t{n} * kLevelStride));

  ov_gpu::ComputePass pass = encoder.begin_compute_pass({"hiz", timing::scope_begin(timer, "hiz")});
  if (n > 0) {
    const auto [w0, h0] = level_dims(w, h, 0);
    timing::compute_set_pipeline(pass, hiz.first);
    timing::compute_set_bind_group(pass, hiz.build_groups[0], 0u);
    timing::dispatch(pass, groups_of(w0), groups_of(h0));
  }
  // Runs in ascending order because each level reads the one before it. The dynamic offset selects
  // the level's record in the shared buffer.
  for (std::uint32_t level = 1; level < n; ++level) {
    const auto [wl, hl] = level_dims(w, h, level);
    if (level == 1) timing::compute_set_pipeline(pass, hiz.down);
    timing::compute_set_bind_group(pass, hiz.build_groups[level], level * kLevelStride);
    timing::dispatch(pass, groups_of(wl), groups_of(hl));
  }
  pass.end();
  // write_cull passes these to the shader, so it describes the region of the latest record_pyramid
  // call.
  hiz.region_width = w;
  hiz.region_height = h;
  hiz.levels_used = n;
}

void write_cull(HiZ& hiz, const ov_gpu::Queue& queue, const Mat4& view_proj, const CullSet& models,
                const CullSet& cards) {
  CullRecord record;
  record.view_proj = view_proj;
  const std::array<Vec4, 3> axes = cull_axes(view_proj);
  record.right = axes[0];
  record.up = axes[1];
  record.fwd = axes[2];
  record.size = {static_cast<float>(hiz.region_width), static_cast<float>(hiz.region_height),
                 static_cast<float>(hiz.levels_used), 2.0f};
  // The first value is the index of the last usable level, held at 0 when there is none so that
  // the subtraction cannot wrap.
  record.dims = {hiz.levels_used > 0 ? hiz.levels_used - 1 : 0, static_cast<std::uint32_t>(models.chunks.size()),
                 static_cast<std::uint32_t>(cards.chunks.size()), 0};
  timing::write_buffer(queue, hiz.cull_buffer, 0, std::as_bytes(std::span(&record, 1)));
  // Cleared for each cull, so the counts do not add up over frames.
  const std::array<std::byte, 16> zero{};
  timing::write_buffer(queue, hiz.tally, 0, zero);
}

void record_cull(HiZ& hiz, ov_gpu::CommandEncoder& encoder, timing::GpuTimer* timer, const CullSet& models,
                 const CullSet& cards) {
  {
    ov_gpu::ComputePass pass = encoder.begin_compute_pass({"hiz cull", timing::scope_begin(timer, "cull")});
    const auto cull_set = [&](const CullSet& set, const ov_gpu::ComputePipeline& pipeline) {
      if (!set.has_group || set.chunks.empty()) return;
      const auto c = static_cast<std::uint32_t>(set.chunks.size());
      timing::compute_set_pipeline(pass, pipeline);
      timing::compute_set_bind_group(pass, set.group);
      // One group per chunk, laid out in rows to bound the x count. With 100 per row, 250 chunks
      // give 100 x 3 groups, 50 more than there are chunks; the chunk counts are in the cull
      // record.
      timing::dispatch(pass, std::min(c, kGroupsPerRow), (c + kGroupsPerRow - 1) / kGroupsPerRow);
    };
    cull_set(models, hiz.models);
    cull_set(cards, hiz.cards);
    pass.end();
  }
  // Comes after the pass has ended, and takes the first free slot only. If all are busy, this
  // frame's tally is skipped and nothing waits.
  for (TallyReadback& readback : hiz.readbacks) {
    if (readback.state->load() != 0) continue;
    // Marked in flight at once, so a later call cannot pick the same slot before its map
    // completes.
    readback.state->store(1);
    encoder.copy_buffer_to_buffer(hiz.tally, 0, readback.buffer, 0, 16);
    encoder.map_buffer_on_submit(readback.buffer, ov_gpu::MapMode::Read, 0, 16,
                                 [state = readback.state](ov_gpu::MapStatus status) {
                                   // A failed map frees the slot; the tally of that frame is not read.
                                   state->store(status == ov_gpu::MapStatus::Success ? 2 : 0);
                                 });
    return;
  }
}

}  // namespace ov_render::hiz
