/*
 * Checks with GoogleTest the triangles that build_part makes from one kit draw at a time, and the
 * helpers unit_box_triangles and clip_at_line. Most tests wrap a shape with draw_of, run it with a
 * small KitDraws through the local build helper, and compare the vertices by count, position,
 * normal, uv, colour or summed area. The result is a flat list with three vertices to a triangle,
 * so six vertices mean one quad. A draw refers to its KitDraws by index, so a test fills the
 * frames, transforms, templates or cut sets it needs before it builds.
 */
#include "ov_buildings/build.hpp"

#include "ov_buildings/sample/kit_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

namespace ov_buildings::build {
namespace {

using draws::KitDraw;
using draws::KitDraws;
using sample::translation;

// Holds a single frame and a single transform, so 0 is the one valid index for both. The frame
// moves nothing, which leaves the expected positions to the transform and the shape.
KitDraws one_building(draws::Matrix transform = translation(0, 0, 0)) {
  KitDraws list;
  list.frames = {translation(0, 0, 0)};
  list.transforms = {transform};
  return list;
}

// Factors of 1 leave a vertex colour showing just the shading or colour that the shape itself
// brings.
KitDraw draw_of(draws::KitShape shape, std::uint8_t surface = 0) {
  KitDraw draw;
  draw.factors = {1, 1, 1};
  draw.surface = surface;
  draw.shape = std::move(shape);
  return draw;
}

// Starts from an empty vector on each call, so the returned size is the vertex count of this draw
// alone.
std::vector<BuildingVertex> build(const KitDraws& list, const KitDraw& draw) {
  const std::vector<Point3> box = unit_box_triangles();
  std::vector<BuildingVertex> out;
  build_part(list, draw, box, std::nullopt, out);
  return out;
}

// Adds half the length of each triangle's edge cross product. The length has no sign, so faces
// turned opposite ways add up instead of cancelling: a unit cube gives 12 × 0.5 = 6.
double area_of(const std::vector<BuildingVertex>& v) {
  double sum = 0;
  for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
    double e1[3], e2[3];
    for (int k = 0; k < 3; ++k) {
      e1[k] = v[i + 1].position[k] - v[i].position[k];
      e2[k] = v[i + 2].position[k] - v[i].position[k];
    }
    const double c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    sum += 0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  }
  return sum;
}

TEST(UnitBox, HasTwelveOutwardTriangles) {
  const std::vector<Point3> box = unit_box_triangles();
  ASSERT_EQ(box.size(), 36u);
  for (std::size_t t = 0; t < 12; ++t) {
    const Point3& a = box[3 * t];
    const Point3& b = box[3 * t + 1];
    const Point3& c = box[3 * t + 2];
    const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    // The box is centred on the origin, so an outward normal points the same way as the corner
    // sum, which is three times the centroid. Leaving out the division does not change the sign,
    // and a triangle without area gives 0 and fails as well.
    const double centroid_dot = n[0] * (a[0] + b[0] + c[0]) + n[1] * (a[1] + b[1] + c[1]) + n[2] * (a[2] + b[2] + c[2]);
    EXPECT_GT(centroid_dot, 0.0) << t;
  }
}

TEST(BuildPart, ATemplateWithoutGeometryIsTheUnitCube) {
  // The shape's transform shifts x by 5 and the frame shifts y by 10, so a cube centred on (5, 10,
  // 0) shows that both were applied.
  KitDraws list = one_building(translation(5, 0, 0));
  list.frames = {translation(0, 10, 0)};
  const auto cube = build(list, draw_of(draws::Template{}));
  ASSERT_EQ(cube.size(), 36u);
  for (const BuildingVertex& v : cube) {
    EXPECT_EQ(std::fabs(v.position[0] - 5), 0.5f);
    EXPECT_EQ(std::fabs(v.position[1] - 10), 0.5f);
    EXPECT_EQ(std::fabs(v.position[2]), 0.5f);
    const float len = std::sqrt(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2]);
    EXPECT_FLOAT_EQ(len, 1);
  }
  EXPECT_DOUBLE_EQ(area_of(cube), 6.0);

