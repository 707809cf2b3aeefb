#include "ov_anim/clip.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/float_text.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ov_anim::clip {

namespace {

// Seven channels a bone: rotation angles x, y, z; offset x, y, z; scale.
constexpr std::size_t kChannels = 7;
constexpr std::size_t kScale = 6;
// 2π as the f32 the angle unwrapping uses.
constexpr float kTwoPi = 6.2831855f;

using Row = std::vector<float>;

std::size_t bone_index(std::span<const Bone> bones, std::string_view clip, std::string_view name) {
  for (std::size_t i = 0; i < bones.size(); ++i) {
    if (bones[i].name == name) return i;
  }
  ov_base::fatal("clip {}: no bone named {}", clip, name);
}

// Lays the present channels of `keys` on `row`, marking the bones they name.
void lay(Row& row, std::span<const BoneKey> keys, std::span<const Bone> bones, std::string_view clip,
         std::vector<std::uint8_t>& named) {
  for (const BoneKey& key : keys) {
    const std::size_t b = bone_index(bones, clip, key.bone);
    named[b] = 1;
    float* c = row.data() + b * kChannels;
    if (key.rotation) std::copy(key.rotation->begin(), key.rotation->end(), c);
    if (key.offset) {
      c[3] = key.offset->x;
      c[4] = key.offset->y;
      c[5] = key.offset->z;
    }
    if (key.scale) c[kScale] = *key.scale;
  }
}

std::ptrdiff_t floor_div(std::ptrdiff_t a, std::ptrdiff_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
std::size_t wrap(std::ptrdiff_t a, std::ptrdiff_t b) { return static_cast<std::size_t>(a - floor_div(a, b) * b); }

// The sorted key rows of one clip with the looping clip's wrap of key indices: in a looping clip key k stands
// for key k mod K one duration later per turn, so −1 is the last key a duration early and K the first a
// duration late.
struct Keys {
  std::vector<Row> rows;
  std::vector<float> times;
  std::vector<std::uint8_t> eases;
  float duration = 0.0f;
  bool looping = false;

  std::ptrdiff_t count() const { return static_cast<std::ptrdiff_t>(rows.size()); }
  float time(std::ptrdiff_t k) const {
    if (!looping) return times[static_cast<std::size_t>(k)];
    return times[wrap(k, count())] + static_cast<float>(floor_div(k, count())) * duration;
  }
  std::uint8_t ease(std::ptrdiff_t k) const { return eases[looping ? wrap(k, count()) : static_cast<std::size_t>(k)]; }
};

// Lays the frame at time t of the segment from key k0 to k0 + 1 into `row`, every channel. What the segment
// needs (its times, ease, shaped fraction, the tangents' spans and whether each applies) is worked out once for
// all channels; each channel's arithmetic is then exactly the per-channel formula.
void lay_segment(const Keys& keys, std::ptrdiff_t k0, float t, Row& row) {
  const std::ptrdiff_t k1 = k0 + 1;
  const float t0 = keys.time(k0), t1 = keys.time(k1);
  const float span = t1 - t0;
  const float g = span > 1e-6f ? (t - t0) / span : 1.0f;
  const std::size_t width = row.size();
  const auto row_of = [&](std::ptrdiff_t k) {
    return keys.rows[keys.looping ? wrap(k, keys.count()) : static_cast<std::size_t>(k)].data();
  };
  const float* a = row_of(k0);
  const float* b = row_of(k1);
  const std::uint8_t ease = keys.ease(k1);
  switch (ease) {
    case 1:
    case 2:
    case 3:
    case 4: {
      const float w = ease == 1 ? g * g * (3.0f - 2.0f * g)
                      : ease == 2 ? g * g
                      : ease == 3 ? 1.0f - (1.0f - g) * (1.0f - g)
                                  : g;
      for (std::size_t c = 0; c < width; ++c) row[c] = a[c] + (b[c] - a[c]) * w;
      return;
    }
    case 5:
      std::copy(g < 1.0f ? a : b, (g < 1.0f ? a : b) + width, row.begin());
      return;
    default:
      break;  // 0 and anything above 5: the spline
  }
  // The Hermite tangent at key k runs from key k − 1 to key k + 1; it is 0 at the ends of a one-shot clip, where
  // the motion stops into or starts out of the key, across a span of no time, and where an ease breaks it.
  const auto tangent_span = [&](std::ptrdiff_t k) -> std::optional<float> {
    if (!keys.looping && (k == 0 || k == keys.count() - 1)) return std::nullopt;
    const std::uint8_t in = keys.ease(k), out = keys.ease(k + 1);
    if (!(in == 0 || in == 2 || in == 4) || !(out == 0 || out == 3 || out == 4)) return std::nullopt;
    const float s = keys.time(k + 1) - keys.time(k - 1);
    if (s <= 1e-6f) return std::nullopt;
    return s;
  };
  const std::optional<float> s0 = tangent_span(k0), s1 = tangent_span(k1);
  const float* before = s0 ? row_of(k0 - 1) : a;
  const float* after = s1 ? row_of(k1 + 1) : b;
  const float g2 = g * g, g3 = g2 * g;
  const float h00 = 2.0f * g3 - 3.0f * g2 + 1.0f, h01 = 3.0f * g2 - 2.0f * g3;
  const float h10 = g3 - 2.0f * g2 + g, h11 = g3 - g2;
  for (std::size_t c = 0; c < width; ++c) {
    const float m0 = s0 ? (b[c] - before[c]) / *s0 : 0.0f;
    const float m1 = s1 ? (after[c] - a[c]) / *s1 : 0.0f;
    row[c] = a[c] * h00 + b[c] * h01 + m0 * span * h10 + m1 * span * h11;
  }
}

}  // namespace

ClipDef ClipDef::make(std::string name, std::uint8_t looping, std::vector<ClipKey> keys) {
  ClipDef def;
  def.name = std::move(name);
  def.base = base_pose();
  def.keys = std::move(keys);
  def.looping = looping;
  return def;
}

Clip build_clip(std::span<const Bone> bones, const ClipDef& def) {
  if (def.keys.empty()) ov_base::fatal("clip {}: no keys", def.name);
  std::vector<std::size_t> order(def.keys.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return ov_base::total_cmp(def.keys[a].time, def.keys[b].time) < 0;
  });
  for (const std::size_t k : order) {
    const float t = def.keys[k].time;
    if (!(t >= 0.0f && t <= def.duration)) {
      ov_base::fatal("clip {}: key at {}s is outside 0…{}s", def.name, ov_base::format_f32(t),
                     ov_base::format_f32(def.duration));
    }
  }

