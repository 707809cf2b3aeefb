/*
 * Checks frame matching, beam shaping, cell choice, face bending and the whole build, mostly
 * against `plain`, which builds the same list without any settling. `house_chunk` supplies a house
 * with planned settle records; tests that need exact sizes use `still_settle` records, and the
 * subdivision tests change a planned record's fields. Faces for `bend_polygon` are built through
 * `plain` too, so they have the triangle order that real draws produce.
 */
#include "ov_buildings/build_meshes.hpp"

#include "ov_buildings/sample/kit_fixtures.hpp"
#include "ov_buildings/settle_warp.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

namespace ov_buildings::build {
namespace {

using draws::KitDraw;
using draws::KitDraws;
using sample::add_house;
using sample::still_settle;
using sample::translation;
using settle::BuildingSettle;
using settle::SettleStyle;

using Records = std::vector<std::optional<BuildingSettle>>;

// Factors of 1 leave the vertex colours equal to the shade weights; level keeps its default.
KitDraw draw_of(draws::KitShape shape, std::uint8_t surface, std::uint32_t frame = 0) {
  KitDraw draw;
  draw.frame = frame;
  draw.factors = {1, 1, 1};
  draw.surface = surface;
  draw.shape = std::move(shape);
  return draw;
}

// The reference result: what `build_meshes` must return when no frame finds a record.
std::vector<BuildingVertex> plain(const KitDraws& list) {
  const std::vector<Point3> box = unit_box_triangles();
  std::vector<BuildingVertex> out;
  for (const KitDraw& draw : list.draws) build_part(list, draw, box, std::nullopt, out);
  return out;
}

// Adds up half the cross product of each triangle. Overlapping pieces are counted twice, so an
// overlap shows up as too large a sum.
double area_of(std::span<const BuildingVertex> v) {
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

// A chunk list of one house, its draws and its settling.
struct Chunk {
  KitDraws list;
  settle::SettleSet set;
};

Chunk house_chunk() {
  Chunk chunk;
  chunk.list.frames = {translation(20, 0, 30)};
  add_house(chunk.list, 0);
  // Planning comes last because it reads the finished list; `records[0]` then belongs to frame 0.
  chunk.set = settle::plan_settling(chunk.list);
  return chunk;
}

TEST(BuildMeshes, WithoutSettleRecordsIsPlainConstruction) {
  Chunk chunk = house_chunk();
  // This box has the proportions of a beam, so the comparison would fail if it were reshaped
  // without a record.
  sample::add_box(chunk.list, 0, {0.2f, 3, 0.15f, 1, 1.5f, 1}, 0);
  EXPECT_EQ(build_meshes(chunk.list, {}), plain(chunk.list));
  // One record slot that is present but empty, as opposed to the empty span above.
  const Records absent(1);
  EXPECT_EQ(build_meshes(chunk.list, absent), plain(chunk.list));
}

TEST(MatchSettle, MatchesFramesWithinTheirTolerances) {
  const draws::Matrix base{1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, -5};
  // Returns a changed copy, so `base` stays the same for all cases.
  auto moved = [&base](std::size_t entry, float by) {
    draws::Matrix m = base;
    m[entry] += by;
    return m;
  };
  struct Case {
    std::string_view name;
    draws::Matrix frame;
    bool matches;
  };
  // The two cases at the tolerance itself change entries 2 and 7, which are 0 in `base`. The sum
  // is then exactly the tolerance, and the inclusive comparison is tested without rounding.
  const Case cases[] = {
      {"exact", base, true},
      {"rotation 0.00005 off and translation 0.0005 off",
       [&] {
         // Entry 1 belongs to the rotation and entry 3 to the translation; both are off at once,
         // each within its own limit.
         auto m = moved(1, 0.00005f);
         m[3] += 0.0005f;
         return m;
       }(),
       true},
      {"rotation off by the tolerance", moved(2, 0.0001f), true},
      {"translation off by the tolerance", moved(7, 0.001f), true},
      {"rotation 0.0002 off", moved(5, 0.0002f), false},
      {"translation 0.002 off", moved(11, 0.002f), false},
      {"NaN entry", moved(0, std::nanf("")), false},
  };
  for (const Case& c : cases) {
    const Records records = {still_settle(base)};
    EXPECT_EQ(match_settle(c.frame, 0, records) != nullptr, c.matches) << c.name;
  }

  // The record at the frame's own index comes first; otherwise the first matching record of the list.
  Records chunk(6);
  // A record that is present but does not match, which the search must pass over on its way to
  // record 5.
  chunk[2] = still_settle(translation(1, 0, 0));
  chunk[5] = still_settle(base);
  // Slot 0 is empty, so the search runs through the list and ends at record 5.
  EXPECT_EQ(match_settle(moved(3, 0.0005f), 0, chunk), &*chunk[5]);
  EXPECT_EQ(match_settle(base, 5, chunk), &*chunk[5]);
  chunk[0] = still_settle(base);
  // Records 0 and 5 both match now, and the frame's own index 5 wins over the earlier record.
  EXPECT_EQ(match_settle(base, 5, chunk), &*chunk[5]);
  // Slot 1 is empty, so the first match in list order is taken, which is now record 0.
  EXPECT_EQ(match_settle(base, 1, chunk), &*chunk[0]);
  // The records present lie at x = 1 and x = 10, far outside the tolerance of x = 3.
  EXPECT_EQ(match_settle(translation(3, 0, 0), 1, chunk), nullptr);
}

TEST(BeamTriangles, MakesChamferedBeamsOfThinLongBoxesOnly) {
  const auto beam = beam_triangles({0.2f, 3, 0.15f, 1, 2, 3});
  // Later lines read through `beam`, so the test must stop here if there is none.
  ASSERT_TRUE(beam.has_value());
  ASSERT_EQ(beam->size(), 84u);
  double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
  for (const Point3& p : *beam) {
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
    }
  }
  EXPECT_NEAR(hi[0] - 1, 0.125, 1e-7);  // min(1.3 × 0.2, 0.2 + 0.05) / 2
  EXPECT_NEAR(1 - lo[0], 0.125, 1e-7);
  // The length is not enlarged: half of 3 is 1.5.
  EXPECT_NEAR(hi[1] - 2, 1.5, 1e-7);
  EXPECT_NEAR(hi[2] - 3, 0.0975, 1e-7);  // min(1.3 × 0.15, 0.15 + 0.05) / 2
  // Every triangle faces away from the beam's axis.
  for (std::size_t t = 0; t < 28; ++t) {
    double p[3][3];
    for (int k = 0; k < 3; ++k) {
      // Takes off the centre (1, 2, 3), so that directions are measured from the beam's own
      // middle.
      for (int c = 0; c < 3; ++c) p[k][c] = (*beam)[3 * t + k][c] - (c == 0 ? 1 : c == 1 ? 2 : 3);
    }
    const double e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const double e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    double outward = 0;
    // The sum of the corners is three times the centroid, so the sign says whether the normal
    // points away from the middle.
    for (int c = 0; c < 3; ++c) outward += n[c] * (p[0][c] + p[1][c] + p[2][c]);
    EXPECT_GE(outward, 0.0) << t;
  }
  // The chamfer cuts 0.03 off each corner: no point lies at both full half widths.
  for (const Point3& p : *beam) EXPECT_FALSE(std::fabs(p[0] - 1) > 0.124 && std::fabs(p[2] - 3) > 0.097);

  // Each of these three breaks one rule: 0.4 is not below 0.35, the length 0.45 is not above 2.5 ×
  // 0.2 = 0.5, and 0.005 is below 0.01.
  EXPECT_FALSE(beam_triangles({0.4f, 3, 0.15f, 0, 0, 0}).has_value());
  EXPECT_FALSE(beam_triangles({0.2f, 0.45f, 0.15f, 0, 0, 0}).has_value());
  EXPECT_FALSE(beam_triangles({0.005f, 3, 0.15f, 0, 0, 0}).has_value());
  EXPECT_TRUE(beam_triangles({-0.2f, -0.15f, 3, 0, 0, 0}).has_value());  // along z, sizes by magnitude
}

TEST(BuildMeshes, ReshapesBeamsAndRoofsOfRoofedBuildingsOnly) {
  KitDraws list;
  list.frames = {translation(0, 0, 0)};
  // The box is the first draw, so its vertices lead the output and the roof strip's follow.
  sample::add_box(list, 0, {0.2f, 3, 0.15f, 1, 1.5f, 1}, 0);
  list.draws.push_back(draw_of(draws::Strip{0, {{0, 3, 0}, {0, 5, 2}, {4, 5, 2}, {4, 3, 0}}, 0.1f}, 4));

  auto lowest_roof_y = [](const std::vector<BuildingVertex>& out, std::size_t from) {
    float y = 1e9f;
    for (std::size_t i = from; i < out.size(); ++i) y = std::min(y, out[i].position[1]);
    return y;
  };
  // An uncut fan of n corners comes back as n - 2 triangles, so bending leaves these counts as
  // construction made them.
  const std::size_t box_vertices = 36;
  const std::size_t beam_vertices = 84;

  const Records roofed = {still_settle(list.frames[0], SettleStyle::Roofed)};
  const auto bent = build_meshes(list, roofed);
  ASSERT_GT(bent.size(), beam_vertices);
  float lo = 1e9f, hi = -1e9f;
  for (std::size_t i = 0; i < beam_vertices; ++i) {
    lo = std::min(lo, bent[i].position[0]);
    hi = std::max(hi, bent[i].position[0]);
  }
  // The width 0.2 grows by 0.05, since 1.3 × 0.2 = 0.26 is larger than 0.25.
  EXPECT_NEAR(hi - lo, 0.25, 1e-6);
  // The roof strip (its normal up and south) is 0.05 thicker: its bottom lies 0.15 below a slope of 45°.
  EXPECT_NEAR(lowest_roof_y(bent, beam_vertices), 3 - 0.15 * std::sqrt(0.5), 1e-5);

  const Records bare = {still_settle(list.frames[0], SettleStyle::Bare)};
  const auto straight = build_meshes(list, bare);
  // Under a bare style the box keeps its 36 vertices and the strip its thickness of 0.1.
  EXPECT_NEAR(lowest_roof_y(straight, box_vertices), 3 - 0.1 * std::sqrt(0.5), 1e-5);
  float bare_lo = 1e9f, bare_hi = -1e9f;
  for (std::size_t i = 0; i < box_vertices; ++i) {
    bare_lo = std::min(bare_lo, straight[i].position[0]);
    bare_hi = std::max(bare_hi, straight[i].position[0]);
  }
  EXPECT_NEAR(bare_hi - bare_lo, 0.2, 1e-6);

  // Other surfaces keep their boxes.
  list.draws[0].surface = 2;
  // Surface 2 is not a beam surface, so the roof starts at vertex 36. Were a beam drawn, vertex 36
  // would still belong to it and the lowest point would lie near 0. The roof is thickened
  // regardless.
  EXPECT_NEAR(lowest_roof_y(build_meshes(list, roofed), box_vertices), 3 - 0.15 * std::sqrt(0.5), 1e-5);
}

TEST(BendCell, ChoosesTheLargestCellThatKeepsTheBendSmall) {
  struct Case {
    double deviation, longest, cell;
  };
  // For 0.04 over 16, the cell 8 gives 0.04 × 0.25 = 0.01 and is taken. For 0.5 over 2, cells 8
  // and 4 give 8 and 2, both too large, so 2 is left.
  const Case cases[] = {
      {0.05, 10, 4},  // 0.05 × (8/10)² = 0.032 is not below 0.03, 0.05 × (4/10)² = 0.008 is
      {0.04, 16, 8}, {0.5, 2, 2}, {1.0, 0.5, 0},  // a face below 1 m is never subdivided
      {0.03, 10, 0},                              // nor one that bends by at most 0.03
  };
  for (const Case& c : cases) EXPECT_EQ(bend_cell(c.deviation, c.longest), c.cell) << c.deviation << " " << c.longest;
}

TEST(BendPolygon, MovesSmallFacesLikeWarpPoint) {
  const Chunk chunk = house_chunk();
  const BuildingSettle& r = *chunk.set.records[0];
  KitDraws wall;
  // The wall borrows the chunk's frames and transforms so that the indices in its draw refer to
  // the house's own.
  wall.frames = chunk.list.frames;
  wall.transforms = chunk.list.transforms;
  // A square of 0.5 has a diagonal of about 0.71, so its longest edge is below 1 and the face is
  // not subdivided.
  wall.draws.push_back(draw_of(draws::Quad{0, {{{1, 4, 0}, {1.5f, 4, 0}, {1.5f, 4.5f, 0}, {1, 4.5f, 0}}}, false}, 0));
  const std::vector<BuildingVertex> face = plain(wall);
  ASSERT_EQ(face.size(), 6u);

  BendScratch scratch;
  std::vector<BuildingVertex> out;
  bend_polygon(scratch, r, face, out);
  ASSERT_EQ(out.size(), 6u);  // the fan's repeated first corner only adds degenerate triangles
  // The face arrives as a b c a c d and leaves as the fan a b c, a c d, so output vertex 5 comes
  // from input vertex 5 and vertex 4 from input vertex 2.
  const std::size_t corners[6] = {0, 1, 2, 0, 2, 5};
  for (std::size_t i = 0; i < 6; ++i) {
    const auto& p = face[corners[i]].position;
    const auto moved = settle::warp_point(r, {p[0], p[1], p[2]});
    // The comparison is exact: both ways of moving a point must agree once narrowed to 32-bit
    // floats.
    EXPECT_EQ(out[i].position, (std::array<float, 3>{static_cast<float>(moved[0]), static_cast<float>(moved[1]),
                                                     static_cast<float>(moved[2])}))
        << i;
    EXPECT_EQ(out[i].uv, face[corners[i]].uv);
    EXPECT_EQ(out[i].surface, face[0].surface);
  }
  // Without this check, a record that moves nothing would let the loop above pass.
  EXPECT_NE(out[0].position, face[0].position);

  // A triangle with two equal corners disappears.
  std::vector<BuildingVertex> degenerate = {face[0], face[0], face[1]};
  // `bend_polygon` appends, so the earlier triangles must go before the list can be tested for
  // being empty.
  out.clear();
  bend_polygon(scratch, r, degenerate, out);
  EXPECT_TRUE(out.empty());
}

TEST(BendPolygon, SubdividesLargeFacesOfBendingBuildings) {
  Chunk chunk = house_chunk();
  // A strongly sagging, leaning record, so that a long gable-high face bends by more than 0.03 m.
  BuildingSettle r = *chunk.set.records[0];
  r.sag = 0.75;
  r.lean = {0.05, 0.03};
  KitDraws wall;
  wall.frames = chunk.list.frames;
  wall.transforms = chunk.list.transforms;
  // The face measures 8 by 4, which gives the area of 32 used below.
  wall.draws.push_back(draw_of(draws::Quad{0, {{{0, 2, 3}, {8, 2, 3}, {8, 6, 3}, {0, 6, 3}}}, false}, 0));
  const std::vector<BuildingVertex> face = plain(wall);

  BendScratch scratch;
  std::vector<BuildingVertex> out;
  bend_polygon(scratch, r, face, out);
  // Uncut, the face would come back as 6 vertices.
  EXPECT_GT(out.size(), 6u * 4);
  EXPECT_EQ(out.size() % 3, 0u);
  // The pieces tile the face once: the sag shortens it a little, and no piece overlaps another or folds over
  // to face the other way.
  EXPECT_LE(area_of(out), 32.0 * 1.01);
  EXPECT_GE(area_of(out), 32.0 * 0.8);
  for (const BuildingVertex& v : out) {
    const float len = std::sqrt(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2]);
    EXPECT_NEAR(len, 1.0f, 1e-5f);
    // Both normals have unit length, so the product is close to 1 when they agree and negative
    // when a piece is folded over.
    EXPECT_GT(v.normal[2] * face[0].normal[2], 0.9f) << "a piece facing the other way";
  }
  std::vector<BuildingVertex> again;
  // Runs with the scratch lists still filled from the first call, so leftovers that leak into the
  // result would show as a difference.
  bend_polygon(scratch, r, face, again);
  EXPECT_EQ(again, out);
}

TEST(BendPolygon, BendsFacesWiderThanAnyBuildingOnlyAtTheirCorners) {
  Chunk chunk = house_chunk();
  BuildingSettle r = *chunk.set.records[0];
  r.lean = {0.05, 0.03};
  KitDraws wall;
  wall.frames = chunk.list.frames;
  wall.transforms = chunk.list.transforms;
  // 300 is just past the span limit of 256. At 3e30, even cells of 8 would mean more than 1e29
  // pieces.
  for (const float width : {300.0f, 3e30f}) {
    wall.draws = {draw_of(draws::Quad{0, {{{0, 2, 3}, {width, 2, 3}, {width, 6, 3}, {0, 6, 3}}}, false}, 0)};
    const std::vector<BuildingVertex> face = plain(wall);
    BendScratch scratch;
    std::vector<BuildingVertex> out;
    bend_polygon(scratch, r, face, out);
    EXPECT_EQ(out.size(), 6u) << width;
  }
}

TEST(BuildMeshes, BendsSettledChunksTheSameWayEveryTime) {
  const Chunk chunk = house_chunk();
  const auto first = build_meshes(chunk.list, chunk.set.records);
  // Plans the settling afresh, so the planning has to be repeatable as well as the building.
  const auto second = build_meshes(chunk.list, settle::plan_settling(chunk.list).records);
  EXPECT_EQ(first, second);
  EXPECT_NE(first, plain(chunk.list));
  EXPECT_EQ(first.size() % 3, 0u);
  // The frame index has to survive bending, which writes new vertices.
  for (const BuildingVertex& v : first) EXPECT_EQ(v.frame, 0u);
}

TEST(BuildMeshes, BendsAnInteriorWithTheRecordOfTheFrameItShares) {
  Chunk chunk;
  // Frames stand 20 apart along x, which puts frame 5 at x = 100. The house is added to that
  // frame.
  for (int i = 0; i < 6; ++i) chunk.list.frames.push_back(translation(static_cast<float>(20 * i), 0, 0));
  add_house(chunk.list, 5);
  chunk.set = settle::plan_settling(chunk.list);
  ASSERT_TRUE(chunk.set.records[5].has_value());

  // An interior's frame 0 matches frame 5 of the chunk within the tolerances.
  KitDraws interior;
  // 0.0005 off in translation, half of what is allowed.
  interior.frames = {translation(100.0005f, 0, 0)};
  add_house(interior, 0);
  // The interior asks with its own index 0, but the chunk's frame 0 lies 100 away, so the record
  // is found by value at slot 5.
  EXPECT_EQ(match_settle(interior.frames[0], 0, chunk.set.records), &*chunk.set.records[5]);
  EXPECT_NE(build_meshes(interior, chunk.set.records), plain(interior));

  // With the very same frame it bends exactly like the house itself.
  interior.frames = {chunk.list.frames[5]};
  const auto bent = build_meshes(interior, chunk.set.records);
  const auto own = build_meshes(chunk.list, chunk.set.records);
  ASSERT_EQ(bent.size(), own.size());
  for (std::size_t i = 0; i < bent.size(); ++i) {
    BuildingVertex expected = own[i];
    // The two results may differ in the frame index alone, which is 5 in the chunk and 0 in the
    // interior.
    expected.frame = 0;
    EXPECT_EQ(bent[i], expected) << i;
  }
}

TEST(BuildMeshesDeathTest, StopsOnADrawOutsideTheFrames) {
  KitDraws list;
  list.frames = {translation(0, 0, 0)};
  sample::add_box(list, 0, {1, 1, 1, 0, 0, 0}, 0);
  // The list has one frame, so the record table has one entry and index 2 is out of range. The
  // settle list is empty and plays no part in it.
  list.draws[0].frame = 2;
  EXPECT_DEATH(build_meshes(list, {}), "index out of bounds: the len is 1 but the index is 2");
}

}  // namespace
}  // namespace ov_buildings::build
