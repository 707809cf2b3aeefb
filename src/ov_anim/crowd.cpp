#include "ov_anim/crowd.hpp"

#include "ov_anim/internal/fetch_ahead.hpp"
#include "ov_anim/pose_generation.hpp"
#include "ov_anim/stance.hpp"
#include "ov_base/fatal.hpp"
#include "ov_platform/jobs.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <string_view>
#include <utility>

namespace ov_anim::crowd {

namespace {

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The band a distance falls in, 3 standing for out of sight.
std::uint32_t band_of(float d, float reach) {
  if (d < 22.0f * reach) return 0;
  if (d < 60.0f * reach) return 1;
  if (d < 150.0f) return 2;
  return 3;
}

// From the record alone (see `CrowdFigure::playing`).
std::uint32_t sort_key(const CrowdFigure& f) {
  const std::uint32_t band = f.band == kOutOfSight ? 3u : f.band;
  return std::uint32_t{f.playing} * 4u + band;
}

std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// The figure step reads an animator and many lists of its own, each in its own heap block: in a crowd larger
// than the caches, each of them would be waited for in turn (see fetch_ahead.hpp). The largest are asked for
// one figure ahead on the walk, while the figure before is stepped; the animator itself, whose fields say where
// the lists lie, two figures ahead. Only figures of the same part are touched, so other jobs are not raced.
void fetch_animator(const CrowdFigure& f) { internal::fetch_ahead(f.animator.get(), sizeof(animator::Animator)); }

// The walk's order: by where the animators lie in memory.
bool by_address(const WalkStep& a, const WalkStep& b) { return a.at < b.at; }

// The two key frames the main clip's sample will read in the figure's next step, at its time moved on by the
// step's time as the track will move it. The clips are shared, but in a large crowd the walk through memory
// visits them in no order, and the figures' own lists push them out of the nearer caches between two visits.
void fetch_clip_frames(const CrowdFigure& f, const animator::Animator& a, const clip::ClipSet& set) {
  const auto& playing = a.track.playing;
  const auto& clips = set.activity_set.clips;
  if (!playing || playing->clip >= clips.size()) return;
  const Clip& clip = clips[playing->clip];
  const std::size_t entries = clip.frames * clip.bones;
  if (clip.frames == 0 || clip.rotations.size() < entries || clip.offsets.size() < entries ||
      clip.scales.size() < entries) {
    return;
  }
  const Clip::Keys keys = clip.keys_at(playing->time + playing->speed * f.since * a.speed);
  const std::size_t i0 = keys.first, i1 = keys.second;
  for (const std::size_t i : {i0, i1}) {
    internal::fetch_ahead(clip.rotations.data() + i * clip.bones, clip.bones * sizeof(Quat));
    internal::fetch_ahead(clip.offsets.data() + i * clip.bones, clip.bones * sizeof(Vec3));
    internal::fetch_ahead(clip.scales.data() + i * clip.bones, clip.bones * sizeof(float));
  }
}

}  // namespace

// Only the lists the step is going to touch: in a crowd that stands about, the walk poses and the weights a
// crossfade starts from lie idle, and asking for them would spend as much of the memory's time as the lists
// that are read. A figure that sets off has its walk pose asked for from its next step on.
void fetch_step_lists(const CrowdFigure& f, const clip::ClipSet& set, int part) {
  const animator::Animator& a = *f.animator;
  if (part == 0) {
    fetch_clip_frames(f, a, set);
    internal::fetch_ahead<true>(a.track.pose);
    internal::fetch_ahead<true>(a.track.weights);
    if (a.track.progress < 1.0f) internal::fetch_ahead<true>(a.track.previous_weights);
    internal::fetch_ahead<true>(a.pose);
    if (a.walk > 0.0f || a.walk_spring.x != 0.0f || a.figure.feet.moving != 0) {
      internal::fetch_ahead<true>(a.walk_pose);
      if (a.figure.feet.run > 0.0f) internal::fetch_ahead<true>(a.scratch_pose);
    }
  } else if (part == 1) {
    internal::fetch_ahead(a.posture_bones);
    internal::fetch_ahead<true>(a.model);
  } else {
    internal::fetch_ahead<true>(f.palette);
    internal::fetch_ahead<true>(f.clip_on_palette);
  }
}

namespace {

// The bones `a.posture` moves (see `Animator::posture_bones`).
void note_posture(animator::Animator& a) {
  const Pose& posture = a.posture;
  if (posture.offsets.size() < posture.rotations.size()) {
    ov_base::fatal("posture of {} rotations and {} offsets", posture.rotations.size(), posture.offsets.size());
  }
  a.posture_size = posture.rotations.size();
  a.posture_bones.clear();
  for (std::size_t i = 0; i < a.posture_size; ++i) {
    const Vec3 o = posture.offsets[i];
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    const bool moves = (bits(o.x) | bits(o.y) | bits(o.z)) != 0 || posture.rotations[i].w <= 0.9999995f;
    if (moves) a.posture_bones.push_back({static_cast<std::uint16_t>(i), posture.rotations[i], o});
  }
}

}  // namespace

std::uint16_t playing_clip(const animator::Animator& animator) {
  return animator.track.playing ? animator.track.playing->clip : kNoClip;
}

float LooseGround::height_at(float x, float z) const {
  const float h = ground != nullptr ? ground->height_at(x, z) : reference;
  return std::fabs(h - reference) < 0.8f ? h : reference;
}

LooseGround loose_ground(const GroundQuery* ground, float reference) { return LooseGround(ground, reference); }

SplitPlan split_plan(std::uint64_t count, std::uint64_t due, std::uint64_t workers) {
  const std::uint64_t chunk = std::max<std::uint64_t>(ceil_div(64 * count, std::max<std::uint64_t>(due, 1)), 1);
  if (count < chunk || count / chunk == 1) return {};
  const std::uint64_t parts = std::min(count / chunk, workers + 1);
  const std::uint64_t run = ceil_div(count, parts);
  return {ceil_div(count, run), run};
}

CrowdFigure& Crowd::figure(std::uint32_t handle) {
  if (handle >= handles.size() || handles[handle] >= figures.size()) ov_base::fatal("crowd handle {}", handle);
  return figures[handles[handle]];
}

const CrowdFigure& Crowd::figure(std::uint32_t handle) const {
  if (handle >= handles.size() || handles[handle] >= figures.size()) ov_base::fatal("crowd handle {}", handle);
  return figures[handles[handle]];
}

std::uint32_t Crowd::add(animator::Animator animator, std::uint16_t body, Vec3 position, float heading, Vec3 shown,
                         std::optional<std::vector<Mat4>> fit, std::optional<ClipOn> clip_on) {
  if (body >= bodies.size()) ov_base::fatal("crowd body {} outside the bodies", body);
  std::uint32_t handle = 0;
  if (!free.empty()) {
    handle = free.back();
    free.pop_back();
  } else {
    handle = static_cast<std::uint32_t>(handles.size());
    handles.push_back(kFreeHandle);
  }
  if (handle >= handles.size()) ov_base::fatal("crowd handle {}", handle);
  handles[handle] = static_cast<std::uint32_t>(figures.size());
  CrowdFigure f;
  f.animator = std::make_unique<animator::Animator>(std::move(animator));
  f.animator->joints = joints_of(f.animator->rig);
  note_posture(*f.animator);
  f.move.position = position;
  f.move.heading = heading;
  f.palette.assign(bodies[body].joints.size(), kIdentityMatrix);
  f.pose = next_pose();
  f.fit = std::move(fit);
  f.handle = handle;
  f.shown = shown;
  f.body = body;
  f.playing = playing_clip(*f.animator);
  figures.push_back(std::move(f));
  walk_order_stale = true;
  if (clip_on) set_clip(handle, std::move(clip_on));
  return handle;
}

std::shared_ptr<const rig::Joints> Crowd::joints_of(const Rig& rig) {
  for (const auto& table : rigs) {
    if (table->matches(rig)) return table;
  }
  std::erase_if(rigs, [](const std::shared_ptr<const rig::Joints>& table) { return table.use_count() == 1; });
  return rigs.emplace_back(std::make_shared<const rig::Joints>(rig));
}

void Crowd::remove(std::uint32_t handle) {
  if (handle >= handles.size() || handles[handle] >= figures.size()) ov_base::fatal("crowd handle {}", handle);
  const std::uint32_t index = handles[handle];
  const std::uint32_t last = static_cast<std::uint32_t>(figures.size() - 1);
  if (index != last) {
    figures[index] = std::move(figures[last]);
    const std::uint32_t moved = figures[index].handle;
    if (moved >= handles.size()) ov_base::fatal("crowd handle {}", moved);
    handles[moved] = index;
  }
  figures.pop_back();
  walk_order_stale = true;
  handles[handle] = kFreeHandle;
  free.push_back(handle);
}

void Crowd::set_clip(std::uint32_t handle, std::optional<ClipOn> clip_on) {
  CrowdFigure& f = figure(handle);
  std::size_t n = 0;
  if (clip_on) {
    if (clip_on->model >= bodies.size()) ov_base::fatal("clip-on model {} outside the bodies", clip_on->model);
    n = bodies[clip_on->model].joints.size();
  }
  if (!f.clip_on && !clip_on) return;
  const bool same = f.clip_on && clip_on && f.clip_on->model == clip_on->model;
  f.clip_on = std::move(clip_on);
  if (same) return;
  f.clip_on_palette.assign(n, kIdentityMatrix);
  f.fresh = 0;
}

void Crowd::set_move(std::uint32_t handle, const CrowdMove& move) {
  CrowdFigure& f = figure(handle);
  const Vec3 position = finite(move.position) ? move.position : f.move.position;
  const float heading = std::isfinite(move.heading) ? move.heading : f.move.heading;
  f.move = move;
  f.move.position = position;
  f.move.heading = heading;
  if (f.move.look && !finite(*f.move.look)) f.move.look.reset();
  if (f.move.ground && !std::isfinite(*f.move.ground)) f.move.ground.reset();
  if (f.move.ladder && !std::all_of(f.move.ladder->begin(), f.move.ladder->end(),
                                    [](float v) { return std::isfinite(v); })) {
    f.move.ladder.reset();
  }
}

void Crowd::set_activity(const clip::ClipSet& set, std::uint32_t handle, std::uint16_t activity) {
  animator::Animator& a = *figure(handle).animator;
  if (a.activity == activity) return;
  const bool had = a.track.activity.has_value();
  a.activity = activity;
  a.track.choose(set.activity_set, activity, false, 0.0f);
  if (!had && a.track.playing) a.track.playing->time = hash(static_cast<std::int32_t>(a.seed), 0x8FF9EBC4u) * a.track.playing->end;
  figure(handle).playing = playing_clip(a);
  // Room for the plan's count of every key the set's clips make, so that a clip first played later does not
  // grow it in a frame.
  key_counts.reserve((set.activity_set.clips.size() + 1) * 4 + 1);
}

void Crowd::shift_origin(Vec3 delta) {
  for (CrowdFigure& f : figures) {
    f.move.position = f.move.position + delta;
    f.shown = f.shown + delta;
    if (f.lag.has_previous != 0) {
      f.lag.previous_x += delta.x;
      f.lag.previous_z += delta.z;
    }
    f.animator->figure.shift_origin(delta);
  }
}

void Crowd::plan(Vec3 viewer, float dt) {
  frame += 1;
  const std::array<std::uint32_t, 3> intervals{1, 2, 4 * far_mode};
  band_counts = {};
  due = 0;
  bool ordered = true;
  std::uint32_t previous_key = 0;
  // Each figure's (key, position) pair is noted on the way, ready for the sort when the keys are out of order.
  order.clear();
  for (std::size_t i = 0; i < figures.size(); ++i) {
    CrowdFigure& f = figures[i];
    const float d = length(f.move.position - viewer);
    const std::uint32_t current = f.band == kOutOfSight ? 3u : f.band;
    std::uint32_t band = band_of(d, reach);
    if (band > current) band = std::max(band_of(d - 2.0f, reach), current);
    if (band == 3) {
      f.due = 0;
      f.since = 0.0f;
      f.fresh = 0;
      f.band = kOutOfSight;
    } else {
      f.band = static_cast<std::uint8_t>(band);
      band_counts[band] += 1;
      f.since += dt;
      f.due = f.fresh == 0 ? 1 : ((f.handle + frame) % intervals[band] == 0 ? 1 : 0);
      due += f.due;
    }
    const std::uint32_t key = sort_key(f);
    if (i > 0 && key < previous_key) ordered = false;
    previous_key = key;
    order.push_back(std::uint64_t{key} << 32 | i);
  }
  const float far_share = static_cast<float>(band_counts[2]) / static_cast<float>(4 * far_mode);
  const float load = static_cast<float>(band_counts[0]) + static_cast<float>(band_counts[1]) * 0.5f + far_share;
  if (load > budget && reach <= 0.35f) {
    far_mode = 2;
  } else if (far_mode >= 2 && load + far_share < 0.8f * budget) {
    far_mode = 1;
  }
  if (load > budget) {
    reach = std::max(reach - 0.02f, 0.35f);
  } else if (load < 0.8f * budget && far_mode == 1) {
    reach = std::min(reach + 0.01f, 1.0f);
  }
  if (!ordered && figures.size() >= 2) {
    sort_order();
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (static_cast<std::uint32_t>(order[i]) == i || (order[i] >> 63) != 0) continue;
      CrowdFigure held = std::move(figures[i]);
      std::size_t at = i;
      for (;;) {
        const auto from = static_cast<std::uint32_t>(order[at]);
        order[at] |= std::uint64_t{1} << 63;
        if (from == i) break;
        figures[at] = std::move(figures[from]);
        at = from;
      }
      figures[at] = std::move(held);
    }
    for (std::size_t i = 0; i < figures.size(); ++i) {
      const std::uint32_t h = figures[i].handle;
      if (h >= handles.size()) ov_base::fatal("crowd handle {}", h);
      handles[h] = static_cast<std::uint32_t>(i);
    }
  }
}

