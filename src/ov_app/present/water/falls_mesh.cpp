/*
 * Builds the waterfalls' geometry and hands it, with the wind, to the water step. sync_falls fills
 * a record each call and adds a mesh only when the loaded list has not yet been built for the
 * current origin move count. falls_mesh then appends each fall through add_fall, which places
 * points with Frame and joins them with quad. Near pieces come before far ones within a fall, and
 * the constants in the header must match what add_fall emits.
 */
#include "ov_app/present/water/falls_mesh.hpp"

#include "ov_app/frame/time.hpp"
#include "ov_app/frame/sync_scratch.hpp"
#include "ov_app/present/water/falls.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/region_map_set.hpp"
#include "ov_world/sky.hpp"
#include "ov_world/wind_gusts.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ov_app::falls {
namespace {

using ov_render::falls::FallVertex;

// Ground axes of one fall: D is its direction and L is D turned a quarter, (-direction_z,
// direction_x). It holds references, so the fall and the origin must outlive it.
struct Frame {
  const ov_world::Fall& f;
  const std::array<double, 3>& origin;
  ov_render::Vec4 mid;

  // The vertex at ground point P + a D + b L and height y, its level w.
  FallVertex at(double a, double b, double y, float level) const {
    const double x = f.x + a * f.direction_x - b * f.direction_z;
    const double z = f.z + a * f.direction_z + b * f.direction_x;
    FallVertex v;
    // The origin is subtracted in double and only the small difference becomes a float, which
    // keeps precision far from the world's zero.
    v.pos = {static_cast<float>(x - origin[0]), static_cast<float>(y - origin[1]), static_cast<float>(z - origin[2]),
             level};
    v.mid = mid;
    return v;
  }
  // The offset b L on the ground as (x, 0, z).
  ov_render::Vec4 across(double b) const {
    return {static_cast<float>(-b * f.direction_z), 0.0f, static_cast<float>(b * f.direction_x), 0.0f};
  }
};

ov_render::Vec4 v4(double a, double b, double c, double d) {
  return {static_cast<float>(a), static_cast<float>(b), static_cast<float>(c), static_cast<float>(d)};
}

// Two triangles between a row and the next, where `down` is the vertices per row. With a = 0 and
// down = 7 they are 0, 7, 1 and 1, 7, 8, each shifted by base.
void quad(std::vector<std::uint32_t>& out, std::uint32_t a, std::uint32_t down, std::uint32_t base) {
  for (const std::uint32_t i : {a, a + down, a + 1, a + 1, a + down, a + down + 1}) out.push_back(base + i);
}

void add_fall(FallsMesh& mesh, const ov_world::Fall& f, const std::array<double, 3>& origin) {
  const Frame fr{f, origin, v4(f.x - origin[0], (f.top + f.bottom) / 2.0 - origin[1], f.z - origin[2], 0.0)};
  const double h = f.top - f.bottom;
  const double wt = 0.78 * f.width;
  const double wb = f.width * (1.05 + 0.012 * h);
  // For h = 20 and width 4: wt = 3.12, wb = 5.16 and the throw is about 5.22. The max keeps a fall
  // whose top lies below its bottom from giving the root of a negative number.
  const double throw_ = 0.9 * std::sqrt(std::max(h, 0.0)) + 1.2;
  const auto row_width = [&](double t) { return wt + t * (wb - wt); };

  // Near: the sheet.
  auto base = static_cast<std::uint32_t>(mesh.vertices.size());
  for (int k = 0; k <= 16; ++k) {
    const double t = k / 16.0;
    const double w = row_width(t);
    // The drop grows with t squared while the reach grows with t, which makes the parabola. At t =
    // 1 the sheet ends 0.2 below the bottom, hiding its lower edge there when that level is
    // covered.
    const double fall = t * t * (h + 0.4);
    for (int c = 0; c <= 6; ++c) {
      const double s = -1.0 + 2.0 * c / 6.0;
      // The 1 - s * s term bows the sheet outward: nothing at the edges, up to 0.5 in the middle
      // of the last row.
      FallVertex v = fr.at(throw_ * t + 0.4 + t * 0.5 * (1.0 - s * s), 0.5 * w * s, f.top + 0.2 - fall, 0.0f);
      v.fall = v4(40.0 + 0.5 * w * s, fall, s, 0.0);
      mesh.vertices.push_back(v);
    }
  }
  for (std::uint32_t r = 0; r < 16; ++r) {
    for (std::uint32_t c = 0; c < 6; ++c) quad(mesh.indices, 7 * r + c, 7, base);
  }
  // Near: the billows.
  const double billow = std::min(3.0 + 0.3 * h, 18.0);
  for (int m = 0; m < 3; ++m) {
    const auto ring = static_cast<std::uint32_t>(mesh.vertices.size());
    // Each further ring stands 0.28 wb downstream of the last and is wider: 0.7, 0.85, then 1.0
    // times wb.
    const double dm = throw_ + 0.5 + 0.28 * m * wb;
    const double wm = wb * (0.7 + 0.15 * m);
    for (int q = 0; q <= 4; ++q) {
      const double e = 0.25 * q * billow;
      for (int c = 0; c <= 4; ++c) {
        const double s = -1.0 + c / 2.0;
        FallVertex v = fr.at(dm + 0.25 * e, 0.5 * wm * s, f.bottom + 0.3 + e, 0.0f);
        // The 7.3 * m offset gives the rings different first coordinates where they would
        // otherwise overlap.
        v.fall = v4(40.0 + 0.5 * wm * s + 7.3 * m, e, billow, 1.0);
        v.wide = v4(s, 0.0, 0.0, 0.0);
        mesh.vertices.push_back(v);
      }
    }
    for (std::uint32_t q = 0; q < 4; ++q) {
      for (std::uint32_t c = 0; c < 4; ++c) quad(mesh.indices, 5 * q + c, 5, ring);
    }
  }
  // Far: the ribbon, then the puff.
  base = static_cast<std::uint32_t>(mesh.vertices.size());
  for (int k = 0; k <= 8; ++k) {
    const double t = k / 8.0;
    const double w = row_width(t);
    // Linear in t, unlike the sheet, so the ribbon is straight; its first and last rows still meet
    // the sheet's side edges.
    const double drop = t * (h + 0.4);
    for (const double side : {-0.5, 0.5}) {
      FallVertex v = fr.at(throw_ * t + 0.4, side * w, f.top + 0.2 - drop, 1.0f);
      v.fall = v4(t, drop, side, 2.0);
      // Holds the vertex's sideways offset, so pos minus wide gives the point on the centre line.
      v.wide = fr.across(side * w);
      mesh.vertices.push_back(v);
    }
  }
  for (std::uint32_t r = 0; r < 8; ++r) quad(mesh.indices, 2 * r, 2, base);
  const double wp = 1.6 * wb;
  const double low = f.bottom - 1.0;
  const double high = f.bottom - 1.0 + 4.0 + 0.12 * h;
  // Each row is the height, then the values for fall's first and third parts. For h = 20 the puff
  // reaches from 1 below the bottom to 5.4 above it.
  const std::array<std::array<double, 3>, 4> puff{{{low, 1.0, -0.75}, {low, 1.0, 0.75}, {high, 2.0, -1.0}, {high, 2.0, 1.0}}};
  for (std::size_t k = 0; k < puff.size(); ++k) {
    const double b = (k % 2 == 0 ? -0.5 : 0.5) * wp;
    FallVertex v = fr.at(throw_ + 2.0, b, puff[k][0], 1.0f);
    v.fall = v4(puff[k][1], h, puff[k][2], 2.0);
    v.wide = fr.across(b);
    mesh.vertices.push_back(v);
  }
  // The ribbon's 9 rows of two take 0 to 17, so the puff starts at 18.
  quad(mesh.indices, 18, 2, base);
}

}  // namespace

