/*
 * Compares the records that push_held_gear appends with a second calculation of the same places in
 * double precision. A Knight supplies a figure with differently turned bones, twin lists the
 * records a case should produce, and the table test matches them one by one, in order. Each case
 * states by hand which items to expect, so the twin works out where things go while the table
 * decides whether they appear. A last test covers empty hands.
 */
#include "ov_app/present/figures/held_gear.hpp"

#include "ov_anim/viewmodel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace ov_app::figures::held_gear {
namespace {

using ov_render::figures::Columns;
using ov_render::figures::FigureFrame;
using ov_render::figures::Matrix;

constexpr std::uint32_t kKnightSheet = 40;
// The three sheet numbers differ from each other and from the knight's 40, so a record's sheet
// tells which model it draws.
constexpr GearSheets kAllSheets{100, 101, 102};  // bow, arrow, staff
constexpr std::uint32_t kKey = 0x800123u;
// Sixteen bones give rows to both hand bones, 11 and 14.
constexpr std::size_t kBones = 16;

// The twin: every formula again in f64, from the figure's bones, its sheet's rest joints and its transform,
// with the turns built from their angles rather than the quaternions the step keeps.
using D4 = std::array<double, 16>;  // column-major, as Mat4
struct D3 {
  double x = 0.0, y = 0.0, z = 0.0;
};

D4 d4(const Matrix& m) {
  D4 d{};
  for (std::size_t i = 0; i < 16; ++i) d[i] = m[i];
  return d;
}
D4 d4(const Columns& c) {
  D4 d{};
  for (std::size_t col = 0; col < 4; ++col) {
    for (std::size_t row = 0; row < 4; ++row) d[col * 4 + row] = c[col][row];
  }
  return d;
}
// The product applies b first and a second, so a chain of calls reads from the hand inward to the
// model.
D4 mul(const D4& a, const D4& b) {
  D4 out{};
  for (std::size_t c = 0; c < 4; ++c) {
    for (std::size_t r = 0; r < 4; ++r) {
      for (std::size_t k = 0; k < 4; ++k) out[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
    }
  }
  return out;
}
// Treats p as a position with w = 1, so the translation in elements 12 to 14 is added.
D3 point(const D4& m, D3 p) {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}
// The inverse of an affine matrix whose 3 × 3 part is a rotation times a uniform scale.
D4 inverse_similar(const D4& m) {
  // For a rotation R scaled by s, the inverse is the transpose of sR divided by s squared. The
  // squared length of the first column gives that divisor, which must not be zero.
  const double s2 = m[0] * m[0] + m[1] * m[1] + m[2] * m[2];
  D4 out{};
  for (std::size_t c = 0; c < 3; ++c) {
    for (std::size_t r = 0; r < 3; ++r) out[c * 4 + r] = m[r * 4 + c] / s2;
  }
  // The new translation is the old one carried through the inverted axes and negated, so the 3 × 3
  // part has to be filled first.
  for (std::size_t r = 0; r < 3; ++r) {
    out[12 + r] = -(out[r] * m[12] + out[4 + r] * m[13] + out[8 + r] * m[14]);
  }
  out[15] = 1.0;
  return out;
}
D4 translate(D3 t) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t.x, t.y, t.z, 1}; }
// The second column is the turned y axis: at −90° it is (0, 0, −1), so the model's up points along
// the hand's −z.
D4 about_x(double a) {
  return {1, 0, 0, 0, 0, std::cos(a), std::sin(a), 0, 0, -std::sin(a), std::cos(a), 0, 0, 0, 0, 1};
}
// Multiplied on the right of a matrix, this gives x cos − z sin as the new x axis and x sin + z
// cos as the new z axis, the same mix that push_bow writes out by hand.
D4 about_y(double a) {
  return {std::cos(a), 0, -std::sin(a), 0, 0, 1, 0, 0, std::sin(a), 0, std::cos(a), 0, 0, 0, 0, 1};
}
D4 scale(double k) { return {k, 0, 0, 0, 0, k, 0, 0, 0, 0, k, 0, 0, 0, 0, 1}; }

// A knight's figure of 16 bones, each turned and moved its own way, placed turned and off the origin.
struct Knight {
  ov_render::figures::SheetShape sheet;
  std::vector<Matrix> bones;
  Columns place{};
  std::vector<std::uint16_t> ids;

