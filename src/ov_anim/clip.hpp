// This file defines keyframe clips: the records in which every clip is written as data in code (`BoneKey`,
// `ClipKey`, `ClipEvent`, `ClipDef`), `build_clip`, which bakes a definition into a dense `Clip` of per-frame
// bone transforms for one rig, `Clip::sample`, which reads a baked clip into a `Pose` at any time, and the
// helpers with which catalogues assemble key poses (`merge_pose`, `pose_from_angles`, `base_pose`). The clip
// set that holds baked clips with their activities is in clip_set.hpp.
//
// Baking runs once per clip and rig, at start-up, and stops the program on a fault of the static data ("clip
// {}: no keys", "clip {}: key at {}s is outside 0…{}s", "clip {}: no bone named {}", "clip {}: no bone named
// {} (mask)"). Sampling runs every frame for every animated figure: two stored frames and a blend per bone, no
// spline, no Euler conversion, no allocation.
//
// Times in seconds, angles in radians, lengths in metres. A rotation key is Euler angles (x, y, z) composed
// Rx·Ry·Rz (z acts first), about the parent bone's axes; the rig has no rest rotations.
#pragma once

#include "ov_anim/math.hpp"
#include "ov_anim/pose.hpp"
#include "ov_anim/rig.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_anim::clip {

// One bone's value in a key pose. A key names only the channels it sets; the others keep the base pose's
// value. (The people's clip library calls the key list of a keyframe its `pose`.)
struct BoneKey {
  std::string_view bone;                          // matched exactly against the rig's bone names
  std::optional<std::array<float, 3>> rotation;  // Euler angles x, y, z
  std::optional<Vec3> offset;                     // added to the bone's rest offset
  std::optional<float> scale;                     // the bone's local scale; 0 hides what hangs on it

  friend bool operator==(const BoneKey&, const BoneKey&) = default;
};

// How the motion arrives at a key from the previous one.
enum class Ease : std::uint8_t {
  Spline = 0,  // cubic Hermite through the neighbouring keys (any value above 5 reads the same)
  Smooth = 1,  // g²(3 − 2g)
  In = 2,      // g²
  Out = 3,     // 1 − (1 − g)²
  Linear = 4,  // g
  Step = 5,    // the previous key's values until this key's time
};

// One key pose. (The people's clip library calls it `Keyframe`.)
struct ClipKey {
  std::vector<BoneKey> bones;
  float time = 0.0f;  // seconds from the clip start, 0 <= time <= duration
  std::uint8_t ease = 0;  // an `Ease`; kept as the byte the catalogues write
};

// A cue the track reports when playback passes its time within the cycle.
struct ClipEvent {
  float time = 0.0f;
  std::string_view name;
};

// A per-bone layer weight of a clip's mask.
struct MaskEntry {
  std::string_view bone;
  float weight = 0.0f;
};

// A time span [from, to] in seconds.
struct Window {
  float from = 0.0f;
  float to = std::numeric_limits<float>::infinity();
};

// A clip as the catalogues write it, before baking.
struct ClipDef {
  std::string name;                            // unique within a clip set
  std::vector<BoneKey> base;                   // laid under every key
  std::vector<ClipKey> keys;                   // at least one; any order (baking sorts them, stably)
  std::vector<ClipEvent> events;
  std::optional<std::vector<MaskEntry>> mask;  // per-bone weights in place of the bones the clip names
  std::optional<Vec3> vector;                  // a clip-wide vector the track publishes (the second hand's grip)
  std::optional<std::string_view> prop;        // the attachment bone this clip shows
  float duration = 1.0f;                       // seconds
  float rate = 30.0f;                          // baked frames per second
  Window window;                               // while the clip time (0 when looping) is inside: window value 1
  Window prop_window;                          // while the clip time is inside: a held prop shows
  float reach_time = -1.0f;                    // when the hand reaches for a held target; negative: never
  std::uint8_t looping = 0;                    // 1: cycles; 0: plays once and holds its last frame
  std::uint8_t window_off = 1;                 // 1: the window value is always 0

  // A knight clip: `keys` over `base_pose()`, the defaults above. (`ClipDef::new`; catalogues of the
  // humanoid rig, which has no `body` bone, start from `catalogue_def` in clip_set.hpp instead.)
  static ClipDef make(std::string name, std::uint8_t looping, std::vector<ClipKey> keys);
};

// A baked clip for one rig. Frame f of bone b is entry f × bones + b of the three frame lists.
struct Clip {
  std::string name;
  std::vector<Quat> rotations;
  std::vector<Vec3> offsets;
  std::vector<float> scales;
  std::vector<float> weights;  // layer weight of each bone
  std::vector<ClipEvent> events;
  std::optional<std::string> prop;
  std::optional<Vec3> vector;
  std::size_t frames = 0;
  std::size_t bones = 0;
  float duration = 1.0f;
  float rate = 30.0f;
  Window window;
  Window prop_window;
  float reach_time = -1.0f;
  std::uint8_t looping = 0;
  std::uint8_t window_off = 1;

  // Writes bones 0 to `bones` − 1 of `pose` for time t. Looping: the frame position t / duration × frames
  // (f64) wrapped into [0, frames), its last frame blending back into frame 0. Once: t × rate clamped to the
  // frames. A time that is not finite, or a looping clip of no duration, reads frame 0. The pose must have at
  // least `bones` entries (a broken invariant otherwise). Allocates nothing.
  void sample(float t, Pose& pose) const;

  // The two frames a sample at time t blends, and how far toward the second (`sample`'s choice, above). The
  // clip must have frames.
  struct Keys {
    std::size_t first = 0;
    std::size_t second = 0;
    float blend = 0.0f;
  };
  Keys keys_at(float t) const;
};

// Bakes `def` for the rig whose bones are given. Stops the program on a fault of the definition (see the top).
Clip build_clip(std::span<const Bone> bones, const ClipDef& def);

// A copy of `base` in which each bone named in `over` takes over's whole key (absent channels included);
// bones of `over` not in `base` are appended in over's order.
std::vector<BoneKey> merge_pose(std::span<const BoneKey> base, std::span<const BoneKey> over);

// An angle triple for one bone, as `pose_from_angles` takes it.
struct BoneAngles {
  std::string_view bone;
  std::array<float, 3> angles;
};

// `base_pose()` with each listed bone's key set to a rotation of its angles (offset and scale absent); bones
// not yet in the pose are appended.
std::vector<BoneKey> pose_from_angles(std::span<const BoneAngles> entries);

// The neutral pose of the twelve-bone knight clip rig, rotations only: body, hips (0, 0, 0); spine (0.1, 0, 0);
// head (0, 0, 0); shoulderL (0.35, 0, −0.12); elbowL (0.5, 0, 0); shoulderR (0.45, 0, 0.1); elbowR (0.7, 0, 0);
// thighL, kneeL, thighR, kneeR (0, 0, 0).
std::vector<BoneKey> base_pose();

// Sets bone `key.bone` of `pose` to `key` whole: replaces its key, or appends one when the pose has none.
void set_bone(std::vector<BoneKey>& pose, const BoneKey& key);

}  // namespace ov_anim::clip

namespace ov_anim {
using clip::BoneKey;
using clip::Clip;
using clip::ClipDef;
using clip::ClipEvent;
using clip::ClipKey;
}  // namespace ov_anim
