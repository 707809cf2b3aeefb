/*
 * Builds a fixed list of timed player inputs, plays it on a new figure, and hashes or checks the
 * pose and outputs that result. `Script` carries the position and the frames from one section to
 * the next, and each section fills an input and hands it to `run`. The figure keeps its state
 * between updates, so the order and length of the sections are part of every later digest.
 */
#include "ov_anim/testing/knight_script.hpp"

#include "ov_anim/palette.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/testing/digest.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace ov_anim::testing {

namespace {

struct Digester {
  ov_base::testing::Digest digest;
  void value(float v) {
    // The cast saturates because converting an out-of-range double straight to an integer is
    // undefined in C++.
    const auto n = ov_base::saturating_cast<std::int64_t>(ov_base::round_half_away(static_cast<double>(v) * 1e5));
    digest.word(static_cast<std::uint64_t>(n));
  }
};

struct Script {
  std::vector<KnightFrame> frames;
  player::PlayerInput base;
  float x = 0.0f;
  float z = 0.0f;

  // `n` frames of `in`, walking it forward at its speed and counting its act time up.
  void run(int n, player::PlayerInput in) {
    // `in` is a copy, so its act time starts again from the caller's value at each call. The frame
    // is stored before the time is advanced: six frames see 0, 1/30 and so on up to 5/30.
    for (int i = 0; i < n; ++i) {
      // Forward is -z: 25 frames at speed 1.5 move the figure by 1.25. The position stays in the
      // script, so the next section goes on from there.
      z -= in.speed / 30.0f;
      in.position = {x, 0.0f, z};
      frames.push_back({1.0f / 30.0f, in});
      in.act_elapsed += 1.0f / 30.0f;
    }
  }
  player::PlayerInput on_foot() const {
    player::PlayerInput in;
    in.grounded = 1;
    return in;
  }
};

}  // namespace

BodyProportions knight_body() { return palette::reference_body(3); }

player::PlayerFigure make_knight(float phase_seed) {
  const BodyProportions p = knight_body();
  return player::PlayerFigure::make(p, kKnightGait, p.height, phase_seed, player::Settings{});
}