  // A smaller joint count shortens the sheet's joints and bone count but still builds all 16 bone
  // matrices and ids. With 12 joints, bone 11 keeps its row and bone 14 is still listed but has no
  // matrix.
  explicit Knight(std::size_t joints = kBones) {
    sheet.parts.push_back({0});
    sheet.index_counts = {3};
    sheet.bone_count = static_cast<std::uint32_t>(std::min(joints, kBones));
    for (std::size_t j = 0; j < joints; ++j) {
      const auto f = static_cast<float>(j);
      // The joints all differ, so reading the wrong row would move the item visibly in the
      // comparison.
      sheet.joints.push_back({0.03f * f - 0.2f, 0.09f * f, 0.01f * f});
    }
    for (std::size_t b = 0; b < kBones; ++b) {
      const auto f = static_cast<float>(b);
      // The angle runs from −0.7 rad at bone 0 in steps of 0.15, so bone 11 turns by 0.95 and bone
      // 14 by 1.4 about different axes. Swapping the hands therefore changes the axes as well as
      // the place.
      const ov_anim::Quat q = ov_anim::quat_from_axis_angle(
          ov_anim::normalize_or_zero({0.3f + 0.1f * f, 1.0f - 0.05f * f, 0.2f}), 0.15f * f - 0.7f);
      bones.push_back(ov_anim::rotation_scale_translation(q, 1.0f, {0.02f * f, -0.01f * f, 0.05f}));
    }
    // The figure is turned by 0.8 rad about the vertical and moved to (3, 1, −2), so leaving out
    // its placement would show in the results.
    const float h = 0.8f;
    place = {ov_render::figures::Row{std::cos(h), 0.0f, -std::sin(h), 0.0f},
             ov_render::figures::Row{0.0f, 1.0f, 0.0f, 0.0f},
             ov_render::figures::Row{std::sin(h), 0.0f, std::cos(h), 0.0f},
             ov_render::figures::Row{3.0f, 1.0f, -2.0f, 1.0f}};
    ids.resize(kBones);
    // Row and id are equal by default; the cases that reorder or shorten the list replace it after
    // construction.
    std::iota(ids.begin(), ids.end(), std::uint16_t{0});
  }

