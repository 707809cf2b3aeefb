/*
 * Fills and searches the clip set with linear scans by exact name. Both freshly baked definitions
 * and mirrored twins enter through `append_clip`, so both get the same checks for a taken name and
 * a full list. This code only appends, so an index once returned keeps naming the same entry,
 * while a reference into the clip list may dangle after an append.
 */
#include "ov_anim/clip_set.hpp"

#include "ov_base/fatal.hpp"

#include <utility>

namespace ov_anim::clip {

namespace {

std::optional<std::uint16_t> find_clip(const std::vector<Clip>& clips, std::string_view name) {
  for (std::size_t i = 0; i < clips.size(); ++i) {
    if (clips[i].name == name) return static_cast<std::uint16_t>(i);
  }
  return std::nullopt;
}

}  // namespace

// A repeated name gives back its first index and adds nothing, so callers may ask for a group as
// often as they like.
std::size_t ClipSet::name_index(std::string_view name) {
  for (std::size_t i = 0; i < group_names.size(); ++i) {
    if (group_names[i] == name) return i;
  }
  group_names.emplace_back(name);
  return group_names.size() - 1;
}

std::uint16_t ClipSet::add_clip(std::span<const Bone> bones, const ClipDef& def) {
  return append_clip(activity_set.clips, build_clip(bones, def));
}

std::uint16_t ClipSet::clip_named(std::string_view name) const {
  const std::optional<std::uint16_t> found = find_clip(activity_set.clips, name);
  if (!found) ov_base::fatal("no clip {}", name);
  return *found;
}

std::uint16_t ClipSet::activity_named(std::string_view name) const {
  const std::vector<track::Activity>& list = activity_set.activities;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].name == name) return static_cast<std::uint16_t>(i);
  }
  ov_base::fatal("no activity named {}", name);
}

ClipDef catalogue_def(std::string name, float length, std::uint8_t looping) {
  ClipDef def;
  def.name = std::move(name);
  def.duration = length;
  def.looping = looping;
  // A fresh `ClipDef` holds 1 here, which keeps the window value at 0; clearing it lets `window`
  // count, by default from 0 s to infinity.
  def.window_off = 0;
  return def;
}

std::uint16_t append_clip(std::vector<Clip>& clips, Clip clip) {
  if (find_clip(clips, clip.name)) ov_base::fatal("two clips named {}", clip.name);
  // Indices are u16: the set's 65,536th clip is the last one.
  if (clips.size() > 0xFFFF) ov_base::fatal("more than 65,536 clips in one set");
  // At most 65,535 clips are present here, so the new index is at most 65,535 and the cast below
  // loses nothing.
  clips.push_back(std::move(clip));
  return static_cast<std::uint16_t>(clips.size() - 1);
}

std::uint16_t clip_index(const Rig& rig, std::vector<Clip>& clips, std::string_view name) {
  if (clips.empty()) ov_base::fatal("no clip {}", name);
  const std::string twin_name = std::string(name) + "~";
  // Looking for the twin before the source makes repeated requests return the same index without
  // copying again.
  if (const std::optional<std::uint16_t> twin = find_clip(clips, twin_name)) return *twin;
  const std::optional<std::uint16_t> source = find_clip(clips, name);
  if (!source) ov_base::fatal("no clip {}", name);

  const Clip& from = clips[*source];
  if (rig.mirror.size() < from.bones) {
    ov_base::fatal("clip {}: mirrored on a rig of {} bones, baked for {}", name, rig.mirror.size(), from.bones);
  }
  // Checked before any copying: a twin index of `bones` or more would read into a later frame or
  // past the end of the lists.
  for (std::size_t b = 0; b < from.bones; ++b) {
    if (rig.mirror[b] >= from.bones) ov_base::fatal("clip {}: bone {}'s twin lies outside the clip", name, b);
  }
  // The copy sizes the frame lists and carries over events and timing. `from` refers into `clips`,
  // so it must not be read after the append, which may reallocate.
  Clip twin = from;
  twin.name = twin_name;
  const std::size_t n = from.bones;
  for (std::size_t f = 0; f < from.frames; ++f) {
    for (std::size_t b = 0; b < n; ++b) {
      // With n = 20, f = 2 and mirror[9] = 12, entry 49 is filled from entry 52.
      const std::size_t s = f * n + rig.mirror[b];
      const Quat q = from.rotations[s];
      const Vec3 o = from.offsets[s];
      // A reflection in the plane x = 0: turns about x keep their sense, turns about y and z
      // reverse.
      twin.rotations[f * n + b] = {q.x, -q.y, -q.z, q.w};
      twin.offsets[f * n + b] = {-o.x, o.y, o.z};
      twin.scales[f * n + b] = from.scales[s];
    }
  }
  for (std::size_t b = 0; b < n; ++b) twin.weights[b] = from.weights[rig.mirror[b]];
  return append_clip(clips, std::move(twin));
}

}  // namespace ov_anim::clip