void Crowd::sort_order() {
  // (key, old position) pairs are unique, so any sort of them keeps ties in order; the figures then follow the
  // permutation cycle by cycle. The keys are few, a playing clip's and a band each (none sorting after every
  // clip): counted, the pairs are placed in one pass over the list, where a comparison sort's work per figure
  // would grow with the crowd. Keys too many to count stay with the comparison sort.
  std::uint32_t clips = 0;  // one past the highest playing clip
  for (const std::uint64_t pair : order) {
    const auto clip = static_cast<std::uint32_t>(pair >> 34);
    if (clip != kNoClip) clips = std::max(clips, clip + 1);
  }
  const std::size_t keys = (std::size_t{clips} + 1) * 4;
  if (keys > 4 * order.size() + 1024) {
    std::sort(order.begin(), order.end());
    return;
  }
  const auto rank = [&](std::uint64_t pair) {
    const auto key = static_cast<std::uint32_t>(pair >> 32);
    return (key >> 2) == kNoClip ? clips * 4 + (key & 3u) : key;
  };
  key_counts.assign(keys + 1, 0);
  for (const std::uint64_t pair : order) key_counts[rank(pair) + 1] += 1;
  for (std::size_t k = 1; k <= keys; ++k) key_counts[k] += key_counts[k - 1];
  sorted.resize(order.size());
  for (const std::uint64_t pair : order) sorted[key_counts[rank(pair)]++] = pair;
  order.swap(sorted);
}

