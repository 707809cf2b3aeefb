// The crowd of 16 figures over arbitrary inputs: each input is a list of operations that write a figure's
// move (positions, headings, look targets, floors and ladders of any floats: NaN, infinities, huge values),
// put it on an activity, request a layer, shift the origin, or plan and step a frame of any length. No input
// may crash or draw a sanitizer report, and once a figure has been stepped with a finite snapped move (its
// values within the kilometres a render origin keeps figures in, as every move since, and no origin shift
// beyond them) every value of its palette is finite.
#include "ov_anim/crowd.hpp"
#include "ov_anim/testing/crowd_fixture.hpp"
#include "ov_base/testing/fuzz_input.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

using namespace ov_anim;

namespace {

constexpr std::uint32_t kFigures = 16;

struct Bumps final : GroundQuery {
  float height_at(float x, float z) const override {
    if (!std::isfinite(x) || !std::isfinite(z)) return 0.0f;
    return 0.2f * sin_f32(0.3f * std::fmod(x, 1000.0f)) + 0.1f * cos_f32(0.2f * std::fmod(z, 1000.0f));
  }
};

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Within the few kilometres a render origin keeps figures in.
bool sane(Vec3 v) { return std::fabs(v.x) < 1e4f && std::fabs(v.y) < 1e4f && std::fabs(v.z) < 1e4f; }

// A float from the input: mostly small values, sometimes the raw bits.
float value(ov_base::testing::FuzzInput& in) {
  const auto kind = in.next<std::uint8_t>();
  if (kind < 200) return static_cast<float>(in.next<std::int16_t>()) / 256.0f;
  return in.next<float>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const clip::ClipSet& set = testing::crowd_set().set;
  ov_base::testing::FuzzInput in(std::span<const std::uint8_t>(data, size));
  Crowd crowd;
  testing::add_people(crowd, set, kFigures, 3, {0, 0, 0}, {1.5f, 0, 0.5f});
  const Bumps ground;
  // Per figure: 1 once it had a finite snapped move and is finite-checked from its next step.
  std::array<std::uint8_t, kFigures> snapped{};
  std::array<std::uint8_t, kFigures> pending{};  // the move now stored is a finite snap
  // An origin shift beyond the kilometres of a render origin may overflow the kept positions; past one, only
  // crashes and sanitizer reports count.
  bool wild_shift = false;
  int operations = 0;
  while (!in.done() && operations++ < 400) {
    const auto op = in.next<std::uint8_t>();
    const std::uint32_t h = in.next<std::uint8_t>() % kFigures;
    switch (op % 6) {
      case 0:
      case 1: {
        crowd::CrowdMove move;
        move.position = {value(in), value(in), value(in)};
        move.heading = value(in);
        const auto flags = in.next<std::uint8_t>();
        if (flags & 1) move.look = Vec3{value(in), value(in), value(in)};
        if (flags & 2) move.ground = value(in);
        if (flags & 4) move.ladder = std::array<float, 4>{value(in), value(in), value(in), value(in)};
        move.snap = (flags >> 3) & 1;
        move.steady = (flags >> 4) & 1;
        crowd.set_move(h, move);
        const crowd::CrowdMove& kept = crowd.figure(h).move;
        if (!wild_shift && (!finite(kept.position) || !std::isfinite(kept.heading))) {
          std::fprintf(stderr, "figure %u: a kept move is not finite\n", h);
          std::abort();
        }
        bool within = sane(kept.position) && std::fabs(kept.heading) < 1e4f;
        if (kept.look) within = within && sane(*kept.look);
        if (kept.ground) within = within && std::fabs(*kept.ground) < 1e4f;
        if (kept.ladder) within = within && sane({(*kept.ladder)[0], (*kept.ladder)[1], (*kept.ladder)[3]}) &&
                                  std::fabs((*kept.ladder)[2]) < 1e4f;
        if (!within) snapped[h] = 0;
        pending[h] = move.snap != 0 && within && finite(move.position) && std::isfinite(move.heading) ? 1 : 0;
        break;
      }
      case 2:
        crowd.set_activity(set, h, static_cast<std::uint16_t>(in.next<std::uint8_t>() % set.activity_set.activities.size()));
        break;
      case 3:
        crowd.figure(h).animator->update(set, in.next<std::uint8_t>() % set.layer_requests.size());
        break;
      case 4: {
        const Vec3 delta{value(in), value(in), value(in)};
        crowd.shift_origin(delta);
        if (!sane(delta)) {
          snapped.fill(0);
          pending.fill(0);
          wild_shift = true;
        }
        break;
      }
      default: {
        const Vec3 viewer{value(in), value(in), value(in)};
        const float dt = std::fabs(value(in));
        crowd.plan(viewer, std::isfinite(dt) ? std::fmin(dt, 1.0f) : 0.0f);
        crowd::run(crowd, &ground, set, crowd::SplitPlan{});
        for (std::uint32_t i = 0; i < kFigures; ++i) {
          const crowd::CrowdFigure& f = crowd.figure(i);
          if (f.due != 0 && pending[i] != 0) snapped[i] = 1;
          if (snapped[i] == 0 || f.fresh == 0) continue;
          for (const Mat4& m : f.palette) {
            for (const float v : m) {
              if (!std::isfinite(v)) {
                std::fprintf(stderr, "figure %u: a palette value is not finite\n", i);
                std::abort();
              }
            }
          }
        }
        break;
      }
    }
  }
  return 0;
}
