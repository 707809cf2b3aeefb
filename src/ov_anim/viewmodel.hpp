// This file defines the knight's first-person hands and bow: `ViewModel`, the record of the hands' looks, gear
// grades and the seven tint sets the parts are drawn with (`rebuild_tints` recomputes them when the looks or
// grades change; `tints` is the armour metal set of one grade), `update`, which appends the rigid parts of one
// hand placed by a hand transform, and `matrices`, which places the seven parts of the bow for a draw amount and
// the point where the string is held. Nothing here is skinned: each part is one of the renderer's small fixed
// meshes placed by one matrix.
//
// Hand parts: 0 to 5 the covered hand (0 palm, 1 to 4 the fingers, 5 the thumb), 6 to 11 the bare hand, 12 the
// strap of tone-1 covered hands, 13 to 18 the plated hand, 19 to 21 cuffs (covered, plated, bare), 22 to 25
// sleeves by tone, 26 the grip piece of the alternate grip. Bow parts: 0 riser, 1 and 2 the upper limb, 3 and
// 4 the lower limb, 5 and 6 the two string halves.
//
// The hand frame: x across the palm (width), y along the hand from the fingertips (−y) to the wrist and
// forearm (+y), z through the palm (thickness). Colours are 0xRRGGBB turned into linear RGB by the sRGB curve.
#pragma once

#include "ov_anim/math.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace ov_anim::viewmodel {

using Rgb = std::array<float, 3>;
// Thirteen RGB multipliers; 1 wherever a slot is not named.
using TintSet = std::array<Rgb, 13>;

inline constexpr std::uint32_t kCoveredHand = 0;
inline constexpr std::uint32_t kBareHand = 1;

struct HandSpec {
  std::uint32_t kind = kCoveredHand;  // 0 covered, 1 bare
  std::uint32_t skin = 0;             // read for bare hands
  float width = 1.0f;
  float length = 1.0f;
  float thickness = 1.0f;  // 0.86 to 1.05
  std::uint32_t cloth = 0;
  std::uint8_t tone = 0;  // 0 to 3, the gear grade of the hands
};

// Tint sets: 0 neutral, 1 covered hand, 2 bare hand, 3 grade 1, 4 grade 2, 5 armour metal (grade 3), 6 glow.
struct ViewModel {
  std::array<TintSet, 7> tint_sets{};
  std::uint32_t skin = 0;   // the skin colour (`skin_colour` of the skin look)
  std::uint32_t cloth = 0;  // the knight's first colour
  std::uint8_t slight = 0;  // 1: the slighter proportions
  std::uint8_t stoutness = 0;  // 0 to 3
  std::uint8_t frame = 0;      // 0 to 2; larger looks bytes read as 0
  std::array<HandSpec, 2> hands{};  // covered, bare
  std::array<std::uint8_t, 5> grades{};  // gear grades 1 to 5, each 0 to 3
  std::uint32_t rebuilds = 0;  // counts rebuilds, so the renderer uploads the tints again
};

// The colour of skin tone `tone` of the twelve, lightest first; tones past 11 read as 0.
std::uint32_t skin_colour(std::uint8_t tone);

// Recomputes both hand specs and all seven tint sets from the record's looks and grades, and counts the
// rebuild. Grades 1, 2 and 4 above 3 stop the program ("view model: grade {} is {}, index out of range");
// grade 3 is read by its low two bits and grade 5 as at most 3.
void rebuild_tints(ViewModel& model);

// The armour metal tint set of `grade`'s low two bits: slot 2 the metal colour, slot 4 the second metal colour.
TintSet tints(std::uint8_t grade);

// One placed part.
struct PartInstance {
  Mat4 matrix{};
  std::uint8_t part = 0;
  std::uint8_t tint = 0;
  std::uint8_t zero = 0;
};

// Appends one hand's parts to `parts`, placed by `hand` (mirrored for side −1, the left hand): palm, the strap
// when drawn, four fingers, the thumb, then the grip piece (alternate grip) or cuff and sleeve turned about the
// forearm by `cuff_turn`; 7, 8 or 9 instances. `grip` 0 opens the hand, 1 closes it. Allocates nothing once
// the list has grown.
void update(std::vector<PartInstance>& parts, const Mat4& hand, float side, float cuff_turn, bool alternate_grip,
            const HandSpec& spec, float grip);

// The bow's seven parts.
using Bow = std::array<Mat4, 7>;

// Places the bow for draw `draw` (0 to 1) with the string held at `nock`, in the bow's frame (long axis y,
// cross axis x): the riser at identity, each limb's two segments bent by the draw, each string half from its
// limb tip to the nock.
void matrices(Bow& bow, float draw, Vec3 nock);

// The tip of the upper (`upper` true) or lower limb for `draw`, where a string half starts.
Vec3 limb_tip(float draw, bool upper);

}  // namespace ov_anim::viewmodel
