#include "ov_app/testing/sample_knight.hpp"

#include "ov_anim/math.hpp"
#include "ov_app/present/figures/figures.hpp"
#include "ov_app/present/figures/presenter.hpp"
#include "ov_app/present/people/figures_hand_over.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_assets/figures/dressed.hpp"
#include "ov_assets/figures/knight.hpp"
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

TEST(SampleKnight, EachFileIsWrittenAndReadsBackWithOnePartAMesh) {
  ov_platform::testing::ScratchDir dir;
  write_sample_knight(dir.path());
  const std::array<ov_assets::model::Model, 3> built{dressed_body_model(false), dressed_body_model(true),
                                                     knight_kit_model()};
  // A dressed body's sheet part i is dressed part i; the kit's part g its group g, up to the weapons'.
  const std::array<std::size_t, 3> parts{ov_assets::figures::dressed::kDressedParts.size(),
                                         ov_assets::figures::dressed::kDressedParts.size(), figures::sword_group() + 1};
  for (std::size_t k = 0; k < kSampleKnight.size(); ++k) {
    const std::string_view name = kSampleKnight[k];
    std::ifstream file(dir.path() / "baked" / (std::string(name) + ".glb"), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, sample_knight(name)) << name;
    const auto model = ov_assets::model::load_model(bytes);
    ASSERT_TRUE(model.has_value()) << name << ": " << model.error();
    ASSERT_TRUE(model->skin.has_value()) << name;
    ASSERT_EQ(model->skin->joints.size(), built[k].skin->joints.size()) << name;
    EXPECT_EQ(model->parts.size(), parts[k]) << name;
    ASSERT_EQ(model->meshes.size(), parts[k]) << name;
    for (std::size_t m = 0; m < model->meshes.size(); ++m) {
      EXPECT_FALSE(model->meshes[m].positions.empty()) << name << " part " << m;
      EXPECT_TRUE(model->meshes[m].colours.has_value()) << name << " part " << m;
    }
  }
  EXPECT_TRUE(sample_knight("body/child_dressed").empty());
}

// What the knight binds with: a joint name its rig lacks fails the whole part, and the knight stays a stand-in.
TEST(SampleKnight, EveryJointBindsToTheKnightsGearRig) {
  const figures::FigureParams params = figures::figure_params_from_looks({0, 0, 0, 1, 4});
  const ov_anim::Rig rig = ov_anim::gear_stow_rig(params.shape);
  for (const ov_assets::model::Model& model :
       {dressed_body_model(false), dressed_body_model(true), knight_kit_model()}) {
    std::vector<std::string> names;
    for (const ov_assets::model::ModelJoint& joint : model.skin->joints) names.push_back(joint.name);
    const auto bound = figures::build_figure(rig, names);
    ASSERT_TRUE(bound.has_value()) << bound.error();
    EXPECT_TRUE(ov_anim::palette::check_skin_model(bound->skin, rig.bones.size()).has_value());
  }
  // The kit's joints begin with the gear bones: joint i is not rig bone i, as in a file from elsewhere.
  const ov_assets::model::Model kit_model = knight_kit_model();
  std::vector<std::string> kit;
  for (const ov_assets::model::ModelJoint& joint : kit_model.skin->joints) kit.push_back(joint.name);
  EXPECT_EQ(kit.front(), "shieldL");
  EXPECT_EQ(figures::build_figure(rig, kit)->skin.joints.at(11), *rig.find("head"));
}

