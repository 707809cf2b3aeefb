// `clip::build_clip` over every definition of the humanoid and work catalogues (46 clips, 23 bones), per baked
// bone-frame, beside a floor: a plain loop of the same arithmetic over flat arrays made beforehand (for each
// frame the segment's key pair, for each of the seven channels the eased or Hermite value with its two
// tangents, then the Euler triple turned into a quaternion), in the same run. Also the time to fill the
// people's clip set with both catalogues as the play world builder does (rig, humanoid set, builder activities,
// work catalogue), and to build the whole people's clip set (`build_people_clips`: every catalogue, 190 clips)
// per baked bone-frame beside the same floor. Targets, printed at the end: build_clip within 1.5× of the floor
// per bone-frame; the sets' build times in milliseconds, the whole set's per bone-frame against the floor, and
// its baked bytes.
#include "ov_anim/clip.hpp"
#include "ov_anim/humanoid_clips.hpp"
#include "ov_anim/people_clip_set.hpp"
#include "ov_anim/testing/people_set.hpp"
#include "ov_anim/work_clips.hpp"

#include "common/times_reporter.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace ov_anim;

struct Shared {
  Rig rig{humanoid_rig(testing::default_measures())};
  std::vector<clip::ClipDef> defs;
  std::size_t bone_frames = 0;

  Shared() {
    defs = humanoid_clips::catalogue();
    for (clip::ClipDef& d : work_clips::clip_defs()) defs.push_back(std::move(d));
    for (const clip::ClipDef& d : defs) bone_frames += clip::build_clip(rig.bones, d).frames * rig.bones.size();
  }
};

const Shared& shared() {
  static const Shared s;
  return s;
}