  // The world frame of rig bone `id`: the twin of the frame's bone matrix through the list of bone ids.
  std::optional<D4> hand(std::uint16_t id) const {
    const auto found = std::find(ids.begin(), ids.end(), id);
    if (found == ids.end()) return std::nullopt;
    const auto row = static_cast<std::size_t>(found - ids.begin());
    // A listed bone whose row lies beyond the rest joints has no frame, which is how the case with
    // 12 joints loses its right hand.
    if (row >= sheet.joints.size()) return std::nullopt;
    const D4 b = row < sheet.bone_count ? d4(bones[row]) : d4(Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    const D4 m = d4(place);
    D4 out = mul(m, b);  // the axes; the origin is the rest joint carried through both
    const auto& j = sheet.joints[row];
    const D3 at = point(m, point(b, {j[0], j[1], j[2]}));
    // Only the origin is replaced. The product's own translation is where the bone's matrix takes
    // the point zero, not where it takes the joint.
    out[12] = at.x, out[13] = at.y, out[14] = at.z;
    return out;
  }
};

// One record as the twin expects it.
struct Record {
  std::uint32_t sheet = 0;
  std::uint8_t part = 0;
  D4 transform{};
  bool look = false;
};

// The cases fill this by position as bow, right grip, arrow, staff, so reordering the fields would
// change what the table means.
struct Expect {
  bool bow = false;         // the bow's seven parts
  bool right_grip = false;  // the string at the right hand, else at rest
  bool arrow = false;
  bool staff = false;
};

// Records come out as bow, arrow, staff, matching the push order, because the test compares them
// by index. The right hand is dereferenced without a check, so a case may ask for right_grip or
// staff only when bone 14 has a frame.
std::vector<Record> twin(const Knight& k, const figures::HeldGear& held, const GearSheets& sheets, const Expect& e) {
  std::vector<Record> out;
  const double s = std::sqrt(static_cast<double>(held.height) / 1.8);
  const double g = held.grip_offset;
  const double pi = std::acos(-1.0);
  if (const std::optional<D4> left = k.hand(11); left && (e.bow || e.arrow)) {
    // The offset −0.02 s − g is o − g for the bow. The scale comes last in the product, so it acts
    // on the model first and leaves the offset alone.
    const D4 m = mul(mul(mul(*left, translate({0, -0.02 * s - g, -0.02 * s})), about_x(-pi / 2)), scale(1.3 * s));
    D3 grip{0.0, 0.075, 0.18758};
    // The grip is computed for the arrow too, so a case without a bow model still needs right_grip
    // set to place its arrow.
    if (e.right_grip) grip = point(inverse_similar(m), point(*k.hand(14), {0, -g, 0}));
    if (e.bow) {
      ov_anim::viewmodel::Bow bow{};
      // The bend comes from the same viewmodel function that the step calls, so the comparison
      // concerns the placement of the parts and the grip handed in.
      ov_anim::viewmodel::matrices(
          bow, held.draw, {static_cast<float>(grip.x), static_cast<float>(grip.y), static_cast<float>(grip.z)});
      // Seven parts are expected, with a look on each except part 5, the string.
      for (std::uint8_t p = 0; p < 7; ++p) out.push_back({*sheets.bow, p, mul(m, d4(bow[p])), p != 5});
    }
    if (e.arrow) {
      const double theta = std::atan2(0.03, grip.z);
      // The turn is applied about the bow's origin, and the translation is then overwritten so
      // that the arrow starts at the grip.
      D4 arrow = mul(m, about_y(theta));
      const D3 at = point(m, grip);
      arrow[12] = at.x, arrow[13] = at.y, arrow[14] = at.z;
      out.push_back({*sheets.arrow, 0, arrow, true});
    }
  }
  if (e.staff) {
    const D4 m = mul(mul(mul(*k.hand(14), translate({0, -0.01 * s - g, -0.02 * s})), about_x(-0.6)), scale(s));
    out.push_back({*sheets.staff, 0, m, false});
    D4 top = m;
    // The second part shares the first's axes and moves along its y column, whose length is s, so
    // the shift is 0.865 s in world space.
    for (std::size_t r = 0; r < 3; ++r) top[12 + r] += 0.865 * m[4 + r];
    out.push_back({*sheets.staff, 1, top, false});
  }
  return out;
}

// The default height of 1.8 makes s exactly 1 and the default grip offset drops g, so only the
// cases that pass other values exercise those terms.
figures::HeldGear holding(std::uint8_t bow, std::uint8_t staff, float draw, float height = 1.8f, float grip = 0.0f) {
  figures::HeldGear h;
  h.bow = bow;
  h.staff = staff;
  h.draw = draw;
  h.height = height;
  h.grip_offset = grip;
  h.bow_look[0] = {0.6f, 0.4f, 0.2f};
  return h;
}

// The id must be in the list: erasing at the end iterator is undefined. Later bones move down a
// row, so removing 11 puts bone 14 at row 13.
std::vector<std::uint16_t> without(std::vector<std::uint16_t> ids, std::uint16_t id) {
  ids.erase(std::find(ids.begin(), ids.end(), id));
  return ids;
}

// Each case builds its own knight and frame, so no records carry over from one to the next.
TEST(HeldGear, EachItemHangsFromItsHandAsTheTwinPlacesIt) {
  using figures::kBowDrawing, figures::kBowHeld, figures::kBowNone;
  const std::vector<std::uint16_t> all = Knight().ids;
  std::vector<std::uint16_t> reversed = all;
  std::reverse(reversed.begin(), reversed.end());
  // The trailing fields have defaults for a full rig, loaded models and a visible figure, so a
  // case names them only to change one.
  struct Case {
    std::string name;
    figures::HeldGear held;
    Expect expect;
    std::vector<std::uint16_t> ids;
    std::size_t joints = kBones;
    GearSheets sheets = kAllSheets;
    std::uint8_t shadow_only = 0;
  };
  // Bones keep their matrices by row, so a reversed list hangs the bow from row 4 and the staff
  // from row 1. A step that used the id as the row would place both wrongly.
  const std::vector<Case> cases{
      {"a bow at draw 0 holds its string at rest and shows no arrow",
       holding(kBowHeld, 0, 0.0f),
       {true, false, false, false},
       all},
      {"a bow being drawn holds its string at the right hand, an arrow on it",
       holding(kBowDrawing, 0, 0.6f, 1.62f, 0.03f),
       {true, true, true, false},
       all},
      {"a bow being drawn at draw 0: the string at rest, no arrow",
       holding(kBowDrawing, 0, 0.0f),
       {true, false, false, false},
       all},
      {"a held bow with a draw takes the hand's grip but no arrow",
       holding(kBowHeld, 0, 0.4f),
       {true, true, false, false},
       all},
      {"a staff is two parts, the second 0.865 up the first",
       holding(kBowNone, 1, 0.0f, 2.0f, 0.05f),
       {false, false, false, true},
       all},
      {"the bow before the staff", holding(kBowDrawing, 1, 0.8f), {true, true, true, true}, all},
      {"a staff flag other than 1 holds no staff", holding(kBowNone, 2, 0.0f), {}, all},
      {"the hand's row is its place in the list of bone ids",
       holding(kBowDrawing, 1, 0.5f),
       {true, true, true, true},
       reversed},
      {"without the left hand in the rig the bow and its arrow are left out",
       holding(kBowDrawing, 1, 0.5f),
       {false, false, false, true},
       without(all, 11)},
      {"without the right hand the drawn bow's string is at rest and the staff left out",
       holding(kBowDrawing, 1, 0.5f),
       {true, false, true, false},
       without(all, 14)},
      {"a right hand without a matrix: the same", holding(kBowDrawing, 1, 0.5f), {true, false, true, false}, all, 12},
      {"no bow model: the arrow alone",
       holding(kBowDrawing, 0, 0.5f),
       {false, true, true, false},
       all,
       kBones,
       GearSheets{std::nullopt, 101, 102}},
      {"no arrow model: the bow alone",
       holding(kBowDrawing, 0, 0.5f),
       {true, true, false, false},
       all,
       kBones,
       GearSheets{100, std::nullopt, 102}},
      {"no staff model: no staff", holding(kBowNone, 1, 0.0f), {}, all, kBones, GearSheets{100, 101, std::nullopt}},
      {"the own figure in first person: every record for the shadow only",
       holding(kBowDrawing, 1, 0.7f),
       {true, true, true, true},
       all,
       kBones,
       kAllSheets,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Knight k(c.joints);
    k.ids = c.ids;
    FigureFrame frame;
    frame.sheets[kKnightSheet] = k.sheet;
    // The knight takes the first record, so the gear is expected from index 1 on.
    const std::uint32_t figure =
        ov_render::figures::push_figure(frame, kKnightSheet, 1, k.place, k.bones, nullptr, kKey);
    frame.instances[figure].shadow_only = c.shadow_only;
    ov_render::figures::FigureLook look;
    // The look is passed in every case, including those with only a staff, so the step itself has
    // to leave it off the staff and the string.
    look.tints.assign(c.held.bow_look.begin(), c.held.bow_look.end());
    const Holder holder{figure, k.ids, kKey, c.shadow_only};
    const std::size_t pushed = push_held_gear(frame, c.held, holder, c.sheets, &look);

    const std::vector<Record> want = twin(k, c.held, c.sheets, c.expect);
    EXPECT_EQ(pushed, want.size());
    // With a different number of records the loop below could read past the end, so the case is
    // reported and the next one still runs.
    if (frame.instances.size() != 1 + want.size()) {
      ADD_FAILURE() << frame.instances.size() - 1 << " records, " << want.size() << " wanted";
      continue;
    }
    for (std::size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE("record " + std::to_string(i));
      const ov_render::figures::FigureInstance& got = frame.instances[1 + i];
      EXPECT_EQ(got.sheet, want[i].sheet);
      // One record draws one part, so the mask has a single bit: the staff's second part gives 2.
      EXPECT_EQ(got.parts, std::uint64_t{1} << want[i].part);
      // A start of −1 marks a record without bone rows, as the gear is rigid and passes no bones.
      EXPECT_EQ(got.bone_start, -1);
      EXPECT_EQ(got.motion_key, kKey);
      EXPECT_EQ(got.shadow_only, c.shadow_only);
      EXPECT_EQ(got.look_start != ov_render::figures::kNone, want[i].look);
      const D4 m = d4(got.transform);
      double longest = 0.0;
      // The step works in float and the twin in double, so the elements are compared within 2e-5
      // and not for equality.
      for (std::size_t e = 0; e < 16; ++e) EXPECT_NEAR(m[e], want[i].transform[e], 2e-5) << "element " << e;
      for (std::size_t a = 0; a < 3; ++a) {
        longest = std::max(longest, std::hypot(m[a * 4], m[a * 4 + 1], m[a * 4 + 2]));
      }
      // The record's scale should be the length of its longest axis; a staff at height 2.0 has
      // axes of about 1.054.
      EXPECT_NEAR(got.scale, longest, 1e-5);
    }
  }
}

TEST(HeldGear, NothingHeldPushesNothing) {
  Knight k;
  FigureFrame frame;
  frame.sheets[kKnightSheet] = k.sheet;
  ov_render::figures::push_figure(frame, kKnightSheet, 1, k.place, k.bones, nullptr, kKey);
  // The draw of 0.9 shows that a draw without a bow state brings neither bow nor arrow. The null
  // look is never reached by a record.
  EXPECT_EQ(push_held_gear(frame, holding(figures::kBowNone, 0, 0.9f), {0, k.ids, kKey, 0}, kAllSheets, nullptr), 0u);
  EXPECT_EQ(frame.instances.size(), 1u);
  // The palette still has 2 + 3 × 16 = 50 entries, the size that the knight's own push accounts
  // for.
  EXPECT_EQ(frame.palette.size(), 2 + 3 * kBones);
}

}  // namespace
}  // namespace ov_app::figures::held_gear
