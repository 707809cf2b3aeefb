/*
 * Puts together the digest text of the clip catalogues, the knight, the rowing and the animals in
 * a fixed order. `pose_digests` builds the data and the helpers append to its one string, with a
 * new `PoseDigest` for each hashed line, so no hash runs on into the next line. Clips are sampled
 * and solved by `clip_line`, while the horse and the beasts are animated step by step, so there
 * earlier steps can affect later values.
 */
#include "ov_anim/testing/pose_digest.hpp"

#include "ov_anim/animals.hpp"
#include "ov_anim/beast.hpp"
#include "ov_anim/fight_clips.hpp"
#include "ov_anim/ground_clips.hpp"
#include "ov_anim/horse_rig.hpp"
#include "ov_anim/humanoid.hpp"
#include "ov_anim/humanoid_clips.hpp"
#include "ov_anim/knight_clips.hpp"
#include "ov_anim/life_clips.hpp"
#include "ov_anim/people_clip_set.hpp"
#include "ov_anim/people_clips.hpp"
#include "ov_anim/pose.hpp"
#include "ov_anim/rowing.hpp"
#include "ov_anim/testing/knight_script.hpp"
#include "ov_anim/trade_clips.hpp"
#include "ov_anim/work_clips.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/testing/digest.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_anim::testing {

namespace {

// The pose values in the digest: each rounded to 1e-5 as an i64, quaternions with w ≥ 0.
struct PoseDigest {
  // Depends on the order of the values as well as on the values, so moving a call changes the
  // line.
  ov_base::testing::Digest digest;