void BM_BuildClip(benchmark::State& state) {
  const Shared& s = shared();
  for (auto _ : state) {
    for (const clip::ClipDef& d : s.defs) {
      clip::Clip c = clip::build_clip(s.rig.bones, d);
      benchmark::DoNotOptimize(c.rotations.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(s.bone_frames));
}

// One clip as the floor reads it: its key rows of seven channels a bone, already laid and unwrapped.
struct FlatClip {
  std::vector<float> rows;  // key k, channel c at k * width + c
  std::vector<float> times;
  std::vector<std::uint8_t> eases;
  std::size_t width = 0;
  std::size_t frames = 0;
  float duration = 0, rate = 0;
  bool looping = false;
};

// The key rows the baker makes, worked out the same way once, outside the timed loop.
FlatClip flatten(const Rig& rig, const clip::ClipDef& d) {
  FlatClip f;
  const std::size_t n = rig.bones.size();
  f.width = n * 7;
  std::vector<clip::ClipKey> keys = d.keys;
  std::stable_sort(keys.begin(), keys.end(),
                   [](const clip::ClipKey& a, const clip::ClipKey& b) { return a.time < b.time; });
  std::vector<float> base(f.width, 0.0f);
  const auto lay = [&](std::vector<float>& row, const std::vector<clip::BoneKey>& pose) {
    for (const clip::BoneKey& k : pose) {
      const std::size_t b = *rig.find(k.bone);
      if (k.rotation)
        std::copy(k.rotation->begin(), k.rotation->end(), row.begin() + static_cast<std::ptrdiff_t>(b * 7));
      if (k.offset) {
        row[b * 7 + 3] = k.offset->x;
        row[b * 7 + 4] = k.offset->y;
        row[b * 7 + 5] = k.offset->z;
      }
      if (k.scale) row[b * 7 + 6] = *k.scale;
    }
  };
  for (std::size_t b = 0; b < n; ++b) base[b * 7 + 6] = 1.0f;
  lay(base, d.base);
  for (const clip::ClipKey& k : keys) {
    std::vector<float> row = base;
    lay(row, k.bones);
    f.rows.insert(f.rows.end(), row.begin(), row.end());
    f.times.push_back(k.time);
    f.eases.push_back(k.ease);
  }
  const auto whole = static_cast<std::size_t>(std::floor(d.rate * d.duration + 0.0001f + 0.5f));
  f.frames = whole + (d.looping ? 0 : 1);
  f.duration = d.duration;
  f.rate = d.rate;
  f.looping = d.looping != 0;
  return f;
}

void BM_FlatFloor(benchmark::State& state) {
  const Shared& s = shared();
  std::vector<FlatClip> flats;
  for (const clip::ClipDef& d : s.defs) flats.push_back(flatten(s.rig, d));
  for (auto _ : state) {
    for (const FlatClip& f : flats) {
      const auto count = static_cast<std::ptrdiff_t>(f.times.size());
      const std::size_t bones = f.width / 7;
      std::vector<Quat> rotations(f.frames * bones);
      std::vector<Vec3> offsets(f.frames * bones);
      std::vector<float> scales(f.frames * bones);
      std::vector<float> row(f.width);
      // Key k of the wrapped sequence: its row, and its time a duration later per turn.
      const auto at = [&](std::ptrdiff_t k) {
        const std::ptrdiff_t w = ((k % count) + count) % count;
        return static_cast<std::size_t>(w);
      };
      const auto time = [&](std::ptrdiff_t k) {
        const std::ptrdiff_t turns = k < 0 ? -1 : k / count;
        return f.times[at(k)] + static_cast<float>(turns) * f.duration;
      };
      for (std::size_t i = 0; i < f.frames; ++i) {
        const float fi = static_cast<float>(i);
        const float t = f.looping ? fi / static_cast<float>(f.frames) * f.duration : std::min(fi / f.rate, f.duration);
        std::ptrdiff_t k0 = -1;
        for (std::ptrdiff_t k = 0; k < count; ++k) {
          if (f.times[static_cast<std::size_t>(k)] <= t) k0 = k;
        }
        if (!f.looping && (k0 < 0 || k0 == count - 1)) {
          const float* src = f.rows.data() + (k0 < 0 ? 0 : at(k0)) * f.width;
          std::copy(src, src + f.width, row.begin());
        } else {
          const std::ptrdiff_t k1 = k0 + 1;
          const float t0 = time(k0), t1 = time(k1), tp = time(k0 - 1), tn = time(k1 + 1);
          const float span = t1 - t0;
          const float g = span > 1e-6f ? (t - t0) / span : 1.0f;
          const float g2 = g * g, g3 = g2 * g;
          const float* a = f.rows.data() + at(k0) * f.width;
          const float* b = f.rows.data() + at(k1) * f.width;
          const float* p = f.rows.data() + at(k0 - 1) * f.width;
          const float* n = f.rows.data() + at(k1 + 1) * f.width;
          const float s0 = t1 - tp, s1 = tn - t0;
          for (std::size_t c = 0; c < f.width; ++c) {
            const float m0 = s0 > 1e-6f ? (b[c] - p[c]) / s0 : 0.0f;
            const float m1 = s1 > 1e-6f ? (n[c] - a[c]) / s1 : 0.0f;
            row[c] = a[c] * (2.0f * g3 - 3.0f * g2 + 1.0f) + b[c] * (3.0f * g2 - 2.0f * g3) +
                     m0 * span * (g3 - 2.0f * g2 + g) + m1 * span * (g3 - g2);
          }
        }
        for (std::size_t bn = 0; bn < bones; ++bn) {
          const float* c = row.data() + bn * 7;
          rotations[i * bones + bn] = quat_from_euler_xyz(c[0], c[1], c[2]);
          offsets[i * bones + bn] = {c[3], c[4], c[5]};
          scales[i * bones + bn] = c[6];
        }
      }
      benchmark::DoNotOptimize(rotations.data());
      benchmark::DoNotOptimize(offsets.data());
      benchmark::DoNotOptimize(scales.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(s.bone_frames));
}

void BM_BuildPeopleSet(benchmark::State& state) {
  for (auto _ : state) {
    testing::PeopleSet people = testing::people_set_start();
    work_clips::catalogue(people.set, people.rig.bones, people.rig);
    benchmark::DoNotOptimize(people.set.activity_set.clips.data());
  }
}

void BM_BuildPeopleClips(benchmark::State& state) {
  for (auto _ : state) {
    PeopleClips people = build_people_clips();
    benchmark::DoNotOptimize(people.set.activity_set.clips.data());
  }
}

// The whole set's baked bone-frames and the bytes its frame lists hold.
struct WholeSet {
  std::size_t bone_frames = 0;
  std::size_t bytes = 0;
  std::size_t clips = 0;
};

WholeSet whole_set() {
  const PeopleClips people = build_people_clips();
  WholeSet w;
  for (const clip::Clip& c : people.set.activity_set.clips) {
    w.bone_frames += c.frames * c.bones;
    w.bytes += c.rotations.size() * sizeof(Quat) + c.offsets.size() * sizeof(Vec3) + c.scales.size() * sizeof(float) +
               c.weights.size() * sizeof(float);
  }
  w.clips = people.set.activity_set.clips.size();
  return w;
}

BENCHMARK(BM_BuildClip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPeopleSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPeopleClips)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ov_bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& t = reporter.times;
  bool met = true;
  const auto build = t.find("BM_BuildClip"), floor = t.find("BM_FlatFloor");
  if (build != t.end() && floor != t.end()) {
    const double frames = static_cast<double>(shared().bone_frames);
    const double ratio = build->second / floor->second;
    met = ratio <= 1.5;
    fmt::print(
        "build_clip / floor per bone-frame: {:.2f} (target <= 1.5), {:.1f} ns a bone-frame over {} bone-frames\n",
        ratio, build->second / frames, shared().bone_frames);
  }
  const auto set = t.find("BM_BuildPeopleSet");
  if (set != t.end()) fmt::print("humanoid and work sets built in {:.2f} ms\n", set->second / 1e6);
  const auto whole = t.find("BM_BuildPeopleClips");
  if (whole != t.end()) {
    const WholeSet w = whole_set();
    fmt::print("people's clip set ({} clips) built in {:.2f} ms; {} bone-frames, {} baked bytes ({:.2f} MiB)\n", w.clips,
               whole->second / 1e6, w.bone_frames, w.bytes, static_cast<double>(w.bytes) / (1024.0 * 1024.0));
    if (floor != t.end()) {
      const double per = whole->second / static_cast<double>(w.bone_frames);
      const double floor_per = floor->second / static_cast<double>(shared().bone_frames);
      fmt::print("whole set per bone-frame / floor per bone-frame: {:.2f}\n", per / floor_per);
    }
  }
  fmt::print("{}\n", met ? "targets met" : "TARGET MISSED");
  benchmark::Shutdown();
  return 0;
}