FallsMesh falls_mesh(std::span<const ov_world::Fall> falls, const std::array<double, 3>& origin) {
  FallsMesh mesh;
  mesh.vertices.reserve(falls.size() * (kNearVertices + kFarVertices));
  mesh.indices.reserve(falls.size() * (kNearIndices + kFarIndices));
  for (const ov_world::Fall& f : falls) add_fall(mesh, f, origin);
  return mesh;
}

void sync_falls(ov_ecs::World& play_world, ov_render::water::HandOver& water) {
  const ov_world::origin::RenderOrigin& origin = play_world.resource<ov_world::origin::RenderOrigin>();
  const double time = play_world.resource<game::Clock>().seconds;
  const ov_world::sky::Weather* weather = play_world.get_resource<ov_world::sky::Weather>();
  const ov_world::regions::RegionMap* regions = play_world.resource<ov_world::regions::RegionMapSet>().map();
  const std::optional<ov_world::WorldPos> focus = sync_scratch::focus_position(play_world);
  // Without a focus position the gusts are taken at the render origin, so the wind is still
  // defined.
  const double x = focus ? focus->x : origin.origin[0];
  const double z = focus ? focus->z : origin.origin[2];
  const ov_world::wind::Gusts gusts = ov_world::wind::gusts_at(
      regions != nullptr ? regions->seed : 0, time, x, z, weather != nullptr ? static_cast<double>(weather->storm) : 0.0);
  ov_render::falls::FallsRecord record;
  record.wind = {gusts.direction[0], gusts.direction[1], gusts.steady, 0.0f};
  record.far = {1.0f, 0.0025f, 1.6f, 420.0f};

  Falls& falls = play_world.resource_mut<Falls>();
  // An unset `built` equals no move count, so the first loaded list is built even if the origin
  // never moved. A list replaced later waits for the next move.
  if (!falls.loaded || falls.built == origin.moves) [[likely]] {
    water.falls = std::move(record);
    return;
  }
  // The mesh made for the origin; a steady frame runs only the check above.
  FallsMesh mesh = falls_mesh(falls.falls(), origin.origin);
  // Set for an empty list too: it tells a new mesh without vertices, which clears the old one,
  // from a frame that brings no mesh.
  record.mesh_built = true;
  record.vertices = std::move(mesh.vertices);
  record.indices = std::move(mesh.indices);
  water.falls = std::move(record);
  falls.built = origin.moves;
}

}  // namespace ov_app::falls
