/*
 * Hangs a bow, an arrow and a staff from the hand bones of a figure already pushed this frame, and
 * appends them to the same frame as rigid records. push_held_gear picks the items, hand_frame
 * finds a hand's world matrix, item_place sets the item in it, and one Appender pushes the records
 * and counts them. The holder's figure must be in the frame first, because its bones are read from
 * there. The hand matrices are copied out by value, so appending records does not disturb them.
 */
#include "ov_app/present/figures/held_gear.hpp"

#include "ov_anim/quadruped_math.hpp"
#include "ov_anim/viewmodel.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace ov_app::figures::held_gear {

namespace {

using ov_render::figures::Columns;

// The two held items' turns about x: the bow's −90°, the staff's −0.6 rad.
constexpr ov_anim::Quat kBowTurn{-0.70710677f, 0.0f, 0.0f, 0.70710677f};
// Both turns are quaternions (x, y, z, w) of the half angle: sin(−0.3) = −0.29552 and cos(0.3) =
// 0.95534 for the staff.
constexpr ov_anim::Quat kStaffTurn{-0.29552022f, 0.0f, 0.0f, 0.9553365f};
// The arrow's nock sits this far beside the string (along the bow's x) from where the string is held.
constexpr float kArrowSide = 0.03f;

// The item's place from its hand's world frame: hand × translation (0, o − g, −0.02 s) × turn × scale k.
ov_anim::Mat4 item_place(const ov_anim::Mat4& hand, float o, float g, float s, ov_anim::Quat turn, float k) {
  // The scale k acts on the model before the translation, so the offset stays in the hand's own
  // units and is not multiplied by k.
  return ov_anim::multiply(hand, ov_anim::rotation_scale_translation(turn, k, {0.0f, o - g, -0.02f * s}));
}

// Keeps references to the frame and the holder, so both must outlive it.
class Appender {
 public:
  Appender(ov_render::figures::FigureFrame& frame, const Holder& holder) : frame_(frame), holder_(holder) {}

  // The part number becomes one bit of the part mask, so part 5 gives 32. Masking with 63 keeps
  // the shift inside the 64 bits, as a larger shift would be undefined.
  void add(std::uint32_t sheet, std::uint8_t part, const ov_anim::Mat4& place,
           const ov_render::figures::FigureLook* look) {
    const std::uint32_t index = ov_render::figures::push_figure(frame_, sheet, std::uint64_t{1} << (part & 63u),
                                                                columns_of(place), {}, look, holder_.key);
    // push_figure takes no shadow-only argument, so the byte is set on the record afterwards
    // through its index.
    frame_.instances[index].shadow_only = holder_.shadow_only;
    ++count_;
  }
  std::size_t count() const { return count_; }

