/*
 * Checks the three sample beasts from three sides: the files written to disk, the names of the
 * wolf's joints, and the height each figure has once posed. The last test goes from a model
 * registry through the presenter's steps to bone matrices, then skins the vertices itself and
 * measures them in world space. The tests share no state; each builds its models anew.
 */
#include "ov_app/sample/sample_beasts.hpp"

#include "ov_anim/math.hpp"
#include "ov_app/present/figures/presenter.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/present/people/sync_figures.hpp"
#include "ov_app/testing/ready_models.hpp"
#include "ov_assets/model/model.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_sim/components.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace ov_app::testing {
namespace {

// The bytes on disk are compared with sample_beast's first, then loaded and held against the built
// model by joint count, joint names in order and vertex count. Vertex values are not compared.
TEST(SampleBeasts, EachFileIsWrittenAndReadsBackAsTheModelBuilt) {
  ov_platform::testing::ScratchDir dir;
  sample::write_sample_beasts(dir.path());
  // k indexes this array and kSampleBeasts alike, so the two must list the beasts in the same
  // order.
  const std::array<ov_assets::model::Model, 3> built{sample::skeleton_model(), sample::wolf_model(),
                                                     sample::horse_model()};
  for (std::size_t k = 0; k < sample::kSampleBeasts.size(); ++k) {
    const std::string_view name = sample::kSampleBeasts[k];
    std::ifstream file(dir.path() / "baked" / (std::string(name) + ".glb"), std::ios::binary);
    // The extra brackets round the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, sample::sample_beast(name)) << name;
    const auto model = ov_assets::model::load_model(bytes);
    // An ASSERT, as the lines below dereference the model; the message, with its error(), is
    // evaluated only on failure.
    ASSERT_TRUE(model.has_value()) << name << ": " << model.error();
    ASSERT_TRUE(model->skin.has_value()) << name;
    ASSERT_EQ(model->skin->joints.size(), built[k].skin->joints.size()) << name;
    for (std::size_t j = 0; j < model->skin->joints.size(); ++j) {
      EXPECT_EQ(model->skin->joints[j].name, built[k].skin->joints[j].name) << name;
    }
    EXPECT_EQ(model->meshes.front().positions.size(), built[k].meshes.front().positions.size()) << name;
  }
  // A name outside the samples gives no bytes rather than a stop.
  EXPECT_TRUE(sample::sample_beast("wild/bear").empty());
}

// A bind that fails is dropped silently and the beast keeps its stand-in: every joint name matters.
TEST(SampleBeasts, TheWolfAsksForTheBeastPartsAndTheNeckBase) {
  const ov_assets::model::Model wolf = sample::wolf_model();
  std::vector<std::string> names;
  for (const ov_assets::model::ModelJoint& joint : wolf.skin->joints) names.push_back(joint.name);
  EXPECT_NE(std::find(names.begin(), names.end(), "neckBase"), names.end());
  for (const std::string_view part : ov_anim::beast::BONE_NAMES) {
    EXPECT_NE(std::find(names.begin(), names.end(), part), names.end()) << part;
  }
}

// Each model bound and posed by the figures presenter standing still, skinned on the CPU as the figure pass
// skins it (one joint a vertex) and placed by the frame sync's transform: its lowest point is on the ground
// under it and it stands about as tall as the beast is.
TEST(SampleBeasts, EachBeastPosedByThePresenterStandsOnTheGroundAtItsHeight) {
  models::ModelRegistry registry = models::new_registry(std::nullopt);
  ready_sample_beasts(registry);
  // With the ground off zero, a figure that is posed but not moved to its place fails the height
  // checks.
  const double ground = 21.5;
  struct Case {
    std::uint8_t kind;
    std::string_view model;
    double lowest, highest;  // the top's height over the ground, metres
  };
  // (A horse model left in the rig's rest space, not its standing pose, reaches 0.23 m under the ground and
  // 2.7 m up.)
  const std::array<Case, 3> cases{{{ov_sim::components::kKindSkeleton, "wild/skeleton", 1.8, 1.9},
                                   {ov_sim::components::kKindWolf, "wild/wolf", 0.85, 1.0},
                                   {ov_sim::components::kKindHorse, "horse/horse", 2.1, 2.4}}};
  std::vector<ov_sim::view::EntityView> views;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    ov_sim::view::EntityView v;
    v.id = static_cast<std::uint32_t>(10 + k);
    v.kind = cases[k].kind;
    v.pos = {3.0 * static_cast<double>(k), ground, -4.0};
    v.heading = 0.7;
    v.body_flag = 1;
    views.push_back(v);
  }
  figures::Figures presented = figures::new_figures();
  // The views stay the same over ten steps of 1/30 s, a third of a second in all.
  for (int f = 0; f < 10; ++f) {
    figures::FigureFrameInput in;
    in.views = views;
    in.dt = 1.0f / 30.0f;
    in.registry = &registry;
    figures::step_figures(presented, in);
  }
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    // Both lookups throw on a miss: at() if there is no figure for this id, std::get if it is of
    // another type.
    const figures::BeastFigure& beast =
        *std::get<std::unique_ptr<figures::BeastFigure>>(presented.figures.at(views[k].id).figure);
    ASSERT_TRUE(beast.palette_ready) << c.model << " did not bind";
    const bool foe = c.kind == ov_sim::components::kKindWolf;
    const ov_render::figures::Columns place =
        foe ? people::figure_place(beast.position, 0.0f) : people::figure_place(beast.position, beast.heading);
    ov_anim::Mat4 placed{};
    // Column col fills elements 4 col to 4 col + 3, so the Mat4 is stored column by column.
    for (std::size_t col = 0; col < 4; ++col) std::copy(place[col].begin(), place[col].end(), placed.begin() + 4 * col);
    const ov_assets::model::Model model = c.model == "wild/skeleton" ? sample::skeleton_model()
                                          : c.model == "wild/wolf"   ? sample::wolf_model()
                                                                     : sample::horse_model();
    const ov_assets::model::ModelMesh& mesh = model.meshes.front();
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
      // The bone matrix acts first and the placing second. It is applied straight to the mesh's
      // rest position, so it has to contain the inverse bind already; only joint slot 0 counts, at
      // full weight.
      const ov_anim::Mat4 m = ov_anim::multiply(placed, beast.bones.at((*mesh.joints)[i][0]));
      const ov_anim::Vec3 p =
          ov_anim::transform_point(m, {mesh.positions[i][0], mesh.positions[i][1], mesh.positions[i][2]});
      low = std::min<double>(low, p.y);
      high = std::max<double>(high, p.y);
    }
    // The lowest point may be 4 cm off either way. For the wolf the top must lie between 21.5 +
    // 0.85 = 22.35 and 21.5 + 1.0 = 22.5.
    EXPECT_NEAR(low, ground, 0.04) << c.model;
    EXPECT_GE(high - ground, c.lowest) << c.model;
    EXPECT_LE(high - ground, c.highest) << c.model;
  }
}

}  // namespace
}  // namespace ov_app::testing