// The knight posed by the figures presenter standing still, both its parts skinned on the CPU as the figure
// pass skins them (one joint a vertex) and placed by the frame sync's transform: the body's lowest point is on
// the ground under it and its top at the knight's height, and so do the boots of the kit it wears.
TEST(SampleKnight, AKnightPosedByThePresenterStandsOnTheGroundAtItsHeight) {
  models::ModelRegistry registry = models::new_registry(std::nullopt);
  ready_sample_knight(registry);
  const double ground = 21.5;
  struct Case {
    std::uint8_t form;  // looks byte 2: 1 the slighter body
    double lowest, highest;
  };
  // The default looks' heights: 1.78 m, and the slighter body's 0.94 of it. (A body laid out on the knight's
  // own rig rather than its reference body is fitted once more: 5 to 8 cm too tall.)
  const std::array<Case, 2> cases{{{0, 1.74, 1.82}, {1, 1.64, 1.71}}};
  for (const Case& c : cases) {
    std::array<std::uint8_t, 18> looks = figures::kDefaultLooks;
    looks[2] = c.form;
    ov_sim::view::EntityView v;
    v.id = 9;
    v.kind = ov_sim::components::kKindPlayer;
    v.pos = {3.0, ground, -4.0};
    v.heading = 0.7;
    v.body_flag = 1;
    v.state = 0;
    const std::vector<ov_sim::view::EntityView> views{v};
    figures::Figures presented = figures::new_figures();
    for (int f = 0; f < 60; ++f) {
      figures::FigureFrameInput in;
      in.views = views;
      in.dt = 1.0f / 30.0f;
      in.registry = &registry;
      in.looks = [&](std::uint32_t) { return std::optional(looks); };
      figures::step_figures(presented, in);
    }
    const figures::KnightFigure& knight =
        *std::get<std::unique_ptr<figures::KnightFigure>>(presented.figures.at(v.id).figure);
    ASSERT_TRUE(knight.kit.built.has_value()) << "the kit did not bind";
    ASSERT_TRUE(knight.body.built.has_value()) << knight.body.model << " did not bind";
    EXPECT_EQ(knight.body.model, c.form == 1 ? "body/woman_dressed" : "body/man_dressed");
    const ov_render::figures::Columns place = people::figure_place(knight.position, knight.heading);
    ov_anim::Mat4 placed{};
    for (std::size_t col = 0; col < 4; ++col) std::copy(place[col].begin(), place[col].end(), placed.begin() + 4 * col);
    // The lowest and highest point of the model's sheet parts in `parts` as the knight's bone rows pose them.
    const auto reach = [&](const ov_assets::model::Model& model, std::uint64_t parts,
                           const std::vector<ov_anim::Mat4>& bones) {
      double low = std::numeric_limits<double>::infinity(), high = -low;
      for (std::size_t m = 0; m < model.meshes.size(); ++m) {
        if ((parts >> m & 1u) == 0) continue;
        const ov_assets::model::ModelMesh& mesh = model.meshes[m];
        for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
          const ov_anim::Mat4 to = ov_anim::multiply(placed, bones.at((*mesh.joints)[i][0]));
          const ov_anim::Vec3 p =
              ov_anim::transform_point(to, {mesh.positions[i][0], mesh.positions[i][1], mesh.positions[i][2]});
          low = std::min<double>(low, p.y);
          high = std::max<double>(high, p.y);
        }
      }
      return std::array<double, 2>{low, high};
    };
    const std::array<double, 2> body = reach(dressed_body_model(c.form == 1), knight.hair_parts, knight.body.bones);
    EXPECT_NEAR(body[0], ground, 0.03) << knight.body.model;
    EXPECT_GE(body[1] - ground, c.lowest) << knight.body.model;
    EXPECT_LE(body[1] - ground, c.highest) << knight.body.model;
    // The worn kit, every piece of it (its paint shows some of them): clothes, plate, helmets and weapons.
    const std::array<double, 2> kit = reach(knight_kit_model(), 0b111100, knight.kit.bones);
    EXPECT_NEAR(kit[0], ground, 0.03) << "the kit's boots";
    EXPECT_LT(kit[1] - ground, c.highest + 0.5) << "the kit, the sword raised at most over the head";
  }
}

}  // namespace
}  // namespace ov_app::testing