std::vector<KnightFrame> knight_script() {
  using namespace player;
  Script s;
  PlayerInput in = s.on_foot();
  s.run(10, in);
  in.speed = 1.5f;
  s.run(25, in);
  in.speed = 5.0f;
  in.sprinting = 1;
  s.run(15, in);
  in = s.on_foot();
  in.crouching = 1;
  in.speed = 1.0f;
  s.run(10, in);
  in = s.on_foot();
  in.grounded = 0;
  s.run(6, in);
  in = PlayerInput{};
  in.swimming = 1;
  in.speed = 1.0f;
  s.run(15, in);
  in = s.on_foot();
  in.riding = 1;
  in.speed = 4.0f;
  s.run(15, in);
  // The input is not reset here, so the bow is drawn while still riding at speed 4.
  in.act = kBowDraw;
  in.weapon_set = kBow;
  s.run(6, in);
  // Rowing, then seated idle.
  for (int i = 0; i < 15; ++i) {
    // One `run` per frame, because the values change with each frame. `k` goes from 0 to 14/15 and
    // never reaches 1, so the lean goes from -0.15 to 0.13.
    PlayerInput row = PlayerInput{};
    row.seated = 1;
    row.row_flags = 1;
    const float k = static_cast<float>(i) / 15.0f;
    row.seat_height = 0.3f;
    row.row_slide = 0.05f * k;
    row.row_lean = 0.3f * k - 0.15f;
    row.row_legs = k;
    row.row_pull = 1.0f - k;
    row.row_twist = 0.05f * k;
    row.row_roll = -0.03f * k;
    s.run(1, row);
  }
  in = PlayerInput{};
  in.seated = 1;
  in.seat_height_idle = 0.45f;
  s.run(5, in);
  // Every act with sword and shield, the swings in each style.
  for (std::uint8_t style = 0; style < 4; ++style) {
    // Steps through the acts by number, both ends included, so an act whose value lies between the
    // two is picked up without a change here.
    for (std::uint8_t act = kWindUp; act <= kRecover; ++act) {
      in = s.on_foot();
      in.act = act;
      in.swing_style = style;
      // 0.2 s is six frames, so the last one, at 5/30 s, is just short of the act's end.
      in.act_duration = 0.2f;
      s.run(6, in);
    }
  }
  for (std::uint8_t act = kArmBack; act <= 14; ++act) {
    in = s.on_foot();
    in.act = act;
    // Eight frames reach 7/30 s, about 0.23 s, so the next act cuts in before this one has run its
    // 0.3 s.
    in.act_duration = 0.3f;
    s.run(8, in);
  }
  // Every weapon set: idle, then its act.
  for (std::uint8_t set = 0; set <= 9; ++set) {
    in = s.on_foot();
    in.weapon_set = set;
    s.run(4, in);
    in.act = set == kBow ? kBowDraw : kChannel;
    // Only six frames of the 0.5 s are played, so the recovery below starts from a half-done act.
    in.act_duration = 0.5f;
    in.look_pitch = 0.3f;
    s.run(6, in);
    in.act = kRecover;
    in.act_elapsed = 0.0f;
    s.run(4, in);
  }
  in = s.on_foot();
  in.blocking = 1;
  s.run(8, in);
  // Every emote, then none; the sit held long enough to stand up again.
  for (std::uint8_t code = 1; code <= 8; ++code) {
    in = s.on_foot();
    in.emote = code;
    in.gear_stowed = code == 2 ? 1 : 0;
    s.run(code == 5 ? 60 : 15, in);
    // Only the emote is cleared; for code 2 the gear stays stowed during the frames that follow.
    in.emote = 0;
    s.run(code == 5 ? 32 : 6, in);
  }
  // Every climbing move, then the fade.
  for (std::uint8_t move = 0; move <= 4; ++move) {
    for (int i = 0; i < 12; ++i) {
      in = PlayerInput{};
      in.climb_move = move;
      // Dividing by 11 makes the twelve frames cover both ends, from exactly 0 to exactly 1.
      in.climb_progress = static_cast<float>(i) / 11.0f;
      in.climb_heading = 0.5f;
      if (move == 2) {
        in.ladder = 1;
        in.ladder_length = 3.0f;
        in.ladder_offset = -0.2f;
        in.position = {s.x, 0.1f * static_cast<float>(i), s.z};
      }
      s.run(1, in);
    }
  }
  in = s.on_foot();
  s.run(10, in);
  return s.frames;
}

std::uint64_t knight_digest(const player::PlayerFigure& f) {
  Digester d;
  for (std::size_t b = 0; b < f.model.positions.size(); ++b) {
    Quat q = f.model.rotations[b];
    // q and -q are the same rotation, so one sign is chosen; otherwise equal poses could hash
    // differently.
    if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
    for (const float v : {f.model.positions[b].x, f.model.positions[b].y, f.model.positions[b].z, q.x, q.y, q.z, q.w,
                          f.model.scales[b]}) {
      d.value(v);
    }
  }
  for (const float v : {f.out.heading, f.out.flash, f.out.bow_draw, f.out.bow_aim, f.out.staff_glow,
                        f.out.head_height}) {
    d.value(v);
  }
  // The flags go in as whole words, without the scaling used for floats.
  d.digest.word(f.flags.footstep);
  d.digest.word(f.flags.drawing);
  d.digest.word(f.flags.staff_kind);
  return d.digest.value();
}

std::string knight_digests() {
  player::PlayerFigure f = make_knight(0.37f);
  std::string out;
  std::size_t n = 0;
  for (const KnightFrame& frame : knight_script()) {
    // The update comes before the digest, so the line of frame 0 shows the figure after its first
    // step, not at rest.
    player::update(f, frame.dt, frame.input, nullptr);
    out += fmt::format("frame {} {:016x}\n", n++, knight_digest(f));
  }
  return out;
}

// Tests the raw floats that `knight_digest` hashes, since NaN and infinity have no counterpart
// once a value is rounded to an integer. It stops at the first bad value.
bool finite_knight(const player::PlayerFigure& f) {
  for (std::size_t b = 0; b < f.model.positions.size(); ++b) {
    const Vec3 p = f.model.positions[b];
    const Quat q = f.model.rotations[b];
    for (const float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w, f.model.scales[b]}) {
      if (!std::isfinite(v)) return false;
    }
  }
  for (const float v : {f.out.heading, f.out.flash, f.out.bow_draw, f.out.bow_aim, f.out.staff_glow,
                        f.out.head_height}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace ov_anim::testing
