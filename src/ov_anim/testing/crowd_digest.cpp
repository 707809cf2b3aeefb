/*
 * Steps one scripted crowd and turns the result into text, one hash line per frame. In each frame
 * the script first sets the moves, activities and animator updates of the 32 figures, then calls
 * `plan` and `run`, and only after that hashes what the figures hold. The handle modulo 8 picks
 * the behaviour, so four figures play each one.
 */
#include "ov_anim/testing/crowd_digest.hpp"

#include "ov_anim/crowd.hpp"
#include "ov_anim/testing/crowd_fixture.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <optional>

namespace ov_anim::testing {

namespace {

struct Slopes final : GroundQuery {
  // A tilted plane, so height changes along both axes: x = -12, z = -8 gives -0.6 + 0.24 = -0.36.
  float height_at(float x, float z) const override { return 0.05f * x - 0.03f * z; }
};

struct Fnv {
  std::uint64_t h = 0xCBF29CE484222325ull;
  void value(float v) {
    const auto r = static_cast<std::int64_t>(std::round(static_cast<double>(v) * 1e5));
    // Shifting takes the low byte first on any machine: 0.5 becomes 50000 (0xC350), hashed as
    // 0x50, 0xC3 and six zero bytes.
    for (int i = 0; i < 8; ++i) h = (h ^ ((static_cast<std::uint64_t>(r) >> (8 * i)) & 0xFFu)) * 0x100000001B3ull;
  }
};

}  // namespace

std::string crowd_digests() {
  const clip::ClipSet& set = crowd_set().set;
  Crowd crowd;
  add_people(crowd, set, 32, 101, {-12, 0, -8}, {0.8f, 0, 0.5f});
  // Must follow `add_people`, which puts in body 0 when the list is empty.
  crowd.bodies.push_back(crowd.bodies[0]);
  crowd.set_clip(5, crowd::ClipOn{1, std::nullopt});
  const Slopes ground;
  std::string out = "[crowd]\n";
  Vec3 shift{};
  for (int t = 0; t < 200; ++t) {
    if (t == 100) {
      shift = {8, 0, -8};
      crowd.shift_origin(shift);
    }
    const float time = static_cast<float>(t) / 60.0f;
    for (std::uint32_t h = 0; h < 32; ++h) {
      crowd::CrowdMove move = crowd.figure(h).move;
      const std::uint32_t kind = h % 8;
      if (kind == 0) move.position = move.position + Vec3{0, 0, -1.3f / 60.0f};
      if (kind == 1) move.position = move.position + Vec3{3.5f / 60.0f, 0, 0};
      if (kind == 2) move.heading = 0.6f * sin_f32(time + static_cast<float>(h));
      if (kind == 1) move.heading = -1.5707964f;
      // Comes after the steps above, so the height belongs to the new position. From frame 100 the
      // shift is taken off again, so a stored x of 10 is looked up at 2.
      move.position.y = ground.height_at(move.position.x - shift.x, move.position.z - shift.z);
      move.look = kind == 3 ? std::optional<Vec3>(Vec3{0, 1.7f, 0} + shift) : std::nullopt;
      move.ground = kind == 4 ? std::optional<float>(0.4f) : std::nullopt;
      move.steady = kind == 5 ? 1 : 0;
      move.snap = (t == 150 && kind == 6) ? 1 : 0;
      if (kind == 7) {
        move.ladder = std::array<float, 4>{0, 3.2f, 3, 0.28f};
        // Overrides the ground height set above, so it has to stay after it.
        move.position.y = 1.5f + sin_f32(0.8f * time);
      }
      crowd.set_move(h, move);
      // Spreads the changes over the frames: figure 9 changes at frames 9, 59, 109 and 159, to
      // activities 2, 3, 4 and 5.
      if (t % 50 == static_cast<int>(h % 50)) {
        crowd.set_activity(set, h, static_cast<std::uint16_t>(kind == 7 ? 7 : (h + t / 50) % 7));
      }
      // The modulo needs a set with at least one layer request.
      if (t % 70 == static_cast<int>(h % 70)) crowd.figure(h).animator->update(set, h % set.layer_requests.size());
    }
    crowd.plan(Vec3{0, 1.6f, 0} + shift, 1.0f / 60.0f);
    crowd::run(crowd, &ground, set, crowd::SplitPlan{});
    // A fresh hash per frame, so each line covers that frame's state alone.
    Fnv d;
    for (std::uint32_t h = 0; h < 32; ++h) {
      const crowd::CrowdFigure& f = crowd.figure(h);
      for (const Mat4& m : f.palette) {
        for (const float v : m) d.value(v);
      }
      for (const Mat4& m : f.clip_on_palette) {
        for (const float v : m) d.value(v);
      }
      d.value(f.shown.x);
      d.value(f.shown.y);
      d.value(f.shown.z);
    }
    out += fmt::format("frame {} {:016x}\n", t, d.h);
  }
  return out;
}

}  // namespace ov_anim::testing
