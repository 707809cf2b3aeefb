// `palette::skin` over 100, 1,000 and 10,000 figures, each with its own solved pose, fit palette and output
// palette (26 joints on the 23-bone humanoid rig, both hands curling, three lean joints), beside a floor: a
// plain loop doing the same arithmetic (bone matrices, fit products, curl and lean turns through ov_base's sine
// and cosine) over flat float arrays, in the same run. Targets, printed at the end: skin within 1.5× of the
// floor at each count, and its time per figure at 10,000 within 1.3× of that at 100 (the floor's own rise is
// printed beside it, as the part of the rise that is the memory's, not the code's). Each figure is printed as
// the median of the repetitions, taken repetition by repetition, with the lowest and the highest.
#include "ov_anim/humanoid.hpp"
#include "ov_anim/palette.hpp"
#include "ov_anim/skin.hpp"
#include "ov_anim/testing/skin_fixture.hpp"
#include "ov_base/math.hpp"

#include "common/times_reporter.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace ov_anim;

constexpr std::size_t kJoints = 26;
// The three joints past the rig's bones: a second head joint and two hand joints.
constexpr std::array<std::uint16_t, 3> kExtraJointBones = {5, 11, 14};

struct Shared {
  Rig rig{humanoid_rig(palette::reference_body(0))};
  palette::SkinModel skin;

  Shared() : skin(ov_anim::testing::humanoid_skin_model(rig)) {
    skin.joints.insert(skin.joints.end(), kExtraJointBones.begin(), kExtraJointBones.end());
    skin.leans = {{2, 1}, {3, 2}, {4, 3}};
  }
};

const Shared& shared() {
  static const Shared s;
  return s;
}

// Each figure's own inputs and output, as the crowd keeps them.
struct Figures {
  std::vector<ModelPose> models;
  std::vector<std::vector<Mat4>> fits;
  std::vector<std::vector<Mat4>> palettes;
  std::vector<std::array<float, 4>> lean_grip;  // pitch, roll, left grip, right grip

  explicit Figures(std::size_t count) {
    const Shared& s = shared();
    // The poses and fits are worked out first and copied after, so that each figure's lists lie together on
    // the heap, one figure after the other, as a crowd that sets its figures up at once keeps them.
    std::vector<ModelPose> solved;
    std::vector<std::vector<Mat4>> fitted;
    Pose local = Pose::identity(s.rig.bones.size());
    for (std::size_t i = 0; i < count; ++i) {
      const float f = static_cast<float>(i % 97) / 97.0f;
      local.rotations[3] = quat_from_euler_xyz(0.1f * f, 0.3f - f, 0.0f);
      local.rotations[10] = quat_from_euler_xyz(0.8f + f, 0.0f, 0.2f);
      local.rotations[13] = quat_from_euler_xyz(1.1f, 0.1f * f, 0.0f);
      solved.push_back(ModelPose::with_bones(s.rig.bones.size()));
      Rig::solve(solved.back(), s.rig.bones, local, 0);
      fitted.push_back(palette::fit_body(s.rig, 1.6f + 0.2f * f, static_cast<std::uint8_t>(i % 3), {1.0f, 1.0f, 1.0f}));
      lean_grip.push_back({0.2f * f, -0.1f * f, f, 1.0f - f});
    }
    models.reserve(count);
    fits.reserve(count);
    palettes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      models.push_back(solved[i]);
      fits.push_back(fitted[i]);
      palettes.emplace_back(kJoints);
    }
  }
};

void BM_Skin(benchmark::State& state) {
  const Shared& s = shared();
  Figures figures(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    for (std::size_t i = 0; i < figures.models.size(); ++i) {
      const auto& lg = figures.lean_grip[i];
      palette::skin(s.rig.rest, figures.models[i], std::span<const Mat4>(figures.fits[i]), s.skin, lg[0], lg[1],
                    {lg[2], lg[3]}, figures.palettes[i]);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The floor's flat arrays: per figure 23 bones of position (3), rotation (4) and scale (1), 23 fit matrices and
// 26 output matrices, all in one list each.
struct Flat {
  std::vector<float> bones;    // 8 floats a bone
  std::vector<float> fits;     // 16 a bone
  std::vector<float> outs;     // 16 a joint
  std::vector<float> lean_grip;
};

void mul(const float* a, const float* b, float* out) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      out[c * 4 + r] = a[r] * b[c * 4] + a[4 + r] * b[c * 4 + 1] + a[8 + r] * b[c * 4 + 2] + a[12 + r] * b[c * 4 + 3];
    }
  }
}