void Crowd::update(const GroundQuery* ground, const clip::ClipSet& set, std::span<const palette::SkinModel> bodies,
                   std::span<CrowdFigure> figures, std::span<WalkStep> walk) {
  if (!std::is_sorted(walk.begin(), walk.end(), by_address)) std::sort(walk.begin(), walk.end(), by_address);
  const auto at = [&](std::size_t k) -> CrowdFigure& {
    const std::uint32_t i = walk[k].index;
    if (i >= figures.size()) ov_base::fatal("walk figure {} outside the run", i);
    return figures[i];
  };
  const std::size_t n = walk.size();
  for (std::size_t k = 0; k < std::min<std::size_t>(n, 2); ++k) fetch_animator(at(k));
  if (n > 0) {
    for (const int part : {0, 1, 2}) fetch_step_lists(at(0), set, part);
  }
  for (std::size_t k = 0; k < n; ++k) {
    CrowdFigure& f = at(k);
    // The records lie in plan order, so each is a jump of its own: asked for a few steps ahead, before its
    // animator and lists. The next figure's lists come in three parts, the first now and the others from
    // within this step: asked for all at once, they would fill the processor's queue of misses and hold up
    // the step they overlap.
    if (k + 4 < n) internal::fetch_ahead<true>(&at(k + 4), sizeof(CrowdFigure));
    if (k + 2 < n) fetch_animator(at(k + 2));
    const CrowdFigure* next = k + 1 < n ? &at(k + 1) : nullptr;
    if (next != nullptr) fetch_step_lists(*next, set, 0);
    if (f.band == kOutOfSight) ov_base::fatal("due figures are in sight");
    // Its local pose once more, now: asked for a step ago, it is often gone again before the step copies the
    // main track's pose into it.
    internal::fetch_ahead<true>(f.animator->pose);
    if (f.move.ground) {
      const FixedGround fixed(*f.move.ground);
      step_figure(f, &fixed, set, bodies, next);
    } else {
      step_figure(f, ground, set, bodies, next);
    }
  }
}