  // The box lists its three sizes and then its centre. Size 2 around x 5 spans 4 to 6, size 1
  // around y 10 + 0.5 spans 10 to 11, and size 0.5 around z 0 spans -0.25 to 0.25.
  const auto box =
      build(list, draw_of(draws::Template{std::nullopt, draws::Box{2, 1, 0.5f, 0, 0.5f, 0}, std::nullopt, 0}));
  ASSERT_EQ(box.size(), 36u);
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  for (const BuildingVertex& v : box) {
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], v.position[k]);
      hi[k] = std::max(hi[k], v.position[k]);
    }
  }
  EXPECT_EQ(lo[0], 4.0f);
  EXPECT_EQ(hi[0], 6.0f);
  EXPECT_EQ(lo[1], 10.0f);
  EXPECT_EQ(hi[1], 11.0f);
  EXPECT_EQ(lo[2], -0.25f);
  EXPECT_EQ(hi[2], 0.25f);
}

TEST(BuildPart, CopiesTheDrawFieldsToEveryVertex) {
  KitDraws list = one_building();
  // The second frame makes index 1 valid. Its vertices must carry the index itself.
  list.frames.push_back(translation(1, 2, 3));
  KitDraw draw = draw_of(draws::Template{}, 13);
  draw.frame = 1;
  draw.factors = {0.5f, 2, 1};
  draw.level = -1.5f;
  for (const BuildingVertex& v : build(list, draw)) {
    EXPECT_EQ(v.frame, 1u);
    EXPECT_EQ(v.surface, 13);
    EXPECT_EQ(v.level, -1.5f);
    EXPECT_EQ(v.colour, (std::array<float, 3>{0.5f, 2, 1}));
  }
}

TEST(BuildPart, ATwoSidedQuadAddsTheBackFaces) {
  const KitDraws list = one_building();
  // The corners run anticlockwise seen from +z, which makes +z the front side.
  const std::array<draws::Point, 4> corners = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
  EXPECT_EQ(build(list, draw_of(draws::Quad{0, corners, false})).size(), 6u);
  const auto both = build(list, draw_of(draws::Quad{0, corners, true}));
  ASSERT_EQ(both.size(), 12u);
  // The front's two triangles come first and the back's two follow with the normal reversed.
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(both[i].normal, (std::array<float, 3>{0, 0, 1})) << i;
  for (std::size_t i = 6; i < 12; ++i) EXPECT_EQ(both[i].normal, (std::array<float, 3>{0, 0, -1})) << i;
}

TEST(BuildPart, SlabsShadeTheirCornersUnlessCut) {
  KitDraws list = one_building();
  // The last two numbers shade the corners: 0.5 goes to c0 and c1, 1 goes to c2 and c3.
  const draws::Slab slab{0, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}, 0.5f, 1};
  const auto shaded = build(list, draw_of(slab));
  ASSERT_EQ(shaded.size(), 6u);
  const float expected[6] = {0.5f, 0.5f, 1, 0.5f, 1, 1};  // (c0, c1, c2), (c0, c2, c3)
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(shaded[i].colour, (std::array<float, 3>{expected[i], expected[i], expected[i]})) << i;

  list.cut_sets = {{draws::Cut{5, 5, 6, 6, 0, 1}}};  // a hole elsewhere: nothing is cut away
  KitDraw cut = draw_of(slab);
  // Cut sets are counted from one in a draw, with 0 for none, so 1 names cut_sets[0].
  cut.cut_set = 1;
  const auto plain = build(list, cut);
  ASSERT_FALSE(plain.empty());
  // Once a cut set is named the corner shades drop out, even though its hole misses the slab, and
  // the draw's own factors remain.
  for (const BuildingVertex& v : plain) EXPECT_EQ(v.colour, (std::array<float, 3>{1, 1, 1}));
  EXPECT_DOUBLE_EQ(area_of(plain), 1.0);
}