// [R·s | p − R·s·r] from a quaternion (x, y, z, w).
void bone(float x, float y, float z, float w, float s, const float* p, const float* r, float* m) {
  m[0] = s * (1 - 2 * (y * y + z * z)), m[1] = s * (2 * (x * y + w * z)), m[2] = s * (2 * (x * z - w * y)), m[3] = 0;
  m[4] = s * (2 * (x * y - w * z)), m[5] = s * (1 - 2 * (x * x + z * z)), m[6] = s * (2 * (y * z + w * x)), m[7] = 0;
  m[8] = s * (2 * (x * z + w * y)), m[9] = s * (2 * (y * z - w * x)), m[10] = s * (1 - 2 * (x * x + y * y)), m[11] = 0;
  m[12] = p[0] - (m[0] * r[0] + m[4] * r[1] + m[8] * r[2]);
  m[13] = p[1] - (m[1] * r[0] + m[5] * r[1] + m[9] * r[2]);
  m[14] = p[2] - (m[2] * r[0] + m[6] * r[1] + m[10] * r[2]);
  m[15] = 1;
}

// A turn about an axis through a pivot.
void turn(const Vec3& axis, float radians, const Vec3& pivot, float* m) {
  const ov_base::SinCos sc = ov_base::sin_cos(static_cast<double>(radians * 0.5f));
  const auto sn = static_cast<float>(sc.sin), cs = static_cast<float>(sc.cos);
  const float p[3] = {pivot.x, pivot.y, pivot.z};
  bone(axis.x * sn, axis.y * sn, axis.z * sn, cs, 1.0f, p, p, m);
}