void run(Crowd& crowd, const GroundQuery* ground, const clip::ClipSet& set, SplitPlan split) {
  const std::span<CrowdFigure> all(crowd.figures);
  const std::span<const palette::SkinModel> bodies(crowd.bodies);
  const std::uint64_t count = all.size();
  const std::uint64_t parts = split.parts == 0 ? 1 : split.parts;
  const std::uint64_t size = split.parts == 0 ? count : split.run;
  const auto address = [](const CrowdFigure& f) { return reinterpret_cast<std::uintptr_t>(f.animator.get()); };
  crowd.walk.reserve(count);
  if (crowd.walk_order_stale || crowd.walk_order.size() != count) {
    crowd.walk_order.clear();
    for (const CrowdFigure& f : all) crowd.walk_order.push_back({address(f), f.handle});
    std::sort(crowd.walk_order.begin(), crowd.walk_order.end(), by_address);
    crowd.walk_order_stale = false;
  }
  // Each part's share of the due figures, counted in list order, then filled in memory order. `walk_fill` holds
  // for each figure its part, or `parts` when it is not due; then where each part's share fills next. Room for
  // every figure, so that the lists grow only with the crowd.
  crowd.walk_starts.assign(parts + 1, 0);
  crowd.walk_fill.resize(count + parts);
  const std::span<std::uint32_t> part_of = std::span(crowd.walk_fill).first(count);
  const std::span<std::uint32_t> next = std::span(crowd.walk_fill).subspan(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t a = std::min(i / std::max<std::uint64_t>(size, 1), parts);
    part_of[i] = static_cast<std::uint32_t>(all[i].due != 0 ? a : parts);
    if (all[i].due != 0) crowd.walk_starts[a + 1] += 1;
  }
  for (std::uint64_t a = 0; a < parts; ++a) {
    crowd.walk_starts[a + 1] += crowd.walk_starts[a];
    next[a] = static_cast<std::uint32_t>(crowd.walk_starts[a]);
  }
  crowd.walk.resize(crowd.walk_starts[parts]);
  for (const WalkStep& step : crowd.walk_order) {
    const std::uint32_t h = step.index;
    if (h >= crowd.handles.size() || crowd.handles[h] >= count) ov_base::fatal("crowd handle {}", h);
    const std::uint32_t i = crowd.handles[h];
    const std::uint32_t a = part_of[i];
    if (a == parts) continue;
    crowd.walk[next[a]++] = {step.at, i};
  }
  const std::span<WalkStep> walk(crowd.walk);
  const auto share = [&](std::uint64_t a) {
    return walk.subspan(crowd.walk_starts[a], crowd.walk_starts[a + 1] - crowd.walk_starts[a]);
  };
  if (split.parts == 0) {
    Crowd::update(ground, set, bodies, all, share(0));
    return;
  }
  ov_platform::jobs::split(parts, [&](std::uint64_t a) { Crowd::update(ground, set, bodies, all, share(a)); });
}