TEST(BuildPart, MapsTextureCoordinatesByTheFaceOrientation) {
  struct Case {
    std::string_view name;
    std::array<draws::Point, 4> corners;
    int u_axis;  // 0 x, 2 z, -3 for minus z
    int v_axis;
  };
  const Case cases[] = {
      {"wall facing +z", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}, 0, 1},
      {"wall facing +x", {{{0, 0, 1}, {0, 0, 0}, {0, 1, 0}, {0, 1, 1}}}, -3, 1},
      {"floor facing up", {{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}}, 0, 2},
  };
  // Three different offsets make a swapped axis show. The expected uv is the position after this
  // transform.
  const KitDraws list = one_building(translation(0.25f, 0.5f, 0.75f));
  for (const Case& c : cases) {
    for (const BuildingVertex& v : build(list, draw_of(draws::Quad{0, c.corners, false}))) {
      // Turns the case's axis code into a coordinate, where -3 stands for z negated, the direction
      // u runs on a wall facing +x.
      auto axis = [&v](int a) { return a == -3 ? -v.position[2] : v.position[a]; };
      EXPECT_FLOAT_EQ(v.uv[0], axis(c.u_axis)) << c.name;
      EXPECT_FLOAT_EQ(v.uv[1], axis(c.v_axis)) << c.name;
    }
  }

  // Local box mapping reads the corners before the shape's transform and adds the texture offset.
  KitDraws local = one_building(translation(10, 0, 0));
  // Two triangles that share no vertex entries, one facing +z and one facing +x, so each takes its
  // own mapping.
  local.templates = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1}, {0, 0, 0}, {0, 1, 0}}};
  const auto mapped = build(local, draw_of(draws::Template{0u, std::nullopt, std::array<float, 2>{0.5f, 0.25f}, 0}));
  ASSERT_EQ(mapped.size(), 6u);
  // Corner (1, 1, 0) gives (1 + 0.5, 1 + 0.25) = (1.5, 1.25), and the shift of 10 in x leaves no
  // trace. On the +x face u follows plus z here, whereas the quad above used minus z.
  const std::array<float, 2> expected[6] = {{0.5f, 0.25f}, {1.5f, 0.25f}, {1.5f, 1.25f},   // +z: (x, y)
                                            {1.5f, 0.25f}, {0.5f, 0.25f}, {0.5f, 1.25f}};  // +x: (z, y)
  for (int i = 0; i < 6; ++i) EXPECT_EQ(mapped[i].uv, expected[i]) << i;
}

TEST(BuildPart, CutsHolesWhoseBandHoldsThePieceHeight) {
  KitDraws list = one_building();
  const draws::Quad wall{0, {{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}}}, false};
  struct Case {
    std::string_view name;
    draws::Cut cut;
    double area;
  };
  // The wall is 4 × 3 = 12. The first hole spans x 1 to 2 and removes the full height, 1 × 3,
  // although its band is only 2 high: the band decides whether a piece is cut, not how much of it
  // goes. The last hole spans z 1 to 2 and misses the wall at z 0.
  const Case cases[] = {
      {"band around the piece", {1, -1, 2, 1, 0.5f, 2.5f}, 9.0},
      {"band above the piece", {1, -1, 2, 1, 5, 6}, 12.0},
      {"box beside the wall", {1, 1, 2, 2, 0, 3}, 12.0},
  };
  for (const Case& c : cases) {
    list.cut_sets = {{c.cut}};
    KitDraw draw = draw_of(wall);
    draw.cut_set = 1;
    const auto out = build(list, draw);
    EXPECT_NEAR(area_of(out), c.area, 1e-5) << c.name;
    EXPECT_EQ(out.size() % 3, 0u);
    if (c.area == 9.0) {
      for (std::size_t i = 0; i < out.size(); i += 3) {
        // No remaining triangle may have its middle within the hole's x range. The area alone
        // would not tell where the wall was opened.
        const float mid = (out[i].position[0] + out[i + 1].position[0] + out[i + 2].position[0]) / 3;
        EXPECT_FALSE(mid > 1 && mid < 2) << c.name;
      }
    }
    if (c.name == "band above the piece") {
      // A hole out of reach in height still splits the wall, so the vertex count rises above one
      // quad's 6 while the area stays 12.
      EXPECT_GT(out.size(), 6u) << "the wall is split into pieces";
    }
  }
}

