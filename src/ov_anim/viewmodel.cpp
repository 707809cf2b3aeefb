/*
 * Turns a knight's looks and gear grades into hand shapes and tint multipliers, and places the
 * rigid parts of the hands and the bow. rebuild_tints has to run after a change of looks or
 * grades, since it fills the two hand specs and the tint sets together; one of those specs is then
 * given to update, whose tint numbers are places in the same record's `tint_sets`. Placement works
 * by chaining matrices, each part's own turn multiplied onto the right of the scaled hand frame.
 * The bow functions share no state with the hands and work only from their arguments.
 */
#include "ov_anim/viewmodel.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace ov_anim::viewmodel {

namespace {

constexpr std::array<std::uint32_t, 12> kSkinTones = {0xf6dcc8, 0xf0cdb2, 0xe8bf9e, 0xdfb08c, 0xd2a27a, 0xc49069,
                                                      0xb27c55, 0x9c6844, 0x855536, 0x6c432a, 0x55341f, 0x3e2617};
// Each row is read as w, l and t. Width becomes w / l and length w · l, so row 1 gives a hand
// about 1.099 wide and 0.934 long. Row 0 changes nothing and also serves frame values above 2.
constexpr std::array<std::array<float, 3>, 3> kFrameFactors = {
    {{1.0f, 1.0f, 1.0f}, {1.01348f, 0.921954f, 1.38f}, {0.99501f, 1.08628f, 0.86f}}};
constexpr std::array<float, 4> kStoutness = {0.86f, 1.0f, 1.14f, 1.22f};
constexpr std::array<std::uint32_t, 4> kToneColours = {0xaeb3bc, 0x939ba6, 0xc0d2ee, 0xe4cc88};
// In this table and the next three, entry 0 is white, which becomes the multiplier 1, so grade 0
// leaves the part's own colour as it is.
constexpr std::array<std::uint32_t, 4> kPale = {0xffffff, 0xeef4fa, 0xc4d8ff, 0xeadcff};
constexpr std::array<std::uint32_t, 4> kMetal = {0xffffff, 0xe6e6e6, 0xd8dde6, 0xe8c050};
constexpr std::array<std::uint32_t, 4> kSecondMetal = {0xffffff, 0xd8a46a, 0x7a4a26, 0xe0b04a};
constexpr std::array<std::uint32_t, 4> kPaint = {0xffffff, 0x5cb85a, 0x4f86e0, 0x9a5ae0};
constexpr std::array<std::uint32_t, 4> kGlow = {0x9ad0ff, 0x6fd06a, 0x5a9cf0, 0xb46cf0};
constexpr std::array<float, 4> kGlowStrength = {0.55f, 1.05f, 1.2f, 1.4f};

// The mask keeps the low byte, so callers can pass a shifted colour without clearing the higher
// bits. Bytes up to 10 fall on the straight part of the curve, since 10 / 255 ≈ 0.039; from 11 on
// the power is used.
double channel_linear(std::uint32_t c) {
  const double v = static_cast<double>(c & 0xffu) / 255.0;
  return v < 0.04045 ? v / 12.92 : ov_base::pow((v + 0.055) / 1.055, 2.4);
}

std::array<double, 3> linear(std::uint32_t rgb) {
  return {channel_linear(rgb >> 16), channel_linear(rgb >> 8), channel_linear(rgb)};
}

Rgb to_rgb(const std::array<double, 3>& c) {
  return {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])};
}

// The linear colour divided per channel by `base`, each at most `cap`.
Rgb relative(std::uint32_t rgb, const std::array<double, 3>& base, double cap) {
  // A colour equal to `base` gives 1, so the tint replaces the mesh's own colour instead of
  // darkening it. With white skin, red is 1 / 0.687 ≈ 1.456, while green (2.81) and blue (4.33)
  // are held at the cap of 2.5.
  const std::array<double, 3> c = linear(rgb);
  return {static_cast<float>(std::min(c[0] / base[0], cap)), static_cast<float>(std::min(c[1] / base[1], cap)),
          static_cast<float>(std::min(c[2] / base[2], cap))};
}

TintSet ones() {
  TintSet t;
  t.fill({1.0f, 1.0f, 1.0f});
  return t;
}

