/*
 * Turns the draw records of a building into triangles of `BuildingVertex`, appended to the
 * caller's list. `build_part` resolves one record into a `DrawContext` and a flat list of points,
 * three per triangle, in the shape's own space. `emit_triangles` places them in building space,
 * chooses texture coordinates and, where the draw has cuts, sends each triangle through
 * `cut_and_push`; `push_triangle` then applies the building matrix, works out the normal and
 * narrows to float. Meshes skip that path and go through `build_mesh`, as their vertices carry
 * their own texture coordinates and factors. Geometry is worked in double until the vertex is
 * written.
 */
#include "ov_buildings/build.hpp"

#include "ov_base/numeric.hpp"
#include "ov_buildings/internal/vec3.hpp"
#include "ov_buildings/settle.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <variant>

namespace ov_buildings::build {
namespace {

using internal::Affine;
using internal::checked_at;
using internal::cross;
using internal::dot;
using internal::normalize_or_self;
using internal::Vec3;

// The most courses a `Path` is built with; a path asking for more builds none.
constexpr double kMaxCourses = 10000;

Vec3 vec(const Point3& p) { return {p[0], p[1], p[2]}; }
Point3 arr(Vec3 v) { return {v.x, v.y, v.z}; }

Affine affine(const std::array<double, 12>& m) { return Affine{m}; }

std::array<double, 12> widen(const draws::Matrix& m) { return Affine::from_f32(m).m; }

// The order of the corners decides the side: swapping `b` and `c` turns the normal round.
Vec3 unit_normal(Vec3 a, Vec3 b, Vec3 c) { return normalize_or_self(cross(b - a, c - a)); }

// Texture coordinates of local box mapping, from the untransformed corners.
std::array<Uv, 3> local_box_uvs(const std::array<Vec3, 3>& p, const Uv& pair) {
  const Vec3 n = unit_normal(p[0], p[1], p[2]);
  std::array<Uv, 3> uv;
  // Faces looking along x need their own case, because the cross product with the x axis below
  // shrinks to nothing for them. They take z and y as coordinates.
  if (std::fabs(n.x) > 0.9) {
    for (int k = 0; k < 3; ++k) uv[k] = {p[k].z + pair[0], p[k].y + pair[1]};
  } else {
    // For a face looking along +z, `side` is +y, so the coordinates are x and y, each moved by
    // `pair`.
    const Vec3 side = normalize_or_self(cross(n, Vec3{1, 0, 0}));
    for (int k = 0; k < 3; ++k) uv[k] = {p[k].x + pair[0], dot(p[k], side) + pair[1]};
  }
  return uv;
}

// Texture coordinates of world mapping, from the corners in building space.
std::array<Uv, 3> world_uvs(const std::array<Vec3, 3>& p) {
  const Vec3 n = unit_normal(p[0], p[1], p[2]);
  std::array<Uv, 3> uv;
  // Level faces take x and z directly, since the cross product of the vertical with their normal
  // has almost no length to take a direction from.
  if (std::fabs(n.y) > 0.999) {
    for (int k = 0; k < 3; ++k) uv[k] = {p[k].x, p[k].z};
  } else {
    // For a wall facing +z, `t` is +x and `b` is +y. Coordinates come from position alone, so
    // neighbouring triangles in one plane continue each other's texture.
    const Vec3 t = normalize_or_self(cross(Vec3{0, 1, 0}, n));
    const Vec3 b = cross(n, t);
    for (int k = 0; k < 3; ++k) uv[k] = {dot(p[k], t), dot(p[k], b)};
  }
  return uv;
}

// A point of a polygon being cut: texture coordinates and building-space position.
struct CutPoint {
  // Texture coordinates and position are interpolated together, so the texture does not shift
  // where a triangle is cut.
  double u, v, x, y, z;
};

CutPoint lerp(const CutPoint& a, const CutPoint& b, double t) {
  return {a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
          a.z + (b.z - a.z) * t};
}

// Splits `polygon` by a half-plane whose inner side has `distance` >= 0 (a point on the line is inner).
// Crossing points go to both pieces.
template <class Distance>
void split(const std::vector<CutPoint>& polygon, Distance distance, std::vector<CutPoint>& inner,
           std::vector<CutPoint>& outer) {
  // `inner` and `outer` are emptied before `polygon` is read, so neither may be the same vector as
  // `polygon`.
  inner.clear();
  outer.clear();
  const std::size_t n = polygon.size();
  for (std::size_t i = 0; i < n; ++i) {
    const CutPoint& a = polygon[i];
    const CutPoint& b = polygon[(i + 1) % n];
    const double da = distance(a);
    const double db = distance(b);
    const bool a_in = da >= 0;
    (a_in ? inner : outer).push_back(a);
    if (a_in != (db >= 0)) {
      // The two distances lie on different sides, so their difference is not 0: 3 and -1 give 3 /
      // 4 = 0.75 of the way to `b`. A point exactly on the line whose next point is outside gives
      // t = 0, so `inner` then holds it twice.
      const CutPoint crossing = lerp(a, b, da / (da - db));
      inner.push_back(crossing);
      outer.push_back(crossing);
    }
  }
}

// Cuts the holes of the cut list out of one building-space triangle and pushes what remains.
void cut_and_push(const DrawContext& context, const std::array<Corner, 3>& triangle, std::vector<BuildingVertex>& out) {
  // Starts as the one triangle; each cut replaces the list with the pieces that survive it.
  // Splitting by straight lines keeps every piece convex, which the fan at the end relies on.
  std::vector<std::vector<CutPoint>> working(1);
  for (const Corner& c : triangle) {
    working[0].push_back({c.uv[0], c.uv[1], c.position[0], c.position[1], c.position[2]});
  }
  std::vector<std::vector<CutPoint>> next;
  std::vector<CutPoint> inner, outer, rest;
  for (const draws::Cut& cut : context.cuts) {
    const double x0 = cut.x0, x1 = cut.x1, z0 = cut.z0, z1 = cut.z1;
    next.clear();
    for (const std::vector<CutPoint>& polygon : working) {
      rest = polygon;
      // Each step takes off what lies beyond one side of the rectangle, keeps it as surviving
      // surface, and narrows `rest` to the inner part. Because each step works on what the last
      // one left, the pieces do not overlap.
      auto step = [&](auto distance) {
        split(rest, distance, inner, outer);
        // Fewer than three points enclose no surface.
        if (outer.size() >= 3) next.push_back(outer);
        rest.swap(inner);
      };
      step([x0](const CutPoint& p) { return p.x - x0; });
      step([x1](const CutPoint& p) { return x1 - p.x; });
      step([z0](const CutPoint& p) { return p.z - z0; });
      step([z1](const CutPoint& p) { return z1 - p.z; });
      // What is left after four steps lies within the rectangle in x and z; only its height can
      // still save it.
      if (rest.size() >= 3) {
        double sum = 0;
        for (const CutPoint& p : rest) sum += p.y;
        const double mean = sum / static_cast<double>(rest.size());
        // The mean height of the piece decides, with both limits counted as inside: at mean 2 a
        // cut from 0 to 3 removes the piece, and one from 3 to 5 keeps it.
        if (static_cast<double>(cut.y_min) > mean || mean > static_cast<double>(cut.y_max)) next.push_back(rest);
      }
    }
    working.swap(next);
  }
  for (const std::vector<CutPoint>& polygon : working) {
    auto corner_of = [&polygon](std::size_t i) {
      const CutPoint& p = polygon[i];
      return Corner{{p.x, p.y, p.z}, {p.u, p.v}};
    };
    // A fan from point 0: five points give three triangles.
    for (std::size_t i = 2; i < polygon.size(); ++i) {
      push_triangle(context, out, {corner_of(0), corner_of(i - 1), corner_of(i)}, {1, 1, 1});
    }
  }
}

// The triangles of a `Strip`: caps interleaved top and bottom, then the side quads.
std::vector<Point3> strip_triangles(const draws::Strip& strip) {
  std::vector<Point3> top;
  top.reserve(strip.points.size());
  for (const draws::Point& p : strip.points) top.push_back(arr(internal::to_vec3(p)));
  // The outline's normal sets the direction of the thickness: the bottom is the top moved by
  // `width` against it.
  const Vec3 n = vec(settle::newell_normal(top).first);
  std::vector<Point3> bottom;
  bottom.reserve(top.size());
  const double width = strip.width;
  for (const Point3& p : top) bottom.push_back(arr(vec(p) - n * width));

  std::vector<Point3> out;
  const std::size_t count = top.size();
  for (std::size_t k = 1; k + 1 < count; ++k) {
    out.insert(out.end(), {top[0], top[k], top[k + 1]});
    // The last two corners are swapped against the top's order, so the bottom faces the opposite
    // way.
    out.insert(out.end(), {bottom[0], bottom[k + 1], bottom[k]});
  }
  for (std::size_t k = 0; k < count; ++k) {
    // Wrapping round closes the ring with a side from the last point to the first. Four points
    // give four cap and eight side triangles.
    const std::size_t j = (k + 1) % count;
    out.insert(out.end(), {top[k], bottom[k], bottom[j]});
    out.insert(out.end(), {top[k], bottom[j], top[j]});
  }
  return out;
}

// The courses of a `Path`: its triangles and their texture coordinates, three per triangle.
void path_courses(const draws::Path& path, std::vector<Point3>& points, std::vector<Uv>& uvs) {
  // The first two points define the axis that the courses run along.
  if (path.points.size() < 2) return;
  const double h = path.course_height;
  const double lip = path.lip;
  const double vo = path.v_offset;
  const double uo = path.u_offset;

  const Vec3 n = vec(settle::newell_normal(path.points).first);
  // The outline is laid flat in its own plane: the first point is the origin, [0] runs along the
  // first edge and [1] at right angles to it. Courses are counted from that edge, so parts of the
  // outline with a negative [1] are clipped away.
  const Vec3 p0 = vec(path.points[0]);
  const Vec3 e1 = normalize_or_self(vec(path.points[1]) - p0);
  const Vec3 e2 = normalize_or_self(cross(n, e1));
  std::vector<Uv> outline;
  outline.reserve(path.points.size());
  double top = -std::numeric_limits<double>::infinity();
  for (const Point3& point : path.points) {
    const Vec3 d = vec(point) - p0;
    outline.push_back({dot(d, e1), dot(d, e2)});
    top = ov_base::max_num(top, outline.back()[1]);
  }

  // The small subtraction stops rounding from adding a sliver of a course: 4.0000001 gives 4,
  // while 4.2 still gives 5.
  const double courses = std::ceil(top / h - 0.000001);
  // Rejects zero, infinity and NaN, which come from a flat outline or a course height of 0, as
  // well as negative counts from a negative height.
  if (!(std::isnormal(courses) && courses > 0)) return;
  // Only corrupt data asks for more courses than any roof has; building them would exhaust memory.
  if (courses > kMaxCourses) return;
  const auto count = ov_base::saturating_cast<std::uint64_t>(courses);

  auto place = [&](double a, double b, double offset) { return arr(p0 + e1 * a + e2 * b + n * offset); };
  std::vector<Uv> edge;
  for (std::uint64_t i = 0; i < count; ++i) {
    const double lo = static_cast<double>(i) * h;
    // The last course ends at the outline's top: with `h` 1 and `top` 2.5, course 2 covers 2 to
    // 2.5.
    const double hi = ov_base::min_num(lo + h, top);
    const std::vector<Uv> strip = clip_at_line(clip_at_line(outline, lo, true), hi, false);
    if (strip.size() < 3) continue;
    auto add = [&](const Uv& q) {
      // The lift off the plane is the full `lip` at the course's lower edge and falls to 0 one
      // course height up: with `h` 2 and `lip` 0.1 it is 0.05 halfway. Dividing by `h` keeps the
      // slope the same in a shortened last course.
      const double f = (1.0 - (q[1] - lo) / h) * lip;
      points.push_back(place(q[0], q[1], f));
      // `uo` is a distance, but `vo` counts in courses: 0.5 with `h` 2 moves the texture by 1.
      uvs.push_back({q[0] + uo, q[1] + vo * h});
    };
    for (std::size_t k = 2; k < strip.size(); ++k) {
      add(strip[0]);
      add(strip[k - 1]);
      add(strip[k]);
    }

    edge.clear();
    for (const Uv& q : strip) {
      // Collects the points on the course's lower edge. Clipping writes the level itself into
      // crossing points, and the tolerance also takes in outline corners that miss it by rounding.
      if (std::fabs(q[1] - lo) <= 0.000001) edge.push_back(q);
    }
    if (edge.size() < 2) continue;
    // Sorting along the edge puts its two ends at the front and back; the points between them are
    // not used.
    std::stable_sort(edge.begin(), edge.end(),
                     [](const Uv& l, const Uv& r) { return ov_base::TotalLess{}(l[0], r[0]); });
    const Uv& first = edge.front();
    const Uv& last = edge.back();
    const Point3 inner_first = place(first[0], first[1], 0);
    const Point3 inner_last = place(last[0], last[1], 0);
    const Point3 outer_first = place(first[0], first[1], lip);
    const Point3 outer_last = place(last[0], last[1], lip);
    const Uv uv_outer_first{first[0] + uo, lo + vo * h};
    const Uv uv_outer_last{last[0] + uo, lo + vo * h};
    // The inner corners take a v 0.02 below the outer ones, a fixed step that does not depend on
    // `lip`.
    const Uv uv_inner_first{uv_outer_first[0], uv_outer_first[1] - 0.02};
    const Uv uv_inner_last{uv_outer_last[0], uv_outer_last[1] - 0.02};
    // The front face from the plane up to the lip. Points and texture coordinates are matched by
    // index, so both lists must keep this same order.
    points.insert(points.end(), {inner_first, inner_last, outer_last, inner_first, outer_last, outer_first});
    uvs.insert(uvs.end(),
               {uv_inner_first, uv_inner_last, uv_outer_last, uv_inner_first, uv_outer_last, uv_outer_first});
  }
}

void build_mesh(const draws::Mesh& mesh, const Affine& building, std::uint32_t frame,
                std::vector<BuildingVertex>& out) {
  // Vertices left over after the last full triangle are ignored.
  const std::size_t triangles = mesh.vertices.size() / 3;
  for (std::size_t t = 0; t < triangles; ++t) {
    const draws::KitVertex* v = &mesh.vertices[3 * t];
    // The building matrix alone is applied, so mesh vertices are taken to be in building space
    // already.
    const Vec3 p[3] = {building.apply(internal::to_vec3(v[0].position)),
                       building.apply(internal::to_vec3(v[1].position)),
                       building.apply(internal::to_vec3(v[2].position))};
    const std::array<float, 3> normal = internal::to_f32(unit_normal(p[0], p[1], p[2]));
    // The list of codes may be shorter than the mesh; triangles past its end get 0.
    const std::uint8_t code = t < mesh.triangle_codes.size() ? mesh.triangle_codes[t] : 0;
    for (int k = 0; k < 3; ++k) {
      out.push_back({{v[k].a, v[k].b}, internal::to_f32(p[k]), normal, v[k].factors, v[k].level, frame, code});
    }
  }
}

}  // namespace

std::vector<Point3> unit_box_triangles() {
  static constexpr double kCorners[8][3] = {{-0.5, -0.5, -0.5}, {0.5, -0.5, -0.5}, {0.5, 0.5, -0.5}, {-0.5, 0.5, -0.5},
                                            {-0.5, -0.5, 0.5},  {0.5, -0.5, 0.5},  {0.5, 0.5, 0.5},  {-0.5, 0.5, 0.5}};
  // Each face lists its corners so that the normal points out of the box.
  static constexpr int kFaces[6][4] = {{4, 5, 6, 7}, {1, 0, 3, 2}, {5, 1, 2, 6},
                                       {0, 4, 7, 3}, {7, 6, 2, 3}, {0, 1, 5, 4}};
  std::vector<Point3> out;
  out.reserve(36);
  auto add = [&out](int corner) { out.push_back({kCorners[corner][0], kCorners[corner][1], kCorners[corner][2]}); };
  for (const auto& f : kFaces) {
    add(f[0]), add(f[1]), add(f[2]);
    // Both triangles of a face share the diagonal from its first corner to its third, giving 36
    // points for the box.
    add(f[0]), add(f[2]), add(f[3]);
  }
  return out;
}

std::vector<Uv> clip_at_line(std::span<const Uv> polygon, double level, bool keep_above) {
  std::vector<Uv> out;
  const std::size_t n = polygon.size();
  // Clipping a convex polygon at one line adds at most two points.
  out.reserve(n + 2);
  for (std::size_t i = 0; i < n; ++i) {
    const Uv& a = polygon[i];
    const Uv& b = polygon[(i + 1) % n];
    // Flipping the sign lets the same test keep either side; a point on the line is kept in both
    // cases.
    const double da = keep_above ? a[1] - level : level - a[1];
    const double db = keep_above ? b[1] - level : level - b[1];
    if (da >= 0) out.push_back(a);
    // The second coordinate is set to `level` rather than interpolated, so `path_courses` can find
    // these points again without rounding error.
    if ((da >= 0) != (db >= 0)) out.push_back({a[0] + (b[0] - a[0]) * (da / (da - db)), level});
  }
  return out;
}

void push_triangle(const DrawContext& context, std::vector<BuildingVertex>& out, const std::array<Corner, 3>& corners,
                   const std::array<double, 3>& weights) {
  const Affine building = affine(context.building);
  Vec3 p[3];
  for (int k = 0; k < 3; ++k) p[k] = building.apply(vec(corners[k].position));
  // The normal is taken after the building matrix and shared by the three corners, which gives
  // flat shading.
  const std::array<float, 3> normal = internal::to_f32(unit_normal(p[0], p[1], p[2]));
  for (int k = 0; k < 3; ++k) {
    // A weight scales all three factors of its corner: 0.8 with weight 0.5 gives 0.4.
    const double w = weights[k];
    out.push_back({{static_cast<float>(corners[k].uv[0]), static_cast<float>(corners[k].uv[1])},
                   internal::to_f32(p[k]),
                   normal,
                   {static_cast<float>(static_cast<double>(context.factors[0]) * w),
                    static_cast<float>(static_cast<double>(context.factors[1]) * w),
                    static_cast<float>(static_cast<double>(context.factors[2]) * w)},
                   context.level,
                   context.frame,
                   context.surface});
  }
}

void emit_triangles(std::span<const Point3> points, const DrawContext& context, std::vector<BuildingVertex>& out) {
  const Affine shape = affine(context.shape);
  const std::size_t triangles = points.size() / 3;
  for (std::size_t t = 0; t < triangles; ++t) {
    const std::array<Vec3, 3> local = {vec(points[3 * t]), vec(points[3 * t + 1]), vec(points[3 * t + 2])};
    const std::array<Vec3, 3> placed = {shape.apply(local[0]), shape.apply(local[1]), shape.apply(local[2])};
    std::array<Uv, 3> uv;
    // Coordinates supplied with the points win over both mappings and must number one per point.
    if (context.uvs) {
      for (std::size_t k = 0; k < 3; ++k) uv[k] = checked_at(*context.uvs, 3 * t + k);
    } else if (context.mapping == Mapping::LocalBox) {
      // Local mapping reads the corners before the shape matrix and world mapping reads them after
      // it, so only the second changes when the shape is moved.
      uv = local_box_uvs(local, context.pair);
    } else {
      uv = world_uvs(placed);
    }
    const std::array<Corner, 3> corners = {Corner{arr(placed[0]), uv[0]}, Corner{arr(placed[1]), uv[1]},
                                           Corner{arr(placed[2]), uv[2]}};
    if (!context.cuts.empty()) {
      // Cuts are given in building space, so they wait until the corners are placed, and texture
      // coordinates must exist by then to be interpolated at the cut edges.
      cut_and_push(context, corners, out);
      continue;
    }
    std::array<double, 3> weights{1, 1, 1};
    if (context.shades) {
      for (std::size_t k = 0; k < 3; ++k) weights[k] = checked_at(*context.shades, 3 * t + k);
    }
    push_triangle(context, out, corners, weights);
  }
}

void build_part(const draws::KitDraws& list, const draws::KitDraw& draw, std::span<const Point3> unit_box,
                std::optional<std::span<const Point3>> override, std::vector<BuildingVertex>& out) {
  DrawContext context;
  context.building = widen(checked_at(list.frames, draw.frame));
  // `cut_set` counts from 1, with 0 for no cuts: 1 picks `cut_sets[0]`.
  if (draw.cut_set != 0) context.cuts = checked_at(list.cut_sets, draw.cut_set - 1);
  context.factors = draw.factors;
  context.level = draw.level;
  context.frame = draw.frame;
  context.surface = draw.surface;

  // `points` is a view, often into `geometry`, so `geometry` lives outside the visitor and is
  // filled before the view is taken; growing it afterwards could leave the view dangling.
  std::vector<Point3> geometry;
  std::span<const Point3> points;
  std::visit(
      [&](const auto& shape) {
        using S = std::decay_t<decltype(shape)>;
        if constexpr (!std::is_same_v<S, draws::Mesh>) {
          context.shape = widen(checked_at(list.transforms, shape.transform));
        }
        if constexpr (std::is_same_v<S, draws::Template>) {
          if (shape.pair) {
            context.mapping = Mapping::LocalBox;
            context.pair = {static_cast<double>((*shape.pair)[0]), static_cast<double>((*shape.pair)[1])};
          }
          // The first source present wins: the override, then an indexed template, then a box,
          // then the plain unit box.
          if (override) {
            points = *override;
          } else if (shape.template_index) {
            for (const draws::Point& p : checked_at(list.templates, *shape.template_index)) {
              geometry.push_back(arr(internal::to_vec3(p)));
            }
            points = geometry;
          } else if (shape.box) {
            const draws::Box& b = *shape.box;
            geometry.reserve(unit_box.size());
            for (const Point3& p : unit_box) {
              // The first three numbers of the box are its size and the last three its centre: a
              // corner at 0.5 with size 4 and centre 10 lands at 12.
              geometry.push_back({p[0] * static_cast<double>(b[0]) + static_cast<double>(b[3]),
                                  p[1] * static_cast<double>(b[1]) + static_cast<double>(b[4]),
                                  p[2] * static_cast<double>(b[2]) + static_cast<double>(b[5])});
            }
            points = geometry;
          } else {
            points = unit_box;
          }
        } else if constexpr (std::is_same_v<S, draws::Strip>) {
          geometry = strip_triangles(shape);
          points = geometry;
        } else if constexpr (std::is_same_v<S, draws::Quad>) {
          Point3 c[4];
          for (int k = 0; k < 4; ++k) c[k] = arr(internal::to_vec3(shape.corners[k]));
          // The second six indices are the same two triangles turned round, used when `flag` is
          // set so that the quad has a face on both sides.
          const int order[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
          const int count = shape.flag ? 12 : 6;
          geometry.reserve(static_cast<std::size_t>(count));
          for (int k = 0; k < count; ++k) geometry.push_back(c[order[k]]);
          points = geometry;
        } else if constexpr (std::is_same_v<S, draws::Slab>) {
          Point3 c[4];
          for (int k = 0; k < 4; ++k) c[k] = arr(internal::to_vec3(shape.corners[k]));
          for (const int k : {0, 1, 2, 0, 2, 3}) geometry.push_back(c[k]);
          const double a = shape.a, b = shape.b;
          // One shade per emitted point, in the order 0, 1, 2, 0, 2, 3: corners 0 and 1 get `a`,
          // corners 2 and 3 get `b`.
          context.shades = std::vector<double>{a, a, b, a, b, b};
          points = geometry;
        } else if constexpr (std::is_same_v<S, draws::Path>) {
          std::vector<Uv> uvs;
          path_courses(shape, geometry, uvs);
          // `path_courses` adds one coordinate per point, which is the match `emit_triangles`
          // needs when it reads them by index.
          context.uvs = std::move(uvs);
          points = geometry;
        }
      },
      draw.shape);

  // The visitor leaves `points` empty for a mesh, which is built here instead with the building
  // matrix and the frame number.
  if (const auto* mesh = std::get_if<draws::Mesh>(&draw.shape)) {
    build_mesh(*mesh, affine(context.building), draw.frame, out);
    return;
  }
  emit_triangles(points, context, out);
}

}  // namespace ov_buildings::build
