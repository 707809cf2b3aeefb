// Horses, beasts and foes over arbitrary inputs: each input is a list of operations that animate a horse with
// a frame of any floats (NaN, infinities, huge values) and flag bytes, solve a beast of any kind code with any
// mode, speeds and look target over any time step, shift a beast's feet with the render origin, skin a beast
// through a fitted model, or set up a foe from any id. No input may crash or draw a sanitizer report.
#include "ov_anim/beast.hpp"
#include "ov_anim/beast_fit.hpp"
#include "ov_anim/horse_rig.hpp"
#include "ov_base/testing/fuzz_input.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

using namespace ov_anim;

namespace {

struct Bumps final : GroundQuery {
  float height_at(float x, float z) const override {
    if (!std::isfinite(x) || !std::isfinite(z)) return 0.0f;
    return 0.3f * sin_f32(0.4f * std::fmod(x, 1000.0f)) + 0.2f * cos_f32(0.3f * std::fmod(z, 1000.0f));
  }
};

// A float from the input: mostly small values, sometimes the raw bits.
float value(ov_base::testing::FuzzInput& in) {
  const auto kind = in.next<std::uint8_t>();
  if (kind < 200) return static_cast<float>(in.next<std::int16_t>()) / 256.0f;
  return in.next<float>();
}

const horse_rig::HorseRig& shared_rig() {
  static const horse_rig::HorseRig& rig = *new horse_rig::HorseRig(horse_rig::HorseRig::make());
  return rig;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ov_base::testing::FuzzInput in(std::span<const std::uint8_t>(data, size));
  const horse_rig::HorseRig& rig = shared_rig();
  const Bumps bumps;
  horse_rig::HorseAnim horse(0.25f);
  std::array<beast::Beast, 3> beasts = {beast::Beast(0, 1.0f, 0.2f), beast::Beast(7, 1.1f, 0.8f),
                                        beast::Beast(15, 0.9f, 0.5f)};
  beast::FoeBeast foe;
  static constexpr std::array<std::string_view, 16> kJoints = {
      "trunk",   "neckBase", "neck",    "headBase", "head",    "earL",    "earR",    "tail",
      "upperFL", "upperFR",  "upperHL", "upperHR",  "lowerFL", "lowerFR", "lowerHL", "lowerHR"};
  std::array<Mat4, 16> skin{};
  int operations = 0;
  while (!in.done() && operations++ < 300) {
    const auto op = in.next<std::uint8_t>();
    const bool grounded = (op & 0x80u) != 0;
    switch (op % 5) {
      case 0: {
        horse_rig::HorseFrame frame;
        frame.position = {value(in), value(in), value(in)};
        frame.heading = value(in);
        frame.speed = value(in);
        frame.activity = in.next<std::uint8_t>();
        frame.on_ground = in.next<std::uint8_t>();
        frame.swimming = in.next<std::uint8_t>();
        const float dt = value(in);
        horse_rig::HorseRig::animate(horse, rig.rig.bones, dt, frame, grounded ? &bumps : nullptr);
        break;
      }
      case 1: {
        beast::Beast& b = beasts[in.next<std::uint8_t>() % beasts.size()];
        beast::BeastInput bi;
        bi.look_valid = in.next<std::uint8_t>();
        bi.look_x = value(in);
        bi.look_z = value(in);
        bi.ground = grounded ? &bumps : nullptr;
        bi.x = value(in);
        bi.y = value(in);
        bi.z = value(in);
        bi.heading = value(in);
        bi.speed = value(in);
        bi.mode_time = value(in);
        bi.walk_speed = value(in);
        bi.trot_speed = value(in);
        bi.mode = in.next<std::uint8_t>();
        beast::Beast::solve(b, value(in), bi);
        break;
      }
      case 2: {
        // A new beast of any kind code, scale and variation.
        const auto kind = in.next<std::uint8_t>();
        beasts[in.next<std::uint8_t>() % beasts.size()] = beast::Beast(kind, value(in), value(in));
        break;
      }
      case 3: {
        beast::Beast& b = beasts[in.next<std::uint8_t>() % beasts.size()];
        beast::Beast::shift_origin(b.feet, {value(in), value(in), value(in)});
        const auto fit = beast::fit_for(b.kind, kJoints);
        if (fit) beast::pose(*fit, b.bones, {value(in), value(in), value(in)}, skin, in.next<std::uint8_t>());
        break;
      }
      default: {
        const auto species = in.next<std::uint8_t>();
        const auto id = in.next<std::uint32_t>();
        beast::foe_beast_pose(foe, species, id, beast::foe_phase(id));
        break;
      }
    }
  }
  return 0;
}