void BM_FlatFloor(benchmark::State& state) {
  const Shared& s = shared();
  const auto count = static_cast<std::size_t>(state.range(0));
  const Figures figures(count);
  Flat flat;
  for (std::size_t i = 0; i < count; ++i) {
    const ModelPose& m = figures.models[i];
    for (std::size_t b = 0; b < 23; ++b) {
      flat.bones.insert(flat.bones.end(), {m.positions[b].x, m.positions[b].y, m.positions[b].z, m.rotations[b].x,
                                           m.rotations[b].y, m.rotations[b].z, m.rotations[b].w, m.scales[b]});
      flat.fits.insert(flat.fits.end(), figures.fits[i][b].begin(), figures.fits[i][b].end());
    }
    flat.lean_grip.insert(flat.lean_grip.end(), figures.lean_grip[i].begin(), figures.lean_grip[i].end());
  }
  flat.outs.resize(count * kJoints * 16);
  std::vector<float> rest;
  for (const Vec3& r : s.rig.rest) rest.insert(rest.end(), {r.x, r.y, r.z});
  const std::vector<std::uint16_t>& joints = s.skin.joints;
  const float curls[4] = {1.3f, 1.55f, 0.52f, 0.7f};

  for (auto _ : state) {
    for (std::size_t i = 0; i < count; ++i) {
      const float* bones = flat.bones.data() + i * 23 * 8;
      const float* fits = flat.fits.data() + i * 23 * 16;
      float* outs = flat.outs.data() + i * kJoints * 16;
      const float* lg = flat.lean_grip.data() + i * 4;
      float m[16];
      for (std::size_t j = 0; j < kJoints; ++j) {
        const float* b = bones + joints[j] * 8;
        bone(b[3], b[4], b[5], b[6], b[7], b, rest.data() + joints[j] * 3, m);
        mul(m, fits + joints[j] * 16, outs + j * 16);
      }
      for (int side = 0; side < 2; ++side) {
        const palette::SideFrame& hand = s.skin.hands.sides[static_cast<std::size_t>(side)];
        float c[4][16], t[16];
        for (int k = 0; k < 4; ++k) {
          turn(hand.directions[k < 2 ? 0 : 1], curls[k] * lg[2 + side], hand.points[static_cast<std::size_t>(k)], c[k]);
        }
        for (int k = 0; k < 4; ++k) {
          float* out = outs + hand.bone(k) * 16;
          mul(out, c[k < 2 ? 0 : 2], t);
          if (k % 2 == 1) {
            float u[16];
            mul(t, c[k], u);
            std::copy(u, u + 16, out);
          } else {
            std::copy(t, t + 16, out);
          }
        }
      }
      for (const palette::LeanJoint& lean : s.skin.leans) {
        const float w = lean.kind <= 1 ? 0.3f : lean.kind == 2 ? 0.65f : 1.0f;
        const Quat q = quat_from_axis_angle({0, 0, 1}, lg[1] * w) * quat_from_axis_angle({1, 0, 0}, -lg[0] * w);
        const float* b = bones + joints[lean.joint] * 8;
        const Quat r = Quat{b[3], b[4], b[5], b[6]} * q;
        bone(r.x, r.y, r.z, r.w, b[7], b, rest.data() + joints[lean.joint] * 3, m);
        mul(m, fits + joints[lean.joint] * 16, outs + lean.joint * 16);
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_Skin)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatFloor)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ov_bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Each reading is taken repetition by repetition (the k-th of each benchmark together) and printed as the
  // median with the lowest and the highest; a plain run has one repetition.
  const auto spread_of = [&](auto reading, std::initializer_list<std::string> names) {
    std::size_t n = SIZE_MAX;
    for (const std::string& name : names) {
      const auto it = reporter.samples.find(name);
      n = std::min(n, it == reporter.samples.end() ? 0 : it->second.size());
    }
    std::vector<double> values;
    for (std::size_t k = 0; k < n; ++k) values.push_back(reading(k));
    return ov_bench::Spread::of(std::move(values));
  };
  const auto shown = [](const ov_bench::Spread& s) {
    return s.count <= 1 ? fmt::format("{:.2f}", s.median)
                        : fmt::format("{:.2f} (lowest {:.2f}, highest {:.2f} of {})", s.median, s.lowest, s.highest,
                                      s.count);
  };
  const auto at = [&](const std::string& name, std::size_t k) { return reporter.samples.at(name)[k]; };
  bool met = true;
  for (const int n : {100, 1000, 10000}) {
    const std::string a = fmt::format("BM_Skin/{}", n), f = fmt::format("BM_FlatFloor/{}", n);
    const ov_bench::Spread r = spread_of([&](std::size_t k) { return at(a, k) / at(f, k); }, {a, f});
    if (r.count == 0) continue;
    met = met && r.median <= 1.5;
    fmt::print("skin / floor at {:>5} figures: {} (target <= 1.5), {:.1f} ns a figure\n", n, shown(r),
               reporter.times.at(a) / n);
  }
  const ov_bench::Spread rise =
      spread_of([&](std::size_t k) { return at("BM_Skin/10000", k) / at("BM_Skin/100", k) / 100.0; },
                {"BM_Skin/100", "BM_Skin/10000"});
  const ov_bench::Spread floor_rise =
      spread_of([&](std::size_t k) { return at("BM_FlatFloor/10000", k) / at("BM_FlatFloor/100", k) / 100.0; },
                {"BM_FlatFloor/100", "BM_FlatFloor/10000"});
  if (rise.count > 0 && floor_rise.count > 0) {
    met = met && rise.median <= 1.3;
    fmt::print("per-figure time at 10,000 against 100: skin {} (target <= 1.3), floor {}\n", shown(rise),
               shown(floor_rise));
  }
  fmt::print("{}\n", met ? "targets met" : "TARGETS MISSED");
  benchmark::Shutdown();
  return 0;
}