  void value(float v) {
    // Scales in double, as a float has too few digits for large values: 0.123456 becomes 12345.6
    // and is hashed as 12346.
    const auto n = ov_base::saturating_cast<std::int64_t>(ov_base::round_half_away(static_cast<double>(v) * 1e5));
    digest.word(static_cast<std::uint64_t>(n));
  }
  void quat(Quat q) {
    // Both signs stand for the same rotation; with w exactly 0 the sign is left alone.
    if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
    value(q.x);
    value(q.y);
    value(q.z);
    value(q.w);
  }
  void vec(Vec3 v) {
    value(v.x);
    value(v.y);
    value(v.z);
  }
};

// The sample times of a clip: 0, its key times in time order, then each quarter of its length.
std::vector<float> sample_times(const clip::ClipDef& def) {
  std::vector<float> keys;
  for (const clip::ClipKey& k : def.keys) keys.push_back(k.time);
  // Sorting needs a strict weak order, which plain `<` on floats does not give once a NaN is among
  // them.
  std::stable_sort(keys.begin(), keys.end(), [](float a, float b) { return ov_base::total_cmp(a, b) < 0; });
  std::vector<float> times = {0.0f};
  times.insert(times.end(), keys.begin(), keys.end());
  // Repeated times are kept and hashed again: keys at 0, 1 and 2 in a clip of length 2 give 0, 0,
  // 1, 2, 0.5, 1, 1.5, 2.
  for (int q = 1; q <= 4; ++q) times.push_back(def.duration * static_cast<float>(q) / 4.0f);
  return times;
}

// `def` supplies only the sample times and `clip` the poses, so the two must belong together; a
// twin is passed with its source's definition.
void clip_line(std::string& out, const Rig& rig, const clip::Clip& clip, const clip::ClipDef& def) {
  PoseDigest d;
  Pose local = Pose::identity(rig.bones.size());
  ModelPose model = ModelPose::with_bones(rig.bones.size());
  for (const float t : sample_times(def)) {
    clip.sample(t, local);
    // Has to follow `sample`, since it works out the model pose from the local one. Both poses are
    // reused for all sample times.
    Rig::solve(model, rig.bones, local, 0);
    for (std::size_t b = 0; b < rig.bones.size(); ++b) {
      d.quat(local.rotations[b]);
      d.vec(local.offsets[b]);
      d.value(local.scales[b]);
    }
    for (std::size_t b = 0; b < rig.bones.size(); ++b) {
      d.vec(model.positions[b]);
      d.quat(model.rotations[b]);
      d.value(model.scales[b]);
    }
  }
  out += fmt::format("clip {} {} {:016x}\n", clip.name, clip.frames, d.digest.value());
}

void matrix(PoseDigest& d, const Mat4& m) {
  for (const float v : m) d.value(v);
}

// A horse ridden through each phase of a script, one line a phase: its model pose every frame.
void horse_lines(std::string& out) {
  // What is held constant through one phase; speed is in units per second and may be negative to
  // go backwards.
  struct Phase {
    std::string_view name;
    float speed;
    float turn;  // rad/s
    std::uint8_t activity;
    std::uint8_t on_ground;
    std::uint8_t swimming;
  };
  static constexpr Phase kPhases[] = {{"stand", 0, 0, 0, 1, 0},   {"walk", 1.5f, 0, 0, 1, 0},
                                      {"trot", 5, 0.3f, 0, 1, 0}, {"canter", 8, 0, 0, 1, 0},
                                      {"gallop", 12, -0.2f, 0, 1, 0}, {"jump", 8, 0, 0, 0, 0},
                                      {"land", 6, 0, 0, 1, 0},    {"swim", 1.5f, 0, 0, 1, 1},
                                      {"back", -1, 0, 0, 1, 0},   {"turn", 0, 1.2f, 0, 1, 0},
                                      {"graze", 0, 0, 1, 1, 0}};
  const horse_rig::HorseRig rig = horse_rig::HorseRig::make();
  // Made once, outside the phase loop, as is `frame`: animation state, heading and position carry
  // on, so moving or changing a phase can alter the lines after it.
  horse_rig::HorseAnim anim(0.37f);
  horse_rig::HorseFrame frame;
  constexpr int kFrames = 45;
  out += "[horse]\n";
  for (const Phase& p : kPhases) {
    PoseDigest d;
    for (int i = 0; i < kFrames; ++i) {
      frame.speed = p.speed;
      // The heading turns before the step is taken, so the step uses the new direction. In the
      // trot phase 45 frames at 0.3 rad/s turn the horse by 0.225 rad.
      frame.heading += p.turn / 60.0f;
      frame.position.x -= sin_f32(frame.heading) * p.speed / 60.0f;
      // Heading 0 goes towards -z: the walk covers 1.5 × 45 / 60 = 1.125.
      frame.position.z -= cos_f32(frame.heading) * p.speed / 60.0f;
      frame.activity = p.activity;
      frame.on_ground = p.on_ground;
      frame.swimming = p.swimming;
      horse_rig::HorseRig::animate(anim, rig.rig.bones, 1.0f / 60.0f, frame, nullptr);
      for (std::size_t b = 0; b < horse_rig::kBones; ++b) {
        d.vec(anim.model.positions[b]);
        d.quat(anim.model.rotations[b]);
      }
    }
    out += fmt::format("horse {} {} {:016x}\n", p.name, kFrames, d.digest.value());
  }
}

// Each beast kind's rest pose and then every mode in turn, one line a kind.
void beast_lines(std::string& out) {
  out += "[beasts]\n";
  // Both ends are included, so this gives 17 lines; a further kind needs the bound raised.
  for (int kind = 0; kind <= 16; ++kind) {
    const auto code = static_cast<std::uint8_t>(kind);
    PoseDigest d;
    for (const Mat4& m : beast::Beast::rest_pose(code)) matrix(d, m);
    // One beast goes through all eight modes of its kind, so each mode starts from the state the
    // one before left. The next kind starts with a new beast and a new input.
    beast::Beast b(code, 1.0f, 0.61f);
    beast::BeastInput in;
    in.walk_speed = 0.8f;
    in.trot_speed = 2.0f;
    in.look_valid = 1;
    in.look_x = 3.0f;
    constexpr int kFrames = 30;
    for (int mode = 0; mode < 8; ++mode) {
      for (int i = 0; i < kFrames; ++i) {
        in.mode = static_cast<std::uint8_t>(mode);
        // Starts at 0 again for each mode and ends at 29/15, about 1.93.
        in.mode_time = static_cast<float>(i) / 15.0f;
        // Only mode 3 moves the beast, by 0.05 a frame along -z; the others stay where it has got
        // to.
        in.speed = mode == 3 ? 1.5f : 0.0f;
        in.z -= in.speed / 30.0f;
        beast::Beast::solve(b, 1.0f / 30.0f, in);
        for (const Mat4& m : b.bones) matrix(d, m);
      }
    }
    out += fmt::format("beast {} {:016x}\n", kind, d.digest.value());
  }
}

void deer_lines(std::string& out) {
  PoseDigest d;
  for (const Mat4& m : animals::rest_pose_once()) matrix(d, m);
  out += fmt::format("[deer]\ndeer {} {:016x}\n", animals::kDeerParts, d.digest.value());
}

}  // namespace

