// This file defines how one boat looks, as pure functions of its view: the hull's frame (a rotation from
// heading, pitch and roll, and its place relative to the render origin), which of the hull model's three
// variants it shows and its seeds, where its two oars pivot and how they turn (rowed at the stroke time, or
// shipped at rest), and the hull mask shape: a flat outline of the hull's inside 0.16 m above its origin,
// measured from the hull mesh in 64 bins along its length, that the renderer draws into the depth ahead of
// the water so that the water never shows inside a hull.
//
//   const BoatFrame frame = boat_frame(view, origin);
//   const std::array<OarTurn, 2> turns = oar_turns(view);   // the two oars' (a, b, c)
//   const std::array<Columns, 2> oars = oar_places(frame, turns);
//
// The boats presenter (boats.hpp) draws hulls and oars from these; everything here allocates only what it
// returns.
#pragma once

#include "ov_assets/model/model.hpp"
#include "ov_render/face/figures.hpp"
#include "ov_sim/view/client_view.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ov_app::boats {

// The hull's axes and place: X to the boat's side, Y up, Z to the bow, each turned by the boat's pose, and its
// centre relative to the render origin. As figure columns (x, y, z axis, then translation with w = 1).
struct BoatFrame {
  std::array<float, 3> x{}, y{}, z{}, position{};
  ov_render::figures::Columns columns() const;
};

// The frame of `boat` drawn about `origin`: R = R_y(heading + π) · R_x(−pitch) · R_z(roll), computed in 64-bit
// and stored in 32; position = boat position − origin.
BoatFrame boat_frame(const ov_sim::view::BoatView& boat, const std::array<double, 3>& origin);

// The hull and oar variant a boat shows: id mod 3, so ids 0, 3, 6, 9 ... look alike.
std::uint32_t boat_variant(std::uint32_t id);
// The hull's seed, id × 0x9e3779b1 (wrapping); both oars take one more.
std::uint32_t hull_seed(std::uint32_t id);
std::uint32_t oar_seed(std::uint32_t id);

// One oar's turn: R_y(a) · R_z(b) · R_x(c) about its pivot (the second oar adds a half turn about y before c).
struct OarTurn {
  float a = 0.0f, b = 0.0f, c = 0.0f;
  friend bool operator==(const OarTurn&, const OarTurn&) = default;
};

// The stroke time the oars are shown at when nobody rows.
inline constexpr float kIdleStroke = 2.4f;
// Shipped oars, first and second.
inline constexpr OarTurn kRestingOars[2] = {{-1.45f, 0.05f, 1.5f}, {1.45f, -0.05f, 1.5f}};

// Whether the boat is rowed: somebody at the oars and the oars not shipped.
bool rowed(const ov_sim::view::BoatView& boat);

// The two oars' turns: from the stroke's oar angles (o0, o1, o2) at the boat's stroke time, (−o0, −o1, o2) and
// (o0, o1, o2), while rowed; the resting turns otherwise, whatever the stroke time.
std::array<OarTurn, 2> oar_turns(const ov_sim::view::BoatView& boat);

// The oars' pivots in the hull's frame: (±0.6472, 0.4298, −0.22), first on +X.
inline constexpr std::array<float, 3> kOarPivot{0.6472f, 0.4298f, -0.22f};

// The oars' transforms: each pivot carried by the frame, each orientation the frame's rotation times its turn.
std::array<ov_render::figures::Columns, 2> oar_places(const BoatFrame& frame, const std::array<OarTurn, 2>& turns);

// The hull mask: its plane above the hull's origin, its bins and the wall allowance taken off each side.
inline constexpr float kMaskHeight = 0.16f;
inline constexpr std::size_t kMaskBins = 64;
inline constexpr float kMaskStart = -2.0f;    // z of bin 0's start, metres
inline constexpr float kBinsPerMetre = 16.0f;
inline constexpr float kMaskInset = 0.035f;   // metres of hull wall inside each measured half-width

// The hull's half-width at the mask plane per bin: the widest crossing of a triangle edge through y = 0.16
// whose z falls in the bin (bin b covers z in [−2 + b/16, −2 + (b + 1)/16)); none where no edge crosses.
// Triangles naming a vertex past the mesh's positions are passed over.
using MaskProfile = std::array<std::optional<float>, kMaskBins>;
MaskProfile mask_profile(const ov_assets::model::ModelMesh& mesh);

// The profile's quads, six vertices each at y = 0.16: empty bins between the first and last filled one
// take the straight line between their filled neighbours; a bin pair makes a quad only when both its
// half-widths less 0.035 are positive. Empty without a filled bin.
std::vector<std::array<float, 3>> mask_quads(const MaskProfile& profile);

// The mesh the mask is measured on: the first mesh named "v0_lod0", else the first mesh of the first part;
// none when neither exists.
const ov_assets::model::ModelMesh* mask_mesh(const ov_assets::model::Model& hull);

// The whole shape of a hull model (empty when it has no usable mesh).
std::vector<std::array<float, 3>> hull_mask_shape(const ov_assets::model::Model& hull);

}  // namespace ov_app::boats