 private:
  ov_render::figures::FigureFrame& frame_;
  const Holder& holder_;
  std::size_t count_ = 0;
};

void push_bow(const ov_render::figures::FigureFrame& frame, const figures::HeldGear& held, const Holder& holder,
              const GearSheets& sheets, const ov_render::figures::FigureLook* bow_look, Appender& out) {
  // A height of 1.8 gives s = 1; a height of 1.62 gives about 0.949 and so a bow scale of about
  // 1.233.
  const float s = std::sqrt(held.height / 1.8f);
  const float g = held.grip_offset;
  const std::optional<ov_anim::Mat4> hand = hand_frame(frame, holder, kBowHand);
  if (!hand) return;
  const ov_anim::Mat4 m = item_place(*hand, -0.02f * s, g, s, kBowTurn, 1.3f * s);
  ov_anim::Vec3 grip = kRestGrip;
  // The right hand's grip goes out to world space and back through the inverse of m, which also
  // divides out the bow's scale. Without a right hand the string stays at its rest point, though
  // the draw still bends the bow.
  if (held.draw > 0.0f) {
    if (const std::optional<ov_anim::Mat4> right = hand_frame(frame, holder, kStaffHand)) {
      grip =
          ov_anim::transform_point(ov_anim::quadruped::inverse(m), ov_anim::transform_point(*right, {0.0f, -g, 0.0f}));
    }
  }
  if (sheets.bow) {
    ov_anim::viewmodel::Bow bow{};
    ov_anim::viewmodel::matrices(bow, held.draw, grip);
    for (std::size_t p = 0; p < bow.size(); ++p) {
      const auto part = static_cast<std::uint8_t>(p);
      out.add(*sheets.bow, part, ov_anim::multiply(m, bow[p]), part == kStringPart ? nullptr : bow_look);
    }
  }
  // The arrow depends on its own sheet and not on the bow's, so it can be drawn alone. Writing the
  // test as a negated comparison also turns away a draw that is not a number.
  if (held.bow != figures::kBowDrawing || !(held.draw > 0.0f) || !sheets.arrow) return;
  // The bow's x and z turned by θ about its y, the origin at the grip.
  const float theta = ov_anim::quadruped::atan2_f32(kArrowSide, grip.z);
  const float c = ov_anim::cos_f32(theta), sn = ov_anim::sin_f32(theta);
  // Both new axes are computed from m, because arrow's x has already been overwritten when its z
  // is set. The y axis and the scale carry over unchanged.
  ov_anim::Mat4 arrow = m;
  for (std::size_t r = 0; r < 3; ++r) {
    arrow[r] = m[r] * c - m[8 + r] * sn;
    arrow[8 + r] = m[r] * sn + m[8 + r] * c;
  }
  const ov_anim::Vec3 at = ov_anim::transform_point(m, grip);
  arrow[12] = at.x, arrow[13] = at.y, arrow[14] = at.z;
  out.add(*sheets.arrow, 0, arrow, bow_look);
}

void push_staff(const ov_render::figures::FigureFrame& frame, const figures::HeldGear& held, const Holder& holder,
                const GearSheets& sheets, Appender& out) {
  if (!sheets.staff) return;
  const float s = std::sqrt(held.height / 1.8f);
  const std::optional<ov_anim::Mat4> hand = hand_frame(frame, holder, kStaffHand);
  if (!hand) return;
  const ov_anim::Mat4 m = item_place(*hand, -0.01f * s, held.grip_offset, s, kStaffTurn, s);
  out.add(*sheets.staff, 0, m, nullptr);
  ov_anim::Mat4 top = m;
  // Column y of m has length s, so the offset scales with the staff: at height 2.0, s is about
  // 1.054 and the second part sits about 0.912 up.
  for (std::size_t r = 0; r < 3; ++r) top[12 + r] += kStaffTop * m[4 + r];
  out.add(*sheets.staff, 1, top, nullptr);
}

}  // namespace

// Elements 12 to 14, the translation, land in the first three rows of column 3.
ov_render::figures::Columns columns_of(const ov_anim::Mat4& m) {
  Columns c{};
  for (std::size_t col = 0; col < 4; ++col) {
    for (std::size_t row = 0; row < 4; ++row) c[col][row] = m[col * 4 + row];
  }
  return c;
}

ov_anim::Mat4 mat_of(const Columns& c) {
  ov_anim::Mat4 m{};
  for (std::size_t col = 0; col < 4; ++col) {
    for (std::size_t row = 0; row < 4; ++row) m[col * 4 + row] = c[col][row];
  }
  return m;
}

std::optional<ov_anim::Mat4> hand_frame(const ov_render::figures::FigureFrame& frame, const Holder& holder,
                                        std::uint16_t bone) {
  const auto found = std::find(holder.bone_ids.begin(), holder.bone_ids.end(), bone);
  if (found == holder.bone_ids.end()) return std::nullopt;
  // The row is the bone's position in the list and not its id: in a list running from 15 down to
  // 0, bone 11 is row 4.
  const auto row = static_cast<std::uint32_t>(found - holder.bone_ids.begin());
  const std::optional<Columns> world = ov_render::figures::bone_matrix(frame, holder.figure, row);
  if (!world) return std::nullopt;
  return mat_of(*world);
}

std::size_t push_held_gear(ov_render::figures::FigureFrame& frame, const figures::HeldGear& held, const Holder& holder,
                           const GearSheets& sheets, const ov_render::figures::FigureLook* bow_look) {
  Appender out(frame, holder);
  // A nonzero bow state brings the bow, but the staff needs exactly 1. The bow goes first, which
  // fixes the order of the records.
  if (held.bow != figures::kBowNone) push_bow(frame, held, holder, sheets, bow_look, out);
  if (held.staff == 1) push_staff(frame, held, holder, sheets, out);
  return out.count();
}

}  // namespace ov_app::figures::held_gear
