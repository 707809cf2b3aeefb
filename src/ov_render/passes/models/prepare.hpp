// This file defines the per-frame model work: `prepare` turns the instance groups into GPU work for nine
// views at once (0 main, 1..3 the shadow views "shadow near", "shadow mid" and "shadow far", 4 the water
// mirror, 5..8 the studio portraits): it culls groups and instances per view, picks a level of detail per
// instance with hysteresis and a timed cross-fade, fades distant instances into impostors, gathers the
// survivors into batches keyed by model, mesh and view, and uploads "model instances", "impostors" and
// "model motion". The world passes draw from the lists it leaves in `ModelState`.
//
// The culling is split into tasks of at most 1024 instances of one group, run as jobs on the job pool
// (`cull_range` per job); each job fills a result of its own, and the merge orders everything by key, job and
// position, so the bytes do not depend on the number of jobs.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/passes/ground/horizon.hpp"
#include "ov_render/passes/models/groups.hpp"
#include "ov_render/passes/models/slots.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace ov_render::models {

inline constexpr std::size_t kViews = 9;        // 0 main, 1..3 shadows, 4 mirror, 5..8 studio
inline constexpr std::size_t kShadowViews = 3;  // near, mid, far
inline constexpr std::size_t kStudioViews = 4;
inline constexpr std::uint32_t kTaskInstances = 1024;
inline constexpr std::uint32_t kFadeTicks = 100;  // a cross-fade lasts 100 ticks of 1/250 s

// One instance as the model shader reads it ("model instances", locations 5..9: r0, r1, r2, inst, inst_cave).
struct GpuInstance {
  std::array<Vec4, 3> rows{};  // rows of the transform, translation (with the group offset) in w
  Vec4 inst{};       // x kit surface + min(random, 0.999); yzw tint
  // x outdoor share, y glow (negative: flickering), z impostor fade (0 mesh only, 1 impostor only; the model
  // shader reads it as its dissolve threshold), w cross-fade (+g incoming level, −g outgoing, 0 settled).
  Vec4 inst_cave{};
};
static_assert(sizeof(GpuInstance) == 80);

// One impostor card ("impostors"): the culling shader reads `at` from the first four floats, `size` next.
struct GpuImpostor {
  Vec3 position{};  // translation + group offset
  float yaw = 0.0f;  // atan2(−x axis z, x axis x)
  float horizontal_scale = 0.0f;
  float vertical_scale = 0.0f;
  float random = 0.0f;
  float fade = 0.0f;
  std::array<float, 3> tint{};
  float zero = 0.0f;
};
static_assert(sizeof(GpuImpostor) == 48);

// One moving instance's current and previous rows ("model motion").
struct GpuMotion {
  std::array<Vec4, 3> current{};
  std::array<Vec4, 3> previous{};
};
static_assert(sizeof(GpuMotion) == 96);

// One merged batch of a view's list.
struct DrawRecord {
  std::uint32_t model_slot = 0;
  std::uint32_t mesh = 0;
  std::uint8_t mirrored = 0;
  std::uint8_t fading = 0;
  std::uint8_t pipeline_class = 0;  // the material's class byte
  std::uint32_t first = 0;          // instances [first, end) of "model instances"
  std::uint32_t end = 0;
  friend bool operator==(const DrawRecord&, const DrawRecord&) = default;
};

struct ImpostorDraw {
  std::uint32_t model_slot = 0;
  std::uint16_t part = 0;
  std::uint8_t mirror_copy = 0;
  std::uint32_t first = 0;
  std::uint32_t end = 0;
  friend bool operator==(const ImpostorDraw&, const ImpostorDraw&) = default;
};

struct MotionDraw {
  std::uint32_t model_slot = 0;
  std::uint32_t mesh = 0;
  std::uint32_t first = 0;
  std::uint32_t end = 0;
  friend bool operator==(const MotionDraw&, const MotionDraw&) = default;
};

struct ProxyRange {
  std::uint32_t first = 0;
  std::uint32_t end = 0;
  friend bool operator==(const ProxyRange&, const ProxyRange&) = default;
};

// The main view of a frame.
struct PrepareView {
  Mat4 view_proj{};
  Vec3 eye{};
  std::uint32_t viewport_height = 1;  // pixels
  float time = 0.0f;                  // seconds
  double origin_x = 0.0;              // the render origin
  double origin_z = 0.0;
  float origin_y = 0.0f;
};

// One shadow view: its matrix, six planes (normal, distance; inside when dot(n, p) + w ≥ 0) and metres a
// texel.
struct ShadowViewInput {
  Mat4 matrix{};
  std::array<Vec4, 6> planes{};
  float size_unit = 0.0f;
};

// An instance of a studio portrait (view 5 + studio).
struct StudioInstance {
  std::uint8_t studio = 0;  // 0..3
  RenderInstance instance;
};

struct BatchKey {
  std::uint32_t model_slot = 0;
  std::uint8_t mirrored = 0;
  std::uint8_t fading = 0;
  std::uint8_t view = 0;
  std::uint32_t mesh = 0;
  friend auto operator<=>(const BatchKey&, const BatchKey&) = default;
};

struct ImpostorKey {
  std::uint32_t model_slot = 0;
  std::uint16_t part = 0;
  std::uint8_t mirror_copy = 0;
  friend auto operator<=>(const ImpostorKey&, const ImpostorKey&) = default;
};

