/*
 * Drives one mannequin through the crowd's move, plan and run steps, then carries its head's rest
 * point through the resulting bone palette and the figure's place to see that it lands above the
 * person's position. The same rig then feeds the sheet mesh, so one bone index serves the rest
 * points, the palette and the sheet's joints.
 */
#include "ov_app/game/sync_figures.hpp"

#include "ov_app/figures_people.hpp"
#include "ov_render/figures_sheet.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ov_app::game {
namespace {

TEST(SyncFigures, ACrowdPosedMannequinStandsWhereItsPersonStands) {
  const ov_anim::PeopleClips clips = ov_anim::build_people_clips();
  ov_anim::Crowd crowd;
  crowd.bodies.push_back(figures::mannequin_skin(clips.rig));
  const ov_anim::Vec3 at{10.0f, 2.0f, 5.0f};
  const float heading = 0.5f;
  const std::uint32_t handle = crowd.add(ov_anim::crowd::person_animator(clips.set, 7, ov_anim::people_measures()), 0, at,
                                         heading, at, std::nullopt, std::nullopt);
  ov_anim::crowd::CrowdMove move;
  move.position = at;
  move.heading = heading;
  move.ground = at.y;
  // The move is set again before each plan and run; five steps of 1/30 s cover about 0.17 s of
  // standing still.
  for (int i = 0; i < 5; ++i) {
    crowd.set_move(handle, move);
    crowd.plan(at, 1.0f / 30.0f);
    ov_anim::crowd::run(crowd, nullptr, clips.set, {});
  }
  const ov_anim::crowd::CrowdFigure& f = crowd.figure(handle);
  // An assert rather than an expect: the palette is indexed by bone below, so a shorter one must
  // end the test here.
  ASSERT_EQ(f.palette.size(), clips.rig.bones.size());
  const ov_render::figures::Columns place = figure_place(f.shown, f.move.heading);
  // The head's rest point through its palette matrix, then the figure's place.
  const std::size_t head = *clips.rig.find("head");
  const ov_anim::Vec3 r = clips.rig.rest[head];
  const ov_anim::Mat4& m = f.palette[head];
  // The matrix is column-major: elements 12 to 14 are the translation, added whole because a point
  // has w = 1.
  const std::array<float, 3> model{m[0] * r.x + m[4] * r.y + m[8] * r.z + m[12],
                                   m[1] * r.x + m[5] * r.y + m[9] * r.z + m[13],
                                   m[2] * r.x + m[6] * r.y + m[10] * r.z + m[14]};
  std::array<float, 3> world{};
  for (std::size_t i = 0; i < 3; ++i) {
    // Columns 0 to 2 of the place turn the model point, column 3 moves it into the world.
    world[i] = place[0][i] * model[0] + place[1][i] * model[1] + place[2][i] * model[2] + place[3][i];
  }
  // The tolerances leave room for the pose to shift the head off its rest point: x may lie between
  // 9.7 and 10.3.
  EXPECT_NEAR(world[0], at.x, 0.3f);
  EXPECT_NEAR(world[2], at.z, 0.3f);
  EXPECT_NEAR(world[1], at.y + r.y, 0.25f);

  // The figure faces its heading: the feet's toes lie ahead, along (−sin h, −cos h).
  const ov_render::figures::Columns turned = figure_place({0, 0, 0}, heading);
  // Column 2 is where the model's +z axis goes, so its negative is the facing; heading 0.5 gives
  // about (−0.479, −0.878) in x and z.
  EXPECT_NEAR(-turned[2][0], -std::sin(heading), 1e-6f);
  EXPECT_NEAR(-turned[2][2], -std::cos(heading), 1e-6f);

  // The mannequin's sheet: one part, skinned on every bone of the rig.
  const ov_render::figures::SheetMesh sheet = ov_render::figures::build_sheet_mesh(figures::mannequin_model(clips.rig));
  EXPECT_EQ(sheet.shape.bone_count, clips.rig.bones.size());
  EXPECT_EQ(sheet.shape.parts.size(), 1u);
  EXPECT_NEAR(sheet.shape.joints[head][1], r.y, 1e-5f);
  EXPECT_GT(sheet.vertices.size(), 300u);
}

}  // namespace
}  // namespace ov_app::game