// Starts from all ones and overwrites only the slots the hand uses. Slot 12 follows slot 5 at 92
// percent, slot 6 changes only at tone 3, and slot 7 takes the skin only for a bare hand.
TintSet hand_tints(const HandSpec& spec) {
  TintSet t = ones();
  const std::uint8_t tone = std::min<std::uint8_t>(spec.tone, 3);
  t[5] = relative(kToneColours[tone], {0.55201143, 0.57758045, 0.6038273}, 4.0);
  t[12] = {t[5][0] * 0.92f, t[5][1] * 0.92f, t[5][2] * 0.92f};
  if (tone == 3) t[6] = {4.0f, 3.224194f, 0.3039082f};
  if (spec.kind == kBareHand) t[7] = relative(spec.skin, {0.6866853, 0.35640016, 0.23074007}, 2.5);
  t[8] = relative(spec.cloth, {0.6866853, 0.59720176, 0.4341537}, 2.5);
  return t;
}

// `index` counts from 0 but the message counts from 1, so index 3 is reported as grade 4. A value
// that comes back is at most 3 and can index the four-entry tables directly.
std::uint8_t checked_grade(const ViewModel& m, std::size_t index) {
  const std::uint8_t g = m.grades[index];
  if (g > 3) ov_base::fatal("view model: grade {} is {}, index out of range", index + 1, g);
  return g;
}

// Columns: x, y, z axes and the translation.
Mat4 columns(Vec3 x, Vec3 y, Vec3 z, Vec3 t) {
  // Mat4 is stored column by column: entries 0 to 2 hold the x axis and 12 to 14 the translation.
  // Code that edits single entries, such as the mirroring in update, relies on this order.
  return {x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, t.x, t.y, t.z, 1};
}

Mat4 scaled(float sx, float sy, float sz) { return columns({sx, 0, 0}, {0, sy, 0}, {0, 0, sz}, {}); }

// A turn about the hand frame's z (the fan of the fingers and the thumb), placed at `at`.
Mat4 turned_z(float angle, Vec3 at) {
  const float c = cos_f32(angle);
  const float s = sin_f32(angle);
  return columns({c, s, 0}, {-s, c, 0}, {0, 0, 1}, at);
}

// A turn about the forearm (the hand frame's y), placed at `at`.
Mat4 turned_y(float angle, Vec3 at) {
  const float c = cos_f32(angle);
  const float s = sin_f32(angle);
  return columns({c, 0, -s}, {0, 1, 0}, {s, 0, c}, at);
}

void add(std::vector<PartInstance>& parts, const Mat4& m, std::uint8_t part, std::uint8_t tint) {
  parts.push_back({m, part, tint, 0});
}

}  // namespace

std::uint32_t skin_colour(std::uint8_t tone) { return kSkinTones[tone < kSkinTones.size() ? tone : 0]; }

TintSet tints(std::uint8_t grade) {
  // The mask wraps instead of stopping: 7 reads as 3, and 4 as 0.
  const std::uint8_t g = grade & 3u;
  TintSet t = ones();
  t[2] = to_rgb(linear(kMetal[g]));
  t[4] = to_rgb(linear(kSecondMetal[g]));
  return t;
}