TEST(BuildPart, ExtrudesStripsWithInterleavedCaps) {
  const KitDraws list = one_building();
  const draws::Strip square{0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 0.25f};
  const auto out = build(list, draw_of(square));
  // Four points give two caps of 4 - 2 = 2 triangles and two triangles for each of 4 edges, 12
  // triangles in all. The caps alternate top, bottom, top, bottom, so vertices 0, 3 and 6 start
  // the first three cap triangles.
  ASSERT_EQ(out.size(), 3u * (2 * 2 + 2 * 4));
  EXPECT_EQ(out[0].normal, (std::array<float, 3>{0, 0, 1}));   // top cap
  EXPECT_EQ(out[3].normal, (std::array<float, 3>{0, 0, -1}));  // bottom cap, 0.25 behind
  EXPECT_EQ(out[3].position[2], -0.25f);
  EXPECT_EQ(out[6].normal, (std::array<float, 3>{0, 0, 1}));
  EXPECT_DOUBLE_EQ(area_of(out), 2 * 1.0 + 4 * 0.25);

  EXPECT_TRUE(build(list, draw_of(draws::Strip{0, {}, 0.25f})).empty());
  // Below three points there are no caps, but each point still starts an edge back round to the
  // first: one point gives 2 triangles, two points give 4.
  EXPECT_EQ(build(list, draw_of(draws::Strip{0, {{0, 0, 0}}, 0.25f})).size(), 6u);
  EXPECT_EQ(build(list, draw_of(draws::Strip{0, {{0, 0, 0}, {1, 0, 0}}, 0.25f})).size(), 12u);
}

TEST(BuildPart, LaysCoursesOverAPath) {
  const KitDraws list = one_building();
  // Builds a rectangle 3 wide and `height` tall with a lip of 0.04, a v offset of 0.5 and a u
  // offset of 0.125.
  auto courses = [&list](double height, double course_height) {
    const draws::Path path{0,    {{0, 0, 0}, {3, 0, 0}, {3, height, 0}, {0, height, 0}}, course_height, 0.04, 0, 0.5,
                           0.125};
    return build(list, draw_of(path));
  };
  // Four courses, each a strip of two triangles and a lip of two.
  const auto four = courses(2, 0.5);
  ASSERT_EQ(four.size(), 4u * 4 * 3);
  // A tiny excess over four courses, 4.0000002, does not start a fifth, but 2.1 / 0.5 = 4.2 does.
  EXPECT_EQ(courses(2.0000001, 0.5).size(), 4u * 4 * 3);
  EXPECT_EQ(courses(2.1, 0.5).size(), 5u * 4 * 3);
  EXPECT_TRUE(courses(2, 0).empty());
  // More courses than any roof has (only corrupt data asks for them) build none rather than exhaust memory.
  EXPECT_EQ(courses(2, 0.0002).size(), 10000u * 4 * 3);
  // 2 / 0.0002 is 10000 courses, the largest count still built. This height asks for about 10005
  // and yields nothing, as do a zero or negative course height and a path of one point.
  EXPECT_TRUE(courses(2, 0.0001999).empty());
  EXPECT_TRUE(courses(2, -0.5).empty());
  EXPECT_TRUE(build(list, draw_of(draws::Path{0, {{0, 0, 0}}, 0.5, 0, 0, 0, 0})).empty());

  // The first course stands out by the lip at its lower edge and lies flush at its upper edge.
  EXPECT_EQ(four[0].position, (std::array<float, 3>{0, 0, 0.04f}));
  EXPECT_EQ(four[0].uv, (std::array<float, 2>{0.125f, 0.25f}));  // (a + u offset, b + v offset × course height)
  for (const BuildingVertex& v : four) {
    const double b = v.position[1];
    // The small term keeps a vertex lying on a course boundary from being counted, through
    // rounding, as the end of the course below.
    const double in_course = b - std::floor(b / 0.5 + 1e-9) * 0.5;
    if (in_course < 1e-6) {
      // Two courses meet at a boundary, so both the flush upper edge at z 0 and the projecting
      // lower edge at z 0.04 are valid there.
      EXPECT_TRUE(std::fabs(v.position[2]) < 1e-6 || std::fabs(v.position[2] - 0.04f) < 1e-6);
    }
  }
  // The lip of the first course: inner corners at offset 0 with v lowered by 0.02, outer corners at the lip.
  EXPECT_EQ(four[6].position, (std::array<float, 3>{0, 0, 0}));
  EXPECT_FLOAT_EQ(four[6].uv[1], 0.25f - 0.02f);
  EXPECT_EQ(four[8].position, (std::array<float, 3>{3, 0, 0.04f}));
  EXPECT_FLOAT_EQ(four[8].uv[1], 0.25f);
}

