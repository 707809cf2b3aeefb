#include "ov_app/sample/sample_knight.hpp"

#include "ov_anim/math.hpp"
#include "ov_app/present/figures/figures.hpp"
#include "ov_app/present/figures/presenter.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/present/people/sync_figures.hpp"
#include "ov_app/testing/ready_models.hpp"
#include "ov_assets/figures/dressed.hpp"
#include "ov_assets/figures/knight.hpp"
#include "ov_assets/figures/paint.hpp"
#include "ov_assets/model/model.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_render/passes/figures/figures_sheet.hpp"
#include "ov_render/testing/figure_twin.hpp"
#include "ov_rules/looks.hpp"
#include "ov_sim/components.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_app::testing {
namespace {

TEST(SampleKnight, EachFileIsWrittenAndReadsBackWithOnePartAMesh) {
  ov_platform::testing::ScratchDir dir;
  sample::write_sample_knight(dir.path());
  const std::array<ov_assets::model::Model, 3> built{sample::dressed_body_model(false),
                                                     sample::dressed_body_model(true), sample::knight_kit_model()};
  // A dressed body's sheet part i is dressed part i; the kit's part g its group g, up to the weapons'.
  const std::array<std::size_t, 3> parts{ov_assets::figures::dressed::kDressedParts.size(),
                                         ov_assets::figures::dressed::kDressedParts.size(), figures::sword_group() + 1};
  for (std::size_t k = 0; k < sample::kSampleKnight.size(); ++k) {
    const std::string_view name = sample::kSampleKnight[k];
    std::ifstream file(dir.path() / "baked" / (std::string(name) + ".glb"), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, sample::sample_knight(name)) << name;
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
  EXPECT_TRUE(sample::sample_knight("body/child_dressed").empty());
}

// What the knight binds with: a joint name its rig lacks fails the whole part, and the knight stays a stand-in.
TEST(SampleKnight, EveryJointBindsToTheKnightsGearRig) {
  const figures::FigureParams params = figures::figure_params_from_looks({0, 0, 0, 1, 4});
  const ov_anim::Rig rig = ov_anim::gear_stow_rig(params.shape);
  for (const ov_assets::model::Model& model :
       {sample::dressed_body_model(false), sample::dressed_body_model(true), sample::knight_kit_model()}) {
    std::vector<std::string> names;
    for (const ov_assets::model::ModelJoint& joint : model.skin->joints) names.push_back(joint.name);
    const auto bound = figures::build_figure(rig, names);
    ASSERT_TRUE(bound.has_value()) << bound.error();
    EXPECT_TRUE(ov_anim::palette::check_skin_model(bound->skin, rig.bones.size()).has_value());
  }
  // The kit's joints begin with the gear bones: joint i is not rig bone i, as in a file from elsewhere.
  const ov_assets::model::Model kit_model = sample::knight_kit_model();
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
    const std::array<double, 2> body =
        reach(sample::dressed_body_model(c.form == 1), knight.hair_parts, knight.body.bones);
    EXPECT_NEAR(body[0], ground, 0.03) << knight.body.model;
    EXPECT_GE(body[1] - ground, c.lowest) << knight.body.model;
    EXPECT_LE(body[1] - ground, c.highest) << knight.body.model;
    // The worn kit, every piece of it (its paint shows some of them): clothes, plate, helmets and weapons.
    const std::array<double, 2> kit = reach(sample::knight_kit_model(), 0b111100, knight.kit.bones);
    EXPECT_NEAR(kit[0], ground, 0.03) << "the kit's boots";
    EXPECT_LT(kit[1] - ground, c.highest + 0.5) << "the kit, the sword raised at most over the head";
  }
}

// The colour (0xRRGGBB) a vertex of `sheet`'s look part `look` shows painted with `tint`, through the figure
// shader's twin: its base colour (an untextured white material, the sheet's unorm8 vertex colour) times the
// tint, in linear light, encoded as the screen encodes it; the first such vertex's, none without one.
std::optional<ov_assets::figures::Colour> shown_colour(const ov_render::figures::SheetMesh& sheet, std::uint32_t look,
                                                       const ov_assets::figures::Tint& tint) {
  for (std::size_t v = 0; v < sheet.vertices.size(); ++v) {
    if ((sheet.vertices[v].part & 0xFFFFu) != look) continue;
    const std::array<float, 4> base =
        ov_render::testing::figure_base_colour({1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, sheet.colours[v]);
    return ov_assets::figures::linear_to_colour(base[0] * tint.r, base[1] * tint.g, base[2] * tint.b);
  }
  return std::nullopt;
}

// The largest difference of one channel between two colours.
int channel_gap(ov_assets::figures::Colour a, ov_assets::figures::Colour b) {
  int gap = 0;
  for (const int shift : {16, 8, 0}) {
    gap = std::max(gap, std::abs(static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu)));
  }
  return gap;
}

// Every hair colour the creator names shows as its swatch wherever the knight's hair is drawn: the dressed
// bodies' hair and beard (tone slots 1 and 3, authored dark brown) under the knight's paint, and the kit's
// cropped hair under its dressing, each within a few steps a channel (the sheet keeps a dark authored colour
// in 8 bits). "White" and "Flaxen" on a dark brown base need far more than a tint of 2.
TEST(SampleKnight, EveryNamedHairColourShowsAsItsSwatchOnTheBodiesAndTheKit) {
  const std::span<const std::uint32_t, 14> swatches = ov_rules::looks::hair_colour_swatches();
  const std::span<const std::string_view> names = ov_rules::looks::field_options(ov_rules::looks::kHairColour);
  const ov_render::figures::SheetMesh man = ov_render::figures::build_sheet_mesh(sample::dressed_body_model(false));
  const ov_render::figures::SheetMesh woman = ov_render::figures::build_sheet_mesh(sample::dressed_body_model(true));
  const ov_render::figures::SheetMesh kit = ov_render::figures::build_sheet_mesh(sample::knight_kit_model());
  const auto crop = ov_assets::figures::knight::knight_part_index("hairCrop");
  ASSERT_TRUE(crop.has_value());
  for (std::uint8_t i = 0; i < swatches.size(); ++i) {
    const std::string_view name = names[i];
    const std::uint32_t named = swatches[i];
    ASSERT_EQ(figures::hair_colour(i), named) << name << ": the world's table is the creator's";
    const ov_assets::figures::FigurePaint paint = ov_assets::figures::tint_from_colour(figures::skin_tone(3), named);
    for (const auto& [body, sheet] : {std::pair{"the man's", &man}, std::pair{"the woman's", &woman}}) {
      for (const std::uint32_t slot : {1u, 3u}) {
        const std::optional<ov_assets::figures::Colour> shown = shown_colour(*sheet, slot, paint.tints[slot]);
        ASSERT_TRUE(shown.has_value()) << body << " body has no piece of tone slot " << slot;
        EXPECT_LE(channel_gap(*shown, named), 10)
            << name << " on " << body << " body, slot " << slot << ": shows " << std::hex << *shown << " for " << named;
      }
    }
    std::array<std::uint8_t, 18> looks = figures::kDefaultLooks;
    looks[ov_assets::figures::knight::KnightLooks::kHairColour] = i;
    looks[ov_assets::figures::knight::KnightLooks::kAge] = 0;
    const ov_assets::figures::FigurePaint dress = ov_assets::figures::knight::dress_knight({looks}, {}, 0);
    const std::optional<ov_assets::figures::Colour> shown =
        shown_colour(kit, static_cast<std::uint32_t>(*crop), dress.tints.at(*crop));
    ASSERT_TRUE(shown.has_value());
    EXPECT_LE(channel_gap(*shown, named), 10)
        << name << " on the kit: shows " << std::hex << *shown << " for " << named;
  }
}

// The trunk of the sample woman's dressed body is her own, not the man's made smaller: against her waist
// (the pieces the spine drives) her hips (the hips' pieces) are broader and her chest (the chest's pieces, the
// bust among them) reaches further forward than the man's do against his, in the bare body and in a gown.
TEST(SampleKnight, TheWomansDressedBodyIsShapedAsHerOwn) {
  struct Trunk {
    double hips = 0, waist = 0;               // the widest reach across, either side
    double chest_front = 0, waist_front = 0;  // the furthest reach forward (−z)
  };
  const auto trunk_of = [](const ov_assets::model::Model& model, std::string_view part) {
    Trunk t;
    for (const ov_assets::model::ModelMesh& mesh : model.meshes) {
      if (mesh.name != part) continue;
      for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        const std::string& bone = model.skin->joints.at((*mesh.joints)[i][0]).name;
        const double across = std::abs(mesh.positions[i][0]);
        const double front = -mesh.positions[i][2];
        if (bone == "hips") t.hips = std::max(t.hips, across);
        if (bone == "spine") {
          t.waist = std::max(t.waist, across);
          t.waist_front = std::max(t.waist_front, front);
        }
        if (bone == "chest") t.chest_front = std::max(t.chest_front, front);
      }
    }
    return t;
  };
  for (const std::string_view part : {"skin-top", "top-gown"}) {
    const Trunk man = trunk_of(sample::dressed_body_model(false), part);
    const Trunk woman = trunk_of(sample::dressed_body_model(true), part);
    ASSERT_GT(man.waist, 0.0) << part;
    ASSERT_GT(woman.waist, 0.0) << part;
    EXPECT_GT(woman.hips / woman.waist, 1.2 * (man.hips / man.waist)) << part << ": hips against the waist";
    EXPECT_GT(woman.chest_front / woman.waist_front, 1.2 * (man.chest_front / man.waist_front))
        << part << ": the chest against the waist";
  }
}

}  // namespace
}  // namespace ov_app::testing
