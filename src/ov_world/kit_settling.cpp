#include "ov_world/kit_settling.hpp"

#include "ov_base/numeric.hpp"
#include "ov_buildings/settle.hpp"
#include "ov_buildings/settle_warp.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace ov_world::kit_settling {

using chunk_data::Placement;
namespace settle = ov_buildings::settle;

namespace {

// Longest piece that is never cut, the straightness tolerance of its settled middle, and the length of the
// pieces it is cut into.
constexpr double kSplitLength = 1.6;
constexpr double kStraightness = 0.02;
constexpr double kPieceLength = 1.5;
constexpr double kMaxPieces = 12;

using Vec3f = std::array<float, 3>;
using Vec3d = std::array<double, 3>;

// v' = 2 (u · v) u + (w² − u · u) v + 2 w (u × v), with u = (x, y, z), in single precision.
Vec3f rotate(const std::array<float, 4>& q, const Vec3f& v) {
  const float ux = q[0], uy = q[1], uz = q[2], w = q[3];
  const float uv = ux * v[0] + uy * v[1] + uz * v[2];
  const float uu = ux * ux + uy * uy + uz * uz;
  const float s = w * w - uu;
  const Vec3f cross = {uy * v[2] - uz * v[1], uz * v[0] - ux * v[2], ux * v[1] - uy * v[0]};
  return {2 * uv * ux + s * v[0] + 2 * w * cross[0], 2 * uv * uy + s * v[1] + 2 * w * cross[1],
          2 * uv * uz + s * v[2] + 2 * w * cross[2]};
}

double length(const Vec3d& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

Vec3d widen(const Vec3f& v) { return {v[0], v[1], v[2]}; }

void take(Placement& p, const settle::InstanceTransform& t) {
  p.rotation = t.rotation;
  p.position = t.position;
  p.scale = t.scale;
}

settle::InstanceTransform warp(const settle::BuildingSettle& b, const Placement& p, const Vec3f& start,
                               const Vec3f& scale, std::uint8_t family) {
  return settle::warp_instance(b, start, p.rotation, scale, static_cast<settle::WarpMode>(family));
}

// `find_settle` over one settlement, which first compares the point with the furthest end of the buildings'
// x ranges: `find_settle` walks every range to find a point past them all in none, and most placements of a
// chunk lie past the buildings.
class Finder {
 public:
  explicit Finder(const settle::SettleSet& set) : set_(set) {
    for (const settle::SettleInterval& interval : set.intervals) reach_ = ov_base::max_num(reach_, interval.end);
  }

  const settle::BuildingSettle* find(const Vec3f& point) const {
    // Also false for a NaN x, which no range takes either.
    if (!(static_cast<double>(point[0]) <= reach_)) return nullptr;
    return settle::find_settle(set_, point);
  }

 private:
  const settle::SettleSet& set_;  // borrowed for the finder's life
  // The largest end of the ranges; a NaN end, which takes no point, is left out.
  double reach_ = -std::numeric_limits<double>::infinity();
};

// Moves a placement of an inside with the building at its position, as a plain model.
void settle_plain(const Finder& finder, Placement& p) {
  const settle::BuildingSettle* b = finder.find(p.position);
  if (b != nullptr) take(p, warp(*b, p, p.position, p.scale, 2));
}

}  // namespace

std::uint8_t kit_family(std::string_view name) {
  if (name == "town/kit#v0" || name == "town/kit#v1") return 1;
  if (name == "town/kit#v4" || name == "town/kit#v9" || name == "town/kit#v10") return 0;
  return 2;
}

void settle_kit_pieces(chunk_data::ChunkData& data) {
  if (data.kit_draws == nullptr) return;
  const settle::SettleSet set = settle::plan_settling(*data.kit_draws);
  // Buildings without a record take no part; with none at all nothing moves.
  if (std::none_of(set.records.begin(), set.records.end(), [](const auto& r) { return r.has_value(); })) return;

  const Finder finder(set);
  std::vector<std::uint8_t> families;
  families.reserve(data.model_names.size());
  for (const std::string& name : data.model_names) families.push_back(kit_family(name));

  const std::size_t before = data.placements.size();
  for (std::size_t k = 0; k < before; ++k) {
    Placement& p = data.placements[k];
    const std::uint8_t f = p.model < families.size() ? families[p.model] : 2;
    // A plain model is found by its position; a kit piece by its middle, half its x axis along.
    Vec3f reference = p.position;
    if (f != 2) {
      const Vec3f half = rotate(p.rotation, {0.5f * p.scale[0], 0, 0});
      reference = {p.position[0] + half[0], p.position[1] + half[1], p.position[2] + half[2]};
    }
    const settle::BuildingSettle* b = finder.find(reference);
    if (b == nullptr) continue;

    const Vec3f extent = rotate(p.rotation, {p.scale[0], 0, 0});
    const Vec3d extent_d = widen(extent);
    const Vec3d position_d = widen(p.position);
    const double extent_length = length(extent_d);
    int pieces = 1;
    float piece_scale_x = p.scale[0];
    if (f != 2 && extent_length > kSplitLength) {
      auto at = [&](double t) {
        return settle::warp_point(
            *b, {position_d[0] + extent_d[0] * t, position_d[1] + extent_d[1] * t, position_d[2] + extent_d[2] * t});
      };
      const Vec3d mid = at(0.5);
      const Vec3d start = at(0.0);
      const Vec3d end = at(1.0);
      const Vec3d off = {mid[0] - (start[0] + end[0]) / 2, mid[1] - (start[1] + end[1]) / 2,
                         mid[2] - (start[2] + end[2]) / 2};
      if (length(off) > kStraightness) {
        pieces = static_cast<int>(std::min(std::ceil(extent_length / kPieceLength), kMaxPieces));
        piece_scale_x = p.scale[0] / static_cast<float>(pieces);
      }
    }
    const Vec3f scale = {piece_scale_x, p.scale[1], p.scale[2]};
    const Placement original = p;
    for (int n = 0; n < pieces; ++n) {
      const auto k_f = static_cast<float>(n);
      const auto n_f = static_cast<float>(pieces);
      const Vec3f start = {original.position[0] + extent[0] * k_f / n_f, original.position[1] + extent[1] * k_f / n_f,
                           original.position[2] + extent[2] * k_f / n_f};
      const settle::InstanceTransform transform = warp(*b, original, start, scale, f);
      if (n == 0) {
        take(data.placements[k], transform);
      } else {
        Placement piece = original;
        take(piece, transform);
        data.placements.push_back(piece);  // may move the list; `p` is not used after this
      }
    }
  }

  for (chunk_data::Inside& inside : data.insides) {
    for (Placement& p : inside.placements) settle_plain(finder, p);
    for (chunk_data::InsideGroup& group : inside.groups) {
      const settle::BuildingSettle* b = finder.find(group.point);
      if (b != nullptr) {
        const Vec3d moved = settle::warp_point(*b, widen(group.point));
        group.point = {static_cast<float>(moved[0]), static_cast<float>(moved[1]), static_cast<float>(moved[2])};
      }
      for (Placement& p : group.placements) settle_plain(finder, p);
    }
  }
}

}  // namespace ov_world::kit_settling