  const std::size_t n = bones.size();
  std::vector<std::uint8_t> named(n, 0);
  Row base(n * kChannels, 0.0f);
  for (std::size_t b = 0; b < n; ++b) {
    // An attachment bone shows only in the clip that names it as its prop.
    const bool shown = bones[b].attach == 0 || (def.prop && *def.prop == bones[b].name);
    base[b * kChannels + kScale] = shown ? 1.0f : 0.0f;
  }
  lay(base, def.base, bones, def.name, named);

  Keys keys;
  keys.duration = def.duration;
  keys.looping = def.looping != 0;
  for (const std::size_t k : order) {
    Row row = base;
    lay(row, def.keys[k].bones, bones, def.name, named);
    if (!keys.rows.empty()) {
      // Consecutive keys turn by at most half a turn per angle.
      const Row& previous = keys.rows.back();
      for (std::size_t b = 0; b < n; ++b) {
        for (std::size_t c = b * kChannels; c < b * kChannels + 3; ++c) {
          row[c] -= kTwoPi * std::floor((row[c] - previous[c]) / kTwoPi + 0.5f);
        }
      }
    }
    keys.rows.push_back(std::move(row));
    keys.times.push_back(def.keys[k].time);
    keys.eases.push_back(def.keys[k].ease);
  }

  const auto whole = ov_base::saturating_cast<std::size_t>(std::floor(def.rate * def.duration + 0.0001f + 0.5f));
  Clip clip;
  clip.frames = whole + (def.looping ? 0 : 1) + (whole == 0 ? 1 : 0);
  clip.bones = n;
  clip.rotations.resize(clip.frames * n);
  clip.offsets.resize(clip.frames * n);
  clip.scales.resize(clip.frames * n);
  const std::ptrdiff_t count = keys.count();
  Row row(n * kChannels);
  for (std::size_t i = 0; i < clip.frames; ++i) {
    const float fi = static_cast<float>(i);
    const float t = def.looping ? fi / static_cast<float>(clip.frames) * def.duration
                                : std::min(fi / def.rate, def.duration);
    std::ptrdiff_t k0 = -1;
    for (std::ptrdiff_t k = 0; k < count; ++k) {
      if (keys.times[static_cast<std::size_t>(k)] <= t) k0 = k;
    }
    if (!def.looping && k0 < 0) {
      row = keys.rows.front();
    } else if (!def.looping && k0 == count - 1) {
      row = keys.rows.back();
    } else {
      lay_segment(keys, k0, t, row);
    }
    for (std::size_t b = 0; b < n; ++b) {
      const float* c = row.data() + b * kChannels;
      clip.rotations[i * n + b] = quat_from_euler_xyz(c[0], c[1], c[2]);
      clip.offsets[i * n + b] = {c[3], c[4], c[5]};
      clip.scales[i * n + b] = c[kScale];
    }
  }

