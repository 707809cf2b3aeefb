/*
 * Turns the groups of model instances into sorted, merged draw lists for a frame and uploads the
 * records those lists index. `prepare` calls `prepare_lists`, which advances the fade clock,
 * builds a `FrameContext`, cuts the groups into tasks and runs `cull_range` over them, split
 * across jobs when there is enough work. A job fills its own `JobResult` and writes back the level
 * state of the instances in its tasks, so jobs share no list while they run. Back on one thread,
 * the batches are sorted and joined into ranges of one instance array; proxies, impostors and
 * motion records follow. The motion step reads level states, so it has to come after the jobs.
 */
#include "ov_render/passes/models/prepare.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_render/core/timing.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

namespace ov_render::models {

namespace {

// Start ticks are stored in the upper 24 bits of the level word, so tick arithmetic wraps here. At
// 250 ticks a second that is about 18.6 hours.
constexpr std::uint32_t kTickWrap = 1u << 24;
// A threshold of 100 is crossed outwards at 106 and inwards at 94, so an instance hovering near it
// does not flip between levels.
constexpr float kUpHysteresis = 1.06f;
constexpr float kDownHysteresis = 0.94f;
// Shadow casters smaller than this many of a view's texels cast nothing: near, mid, far.
constexpr std::array<float, kShadowViews> kShadowTexels = {2.0f, 2.0f, 4.0f};
constexpr float kMirrorShare = 0.012f;  // mirror meshes and impostors for spheres above this share of the distance
constexpr float kProxyDistance = 35.0f;  // near shadows use the proxy box only beyond it

// Distance of a point from a plane, positive on the inner side; a true length when the plane's
// normal has length 1.
float dot3(const Vec4& plane, float x, float y, float z) { return plane[0] * x + plane[1] * y + plane[2] * z + plane[3]; }

// Tests the one corner lying furthest along each plane's normal: if even that is behind, the whole
// box is. With plane (1, 0, 0, -5) and x from 0 to 4, the corner gives 4 - 5 = -1 and the box is
// out. A box outside near a corner of the volume can still pass, so true means "maybe visible".
template <std::size_t N>
bool box_inside(const std::array<Vec4, N>& planes, const Vec3& lo, const Vec3& hi) {
  for (const Vec4& p : planes) {
    const float x = p[0] >= 0.0f ? hi[0] : lo[0];
    const float y = p[1] >= 0.0f ? hi[1] : lo[1];
    const float z = p[2] >= 0.0f ? hi[2] : lo[2];
    if (dot3(p, x, y, z) < 0.0f) return false;
  }
  return true;
}

// Compares against `-radius` in world units, so the planes must have unit normals; `main_planes`
// normalises its own, and the mirror and shadow planes have to arrive that way.
template <std::size_t N>
bool sphere_inside(const std::array<Vec4, N>& planes, const Vec3& c, float radius) {
  for (const Vec4& p : planes) {
    if (dot3(p, c[0], c[1], c[2]) < -radius) return false;
  }
  return true;
}

// Length of the first three components; the fourth (a plane's distance or a column's w) is
// ignored.
float length3(const Vec4& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Rows of an affine transform given by columns, the translation moved by `offset`.
std::array<Vec4, 3> rows_of(const std::array<Vec4, 4>& m, const Vec3& offset) {
  std::array<Vec4, 3> rows{};
  for (int r = 0; r < 3; ++r) rows[r] = {m[0][r], m[1][r], m[2][r], m[3][r] + offset[r]};
  return rows;
}

// Applies the instance transform alone. Callers that need render space add the group's offset
// afterwards.
Vec3 transform_point(const std::array<Vec4, 4>& m, const Vec3& p) {
  Vec3 out{};
  for (int k = 0; k < 3; ++k) out[k] = p[0] * m[0][k] + p[1] * m[1][k] + p[2] * m[2][k] + m[3][k];
  return out;
}

// Packs an instance for the mesh draws. `impostor_fade` is how far the impostor has taken over,
// and `cross_fade` the signed progress between two levels, 0 when settled.
GpuInstance gpu_instance(const RenderInstance& instance, const Vec3& offset, float flicker, float impostor_fade,
                         float cross_fade) {
  GpuInstance out;
  out.rows = rows_of(instance.transform, offset);
  // One float carries two values: the kit surface in the whole part and the random value in the
  // fraction. The cap at 0.999 keeps a random of 1.0 from reading as the next surface: surface 3
  // gives 3.999, not 4.
  out.inst = {static_cast<float>(instance.kit_surface) + std::min(instance.random, 0.999f), instance.tint[0],
              instance.tint[1], instance.tint[2]};
  // A flickering instance always gets a negative or zero glow: amount 0.2, flicker 0.5 and cave
  // glow 1 give -1.1. Without flicker the cave glow passes through with its own sign.
  const float glow = instance.flicker_amount > 0.0f
                         ? -(instance.flicker_amount * flicker + std::abs(instance.cave_glow))
                         : instance.cave_glow;
  out.inst_cave = {instance.outdoor_share, glow, impostor_fade, cross_fade};
  return out;
}

// Places the part's proxy box by multiplying its axes with the instance transform. Tint and kit
// surface are zeroed, as the record is used for shadow casting alone.
GpuInstance proxy_instance(const RenderInstance& instance, const Vec3& offset, const ProxyBox& proxy) {
  std::array<Vec4, 4> m{};
  const auto& t = instance.transform;
  for (int c = 0; c < 4; ++c) {
    const Vec3& p = proxy.axes[static_cast<std::size_t>(c)];
    // Columns 0 to 2 are directions and take no translation; column 3 is the box's origin, a
    // point, and does. Adding it to the others would shear the box.
    for (int k = 0; k < 3; ++k) m[c][k] = p[0] * t[0][k] + p[1] * t[1][k] + p[2] * t[2][k] + (c == 3 ? t[3][k] : 0.0f);
  }
  GpuInstance out;
  out.rows = rows_of(m, offset);
  out.inst = {0.0f, 0.0f, 0.0f, 0.0f};
  out.inst_cave = {1.0f, 0.0f, 0.0f, 0.0f};
  return out;
}

// Reduces the transform to a position, a turn about the vertical axis and two scales, so any tilt
// is dropped.
GpuImpostor gpu_impostor(const RenderInstance& instance, const Vec3& offset, float fade) {
  const auto& t = instance.transform;
  GpuImpostor out;
  out.position = {t[3][0] + offset[0], t[3][1] + offset[1], t[3][2] + offset[2]};
  // A turn by angle a about y makes the first column (cos a, 0, -sin a) times the scale; negating
  // its z recovers a, and the scale cancels out.
  out.yaw = static_cast<float>(ov_base::atan2(-static_cast<double>(t[0][2]), static_cast<double>(t[0][0])));
  out.horizontal_scale = length3(t[0]);
  out.vertical_scale = length3(t[1]);
  out.random = instance.random;
  out.fade = fade;
  out.tint = {instance.tint[0], instance.tint[1], instance.tint[2]};
  return out;
}

// An instance's level of detail: the level it shows or fades to, the one it fades from, and the
// tick the fade began. A level equal to the part's mesh count means "culled". Equal levels mean no
// fade is running.
struct LevelState {
  std::uint32_t current = 0;
  std::uint32_t previous = 0;
  std::uint32_t start = 0;
};

// Four bits for each level and 24 for the start tick: current 2, previous 1, start 5 packs to
// 0x512. The culled value must fit in four bits too, so a part can have at most 15 meshes.
LevelState unpack(std::uint32_t word) { return {word & 0xFu, (word >> 4) & 0xFu, word >> 8}; }
std::uint32_t pack(const LevelState& s) { return (s.current & 0xFu) | ((s.previous & 0xFu) << 4) | (s.start << 8); }

float fade_progress(const LevelState& s, std::uint32_t ticks) {
  if (s.current == s.previous) return 1.0f;
  // Unsigned subtraction followed by the modulo stays right across the wrap: a start 10 ticks
  // before it and a reading 20 ticks after it give 30.
  const std::uint32_t elapsed = (ticks - s.start) % kTickWrap;
  return std::min(1.0f, static_cast<float>(elapsed) / static_cast<float>(kFadeTicks));
}

// The level an instance aims for: the leading thresholds passed, with hysteresis around the current level
// while a state exists; the mesh count when culled.
std::uint32_t target_level(const PartLevels& levels, bool far, bool has_state, std::uint32_t current, float scale,
                           float z, float cull_distance) {
  const auto count = static_cast<std::uint32_t>(levels.meshes.size());
  // Far groups skip the thresholds and aim for the coarsest mesh.
  std::uint32_t target = count - 1;
  if (!far) {
    target = 0;
    for (std::uint32_t j = 0; j < levels.thresholds.size(); ++j) {
      float threshold = levels.thresholds[j] * scale;
      // Thresholds at or beyond the current level are pushed out and those already passed are
      // pulled in, so leaving a level takes more than the distance that led to it.
      if (has_state) threshold *= j >= current ? kUpHysteresis : kDownHysteresis;
      // Written as a negation so that a NaN on either side also stops the count.
      if (!(threshold <= z)) break;
      ++target;
    }
  }
  // The same margin for culling: a culled instance must come within 0.94 of the distance to
  // return, a shown one must pass 1.06 of it to go. An infinite distance stays infinite.
  if (has_state) cull_distance *= current == count ? kDownHysteresis : kUpHysteresis;
  if (cull_distance <= z) return count;
  return target;
}

}  // namespace

// Empties the lists but keeps the batches, so `batch_index`, `impostor_index` and `last_batch`
// stay valid and the memory is reused next frame. Batches without instances are therefore normal,
// and `prepare_lists` skips them.
void JobResult::clear() {
  for (Batch& batch : batches) batch.instances.clear();
  for (ImpostorBatch& batch : impostor_batches) batch.impostors.clear();
  for (auto& list : proxies) list.clear();
  considered = 0;
  visible_groups = 0;
}

// Appends to the batch of `key`, making it on first use. Neighbouring instances often share a key,
// so the last one is remembered and a repeat skips the map lookup. The batch is held by index
// because growing `batches` moves its elements.
void push_batch(JobResult& result, const BatchKey& key, const GpuInstance& instance) {
  if (!result.last_key || *result.last_key != key) {
    auto [at, inserted] = result.batch_index.try_emplace(key, static_cast<std::uint32_t>(result.batches.size()));
    if (inserted) result.batches.push_back({key, {}});
    result.last_key = key;
    result.last_batch = at->second;
  }
  result.batches[result.last_batch].instances.push_back(instance);
}

void push_impostor(JobResult& result, const ImpostorKey& key, const GpuImpostor& impostor) {
  auto [at, inserted] =
      result.impostor_index.try_emplace(key, static_cast<std::uint32_t>(result.impostor_batches.size()));
  if (inserted) result.impostor_batches.push_back({key, {}});
  result.impostor_batches[at->second].impostors.push_back(impostor);
}

// Culls a run of tasks and records what each view draws. It may run beside other calls: tasks
// cover separate instance ranges, so `level_state` is written by one job alone. The group itself
// is shared between its tasks and must not be written here.
void cull_range(const FrameContext& context, std::span<const Task> tasks, JobResult& result) {
  const ModelTable& table = *context.table;
  for (const Task& task : tasks) {
    InstanceGroup& group = *task.group;
    if (group.bounds_valid == 0) continue;
    Vec3 lo{}, hi{};
    for (int k = 0; k < 3; ++k) {
      lo[k] = group.box_min[k] + group.offset[k];
      hi[k] = group.box_max[k] + group.offset[k];
    }
    // The horizon test adds to the frustum test and applies to the main view only; a null
    // `horizon` turns it off.
    const bool main_visible =
        box_inside(context.planes, lo, hi) &&
        !(context.horizon != nullptr && horizon::rect_beyond(*context.horizon, lo[0], lo[2], hi));
    const bool group_mirror = context.mirror && box_inside(context.mirror_planes, lo, hi);
    std::uint8_t shadow_bits = 0;
    for (std::size_t j = 0; j < context.shadows.size() && j < kShadowViews; ++j) {
      if ((context.shadow_mask & (1u << j)) == 0) continue;
      // Moving groups cast into shadow view 0 only.
      if (j != 0 && group.moving != 0) continue;
      if (box_inside(context.shadows[j].planes, lo, hi)) shadow_bits |= static_cast<std::uint8_t>(1u << j);
    }
    // Instances of a group no view needs keep their old level state; the test comes before any of
    // them is touched.
    if (!main_visible && !group_mirror && shadow_bits == 0) continue;
    // A large group spans several tasks, so it is counted with its first one.
    if (main_visible && task.first == 0) ++result.visible_groups;
    const bool far_group = (group.flags & kFarGroup) != 0;

    for (std::uint32_t index = task.first; index < task.end; ++index) {
      RenderInstance& instance = group.instances[index];
      const ModelSlot* slot = filled_slot(table, instance.model_slot);
      if (slot == nullptr || instance.part >= slot->parts.size()) continue;
      ++result.considered;
      const PartLevels& levels = slot->parts[instance.part];
      const auto count = static_cast<std::uint32_t>(levels.meshes.size());
      if (count == 0) ov_base::fatal("a model part without meshes");
      // The first mesh's sphere stands for the part at each level, so the measured distance and
      // size do not jump when the level changes.
      const MeshRecord& first_mesh = slot->meshes.at(levels.meshes.front());
      const float scale = instance.max_scale;
      const float radius = first_mesh.radius * scale;
      Vec3 centre = transform_point(instance.transform, first_mesh.centre);
      for (int k = 0; k < 3; ++k) centre[k] += group.offset[k];
      const float dx = centre[0] - context.eye[0];
      const float dy = centre[1] - context.eye[1];
      const float dz = centre[2] - context.eye[2];
      const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
      // Level distances are compared in scaled units: with a scale of 2, an instance 200 away is
      // treated as if it were at 100 and keeps its finer meshes twice as far.
      const float z = distance / context.lod_scale;
      const bool has_impostor = slot->has_impostor(instance.part);

      // A part with an impostor has no far limit of its own, since the impostor replaces its
      // meshes in the distance. The size limit below can still cull it.
      const float far_limit = has_impostor ? std::numeric_limits<float>::infinity() : levels.far_distance * scale;
      float cull_distance = far_limit;
      if (context.size_factor > 0.0f) {
        // The scaled distance at which the sphere's diameter shrinks to `cull_size` pixels. With a
        // size factor of 0.001, a scale of 1 and a radius of 0.5 that is 500. A NaN from 0 / 0
        // leaves the far limit standing.
        const float by_size = radius / (context.size_factor * context.lod_scale);
        if (!std::isnan(by_size)) cull_distance = std::min(far_limit, by_size);
      }

      // Level of detail.
      const bool has_state = instance.level_state != kNoLevelState;
      LevelState state = has_state ? unpack(instance.level_state) : LevelState{};
      const std::uint32_t target =
          target_level(levels, far_group, has_state, state.current, scale, z, cull_distance);
      float g = 1.0f;
      if (!has_state) {
        // An instance seen for the first time starts settled on its target, with nothing to fade
        // from.
        state = {target, target, 0};
      } else {
        g = fade_progress(state, context.ticks);
        // A finished fade collapses to equal levels and start 0, so a later wrap of the ticks
        // cannot make it look as if it were running again.
        if (target == state.current && g >= 1.0f) {
          state.previous = state.current;
          state.start = 0;
        } else if (target != state.current) {
          // Turning back in mid-fade continues from the same mix: a fade from 0 to 1 at 0.3 that
          // returns to 0 restarts at 0.7, with level 1 fading out.
          const bool reversing = g < 1.0f && state.previous == target;
          const float new_g = reversing ? 1.0f - g : 0.0f;
          // For a third level, the new fade leaves from whichever level dominates: current from
          // 0.5 on, previous below that. The previous level cannot equal the target here, as that
          // case counts as reversing.
          const std::uint32_t new_previous = (g >= 0.5f || reversing) ? state.current : state.previous;
          state.previous = new_previous;
          state.current = target;
          const auto back = static_cast<std::uint32_t>(ov_base::round_half_away(new_g * static_cast<float>(kFadeTicks)));
          // The start is set back by the progress already made, so `fade_progress` returns about
          // `new_g` this frame and carries on from there.
          state.start = (context.ticks - back) % kTickWrap;
          g = new_g;
        }
      }
      const std::uint32_t word = pack(state);
      if (word != instance.level_state) instance.level_state = word;

      // The level with the larger share stands for the instance in the views that do not
      // cross-fade. An instance fading out to "culled" goes on until the fade ends; once settled
      // there it skips meshes, impostors and shadows alike.
      const std::uint32_t dominant = g >= 0.5f ? state.current : state.previous;
      if (g >= 1.0f && dominant >= count) continue;
      const bool dominant_mesh = dominant < count;

      float fade = 0.0f;
      if (has_impostor) {
        // The impostor fades in over 30 units, starting between 150 and 190 by the instance's
        // random value: a random of 0.5 starts at 170 and ends at 200. This spreads the change
        // instead of drawing a visible ring.
        fade = far_group ? 1.0f : ov_base::clamp((z - 150.0f - 40.0f * instance.random) / 30.0f, 0.0f, 1.0f);
      }

      const bool sphere_in_main = main_visible && sphere_inside(context.planes, centre, radius);
      const bool mesh_visible =
          sphere_in_main && !(context.horizon != nullptr &&
                              horizon::sphere_hidden(*context.horizon, centre[0], centre[1], centre[2], radius));
      // The horizon test uses a larger sphere for the impostor than for the mesh: radius 2 is
      // tested as 3.5.
      const bool impostor_visible =
          fade > 0.0f && sphere_in_main &&
          !(context.horizon != nullptr && horizon::sphere_hidden(*context.horizon, centre[0], centre[1], centre[2],
                                                                 1.5f * radius + 0.5f));
      const bool mirror_visible =
          group_mirror && dominant_mesh && sphere_inside(context.mirror_planes, centre, radius);
      // A radius of 0.6 counts up to a distance of 50.
      const bool mirror_near = radius > kMirrorShare * distance;

      if (mesh_visible && fade < 1.0f) {
        const bool settled = g >= 1.0f || state.current == state.previous;
        // The sign tells the two meshes of a fade apart: at 0.25 the incoming level gets 0.25 and
        // the outgoing one -0.25. Zero means drawn whole.
        const float cross = settled ? 0.0f : g;
        // At progress 0 the incoming mesh would show nothing, so it is left out and the outgoing
        // one is drawn alone, without the fading flag.
        if (state.current < count && (g > 0.0f || settled)) {
          push_batch(result,
                     {instance.model_slot, instance.mirrored, static_cast<std::uint8_t>(cross != 0.0f), 0,
                      levels.meshes[state.current]},
                     gpu_instance(instance, group.offset, context.flicker, fade, cross));
        }
        if (!settled && state.previous < count) {
          push_batch(result,
                     {instance.model_slot, instance.mirrored, static_cast<std::uint8_t>(g != 0.0f), 0,
                      levels.meshes[state.previous]},
                     gpu_instance(instance, group.offset, context.flicker, fade, -g));
        }
      }
      if (mirror_visible && fade < 1.0f && mirror_near) {
        // Reflections use one level coarser than the dominant one, capped at the coarsest mesh,
        // and do not cross-fade.
        const std::uint32_t level = std::min(count - 1, dominant + 1);
        push_batch(result, {instance.model_slot, instance.mirrored, 0, 4, levels.meshes[level]},
                   gpu_instance(instance, group.offset, context.flicker, fade, 0.0f));
      }
      if (fade > 0.0f) {
        if (impostor_visible) {
          push_impostor(result, {instance.model_slot, instance.part, 0}, gpu_impostor(instance, group.offset, fade));
        }
        if (mirror_visible && mirror_near) {
          push_impostor(result, {instance.model_slot, instance.part, 1}, gpu_impostor(instance, group.offset, fade));
        }
      }
      if (shadow_bits != 0 && dominant_mesh) {
        for (std::size_t j = 0; j < kShadowViews; ++j) {
          if ((shadow_bits & (1u << j)) == 0) continue;
          const ShadowViewInput& shadow = context.shadows[j];
          // With a size unit of 0.1, spheres under 0.2 cast nothing in the near and mid views, and
          // those under 0.4 nothing in the far one.
          if (radius < kShadowTexels[j] * shadow.size_unit) continue;
          if (!sphere_inside(shadow.planes, centre, radius)) continue;
          // In view 0 a proxy is used beyond `kProxyDistance`, so near shadows keep the mesh's
          // true outline; the other views use it at any distance.
          if (levels.proxy.present() && (distance > kProxyDistance || j > 0)) {
            result.proxies[j].push_back(proxy_instance(instance, group.offset, levels.proxy));
            continue;
          }
          // Coarser meshes for wider views: the dominant level in view 0, one coarser in view 1,
          // the coarsest in view 2.
          const std::uint32_t level = j == 0 ? dominant : j == 1 ? std::min(count - 1, dominant + 1) : count - 1;
          // The key leaves out mirroring, so mirrored and plain instances share a shadow batch.
          // Both fades are 0, so a caster stays whole while its mesh fades in the main view.
          push_batch(result, {instance.model_slot, 0, 0, static_cast<std::uint8_t>(j + 1), levels.meshes[level]},
                     gpu_instance(instance, group.offset, context.flicker, 0.0f, 0.0f));
        }
      }
    }
  }
}

// Splits tasks into a few more jobs than workers, so uneven jobs even out. For 100 tasks and 8
// processors: 6 workers, a target of min(25, 21) = 21, 5 tasks a job and so 20 jobs. Fewer than 8
// tasks, or none at all, give one job.
JobPlan plan_jobs(std::uint64_t tasks, unsigned processors) {
  const std::uint64_t workers = processors > 2 ? std::min<std::uint64_t>(processors - 2, 32) : 1;
  const std::uint64_t target = tasks / 4 == 0 ? 1 : std::min(tasks / 4, 3 * workers + 3);
  const std::uint64_t per_job = std::max<std::uint64_t>(1, (tasks + target - 1) / target);
  const std::uint64_t jobs = std::max<std::uint64_t>(1, (tasks + per_job - 1) / per_job);
  return {jobs, per_job};
}

ModelState model_state() {
  ModelState state;
  state.processors = ov_platform::jobs::processors();
  return state;
}

namespace {

// Takes the planes from the rows of the column-major matrix: a point is inside where w + x, w - x,
// w + y, w - y and w - z are not negative. The other depth plane, z >= 0, is not made, so callers
// get no culling against it.
std::array<Vec4, 5> main_planes(const Mat4& m) {
  const auto row = [&](int r) { return Vec4{m[0 + r], m[4 + r], m[8 + r], m[12 + r]}; };
  const Vec4 x = row(0), y = row(1), z = row(2), w = row(3);
  std::array<Vec4, 5> planes{};
  for (int k = 0; k < 4; ++k) {
    planes[0][k] = w[k] + x[k];
    planes[1][k] = w[k] - x[k];
    planes[2][k] = w[k] + y[k];
    planes[3][k] = w[k] - y[k];
    planes[4][k] = w[k] - z[k];
  }
  for (Vec4& p : planes) {
    const float length = length3(p);
    // Scaled to unit normals so that distances come out in world units; a zero normal is left
    // alone rather than divided by 0.
    if (length > 0.0f) {
      for (float& v : p) v /= length;
    }
  }
  return planes;
}

// Rounds up to a power of two, so slowly growing lists do not make a new buffer each frame: 5
// gives 8, and 0 gives 1, which keeps the buffer from having no size.
std::uint64_t grown_capacity(std::uint64_t need) { return std::bit_ceil(std::max<std::uint64_t>(need, 1)); }

// Replaces the buffer when it is too small and never shrinks it. The old contents are not copied,
// so the caller must write the whole list afterwards, and whatever refers to the old buffer must
// be made again.
void ensure_capacity(GpuList& list, const ov_gpu::Device& device, std::uint64_t need, std::uint64_t record_bytes,
                     const char* label, ov_gpu::BufferUsage usage) {
  if (list.buffer.valid() && list.capacity >= need) return;
  const std::uint64_t capacity = std::max(grown_capacity(need), list.capacity);
  list.buffer = device.create_buffer({label, capacity * record_bytes, usage});
  list.capacity = capacity;
}

// A view into the vector's own memory, valid until the vector changes.
template <class Record>
std::span<const std::byte> bytes_of(const std::vector<Record>& records) {
  return std::as_bytes(std::span(records));
}

}  // namespace

// Does the work that needs no device, leaving the records and draw ranges in `state`. Records are
// appended in a fixed order (batches, studio portraits, proxies), and the ranges index the array
// as built, so nothing may be inserted between them later.
void prepare_lists(ModelState& state, const PrepareView& view, std::span<const ShadowViewInput> shadows,
                   std::uint8_t shadow_mask, const horizon::Horizon* horizon) {
  // Clock: at most 0.1 s a frame, so a stall does not finish every fade at once.
  if (state.last_time_set) {
    // Time running backwards adds nothing, so the clock does not go down.
    state.clock += std::min(std::max(static_cast<double>(view.time) - static_cast<double>(state.last_time), 0.0), 0.1);
  }
  state.last_time = view.time;
  state.last_time_set = true;

  FrameContext context;
  context.table = &state.table;
  context.planes = main_planes(view.view_proj);
  context.eye = view.eye;
  context.horizon = horizon;
  const Vec4 row_y{view.view_proj[1], view.view_proj[5], view.view_proj[9], view.view_proj[13]};
  // Pixels that one unit covers at distance 1: a height of 1080 and a row length of 1.5 give 810.
  // Zero turns size culling off below.
  const float pixel_scale = static_cast<float>(view.viewport_height) * length3(row_y) * 0.5f;
  context.size_factor = state.cull_size > 0.0f && pixel_scale > 0.0f ? state.cull_size / (2.0f * pixel_scale) : 0.0f;
  context.lod_scale = state.lod_distance_scale;
  context.ticks = ov_base::saturating_cast<std::uint32_t>(std::floor(state.clock * 250.0));
  context.mirror = state.mirror_enabled != 0;
  context.mirror_planes = state.mirror_planes;
  context.shadows = shadows.first(std::min(shadows.size(), kShadowViews));
  context.shadow_mask = shadow_mask;
  context.flicker = state.flicker;

  state.tasks.clear();
  for (auto& [key, group] : state.groups.map) {
    const auto n = static_cast<std::uint32_t>(group.instances.size());
    // Tasks point into the group map, which must not change until the jobs are done. An empty
    // group makes no task.
    for (std::uint32_t first = 0; first < n; first += kTaskInstances) {
      state.tasks.push_back({&group, first, std::min(n, first + kTaskInstances)});
    }
  }
  JobPlan plan = plan_jobs(state.tasks.size(), state.processors);
  if (state.most_jobs > 0 && plan.jobs > state.most_jobs) {
    plan.jobs = state.most_jobs;
    // Rounded up so that fewer jobs still cover every task: 10 tasks in 4 jobs become 3, 3, 3 and
    // 1.
    plan.per_job = (state.tasks.size() + plan.jobs - 1) / plan.jobs;
  }
  // The list only grows. Results beyond this frame's jobs are cleared with the rest, and the loops
  // below stop at `plan.jobs`.
  if (state.jobs.size() < plan.jobs) state.jobs.resize(plan.jobs);
  for (JobResult& job : state.jobs) job.clear();
  const auto run_job = [&](std::uint64_t k) {
    // Both ends are clamped, as rounding up can leave the last job nothing: 9 tasks in 6 jobs are
    // 2 each, and job 5 gets the empty range 9 to 9.
    const std::uint64_t first = std::min<std::uint64_t>(state.tasks.size(), k * plan.per_job);
    const std::uint64_t end = std::min<std::uint64_t>(state.tasks.size(), first + plan.per_job);
    cull_range(context, std::span(state.tasks).subspan(first, end - first), state.jobs[k]);
  };
  if (plan.jobs >= 2) {
    // The merge below reads the results of all jobs, so they must have finished when this returns.
    ov_platform::jobs::split(plan.jobs, run_job);
  } else {
    run_job(0);
  }

  // Batches in order of view, class, mirrored, fading, model, mesh, job, position.
  state.descriptors.clear();
  state.impostor_descriptors.clear();
  PrepareStats stats;
  stats.groups = state.groups.map.size();
  for (std::uint32_t j = 0; j < plan.jobs; ++j) {
    const JobResult& job = state.jobs[j];
    stats.considered += job.considered;
    stats.visible_groups += job.visible_groups;
    for (std::uint32_t p = 0; p < job.batches.size(); ++p) {
      const auto& batch = job.batches[p];
      if (batch.instances.empty()) continue;
      const ModelSlot* slot = filled_slot(state.table, batch.key.model_slot);
      // `cull_range` queues filled slots only, so an empty one here means the table changed during
      // the frame.
      if (slot == nullptr) ov_base::fatal("model uploaded");
      state.descriptors.push_back({batch.key.view, slot->pipeline_class(batch.key.mesh), batch.key.mirrored,
                                   batch.key.fading, batch.key.model_slot, batch.key.mesh, j, p});
    }
    for (std::uint32_t p = 0; p < job.impostor_batches.size(); ++p) {
      const auto& batch = job.impostor_batches[p];
      if (batch.impostors.empty()) continue;
      // The impostor list sorts by (model, part, mirror copy): the part rides in `mesh`, the copy in `mirrored`.
      state.impostor_descriptors.push_back(
          {0, 0, batch.key.mirror_copy, 0, batch.key.model_slot, batch.key.part, j, p});
    }
  }
  // Job and position come last, which leaves no ties: the order does not depend on which job
  // finished first, even though `std::sort` is not stable.
  const auto order = [](const ModelState::Descriptor& a, const ModelState::Descriptor& b) {
    return std::tie(a.view, a.pipeline_class, a.mirrored, a.fading, a.model_slot, a.mesh, a.job, a.position) <
           std::tie(b.view, b.pipeline_class, b.mirrored, b.fading, b.model_slot, b.mesh, b.job, b.position);
  };
  std::sort(state.descriptors.begin(), state.descriptors.end(), order);
  const auto impostor_order = [](const ModelState::Descriptor& a, const ModelState::Descriptor& b) {
    return std::tie(a.model_slot, a.mesh, a.mirrored, a.job, a.position) <
           std::tie(b.model_slot, b.mesh, b.mirrored, b.job, b.position);
  };
  std::sort(state.impostor_descriptors.begin(), state.impostor_descriptors.end(), impostor_order);

  for (auto& list : state.draws) list.clear();
  state.instance_records.clear();
  for (const auto& d : state.descriptors) {
    const auto& instances = state.jobs[d.job].batches[d.position].instances;
    const auto first = static_cast<std::uint32_t>(state.instance_records.size());
    state.instance_records.insert(state.instance_records.end(), instances.begin(), instances.end());
    const auto end = static_cast<std::uint32_t>(state.instance_records.size());
    // Lists are indexed by view: 0 main, 1 to 3 shadows, 4 mirror, from 5 on the studio views.
    auto& list = state.draws[d.view];
    if (!list.empty()) {
      DrawRecord& last = list.back();
      // Batches of one mesh from different jobs are neighbours after the sort and join into one
      // draw: 10 and 5 instances become the range 0 to 15. The pipeline class needs no check, as
      // it follows from model and mesh.
      if (last.end == first && last.mirrored == d.mirrored && last.fading == d.fading &&
          last.model_slot == d.model_slot && last.mesh == d.mesh) {
        last.end = end;
        continue;
      }
    }
    list.push_back({d.model_slot, d.mesh, d.mirrored, d.fading, d.pipeline_class, first, end});
  }

  // Studio portraits: each instance one draw of its part's first mesh.
  for (const StudioInstance& studio : state.studio) {
    const RenderInstance& instance = studio.instance;
    const ModelSlot* slot = filled_slot(state.table, instance.model_slot);
    if (slot == nullptr || instance.part >= slot->parts.size()) continue;
    if (studio.studio >= kStudioViews) ov_base::fatal("studio {} of {}", studio.studio, kStudioViews);
    const std::uint32_t mesh = slot->parts[instance.part].meshes.front();
    // Portraits take no group offset, fades or culling, and always use the finest level.
    GpuInstance record = gpu_instance(instance, {}, 0.0f, 0.0f, 0.0f);
    if (instance.flicker_amount > 0.0f) record.inst_cave[1] = -std::abs(instance.cave_glow);
    const auto first = static_cast<std::uint32_t>(state.instance_records.size());
    state.instance_records.push_back(record);
    state.draws[5 + studio.studio].push_back(
        {instance.model_slot, mesh, instance.mirrored, 0, slot->pipeline_class(mesh), first, first + 1});
  }

  // Proxies get one range a view instead of draw records, since they all share one mesh. No
  // proxies leave an empty range.
  for (std::size_t j = 0; j < kShadowViews; ++j) {
    const auto first = static_cast<std::uint32_t>(state.instance_records.size());
    for (std::uint32_t k = 0; k < plan.jobs; ++k) {
      const auto& proxies = state.jobs[k].proxies[j];
      state.instance_records.insert(state.instance_records.end(), proxies.begin(), proxies.end());
    }
    state.proxy_ranges[j] = {first, static_cast<std::uint32_t>(state.instance_records.size())};
    stats.proxies += state.proxy_ranges[j].end - first;
  }

  state.impostor_records.clear();
  state.impostor_draws.clear();
  for (const auto& d : state.impostor_descriptors) {
    const auto& impostors = state.jobs[d.job].impostor_batches[d.position].impostors;
    const auto first = static_cast<std::uint32_t>(state.impostor_records.size());
    state.impostor_records.insert(state.impostor_records.end(), impostors.begin(), impostors.end());
    const auto end = static_cast<std::uint32_t>(state.impostor_records.size());
    const auto part = static_cast<std::uint16_t>(d.mesh);
    if (!state.impostor_draws.empty()) {
      ImpostorDraw& last = state.impostor_draws.back();
      if (last.model_slot == d.model_slot && last.part == part && last.mirror_copy == d.mirrored) {
        last.end = end;
        continue;
      }
    }
    state.impostor_draws.push_back({d.model_slot, part, d.mirrored, first, end});
  }
  stats.impostors = state.impostor_records.size();

  // Motion of moving groups: the render origin's shift since the last frame moves the previous rows.
  std::array<double, 3> shift{};
  const std::array<double, 3> origin{view.origin_x, static_cast<double>(view.origin_y), view.origin_z};
  if (state.last_origin) {
    // Subtracted in double precision before narrowing to float, as origins can be large and the
    // shift between frames small.
    for (int k = 0; k < 3; ++k) shift[k] = origin[k] - (*state.last_origin)[k];
  }
  state.last_origin = origin;
  state.motion_scratch.clear();
  state.motion_keys.clear();
  for (auto& [key, group] : state.groups.map) {
    if (group.moving == 0) continue;
    for (std::size_t i = 0; i < group.instances.size(); ++i) {
      const RenderInstance& instance = group.instances[i];
      // Instances that no cull has reached yet have no level, and those at the culled level have
      // no mesh to draw.
      if (instance.level_state == kNoLevelState) continue;
      const ModelSlot* slot = filled_slot(state.table, instance.model_slot);
      if (slot == nullptr || instance.part >= slot->parts.size()) continue;
      const PartLevels& levels = slot->parts[instance.part];
      const std::uint32_t current = unpack(instance.level_state).current;
      if (current >= levels.meshes.size()) continue;
      const MeshRecord& first_mesh = slot->meshes.at(levels.meshes.front());
      Vec3 centre = transform_point(instance.transform, first_mesh.centre);
      for (int k = 0; k < 3; ++k) centre[k] += group.offset[k];
      if (!sphere_inside(context.planes, centre, first_mesh.radius * instance.max_scale)) continue;
      GpuMotion motion;
      motion.current = rows_of(instance.transform, group.offset);
      // Equal rows mean no motion, which is what an instance without a known previous transform
      // gets.
      motion.previous = motion.current;
      if (i < group.previous.size() && group.previous[i].known != 0) {
        // Last frame's transform is relative to the old origin: if the origin moved 16 along x, a
        // point then at 20 is at 4 now. No group offset is added, so `previous` must already
        // include it.
        const Vec3 moved{static_cast<float>(-shift[0]), static_cast<float>(-shift[1]), static_cast<float>(-shift[2])};
        motion.previous = rows_of(group.previous[i].columns, moved);
      }
      state.motion_keys.push_back({instance.model_slot, levels.meshes[current],
                                   static_cast<std::uint32_t>(state.motion_scratch.size())});
      state.motion_scratch.push_back(motion);
    }
  }
  // Sorts the small keys rather than the 96-byte records, which are then copied once in draw
  // order. The index breaks ties and keeps the order they were found in.
  std::sort(state.motion_keys.begin(), state.motion_keys.end(), [](const auto& a, const auto& b) {
    return std::tie(a.model_slot, a.mesh, a.index) < std::tie(b.model_slot, b.mesh, b.index);
  });
  state.motion_records.clear();
  state.motion_draws.clear();
  for (const auto& k : state.motion_keys) {
    const auto at = static_cast<std::uint32_t>(state.motion_records.size());
    state.motion_records.push_back(state.motion_scratch[k.index]);
    if (!state.motion_draws.empty() && state.motion_draws.back().model_slot == k.model_slot &&
        state.motion_draws.back().mesh == k.mesh) {
      state.motion_draws.back().end = at + 1;
    } else {
      state.motion_draws.push_back({k.model_slot, k.mesh, at, at + 1});
    }
  }

  // Counts the draws of all views, so an instance seen in the main view and a shadow view counts
  // twice. Proxies and impostors are not in these lists and have their own counts.
  for (const auto& list : state.draws) {
    for (const DrawRecord& draw : list) {
      const ModelSlot* slot = filled_slot(state.table, draw.model_slot);
      if (slot == nullptr) ov_base::fatal("model uploaded");
      const std::uint64_t count = draw.end - draw.first;
      stats.instances += count;
      stats.draws += 1;
      stats.triangles += slot->meshes.at(draw.mesh).index_count / 3 * count;
    }
  }
  state.stats = stats;
}

void prepare(ModelState& state, const ov_gpu::Device& device, const ov_gpu::Queue& queue, const PrepareView& view,
             std::span<const ShadowViewInput> shadows, std::uint8_t shadow_mask, const horizon::Horizon* horizon) {
  // Must come first: the sizes and bytes below are read from the lists it fills.
  prepare_lists(state, view, shadows, shadow_mask, horizon);
  using ov_gpu::BufferUsage;
  const BufferUsage usage = BufferUsage::Storage | BufferUsage::Vertex | BufferUsage::CopySrc | BufferUsage::CopyDst;
  ensure_capacity(state.instance_buffer, device, state.instance_records.size(), sizeof(GpuInstance),
                  "model instances", usage);
  timing::write_buffer(queue, state.instance_buffer.buffer, 0, bytes_of(state.instance_records));
  ensure_capacity(state.impostor_buffer, device, state.impostor_records.size(), sizeof(GpuImpostor), "impostors",
                  usage);
  timing::write_buffer(queue, state.impostor_buffer.buffer, 0, bytes_of(state.impostor_records));
  ensure_capacity(state.motion_buffer, device, state.motion_records.size(), sizeof(GpuMotion), "model motion",
                  usage);
  // With nothing moving the write is skipped, but the call above has still made a buffer with room
  // for one record.
  if (!state.motion_records.empty()) queue.write_buffer(state.motion_buffer.buffer, 0, bytes_of(state.motion_records));
}

}  // namespace ov_render::models
