// The knight's figure over arbitrary inputs: each input is a list of frames, each an input record whose every
// field comes from the bytes (floats of any bits: NaN, infinities, huge values; every act, weapon set, swing
// style, emote code, climbing move and flag) and a time step of any float, stepped over a bumpy ground or none.
// No input may crash or draw a sanitizer report, and after every step the solved pose and the outputs are
// finite.
#include "ov_anim/player.hpp"
#include "ov_anim/testing/knight_script.hpp"
#include "ov_base/testing/fuzz_input.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

using namespace ov_anim;

namespace {

struct Hills final : GroundQuery {
  float height_at(float x, float z) const override {
    if (!std::isfinite(x) || !std::isfinite(z)) return 0.0f;
    return 0.3f * sin_f32(0.4f * std::fmod(x, 1000.0f)) + 0.2f * cos_f32(0.3f * std::fmod(z, 1000.0f));
  }
};

// A float from the input: mostly small values, sometimes the raw bits.
float value(ov_base::testing::FuzzInput& in) {
  const auto kind = in.next<std::uint8_t>();
  if (kind < 180) return static_cast<float>(in.next<std::int16_t>()) / 256.0f;
  return in.next<float>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ov_base::testing::FuzzInput in(std::span<const std::uint8_t>(data, size));
  player::PlayerFigure figure = testing::make_knight(0.37f);
  const Hills hills;
  player::PlayerInput input;
  int frames = 0;
  while (!in.done() && frames++ < 300) {
    const auto op = in.next<std::uint8_t>();
    // Most frames change a few fields of the record, as a running game does; some rewrite it whole.
    if ((op & 7) == 0) input = player::PlayerInput{};
    for (int field = 0; field < (op >> 5) + 1; ++field) {
      switch (in.next<std::uint8_t>() % 24) {
        case 0: input.row_flags = in.next<std::uint32_t>(); break;
        case 1: input.seat_height = value(in); input.seat_height_idle = value(in); break;
        case 2: input.row_slide = value(in); input.row_roll = value(in); input.row_twist = value(in); break;
        case 3: input.row_lean = value(in); input.row_legs = value(in); input.row_pull = value(in); break;
        case 4: input.ladder = in.next<std::uint32_t>(); break;
        case 5: input.ladder_offset = value(in); input.ladder_length = value(in); input.ladder_slope = value(in); break;
        case 6: input.climb_progress = value(in); input.climb_heading = value(in); break;
        case 7: input.climb_move = in.next<std::uint8_t>(); break;
        case 8: input.position = {value(in), value(in), value(in)}; break;
        case 9: input.heading = value(in); input.look_pitch = value(in); break;
        case 10: input.speed = value(in); break;
        case 11: input.act_elapsed = value(in); input.act_duration = value(in); break;
        case 12: input.grounded = in.next<std::uint8_t>(); input.crouching = in.next<std::uint8_t>(); break;
        case 13: input.riding = in.next<std::uint8_t>(); input.sprinting = in.next<std::uint8_t>(); break;
        case 14: input.swimming = in.next<std::uint8_t>(); input.gear_stowed = in.next<std::uint8_t>(); break;
        case 15: input.blocking = in.next<std::uint8_t>(); input.seated = in.next<std::uint8_t>(); break;
        case 16: input.weapon_set = in.next<std::uint8_t>(); break;
        case 17: input.act = in.next<std::uint8_t>(); break;
        case 18: input.swing_style = in.next<std::uint8_t>(); break;
        case 19: input.emote = in.next<std::uint8_t>(); break;
        case 20: figure.out.flash = value(in); break;
        case 21: input.climb_extra = {in.next<std::uint8_t>(), in.next<std::uint8_t>(), in.next<std::uint8_t>()}; break;
        case 22: input.act_elapsed += 0.1f; break;
        default: input.climb_progress += 0.05f; break;
      }
    }
    const float dt = (op & 8) != 0 ? value(in) : 1.0f / 30.0f;
    if (!std::isfinite(figure.out.flash)) figure.out.flash = 1.0f;  // the owner only ever sets 1
    player::update(figure, dt, input, (op & 16) != 0 ? &hills : nullptr);
    if (!testing::finite_knight(figure)) {
      std::fprintf(stderr, "frame %d: the knight's pose is not finite\n", frames);
      std::abort();
    }
  }
  return 0;
}
