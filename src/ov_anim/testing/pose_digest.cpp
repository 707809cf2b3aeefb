#include "ov_anim/testing/pose_digest.hpp"

#include "ov_anim/ground_clips.hpp"
#include "ov_anim/humanoid_clips.hpp"
#include "ov_anim/life_clips.hpp"
#include "ov_anim/people_clips.hpp"
#include "ov_anim/pose.hpp"
#include "ov_anim/testing/people_set.hpp"
#include "ov_anim/trade_clips.hpp"
#include "ov_anim/work_clips.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/testing/digest.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_anim::testing {

namespace {

// The pose values in the digest: each rounded to 1e-5 as an i64, quaternions with w ≥ 0.
struct PoseDigest {
  ov_base::testing::Digest digest;

  void value(float v) {
    const auto n = ov_base::saturating_cast<std::int64_t>(ov_base::round_half_away(static_cast<double>(v) * 1e5));
    digest.word(static_cast<std::uint64_t>(n));
  }
  void quat(Quat q) {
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
  std::stable_sort(keys.begin(), keys.end(), [](float a, float b) { return ov_base::total_cmp(a, b) < 0; });
  std::vector<float> times = {0.0f};
  times.insert(times.end(), keys.begin(), keys.end());
  for (int q = 1; q <= 4; ++q) times.push_back(def.duration * static_cast<float>(q) / 4.0f);
  return times;
}

void clip_line(std::string& out, const Rig& rig, const clip::Clip& clip, const clip::ClipDef& def) {
  PoseDigest d;
  Pose local = Pose::identity(rig.bones.size());
  ModelPose model = ModelPose::with_bones(rig.bones.size());
  for (const float t : sample_times(def)) {
    clip.sample(t, local);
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

}  // namespace

std::string pose_digests() {
  PeopleSet people = people_set_start();
  const std::vector<clip::Clip>& clips = people.set.activity_set.clips;
  std::string out = "[humanoid]\n";
  const std::vector<clip::ClipDef> humanoid = humanoid_clips::catalogue();
  for (std::size_t i = 0; i < humanoid.size(); ++i) clip_line(out, people.rig, clips[i], humanoid[i]);

  out += "[work]\n";
  const std::size_t first = clips.size();
  work_clips::catalogue(people.set, people.rig.bones, people.rig);
  const std::vector<clip::ClipDef> work = work_clips::clip_defs();
  for (std::size_t i = 0; i < work.size(); ++i) clip_line(out, people.rig, clips[first + i], work[i]);
  // The catalogue's one twin, sampled at its source's times.
  clip_line(out, people.rig, clips[people.set.clip_named("sitIdle~")], work[2]);

  // The people catalogue runs the life and trade catalogues first; each gets its own section.
  const std::size_t life_first = clips.size();
  people_clips::catalogue(people.set, people.rig.bones, people.rig);
  const std::pair<std::string_view, std::vector<clip::ClipDef>> later[] = {
      {"life", life_clips::clip_defs()}, {"trade", trade_clips::clip_defs()}, {"people", people_clips::clip_defs()}};
  std::size_t at = life_first;
  for (const auto& [name, defs] : later) {
    out += fmt::format("[{}]\n", name);
    for (const clip::ClipDef& def : defs) clip_line(out, people.rig, clips[at++], def);
  }

  out += "[ground]\n";
  const std::size_t ground_first = clips.size();
  ground_clips::catalogue(people.set, people.rig.bones);
  const std::vector<clip::ClipDef> ground = ground_clips::clip_defs();
  for (std::size_t i = 0; i < ground.size(); ++i) clip_line(out, people.rig, clips[ground_first + i], ground[i]);
  return out;
}

}  // namespace ov_anim::testing