TEST(BuildPart, MeshesKeepTheirOwnVertexValues) {
  KitDraws list = one_building();
  list.frames = {translation(0, 1, 0)};
  draws::Mesh mesh;
  for (int t = 0; t < 4; ++t) {
    const float x = static_cast<float>(t);
    mesh.vertices.push_back({{x, 0, 0}, 0.1f, 0.2f, {0.5f, 0.25f, 1}, 2});
    mesh.vertices.push_back({{x + 1, 0, 0}, 0.3f, 0.4f, {1, 1, 1}, 3});
    mesh.vertices.push_back({{x, 1, 0}, 0.5f, 0.6f, {1, 1, 1}, 4});
  }
  mesh.vertices.push_back({});  // not a whole triangle
  // Two codes for four triangles: the last two fall back to 0, not to the draw's surface 9.
  mesh.triangle_codes = {16, 3};
  KitDraw draw = draw_of(mesh, 9);
  const auto out = build(list, draw);
  // The thirteenth vertex is dropped, since only whole triangles are built.
  ASSERT_EQ(out.size(), 12u);
  const std::uint8_t codes[4] = {16, 3, 0, 0};
  for (int t = 0; t < 4; ++t) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(out[3 * t + k].surface, codes[t]) << t;
  }
  EXPECT_EQ(out[0].uv, (std::array<float, 2>{0.1f, 0.2f}));
  EXPECT_EQ(out[0].colour, (std::array<float, 3>{0.5f, 0.25f, 1}));
  EXPECT_EQ(out[2].level, 4.0f);
  EXPECT_EQ(out[0].position, (std::array<float, 3>{0, 1, 0}));
  EXPECT_EQ(out[0].normal, (std::array<float, 3>{0, 0, 1}));
}

TEST(ClipAtLine, KeepsOneSideAndAddsTheCrossings) {
  const std::vector<Uv> square = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  // `true` keeps the part with v at or above the line and `false` the part below. The edge from
  // (2, 0) to (2, 2) crosses 0.5 at (2, 0.5), which both results contain.
  EXPECT_EQ(clip_at_line(square, 0.5, true), (std::vector<Uv>{{2, 0.5}, {2, 2}, {0, 2}, {0, 0.5}}));
  EXPECT_EQ(clip_at_line(square, 0.5, false), (std::vector<Uv>{{0, 0}, {2, 0}, {2, 0.5}, {0, 0.5}}));
  // Points on the line count as kept and gain no duplicate crossing, so the square comes back
  // unchanged.
  EXPECT_EQ(clip_at_line(square, 0, true), square);
  EXPECT_TRUE(clip_at_line(square, 3, true).empty());
}

TEST(BuildPartDeathTest, StopsOnAnIndexOutsideItsList) {
  const KitDraws list = one_building();
  KitDraw draw = draw_of(draws::Template{});
  draw.frame = 3;
  // The list holds one frame, so index 3 must end the process with this message. EXPECT_DEATH runs
  // the call in a child process, and GoogleTest runs suites whose names end in DeathTest first.
  EXPECT_DEATH(build(list, draw), "index out of bounds: the len is 1 but the index is 3");
}

}  // namespace
}  // namespace ov_buildings::build