  clip.weights.assign(n, 0.0f);
  if (def.mask) {
    for (const MaskEntry& entry : *def.mask) {
      std::size_t b = n;
      for (std::size_t i = 0; i < n; ++i) {
        if (bones[i].name == entry.bone) {
          b = i;
          break;
        }
      }
      if (b == n) ov_base::fatal("clip {}: no bone named {} (mask)", def.name, entry.bone);
      clip.weights[b] = entry.weight;
    }
  } else {
    for (std::size_t b = 0; b < n; ++b) clip.weights[b] = named[b] ? 1.0f : 0.0f;
  }

  clip.name = def.name;
  clip.events = def.events;
  if (def.prop) clip.prop = std::string(*def.prop);
  clip.vector = def.vector;
  clip.duration = def.duration;
  clip.rate = def.rate;
  clip.window = def.window;
  clip.prop_window = def.prop_window;
  clip.reach_time = def.reach_time;
  clip.looping = def.looping;
  clip.window_off = def.window_off;
  return clip;
}

Clip::Keys Clip::keys_at(float t) const {
  Keys keys;
  if (looping) {
    const double count = static_cast<double>(frames);
    double g = static_cast<double>(t) / static_cast<double>(duration) * count;
    if (std::isfinite(g)) {
      g -= std::floor(g / count) * count;
      const double whole = std::floor(g);
      keys.first = static_cast<std::size_t>(whole);
      if (keys.first >= frames) keys.first = 0;
      keys.second = keys.first + 1 >= frames ? 0 : keys.first + 1;
      keys.blend = static_cast<float>(g - whole);
    }
  } else {
    const float last = static_cast<float>(frames - 1);
    float x = t * rate;
    if (!(x >= 0.0f)) x = 0.0f;  // before the start, and a time that is not a number
    if (x > last) x = last;
    keys.first = std::min(static_cast<std::size_t>(std::floor(x)), frames - 1);
    keys.second = std::min(keys.first + 1, frames - 1);
    keys.blend = x - static_cast<float>(keys.first);
  }
  return keys;
}

void Clip::sample(float t, Pose& pose) const {
  if (pose.rotations.size() < bones || pose.offsets.size() < bones || pose.scales.size() < bones) {
    ov_base::fatal("clip {}: sampled into a pose of {} bones, {} needed", name, pose.rotations.size(), bones);
  }
  if (frames == 0) ov_base::fatal("clip {}: sampled before it was baked", name);
  const Keys keys = keys_at(t);
  const float f = keys.blend;
  const std::size_t a = keys.first * bones, b = keys.second * bones;
  for (std::size_t k = 0; k < bones; ++k) {
    pose.rotations[k] = nlerp_shortest(rotations[a + k], rotations[b + k], f);
    pose.offsets[k] = lerp(offsets[a + k], offsets[b + k], f);
    pose.scales[k] = scales[a + k] + (scales[b + k] - scales[a + k]) * f;
  }
}

void set_bone(std::vector<BoneKey>& pose, const BoneKey& key) {
  for (BoneKey& existing : pose) {
    if (existing.bone == key.bone) {
      existing = key;
      return;
    }
  }
  pose.push_back(key);
}

std::vector<BoneKey> merge_pose(std::span<const BoneKey> base, std::span<const BoneKey> over) {
  std::vector<BoneKey> out(base.begin(), base.end());
  for (const BoneKey& key : over) set_bone(out, key);
  return out;
}

std::vector<BoneKey> pose_from_angles(std::span<const BoneAngles> entries) {
  std::vector<BoneKey> pose = base_pose();
  for (const BoneAngles& entry : entries) set_bone(pose, {entry.bone, entry.angles, std::nullopt, std::nullopt});
  return pose;
}

std::vector<BoneKey> base_pose() {
  const auto key = [](std::string_view bone, float x, float y, float z) {
    return BoneKey{bone, std::array<float, 3>{x, y, z}, std::nullopt, std::nullopt};
  };
  return {key("body", 0, 0, 0),          key("hips", 0, 0, 0),         key("spine", 0.1f, 0, 0),
          key("head", 0, 0, 0),          key("shoulderL", 0.35f, 0, -0.12f), key("elbowL", 0.5f, 0, 0),
          key("shoulderR", 0.45f, 0, 0.1f), key("elbowR", 0.7f, 0, 0),  key("thighL", 0, 0, 0),
          key("kneeL", 0, 0, 0),         key("thighR", 0, 0, 0),       key("kneeR", 0, 0, 0)};
}

}  // namespace ov_anim::clip
