/*
 * Turns a height, three build values and a body kind into a full set of body measures, and keeps
 * two constant bodies beside that formula.
 */
#include "ov_anim/bodies.hpp"

namespace ov_anim::bodies {
namespace {

constexpr BodyProportions kBroader{1.72f,  0.93f, 0.092f, 0.4403f, 0.4097f, 0.08f,  0.13f,  0.055f, 0.07f,  0.17f,
                             0.25f,  0.07f, 0.2f,   0.215f,  0.285f,  0.255f, 0.085f, 0.038f, 0.105f, 0.098f};
// Equals body_measures for a 1.64 DressedWoman with zero build values, except hip_half_width:
// 0.092984 here, about 0.0877 there.
constexpr BodyProportions kSlighter{1.64f,    0.96760f,  0.092984f, 0.461704f, 0.429617f, 0.076279f, 0.123953f,
                              0.052442f, 0.054414f, 0.132148f, 0.194335f, 0.068017f, 0.112035f, 0.167128f,
                              0.184786f, 0.218826f, 0.081047f, 0.045291f, 0.102026f, 0.116802f};

}  // namespace

const BodyProportions& broader_reference_body() { return kBroader; }
const BodyProportions& slighter_reference_body() { return kSlighter; }

BodyProportions body_measures(float h, float b1, float b2, float b3, BodyKind kind) {
  const float r = h / 1.72f;
  const float o = kind == BodyKind::DressedWoman ? 1.25f : kind == BodyKind::DressedChild ? 1.6f : 1.0f;
  const float k0 = kind == BodyKind::DressedWoman ? 0.68f : kind == BodyKind::DressedChild ? 0.74f : 1.0f;
  const float k1 = kind == BodyKind::DressedWoman ? 0.9f : kind == BodyKind::DressedChild ? 0.78f : 1.0f;
  const float legs = 1.0f + 0.05f * b1;
  // 0.59 and 0.5 are shares of the height, while 0.93 is metres at 1.72 and so scales by r.
  const float f1 = kind == BodyKind::DressedWoman ? 0.59f * h * legs
                   : kind == BodyKind::DressedChild ? 0.5f * h * legs
                                                    : 0.93f * r * legs;
  const float f5 = 0.08f * r;
  // Fits the trunk and head into the height left above the hips, so longer legs or a larger o
  // shorten the trunk. 0.49 sums the spine, chest and neck factors; ManOrFolk at 1.72 with b1 zero
  // gives 0.79 / 0.79 = 1.
  const float g = (h - f1) / (0.3f * o + 0.49f);
  float shoulder = 0.2f * r * (1.0f + 0.13f * b2);
  if (kind == BodyKind::DressedWoman) shoulder *= 0.5875f;
  if (kind == BodyKind::DressedChild) shoulder *= 0.725f;
  BodyProportions p;
  p.height = h;
  p.hip_height = f1;
  p.hip_half_width = 0.092f * r * (1.0f + 0.12f * b3);
  p.thigh = 0.518f * (f1 - f5);
  // The remainder, so thigh, shin and measure_5 add up to hip_height: 0.85 splits into 0.4403 and
  // 0.4097.
  p.shin = f1 - f5 - p.thigh;
  p.measure_5 = f5;
  p.measure_6 = 0.13f * r;
  p.measure_7 = 0.055f * r;
  p.spine = 0.07f * g;
  p.chest = 0.17f * g;
  p.neck = 0.25f * g;
  p.head = 0.07f * g * o;
  p.shoulder_x = shoulder;
  p.shoulder_y = 0.215f * g;
  p.upper_arm = 0.285f * r * k0;
  p.forearm = 0.255f * r * k1;
  p.hand = 0.085f * r;
  p.eye_x = 0.038f * r * o;
  p.eye_y = 0.105f * g * o;
  p.face_depth = 0.098f * r * o;
  return p;
}

}  // namespace ov_anim::bodies