// What one job of a frame gathers. Kept between frames for its storage: the batches of keys seen before
// stay in the maps, emptied.
struct JobResult {
  struct Batch {
    BatchKey key;
    std::vector<GpuInstance> instances;
  };
  struct ImpostorBatch {
    ImpostorKey key;
    std::vector<GpuImpostor> impostors;
  };
  std::vector<Batch> batches;
  std::map<BatchKey, std::uint32_t> batch_index;
  std::optional<BatchKey> last_key;  // the key of `last_batch`, so runs of one key skip the map
  std::uint32_t last_batch = 0;
  std::vector<ImpostorBatch> impostor_batches;
  std::map<ImpostorKey, std::uint32_t> impostor_index;
  std::array<std::vector<GpuInstance>, kShadowViews> proxies;
  std::uint64_t considered = 0;
  std::uint64_t visible_groups = 0;

  // Empties every list, keeping the storage and the keys.
  void clear();
};

// Appends an instance to the batch of `key`, making the batch on first use.
void push_batch(JobResult& result, const BatchKey& key, const GpuInstance& instance);
// The same for impostors.
void push_impostor(JobResult& result, const ImpostorKey& key, const GpuImpostor& impostor);

// A range of one group's instances.
struct Task {
  InstanceGroup* group = nullptr;
  std::uint32_t first = 0;
  std::uint32_t end = 0;
};

// What the culling of a frame reads; borrowed from `prepare` for the frame.
struct FrameContext {
  const ModelTable* table = nullptr;
  std::array<Vec4, 5> planes{};  // left, right, bottom, top, near (reversed depth: no far plane)
  Vec3 eye{};
  const horizon::Horizon* horizon = nullptr;  // none when not given
  float size_factor = 0.0f;                   // 0: no size culling
  float lod_scale = 1.0f;
  std::uint32_t ticks = 0;  // the clock in 1/250 s, wrapping at 2^24 where stored
  bool mirror = false;
  std::array<Vec4, 6> mirror_planes{};
  std::span<const ShadowViewInput> shadows;
  std::uint8_t shadow_mask = 0;
  float flicker = 0.0f;
};

// Culls and batches the tasks of one job into its result.
void cull_range(const FrameContext& context, std::span<const Task> tasks, JobResult& result);

// How a frame's tasks are split: `jobs` jobs of `per_job` tasks (the last may have fewer).
struct JobPlan {
  std::uint64_t jobs = 1;
  std::uint64_t per_job = 1;
  friend bool operator==(const JobPlan&, const JobPlan&) = default;
};
JobPlan plan_jobs(std::uint64_t tasks, unsigned processors);

// The counters of a frame.
struct PrepareStats {
  std::uint64_t groups = 0;
  std::uint64_t considered = 0;
  std::uint64_t visible_groups = 0;
  std::uint64_t instances = 0;  // instances drawn (batches and studio)
  std::uint64_t draws = 0;
  std::uint64_t triangles = 0;
  std::uint64_t impostors = 0;
  std::uint64_t proxies = 0;
};

// A per-frame GPU list: its buffer and capacity in records, grown to powers of two.
struct GpuList {
  ov_gpu::Buffer buffer;
  std::uint64_t capacity = 0;
};

// The renderer's model state: the model table and the groups, the values others set for the frame, and what
// `prepare` keeps between frames and leaves for the passes.
struct ModelState {
  ModelTable table;
  Groups groups;
  std::vector<StudioInstance> studio;

  // Set by the frame.
  std::uint64_t mirror_enabled = 0;
  std::array<Vec4, 6> mirror_planes{};
  float flicker = 0.0f;
  float lod_distance_scale = 1.0f;
  float cull_size = 0.0f;  // pixels; 0 turns size culling off
  unsigned processors = 1;  // the machine's logical processors, which set the jobs of a frame
  std::uint64_t most_jobs = 0;  // when above 0, a frame runs at most this many jobs (benchmarks)

  // Kept by `prepare`.
  double clock = 0.0;
  float last_time = 0.0f;
  bool last_time_set = false;
  std::optional<std::array<double, 3>> last_origin;  // x, y, z
  std::vector<Task> tasks;
  std::vector<JobResult> jobs;
  GpuList instance_buffer;  // "model instances"
  GpuList impostor_buffer;  // "impostors"
  GpuList motion_buffer;    // "model motion"
  std::vector<GpuInstance> instance_records;  // this frame's "model instances", as uploaded
  std::vector<GpuImpostor> impostor_records;
  std::vector<GpuMotion> motion_records;
  std::array<std::vector<DrawRecord>, kViews> draws;
  std::array<ProxyRange, kShadowViews> proxy_ranges{};
  std::vector<ImpostorDraw> impostor_draws;
  std::vector<MotionDraw> motion_draws;
  PrepareStats stats;

  // Merge scratch, kept for its storage.
  struct Descriptor {
    std::uint8_t view, pipeline_class, mirrored, fading;
    std::uint32_t model_slot, mesh, job, position;
  };
  struct MotionKey {
    std::uint32_t model_slot, mesh, index;
  };
  std::vector<Descriptor> descriptors;
  std::vector<Descriptor> impostor_descriptors;
  std::vector<MotionKey> motion_keys;
  std::vector<GpuMotion> motion_scratch;
};

// The model state of this machine (its processor count).
ModelState model_state();

// The culling, level-of-detail, batching and merge of a frame, leaving the records and lists in `state`
// without touching the GPU.
void prepare_lists(ModelState& state, const PrepareView& view, std::span<const ShadowViewInput> shadows,
                   std::uint8_t shadow_mask, const horizon::Horizon* horizon);

// `prepare_lists`, then the uploads of "model instances", "impostors" and "model motion".
void prepare(ModelState& state, const ov_gpu::Device& device, const ov_gpu::Queue& queue, const PrepareView& view,
             std::span<const ShadowViewInput> shadows, std::uint8_t shadow_mask, const horizon::Horizon* horizon);

}  // namespace ov_render::models