void run(Crowd& crowd, const GroundQuery* ground, const clip::ClipSet& set) {
  run(crowd, ground, set, split_plan(crowd.figures.size(), crowd.due, ov_platform::jobs::workers()));
}

void fill_bone_fields(clip::ClipSet& set, const Rig& rig) {
  const auto at = [&](std::string_view name) {
    const auto b = rig.find(name);
    if (!b) ov_base::fatal("no bone named {}", name);
    return *b;
  };
  set.legs = {Leg{at("footL"), at("thighL"), at("kneeL")}, Leg{at("footR"), at("thighR"), at("kneeR")}};
  set.arms = {clip::ArmBones{1, {at("shoulderL"), at("elbowL"), at("handL")}},
              clip::ArmBones{1, {at("shoulderR"), at("elbowR"), at("handR")}}};
  set.wrists = std::array<std::uint16_t, 2>{at("handL"), at("handR")};
  set.prop_bone = at("propR");
  set.mouth = at("mouth");
  set.look_bones = look::LookBones{{at("root"), at("hips"), at("spine")},
                                   {{at("chest"), 0.14f, 0.05f}, {at("neck"), 0.34f, 0.4f}, {at("head"), 0.52f, 0.55f}},
                                   {at("eyeL"), at("eyeR")}};
  set.roles = {at("root"), at("hips"), at("spine"), at("chest"), at("neck"), at("head"), at("shoulderL"),
               at("shoulderR")};
  set.talk_group.reset();
  for (std::size_t i = 0; i < set.group_names.size(); ++i) {
    if (set.group_names[i] == "talk") {
      set.talk_group = i;
      break;
    }
  }
  set.walk_clip = set.clip_named("walk");
  set.ladder_activity.reset();
  const auto& activities = set.activity_set.activities;
  for (std::size_t i = 0; i < activities.size(); ++i) {
    if (activities[i].name == "climb") {
      set.ladder_activity = static_cast<std::uint16_t>(i);
      break;
    }
  }
}

