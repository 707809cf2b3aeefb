// This file defines `clip::ClipSet`, the people's one animation set: the baked clips and their activities, the
// overlay layer requests and the interned group names that key the layers; and the catalogue procedure that
// every clip catalogue follows to fill it: `catalogue_def` starts a definition, `ClipSet::add_clip` bakes and
// appends it (refusing a second clip of one name), `ClipSet::clip_named` finds a clip by exact name, and
// `clip_index` gives a clip's left/right mirrored twin, made on first request.
//
// The set belongs with the clips but sits in a file of its own because it holds the activity records, which
// sit above the clips. It is filled once while the play world is built, on one thread, and only read
// afterwards. Every lookup is a linear scan by exact, byte-wise name; they run only during the build. Faults of
// the built-in data stop the program: "two clips named {}", "no clip {}".
#pragma once

#include "ov_anim/animator.hpp"
#include "ov_anim/clip.hpp"
#include "ov_anim/look.hpp"
#include "ov_anim/rig.hpp"
#include "ov_anim/stance.hpp"
#include "ov_anim/track.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_anim::clip {

// The bones of the arm that reaches for held things.
struct ReachingArm {
  std::uint16_t shoulder = 0;
  std::uint16_t elbow = 0;
  std::uint16_t hand = 0;
};

// An arm as the crowd's figure step reaches with it: tag 0 no arm; a left arm of tag 2 keeps both hands off
// a ladder's rungs.
struct ArmBones {
  std::uint64_t tag = 0;
  ReachingArm bones;
};

// The body bones the figure step turns.
struct BodyRoles {
  std::uint16_t root = 0;
  std::uint16_t hips = 0;
  std::uint16_t spine = 0;
  std::uint16_t chest = 0;
  std::uint16_t neck = 0;
  std::uint16_t head = 0;
  std::uint16_t shoulder_l = 0;
  std::uint16_t shoulder_r = 0;
};

// What an activity asks of the figure step.
struct ActivityFlags {
  std::uint8_t no_look = 0;        // the move's look target is ignored
  std::uint8_t resting = 0;        // slow breathing, no fidgets, eyes shut and still
  std::uint8_t light_posture = 0;  // the person's posture at a quarter
};

// The people's clip set. (The people's clip library names `activity_set.clips` `clips`, `layer_requests`
// `layer_entries` and `group_names` `layer_names`.)
struct ClipSet {
  track::ActivitySet activity_set;
  std::vector<animator::LayerRequest> layer_requests;
  std::vector<std::string> group_names;      // layer names; their indices key the overlay layers
  std::optional<ReachingArm> reaching_arm;
  std::optional<std::uint16_t> prop_bone;    // the hand prop bone ("propR")
  // The bones and per-activity flags the crowd's figure step reads (`crowd::fill_bone_fields` gives the
  // humanoid rig's).
  std::array<Leg, 2> legs{};                            // left, right: for the ladder
  std::array<ArmBones, 2> arms{};                       // left, right
  std::optional<std::array<std::uint16_t, 2>> wrists;  // hand bones whose turn is limited
  std::optional<std::uint16_t> mouth;                   // opens while the figure talks
  std::optional<look::LookBones> look_bones;
  BodyRoles roles;
  std::optional<std::size_t> talk_group;                // group of the talk layer
  std::vector<ActivityFlags> activity_flags;            // by activity; an activity past the list has none set
  std::optional<std::uint16_t> ladder_activity;
  std::uint16_t walk_clip = 0;


  // The index of `name` among the group names, appended when missing (first exact match wins).
  std::size_t name_index(std::string_view name);

  // Bakes `def` for `bones` and appends it; a clip of the same name already in the set stops the program with
  // "two clips named {}". Returns the new clip's index.
  std::uint16_t add_clip(std::span<const Bone> bones, const ClipDef& def);

  // The index of the first clip called `name`; none stops the program with "no clip {}".
  std::uint16_t clip_named(std::string_view name) const;

  // The index of the first activity called `name`; none stops the program with "no activity named {}".
  std::uint16_t activity_named(std::string_view name) const;
};

// A catalogue clip of the humanoid rig: no base pose, the stance window on (the library's `no_stance` false),
// `length` seconds, no keys yet; the rest as `ClipDef::make` gives it.
ClipDef catalogue_def(std::string name, float length, std::uint8_t looping);

// Appends `clip` to `clips`, stopping the program with "two clips named {}" when the name is taken. Returns
// its index.
std::uint16_t append_clip(std::vector<Clip>& clips, Clip clip);

// The index of the mirrored twin of the clip called `name`: `name` followed by "~", made from that clip and
// appended on first request. Every frame's bone b takes the values of its twin s in the rig's mirror map:
// rotation (x, y, z, w) becomes (x, −y, −z, w), offset (x, y, z) becomes (−x, y, z), scale and weight are
// copied; everything else is copied unchanged (a clip showing `propR` still shows `propR`). An empty list, or
// no clip `name`, stops the program with "no clip {}" naming the plain name.
std::uint16_t clip_index(const Rig& rig, std::vector<Clip>& clips, std::string_view name);

}  // namespace ov_anim::clip