void rebuild_tints(ViewModel& m) {
  // The slighter build narrows width and thickness to 0.95, but length only to 0.98.
  const float o = m.slight == 1 ? 0.95f : 1.0f;
  const auto& f = kFrameFactors[m.frame <= 2 ? m.frame : 0];
  const float w = f[0];
  const float l = f[1];
  float t = f[2];
  if (m.stoutness <= 3) t *= kStoutness[m.stoutness];
  const std::uint8_t g1 = checked_grade(m, 0);
  const std::uint8_t g2 = checked_grade(m, 1);
  const std::uint8_t g4 = checked_grade(m, 3);
  HandSpec covered;
  covered.kind = kCoveredHand;
  covered.width = w * o / l;
  covered.length = w * l * (m.slight == 1 ? 0.98f : 1.0f);
  // The power flattens the range before the clamp: stoutness 0 on frame 0 gives 0.86^0.35 ≈ 0.949.
  // The floor is reached by frame 2 with stoutness 0 and the slight build, where about 0.900 ×
  // 0.95 = 0.855 is raised to 0.86.
  covered.thickness = std::clamp(static_cast<float>(ov_base::pow(t, 0.35)) * o, 0.86f, 1.05f);
  covered.cloth = m.cloth;
  covered.tone = std::min<std::uint8_t>(m.grades[4], 3);
  // Copied after the shape, cloth and tone are set, so both hands keep the same proportions; only
  // kind and skin differ.
  HandSpec bare = covered;
  bare.kind = kBareHand;
  bare.skin = m.skin;
  m.hands = {covered, bare};

  // Each set is refilled from ones or built whole, so no slot keeps a colour from an earlier
  // rebuild.
  m.tint_sets[0] = ones();
  m.tint_sets[1] = hand_tints(covered);
  m.tint_sets[2] = hand_tints(bare);
  m.tint_sets[3] = ones();
  m.tint_sets[3][1] = to_rgb(linear(kPale[g1]));
  m.tint_sets[3][2] = to_rgb(linear(kMetal[g1]));
  m.tint_sets[4] = ones();
  m.tint_sets[4][2] = to_rgb(linear(kMetal[g2]));
  m.tint_sets[4][3] = to_rgb(linear(kPaint[g2]));
  m.tint_sets[5] = tints(m.grades[2]);
  // The glow fills all thirteen slots and may pass 1: at grade value 3, blue is about 0.871 × 1.4
  // ≈ 1.22.
  const std::array<double, 3> glow = linear(kGlow[g4]);
  const double strength = kGlowStrength[g4];
  m.tint_sets[6].fill({static_cast<float>(glow[0] * strength), static_cast<float>(glow[1] * strength),
                       static_cast<float>(glow[2] * strength)});
  ++m.rebuilds;
}

void update(std::vector<PartInstance>& parts, const Mat4& hand, float side, float cuff_turn, bool alternate_grip,
            const HandSpec& spec, float grip) {
  Mat4 m = hand;
  // Scales only the x column, so a side of −1 mirrors the hand and leaves its position alone.
  // Every part below is multiplied onto this matrix and is mirrored with it.
  for (int r = 0; r < 3; ++r) m[r] *= side;
  const float length = spec.length * (alternate_grip ? 1.17094016f : 1.0f);
  // The scale sits to the right of the hand transform, so it acts along the hand's own axes, and
  // the finger and thumb offsets stretch with the palm.
  const Mat4 frame = multiply(m, scaled(spec.width, length, spec.thickness));

  enum class Set { Covered, Bare, Plated };
  // The alternate grip takes the covered parts whatever the kind or tone: a bare hand then draws
  // parts 0 to 5 with tint 1.
  const Set set = spec.kind == kCoveredHand && (spec.tone == 2 || spec.tone == 3) && !alternate_grip ? Set::Plated
                  : spec.kind == kBareHand && !alternate_grip                                         ? Set::Bare
                                                                                                      : Set::Covered;
  // The three sets share one layout: palm at `base`, fingers at `base` + 1 to 4, thumb at `base` +
  // 5.
  const std::uint8_t base = set == Set::Plated ? 13 : set == Set::Bare ? 6 : 0;
  const std::uint8_t tint = set == Set::Bare ? 2 : 1;

  add(parts, frame, base, tint);
  if (set == Set::Covered && spec.tone == 1 && !alternate_grip) add(parts, frame, 12, tint);
  // Fingers side by side across the palm's front edge, each fanned by k·s·(1 − grip).
  const float fan = set == Set::Plated ? 0.12f : 0.1f;
  for (int k = 1; k <= 4; ++k) {
    // Centres the four fingers on the palm: k − 2.5 runs from −1.5 to 1.5, so x goes from −0.0315
    // to 0.0315.
    const Vec3 at{(static_cast<float>(k) - 2.5f) * 0.021f, -0.085f, 0.0f};
    add(parts, multiply(frame, turned_z(static_cast<float>(k) * fan * (1.0f - grip), at)),
        static_cast<std::uint8_t>(base + k), tint);
  }
  // The thumb at the palm's inner side.
  add(parts, multiply(frame, turned_z(0.3f * (1.0f - grip), {-0.045f, -0.025f, -0.01f})),
      static_cast<std::uint8_t>(base + 5), tint);
  // The grip piece stands in for cuff and sleeve, so `cuff_turn` has no effect here.
  if (alternate_grip) {
    add(parts, frame, 26, tint);
    return;
  }
  const std::uint8_t cuff = set == Set::Bare ? 21 : set == Set::Plated ? 20 : 19;
  const float along = set == Set::Bare ? 0.07f : set == Set::Plated ? 0.04f : 0.05f;
  // Cuff and sleeve share this matrix, so they turn together.
  const Mat4 wrist = multiply(frame, turned_y(cuff_turn, {0.0f, along, 0.0f}));
  add(parts, wrist, cuff, tint);
  add(parts, wrist, static_cast<std::uint8_t>(22 + std::min<std::uint8_t>(spec.tone, 3)), tint);
}