namespace {

// A draw in [lo, hi) from the seed and a channel.
float person_draw(std::uint32_t seed, std::uint32_t channel, float lo, float hi) {
  return lo + (hi - lo) * hash(static_cast<std::int32_t>(seed), channel * 0x9E3779B1u + 0x7F4A7C15u);
}

}  // namespace

animator::Animator person_animator(const clip::ClipSet& set, std::uint32_t seed, const BodyProportions& p) {
  return person_animator(set, seed, p, 0);
}

animator::Animator person_animator(const clip::ClipSet& set, std::uint32_t seed, const BodyProportions& p,
                                   std::uint8_t prefers_alternative) {
  animator::Animator a;
  a.rig = Rig(humanoid_rig(p));
  const std::size_t n = a.rig.bones.size();
  const auto at = [&](const char* name) { return *a.rig.find(name); };
  Figure& figure = a.figure;
  figure.left = {at("footL"), at("thighL"), at("kneeL")};
  figure.right = {at("footR"), at("thighR"), at("kneeR")};
  figure.hips = figure.body = at("hips");
  figure.thigh_length = p.thigh;
  figure.shin_length = p.shin;
  figure.feet.leg_length = p.thigh + p.shin;
  figure.feet.half_width = p.hip_half_width;
  a.track = track::Track::make(n, seed, prefers_alternative);
  a.prefers_alternative = prefers_alternative;
  look::LookState look;
  look.seed = seed * 0x27D4EB2Fu + 1u;
  look.blink_period = person_draw(seed, 1, 3.0f, 5.5f);
  a.look = look;
  a.pose = Pose::identity(n);
  a.model = ModelPose::with_bones(n);
  a.walk_pose = Pose::identity(n);
  a.scratch_pose = Pose::identity(n);
  a.posture = Pose::identity(n);
  a.posture.rotations[at("spine")] = quat_from_euler_xyz(person_draw(seed, 2, 0.0f, 0.12f), 0.0f, 0.0f);
  a.posture.rotations[at("neck")] = quat_from_euler_xyz(person_draw(seed, 3, -0.05f, 0.1f), 0.0f, 0.0f);
  a.posture.offsets[at("hips")] = {0.0f, -person_draw(seed, 4, 0.0f, 0.02f), 0.0f};
  a.events.reserve(8);
  a.seed = seed;
  a.speed = person_draw(seed, 5, 0.9f, 1.1f);
  a.swing = person_draw(seed, 6, 0.7f, 1.2f);
  a.bounce = person_draw(seed, 7, 0.8f, 1.2f);
  a.breath_rate = person_draw(seed, 8, 0.2f, 0.3f);
  a.crouch = person_draw(seed, 9, 0.0f, 0.03f);
  a.height = p.height;
  a.foot_rise = 0.07f;
  a.foot_reach = 0.14f;
  a.thigh = p.thigh;
  a.shin = p.shin;
  a.upper_arm = p.upper_arm;
  a.forearm = p.forearm;
  a.grip_offset = -p.hand;
  a.scale = 1.0f;
  a.run_clip = set.clip_named("run");
  a.bones = n;
  a.seed_base = seed;
  a.layers.reserve(set.group_names.size());
  return a;
}

}  // namespace ov_anim::crowd