std::string pose_digests() {
  const PeopleClips people = build_people_clips();
  // A reference into `people`, which must stay alive and unchanged while the lines are written.
  const std::vector<clip::Clip>& clips = people.set.activity_set.clips;
  // Each section runs from its catalogue's first clip to the next section's; a twin sits where it was made,
  // in its source's section, and is sampled at the source definition's times.
  const std::pair<std::string_view, std::vector<clip::ClipDef>> sections[] = {
      {"humanoid", humanoid_clips::catalogue()}, {"work", work_clips::clip_defs()},
      {"life", life_clips::clip_defs()},         {"trade", trade_clips::clip_defs()},
      {"people", people_clips::clip_defs()},     {"fight", fight_clips::clip_defs()},
      {"ground", ground_clips::clip_defs()}};
  std::vector<std::size_t> starts;
  // Calls `front()`, so no catalogue may be empty. The sections must also be listed in the order
  // their clips have in the set, or a start would lie past the next one and that section would
  // print no clips.
  for (const auto& section : sections) starts.push_back(people.set.clip_named(section.second.front().name));
  // An end mark for the last section, so that `starts[s + 1]` exists for every `s`.
  starts.push_back(clips.size());
  std::string out;
  for (std::size_t s = 0; s < std::size(sections); ++s) {
    out += fmt::format("[{}]\n", sections[s].first);
    const std::vector<clip::ClipDef>& defs = sections[s].second;
    for (std::size_t c = starts[s]; c < starts[s + 1]; ++c) {
      std::string_view source = clips[c].name;
      // A clip "wave~" is looked up as "wave"; a name without the mark is looked up unchanged.
      if (source.ends_with('~')) source.remove_suffix(1);
      const auto def = std::find_if(defs.begin(), defs.end(), [&](const clip::ClipDef& d) { return d.name == source; });
      // Without a definition there are no sample times, and `def` would be the end iterator, which
      // must not be dereferenced.
      if (def == defs.end()) ov_base::fatal("pose digest: no definition of clip {}", clips[c].name);
      clip_line(out, people.rig, clips[c], *def);
    }
  }
  out += fmt::format("[set] clips {} activities {} layers {} names {}\n", clips.size(),
                     people.set.activity_set.activities.size(), people.set.layer_requests.size(),
                     fmt::join(people.set.group_names, " "));
  // The knight's clips on their own rig, then the knight script, one digest per frame.
  out += "[knight]\n";
  const player::KnightClips& knight = player::knight_clips();
  const std::vector<clip::ClipDef> knight_defs = player::knight_clip_defs();
  // Pairs clips and definitions by index, so both lists must have the same order, and there must
  // be at least as many clips as definitions.
  for (std::size_t c = 0; c < knight_defs.size(); ++c) clip_line(out, knight.rig, knight.clips[c], knight_defs[c]);
  out += knight_digests();
  // The stroke clip for the people's body, then the oar angles every 0.1 s of one stroke.
  out += "[rowing]\n";
  const BodyProportions rower = people_measures();
  // The rig and the stroke are made from the same measures, so the clip fits the body it is solved
  // on.
  const Rig rower_rig(humanoid_rig(rower));
  const clip::ClipDef row = rowing::stroke_pose(rower);
  clip_line(out, rower_rig, clip::build_clip(rower_rig.bones, row), row);
  // 27 lines, from 0.0 to 2.6 s.
  for (int i = 0; i <= 26; ++i) {
    const rowing::Oars o = rowing::update(0.1f * static_cast<float>(i));
    // Written as plain numbers with five decimals, not hashed, so a difference can be read from
    // the text.
    out += fmt::format("oars {:.1f} {:.5f} {:.5f} {:.5f}\n", 0.1 * i, o.sweep, o.dip, o.feather);
  }
  horse_lines(out);
  beast_lines(out);
  deer_lines(out);
  return out;
}

}  // namespace ov_anim::testing
