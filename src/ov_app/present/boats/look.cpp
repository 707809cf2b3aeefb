/*
 * Turns a boat's view into drawing data along two separate paths. For placing, `boat_frame` builds
 * the hull's axes and position, `oar_turns` picks the angles, and `oar_places` combines both into
 * one transform per oar. For the water mask, `hull_mask_shape` picks a mesh, measures half-widths
 * where its edges cross a horizontal plane, and joins them into triangles in the hull's own frame.
 * No state is kept between calls, so results depend on the arguments alone.
 */
#include "ov_app/present/boats/look.hpp"

#include "ov_anim/math.hpp"
#include "ov_anim/rowing.hpp"
#include "ov_sim/view/pose.hpp"

#include <cmath>
#include <numbers>

namespace ov_app::boats {

namespace {

using ov_render::figures::Columns;
using ov_render::figures::Row;

std::array<float, 3> f32(const ov_sim::view::Point3& p) {
  return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

// `local` (a direction in the hull's frame) in the frame's space.
std::array<float, 3> carried(const BoatFrame& f, ov_anim::Vec3 local) {
  // Sums the frame's axes weighted by `local`, leaving the position out. The pivot offset can
  // therefore pass through here too, and `oar_columns` adds the position once.
  return {local.x * f.x[0] + local.y * f.y[0] + local.z * f.z[0], local.x * f.x[1] + local.y * f.y[1] + local.z * f.z[1],
          local.x * f.x[2] + local.y * f.y[2] + local.z * f.z[2]};
}

Columns oar_columns(const BoatFrame& f, ov_anim::Quat turn, float side) {
  const std::array<float, 3> ax = carried(f, ov_anim::rotate(turn, {1.0f, 0.0f, 0.0f}));
  const std::array<float, 3> ay = carried(f, ov_anim::rotate(turn, {0.0f, 1.0f, 0.0f}));
  const std::array<float, 3> az = carried(f, ov_anim::rotate(turn, {0.0f, 0.0f, 1.0f}));
  const std::array<float, 3> pivot = carried(f, {side * kOarPivot[0], kOarPivot[1], kOarPivot[2]});
  return {Row{ax[0], ax[1], ax[2], 0.0f}, Row{ay[0], ay[1], ay[2], 0.0f}, Row{az[0], az[1], az[2], 0.0f},
          Row{f.position[0] + pivot[0], f.position[1] + pivot[1], f.position[2] + pivot[2], 1.0f}};
}

}  // namespace

Columns BoatFrame::columns() const {
  return {Row{x[0], x[1], x[2], 0.0f}, Row{y[0], y[1], y[2], 0.0f}, Row{z[0], z[1], z[2], 0.0f},
          Row{position[0], position[1], position[2], 1.0f}};
}

BoatFrame boat_frame(const ov_sim::view::BoatView& boat, const std::array<double, 3>& origin) {
  // The boat's own turn, the one every point on a boat is placed by: its axes are the turned unit vectors.
  const ov_sim::view::Pose turn{{0.0, 0.0, 0.0}, boat.heading, boat.pitch, boat.roll};
  BoatFrame frame;
  frame.x = f32(ov_sim::view::posed_point(turn, {1.0, 0.0, 0.0}));
  frame.y = f32(ov_sim::view::posed_point(turn, {0.0, 1.0, 0.0}));
  frame.z = f32(ov_sim::view::posed_point(turn, {0.0, 0.0, 1.0}));
  // Subtract in double before narrowing: a float near 1,000,000 steps by 0.0625, so narrowing
  // first would make distant boats jitter.
  frame.position = {static_cast<float>(boat.pos[0] - origin[0]), static_cast<float>(boat.pos[1] - origin[1]),
                    static_cast<float>(boat.pos[2] - origin[2])};
  return frame;
}

std::uint32_t boat_variant(std::uint32_t id) { return id % 3u; }
std::uint32_t hull_seed(std::uint32_t id) { return id * 0x9e3779b1u; }
std::uint32_t oar_seed(std::uint32_t id) { return hull_seed(id) + 1u; }

bool rowed(const ov_sim::view::BoatView& boat) { return boat.seats[0] != 0 && boat.oars_idle == 0; }

std::array<OarTurn, 2> oar_turns(const ov_sim::view::BoatView& boat) {
  if (!rowed(boat)) return {kRestingOars[0], kRestingOars[1]};
  const ov_anim::rowing::Oars o = ov_anim::rowing::update(static_cast<float>(boat.phase));
  // Sweep and dip change sign between the oars while feather does not, because the second oar's
  // model is turned half round in `oar_places`.
  return {OarTurn{-o.sweep, -o.dip, o.feather}, OarTurn{o.sweep, o.dip, o.feather}};
}

std::array<Columns, 2> oar_places(const BoatFrame& frame, const std::array<OarTurn, 2>& turns) {
  const ov_anim::Vec3 kX{1.0f, 0.0f, 0.0f}, kY{0.0f, 1.0f, 0.0f}, kZ{0.0f, 0.0f, 1.0f};
  const OarTurn& a = turns[0];
  const OarTurn& b = turns[1];
  // The rightmost factor acts first: the oar rolls about its own length, then tilts about z, then
  // swings about y. Reordering the factors changes the pose.
  const ov_anim::Quat first = ov_anim::quat_from_axis_angle(kY, a.a) * ov_anim::quat_from_axis_angle(kZ, a.b) *
                              ov_anim::quat_from_axis_angle(kX, a.c);
  // The same oar model faces the other side after a half turn about y.
  const ov_anim::Quat second = ov_anim::quat_from_axis_angle(kY, b.a) * ov_anim::quat_from_axis_angle(kZ, b.b) *
                               ov_anim::quat_from_axis_angle(kY, std::numbers::pi_v<float>) *
                               ov_anim::quat_from_axis_angle(kX, b.c);
  return {oar_columns(frame, first, 1.0f), oar_columns(frame, second, -1.0f)};
}

// Walks the three edges of each triangle and keeps the largest |x| per bin. An edge shared by two
// triangles is measured twice, which a maximum absorbs. Taking |x| merges both sides, so the mask
// comes out symmetrical about x = 0.
MaskProfile mask_profile(const ov_assets::model::ModelMesh& mesh) {
  MaskProfile bins{};
  const std::vector<ov_assets::model::Vec3>& v = mesh.positions;
  const std::size_t triangles = mesh.indices.size() / 3;
  for (std::size_t t = 0; t < triangles; ++t) {
    const std::uint32_t corner[3] = {mesh.indices[3 * t], mesh.indices[3 * t + 1], mesh.indices[3 * t + 2]};
    if (corner[0] >= v.size() || corner[1] >= v.size() || corner[2] >= v.size()) continue;
    for (int e = 0; e < 3; ++e) {
      const ov_assets::model::Vec3& p = v[corner[e]];
      const ov_assets::model::Vec3& q = v[corner[(e + 1) % 3]];
      // Equal heights would divide by zero below. A positive product means both ends lie on the
      // same side of the plane; a zero product, one end on the plane, still counts as a crossing.
      if (p[1] == q[1] || (p[1] - kMaskHeight) * (q[1] - kMaskHeight) > 0.0f) continue;
      // `s` is the fraction of the way from p to q: heights 0 and 0.32 give 0.5. A crossing at z =
      // 0 then lands in bin (0 + 2) × 16 = 32.
      const float s = (kMaskHeight - p[1]) / (q[1] - p[1]);
      const float z = p[2] + s * (q[2] - p[2]);
      const float at = std::floor((z - kMaskStart) * kBinsPerMetre);
      // Tested as a float first: a crossing far outside would not fit the integer.
      if (!(at >= 0.0f && at < static_cast<float>(kMaskBins))) continue;
      const auto bin = static_cast<std::size_t>(at);
      const float half = std::fabs(p[0] + s * (q[0] - p[0]));
      bins[bin] = bins[bin] ? std::max(*bins[bin], half) : half;
    }
  }
  return bins;
}

std::vector<std::array<float, 3>> mask_quads(const MaskProfile& profile) {
  std::vector<std::array<float, 3>> out;
  std::optional<std::size_t> first, last;
  for (std::size_t b = 0; b < kMaskBins; ++b) {
    if (!profile[b]) continue;
    if (!first) first = b;
    last = b;
  }
  if (!first) return out;
  std::array<float, kMaskBins> w{};
  std::size_t before = *first;
  for (std::size_t b = *first; b <= *last; ++b) {
    if (profile[b]) {
      w[b] = *profile[b];
      before = b;
      continue;
    }
    // With bin 10 at 0.5 and bin 13 at 0.8, bin 11 gets 0.5 + 0.3 / 3 = 0.6, then bin 12, starting
    // from 11, gets 0.6 + 0.2 / 2 = 0.7.
    std::size_t after = b + 1;
    while (!profile[after]) ++after;  // `last` is filled, so the walk ends there at the latest
    const float t = static_cast<float>(b - before) / static_cast<float>(after - before);
    w[b] = w[before] + (*profile[after] - w[before]) * t;
    before = b;  // the bin filled a moment ago is the nearest one before the next
  }
  // Stops one short of `last` because each quad reads bin b + 1; a single filled bin therefore
  // yields no quads.
  for (std::size_t b = *first; b < *last; ++b) {
    const float w0 = w[b] - kMaskInset, w1 = w[b + 1] - kMaskInset;
    if (!(w0 > 0.0f && w1 > 0.0f)) continue;
    // Quads run between bin centres, hence the halves: bin 11 sits at 11.5 / 16 − 2 = −1.28125.
    const float z0 = (static_cast<float>(b) + 0.5f) / kBinsPerMetre + kMaskStart;
    const float z1 = (static_cast<float>(b) + 1.5f) / kBinsPerMetre + kMaskStart;
    const float y = kMaskHeight;
    // Two triangles sharing the diagonal from (−w0, z0) to (w1, z1).
    out.insert(out.end(), {{-w0, y, z0}, {w0, y, z0}, {w1, y, z1}, {-w0, y, z0}, {w1, y, z1}, {-w1, y, z1}});
  }
  return out;
}

// The result points into `hull.meshes`, so it holds only while that vector lives unchanged.
const ov_assets::model::ModelMesh* mask_mesh(const ov_assets::model::Model& hull) {
  for (const ov_assets::model::ModelMesh& mesh : hull.meshes) {
    if (mesh.name == "v0_lod0") return &mesh;
  }
  if (!hull.parts.empty() && !hull.parts.front().empty() && hull.parts.front().front() < hull.meshes.size()) {
    return &hull.meshes[hull.parts.front().front()];
  }
  return nullptr;
}

std::vector<std::array<float, 3>> hull_mask_shape(const ov_assets::model::Model& hull) {
  const ov_assets::model::ModelMesh* mesh = mask_mesh(hull);
  if (mesh == nullptr) return {};
  return mask_quads(mask_profile(*mesh));
}

}  // namespace ov_app::boats