// Follows the limb joint by joint: root, first segment turned by a1, second by a1 plus its own
// bend. Undrawn, the upper tip is at y = 0.05 + 0.185 + 0.175 = 0.41. The offsets and bend angles
// are repeated in `matrices`; change both together, or the string leaves the limbs.
Vec3 limb_tip(float draw, bool upper) {
  const float s = upper ? 1.0f : -1.0f;
  const auto turn = [](float a, Vec3 v) {
    const float c = cos_f32(a), n = sin_f32(a);
    return Vec3{c * v.x - n * v.y, n * v.x + c * v.y, v.z};
  };
  const Vec3 p1{0.0f, 0.05f * s, 0.002375f};
  const float a1 = 0.1f * s * draw;
  const Vec3 p2 = p1 + turn(a1, {0.050088745f, 0.185f * s, 0.0f});
  const float a2 = a1 + 0.16f * s * draw;
  return p2 + turn(a2, {0.12711625f, 0.175f * s, 0.0f});
}

void matrices(Bow& bow, float draw, Vec3 nock) {
  bow[0] = kIdentityMatrix;
  for (int limb = 0; limb < 2; ++limb) {
    const float s = limb == 0 ? 1.0f : -1.0f;
    const Vec3 p1{0.0f, 0.05f * s, 0.002375f};
    const float a1 = 0.1f * s * draw;
    const float c1 = cos_f32(a1), n1 = sin_f32(a1);
    const Vec3 p2 = p1 + Vec3{c1 * 0.050088745f - n1 * 0.185f * s, n1 * 0.050088745f + c1 * 0.185f * s, 0.0f};
    // The second bend adds to the first, so a full draw turns the outer segment by 0.26 radians;
    // `s` mirrors the angle for the lower limb.
    const float a2 = a1 + 0.16f * s * draw;
    bow[1 + 2 * limb] = columns({c1, n1, 0}, {-n1, c1, 0}, {0, 0, 1}, p1);
    const float c2 = cos_f32(a2), n2 = sin_f32(a2);
    bow[2 + 2 * limb] = columns({c2, n2, 0}, {-n2, c2, 0}, {0, 0, 1}, p2);
    const Vec3 tip = limb_tip(draw, limb == 0);
    const Vec3 d = nock - tip;
    const float dist = length(d);
    const Vec3 dir = normalize_or_zero(d);
    // The shortest arc from the bow's axis y onto the direction; a half turn about z when they are opposite.
    Quat q{};
    const float c = dir.y;
    if (dist <= 0.0f) {
      q = Quat{};
    } else if (c <= -0.999999f) {
      // Here the cross product and 1 + c both approach zero, so normalising them as below would
      // divide by almost nothing.
      q = {0, 0, 1, 0};
    } else {
      // The cross product with 1 + cos as w is the arc's quaternion before normalising. For a
      // direction along +x it is (0, 0, −1, 1), which becomes a quarter turn about −z.
      const Vec3 axis = cross({0, 1, 0}, dir);
      q = {axis.x, axis.y, axis.z, 1.0f + c};
      const float n = std::sqrt(dot(q, q));
      q = {q.x / n, q.y / n, q.z / n, q.w / n};
    }
    // The string mesh is one unit long and centred, so placing it at the midpoint and stretching y
    // by `dist` brings its ends to the tip and the nock without changing its thickness.
    const Mat4 r = rotation_scale_translation(q, 1.0f, (tip + nock) * 0.5f);
    bow[5 + limb] = multiply(r, scaled(1.0f, dist, 1.0f));
  }
}

}  // namespace ov_anim::viewmodel
