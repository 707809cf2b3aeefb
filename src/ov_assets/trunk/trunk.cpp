/*
 * Traces a tree's trunk through a model's triangles as a stack of circles, each with a centre in x
 * and z and a radius. parse_model_file loads the model and passes it to model_trunks, which takes
 * one mesh per variant to mesh_trunk, where the swaying triangles are dropped. slice_triangles
 * then cuts the rest at rising heights, and candidates_at turns each cut into loops with a centre
 * and a mean radius. Every slice is chosen by its nearness to the one below, so slices have to be
 * taken bottom up.
 */
#include "ov_assets/trunk/trunk.hpp"

#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>

namespace ov_assets::trunk {
namespace {

using Key = std::array<std::int32_t, 6>;

struct KeyHash {
  // Goes through uint32 so that a negative coordinate changes only the low 32 bits before the
  // multiply. The shift brings high bits back down, since a multiply carries only upward.
  std::size_t operator()(const Key& key) const noexcept {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (const std::int32_t v : key) {
      h ^= static_cast<std::uint32_t>(v);
      h *= 0x100000001B3ull;
      h ^= h >> 29;
    }
    return static_cast<std::size_t>(h);
  }
};

using Milli = std::array<std::int32_t, 3>;

// Rounding lets vertices that are split for normals or colours, or differ by a hair, count as one:
// 0.1001 and 0.1004 both give 100. Huge coordinates saturate instead of overflowing.
Milli millimetres(const model::Vec3& p) {
  return {ov_base::saturating_cast<std::int32_t>(ov_base::round_half_away(p[0] * 1000.0f)),
          ov_base::saturating_cast<std::int32_t>(ov_base::round_half_away(p[1] * 1000.0f)),
          ov_base::saturating_cast<std::int32_t>(ov_base::round_half_away(p[2] * 1000.0f))};
}

// An edge's key: both ends in millimetres, the smaller end first.
Key edge_key(const model::Vec3& a, const model::Vec3& b) {
  Milli ka = millimetres(a);
  Milli kb = millimetres(b);
  // Neighbouring triangles usually walk their shared edge in opposite directions; sorting the ends
  // gives both the same key.
  if (kb < ka) std::swap(ka, kb);
  return {ka[0], ka[1], ka[2], kb[0], kb[1], kb[2]};
}

struct Point {
  double x = 0.0;
  double z = 0.0;
};

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Union-find lookup: a root is its own parent, and each step points an id at its grandparent,
// which shortens later walks.
std::uint32_t find_root(std::vector<std::uint32_t>& parent, std::uint32_t id) {
  while (parent[id] != id) {
    parent[id] = parent[parent[id]];
    id = parent[id];
  }
  return id;
}

struct Segment {
  std::uint32_t id = 0;  // the first crossing's point id
  Point mid;
  double length = 0.0;
};

struct Component {
  double sum_x = 0.0;
  double sum_z = 0.0;
  double total = 0.0;
  std::vector<std::pair<Point, double>> segments;  // (midpoint, length)
};

struct Candidate {
  Point centre;
  double radius = 0.0;
};

// The candidate cross-sections of the triangles at height `h`, in the order of their loops' root ids.
std::vector<Candidate> candidates_at(float h, std::span<const model::Vec3> positions,
                                     std::span<const std::array<std::uint32_t, 3>> triangles) {
  std::unordered_map<Key, std::uint32_t, KeyHash> ids;
  std::vector<std::uint32_t> parent;
  std::vector<Segment> segments;
  for (const auto& triangle : triangles) {
    std::uint32_t crossing_ids[2] = {0, 0};
    Point crossing_points[2];
    int crossings = 0;
    for (int e = 0; e < 3 && crossings < 2; ++e) {
      const model::Vec3& a = positions[triangle[e]];
      const model::Vec3& b = positions[triangle[(e + 1) % 3]];
      // A vertex exactly at h counts as below, so a triangle is crossed on two edges or none, even
      // when the cut passes through a corner. It also keeps the divisor of t from being zero.
      if ((h < a[1]) == (h < b[1])) continue;
      // A new id equals its index in parent and starts as its own root, so ids and parent must
      // grow together.
      const auto [it, added] = ids.try_emplace(edge_key(a, b), static_cast<std::uint32_t>(parent.size()));
      if (added) parent.push_back(it->second);
      const double t = (static_cast<double>(h) - a[1]) / (static_cast<double>(b[1]) - a[1]);
      crossing_ids[crossings] = it->second;
      crossing_points[crossings] = {a[0] + (static_cast<double>(b[0]) - a[0]) * t,
                                    a[2] + (static_cast<double>(b[2]) - a[2]) * t};
      ++crossings;
    }
    if (crossings != 2) continue;
    const std::uint32_t root_p = find_root(parent, crossing_ids[0]);
    const std::uint32_t root_q = find_root(parent, crossing_ids[1]);
    if (root_p != root_q) parent[root_p] = root_q;
    const Point p = crossing_points[0];
    const Point q = crossing_points[1];
    // One id is enough, as both crossings now share a root. Roots can still merge later, so loops
    // are gathered only after the last triangle.
    segments.push_back({crossing_ids[0], {(p.x + q.x) / 2.0, (p.z + q.z) / 2.0}, distance(p, q)});
  }
  std::map<std::uint32_t, Component> components;
  for (const Segment& segment : segments) {
    Component& c = components[find_root(parent, segment.id)];
    c.sum_x += segment.mid.x * segment.length;
    c.sum_z += segment.mid.z * segment.length;
    c.total += segment.length;
    c.segments.emplace_back(segment.mid, segment.length);
  }
  std::vector<Candidate> candidates;
  for (const auto& [root, c] : components) {
    // Drops scraps of one or two segments and loops under 0.1 mm, which also keeps the divisions
    // below from dividing by zero.
    if (c.segments.size() <= 2 || !(c.total >= 0.0001)) continue;
    const Point centre{c.sum_x / c.total, c.sum_z / c.total};
    double spread = 0.0;
    // The radius is the length-weighted mean distance of midpoints from the centre: four segments
    // forming a 2 m square give 1 m.
    for (const auto& [mid, length] : c.segments) spread += distance(mid, centre) * length;
    candidates.push_back({centre, spread / c.total});
  }
  return candidates;
}

}  // namespace

TrunkOutline slice_triangles(std::span<const model::Vec3> positions,
                             std::span<const std::array<std::uint32_t, 3>> triangles) {
  TrunkOutline outline;
  Point c;                      // the previous centre
  std::optional<double> r;      // the previous radius
  Point drift;                  // how the centre moves per metre, smoothed
  float h = kFirstHeight;
  while (outline.size() < kMostSlices) {
    const std::vector<Candidate> candidates = candidates_at(h, positions, triangles);
    if (candidates.empty()) break;
    // Consecutive slices are taken as 0.25 m apart here and in the factor 4 below, so both must
    // change along with kSliceStep.
    const Point predicted{c.x + 0.25 * drift.x, c.z + 0.25 * drift.z};
    // The first slice has no radius yet and looks within 1 m of the model's origin. After a radius
    // of 0.3 the search reaches 0.47 m from the predicted centre, and a candidate needs a radius
    // of at least 0.105 and a centre within 0.225 m of the last.
    const double search = r ? 0.9 * *r + 0.2 : 1.0;
    const Candidate* best = nullptr;
    for (const Candidate& candidate : candidates) {
      if (!(distance(candidate.centre, predicted) <= search)) continue;
      if (r && !(candidate.radius >= 0.35 * *r && distance(candidate.centre, c) <= std::max(0.4 * *r, 0.225))) {
        continue;
      }
      // The widest candidate wins; on a tie, the later root id.
      if (best == nullptr || candidate.radius >= best->radius) best = &candidate;
    }
    if (best == nullptr) break;
    if (r) {
      // Half old drift, half new: a first shift of 0.1 m in x is 0.4 per metre, so drift becomes
      // 0.2 and the next centre is expected 0.05 m further on.
      drift = {0.5 * drift.x + 0.5 * (4.0 * (best->centre.x - c.x)),
               0.5 * drift.z + 0.5 * (4.0 * (best->centre.z - c.z))};
    }
    outline.push_back({static_cast<float>(best->centre.x), static_cast<float>(best->centre.z),
                       static_cast<float>(best->radius)});
    c = best->centre;
    r = best->radius;
    h += kSliceStep;
  }
  return outline;
}

// Returns null without one wind weight per vertex, or when the outline has fewer than kLeastSlices
// slices.
std::shared_ptr<const TrunkOutline> mesh_trunk(const model::ModelMesh& mesh) {
  const model::VertexAttribute* wind = mesh.attribute("_WIND");
  if (wind == nullptr || wind->components != 1 || wind->values.size() != mesh.positions.size()) return nullptr;
  std::vector<std::array<std::uint32_t, 3>> rigid;
  for (std::size_t k = 0; k + 3 <= mesh.indices.size(); k += 3) {
    const std::array<std::uint32_t, 3> triangle{mesh.indices[k], mesh.indices[k + 1], mesh.indices[k + 2]};
    const bool all_rigid = std::all_of(triangle.begin(), triangle.end(), [&](std::uint32_t v) {
      // The bound covers positions too, since both arrays have the same size. One swaying corner
      // is enough to exclude a triangle.
      return v < wind->values.size() && wind->values[v] < kRigidWeight;
    });
    if (all_rigid) rigid.push_back(triangle);
  }
  TrunkOutline outline = slice_triangles(mesh.positions, rigid);
  if (outline.size() < kLeastSlices) return nullptr;
  return std::make_shared<const TrunkOutline>(std::move(outline));
}

// Gives an empty list when no mesh has wind weights; otherwise entry v belongs to variant v, null
// where no trunk was found. Only the first mesh of a variant's part is examined.
std::vector<std::shared_ptr<const TrunkOutline>> model_trunks(const model::Model& model) {
  const bool any_wind = std::any_of(model.meshes.begin(), model.meshes.end(),
                                    [](const model::ModelMesh& mesh) { return mesh.attribute("_WIND") != nullptr; });
  if (!any_wind) return {};
  std::vector<std::shared_ptr<const TrunkOutline>> trunks;
  for (std::uint64_t v = 0; v < model.variant_count && v < model.parts.size(); ++v) {
    const auto& part = model.parts[v];
    trunks.push_back(part.empty() || part.front() >= model.meshes.size() ? nullptr
                                                                          : mesh_trunk(model.meshes[part.front()]));
  }
  return trunks;
}

std::expected<ParsedModel, std::string> parse_model_file(std::span<const std::uint8_t> bytes) {
  auto model = model::load_model(bytes);
  if (!model) return std::unexpected(std::move(model.error()));
  ParsedModel parsed{std::move(*model), {}};
  // Reads parsed.model because the loaded model has already been moved into it.
  parsed.trunks = model_trunks(parsed.model);
  return parsed;
}

}  // namespace ov_assets::trunk
