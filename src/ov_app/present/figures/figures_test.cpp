/*
 * Checks the looks arithmetic, the fit palettes, the joint binding and the stages in which a
 * model's joints become available. Body cases compare computed measures with products of the table
 * values, and the fit cases carry such bodies on through a real gear rig. Binding is tried on a
 * small made-up rig, for its error texts and duplicate names, and on a built one, for real bone
 * indices. The last test drives a model registry by hand, with no file loaded.
 */
#include "ov_app/present/figures/figures.hpp"

#include "ov_app/present/models/models.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ov_app::figures {
namespace {

struct BodyCase {
  const char* name;
  BodyLooks looks;
  float height;
  // Left empty where the case checks the height alone; the hip check is then skipped.
  std::optional<float> hip;
  std::uint8_t slighter;
  float slighter_scale;  // the slighter fit's length scale
};

TEST(FigureParams, HeightsHipsAndTheSlighterBodyFollowTheTables) {
  // Expected values are worked from the tables: the tallest human is 1.90 m with hips at 0.54 *
  // 1.90 = 1.026, and the slighter one 0.94 * 1.90 = 1.786 with hips at 0.59 of that. Form 2 must
  // match the human row, since only form 1 is slighter.
  const BodyCase cases[] = {
      {"human shortest", {0, 0, 0, 1, 0}, 1.62f, 0.8748f, 0, 1.62f / 1.72f},
      {"human tallest", {0, 0, 0, 1, 7}, 1.90f, 1.026f, 0, 1.90f / 1.72f},
      {"slighter tallest", {0, 0, 1, 1, 7}, 1.786f, 0.59f * 1.786f, 1, 1.786f / 1.64f},
      {"dwarf shortest", {0, 1, 0, 1, 0}, 1.24f, std::nullopt, 0, 1.24f / 1.72f},
      {"elf tallest", {0, 2, 0, 1, 7}, 1.94f, std::nullopt, 0, 1.94f / 1.72f},
      {"form 2 keeps the broader body", {0, 0, 2, 1, 7}, 1.90f, 1.026f, 0, 1.90f / 1.72f},
  };
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const FigureParams p = figure_params_from_looks(c.looks);
    EXPECT_NEAR(p.shape.height, c.height, 1e-5f);
    if (c.hip) {
      EXPECT_NEAR(p.shape.hip_height, *c.hip, 1e-5f);
    }
    EXPECT_EQ(p.slighter_flag, c.slighter);
    // The two fits divide by different reference heights, 1.64 and 1.72, so a slighter body has
    // two length scales and any other body has one.
    EXPECT_NEAR(p.slighter.scale, c.slighter_scale, 1e-5f);
    EXPECT_NEAR(p.broader.scale, c.height / 1.72f, 1e-5f);
  }
}

TEST(FigureParams, BytesPastTheirTablesReadAsTheLastRow) {
  // Exact equality is right here: a clamped byte picks the same table row, so both calls do the
  // same arithmetic. The fields chosen depend between them on kin, build and height step.
  const auto same = [](BodyLooks a, BodyLooks b) {
    const FigureParams x = figure_params_from_looks(a), y = figure_params_from_looks(b);
    EXPECT_EQ(x.shape.height, y.shape.height);
    EXPECT_EQ(x.shape.shoulder_x, y.shape.shoulder_x);
    EXPECT_EQ(x.shape.hip_half_width, y.shape.hip_half_width);
    EXPECT_EQ(x.broader.limbs, y.broader.limbs);
    EXPECT_EQ(x.broader.torso, y.broader.torso);
    EXPECT_EQ(x.motion, y.motion);
  };
  same({0, 5, 0, 1, 3}, {0, 2, 0, 1, 3});    // kin 5 as elf
  same({0, 0, 0, 9, 3}, {0, 0, 0, 3, 3});    // build 9 as broad
  same({0, 0, 0, 1, 255}, {0, 0, 0, 1, 7});  // height step 255 as 7
}

TEST(FigureParams, BreadthAndChestAreHeldAndTheSlighterHeadStaysInTheRig) {
  // Broad with the broader form: breadth 0.9 + 0.25 held at 1, chest 0 - 0.1.
  const FigureParams broad = figure_params_from_looks({0, 0, 0, 3, 0});
  const float s = 1.62f / 1.72f;
  // 1.13 is 1 + 0.13 * 1; without the hold, a breadth of 1.15 would give 1.1495.
  EXPECT_NEAR(broad.shape.shoulder_x, 0.2f * s * 1.13f, 1e-6f);
  EXPECT_NEAR(broad.shape.hip_half_width, 0.092f * s * (1.0f - 0.012f), 1e-6f);
  EXPECT_NEAR(broad.broader.torso, 1.06f * 1.07f, 1e-6f);
  EXPECT_NEAR(broad.broader.limbs, (1.22f - 1.0f) * 0.6f + 1.0f, 1e-6f);

  // Form 2 takes form row 1 (chest 0.5) but not the slighter head.
  const FigureParams form2 = figure_params_from_looks({0, 0, 2, 1, 0});
  // Average build adds no chest offset, so 1.06 is 1 + 0.12 * 0.5 from the form row alone; form 0
  // would give 0.988.
  EXPECT_NEAR(form2.shape.hip_half_width, 0.092f * s * 1.06f, 1e-6f);
  // 0.79 is 0.3 * 1 + 0.49, a head scale of 1, so a stray slighter factor of 1.25 would show in
  // the head length.
  const float upper = (form2.shape.height - form2.shape.hip_height) / 0.79f;
  EXPECT_NEAR(form2.shape.head, 0.07f * upper, 1e-6f);

  // The slighter body's head is 1.25 times larger in the rig; both fits keep the kin's head scale.
  const FigureParams dwarf = figure_params_from_looks({0, 1, 1, 1, 0});
  EXPECT_EQ(dwarf.broader.head, 1.28f);
  EXPECT_EQ(dwarf.slighter.head, 1.28f);
  // The rig's head scale is 1.6, which also enters the divisor: 0.3 * 1.6 + 0.49 = 0.97.
  const float h = 1.25f * 1.28f;
  const float dwarf_upper = (dwarf.shape.height - dwarf.shape.hip_height) / (0.3f * h + 0.49f);
  EXPECT_NEAR(dwarf.shape.head, 0.07f * dwarf_upper * h, 1e-6f);
  EXPECT_EQ(dwarf.motion, (KinMotion{1.12f, 0.95f, 1.10f, 0.90f}));
}

TEST(FigureParams, BodyKeyPacksTheFourBytes) {
  // The leading 9 is the flag byte, which must leave no trace in the key.
  EXPECT_EQ(body_key({9, 2, 1, 3, 7}), 0x7312u);
  EXPECT_EQ(skin_tone(200), 0x3e2617u);
  EXPECT_EQ(hair_colour(200), 0xc4ccd4u);
  EXPECT_EQ(skin_tone(0), 0xf6dcc8u);
}

TEST(FigureFits, TheSlighterBodyWearsTheSlighterReference) {
  // The two records differ in the form byte alone, so a difference in the dressed fit comes from
  // the slighter path.
  for (const BodyLooks looks : {BodyLooks{0, 0, 0, 1, 7}, BodyLooks{0, 0, 1, 1, 7}}) {
    const FigureParams p = figure_params_from_looks(looks);
    const ov_anim::Rig rig = ov_anim::gear_stow_rig(p.shape);
    const std::vector<ov_anim::Mat4> fit = fit_to_reference(rig, p);
    const std::vector<ov_anim::Mat4> dressed = dress_figure(rig, p);
    ASSERT_EQ(fit.size(), 29u);
    ASSERT_EQ(dressed.size(), 29u);
    // The hips' fit moves the reference hip height times the length scale onto the figure's.
    EXPECT_NEAR(fit[1][13], p.shape.hip_height - p.broader.scale * 0.93f, 1e-5f);
    if (p.slighter_flag != 0) {
      // 0.9676 is 0.59 * 1.64, the same hip fraction as the figure's, so this offset is about 0.
      // The broader fit above moves the same hips up by about 0.088 m, which tells the two
      // references apart.
      EXPECT_NEAR(dressed[1][13], p.shape.hip_height - p.slighter.scale * 0.9676f, 1e-5f);
      EXPECT_NEAR(dressed[1][5], p.slighter.scale, 1e-6f);
    } else {
      // For a body that is not slighter, both calls take the same path, so the palettes match
      // exactly, not just closely.
      EXPECT_EQ(dressed, fit);
    }
  }
}

struct BindCase {
  const char* name;
  std::vector<std::string_view> bones;
  std::vector<std::string> joints;
  std::vector<std::uint16_t> bound;  // when it binds
  std::string error;                 // when it fails
  // Both hands default to absent, so only a case with a whole hand has to state them.
  std::uint32_t left = ov_anim::palette::kSideAbsent;
  std::uint32_t right = ov_anim::palette::kSideAbsent;
};

TEST(BuildFigure, JointsBindToTheirBonesOrNameTheFirstMissingOne) {
  // "hips" stands at 1 and again at 5, so a lookup that took the last match would bind to 5.
  const std::vector<std::string_view> rig{"root", "hips", "head", "handL", "handR", "hips"};
  const BindCase cases[] = {
      {"no joints", rig, {}, {}, ""},
      {"left hand without thumb2", rig, {"fingersL", "fingers2L", "thumbL", "head"}, {3, 3, 3, 2}, ""},
      {"a whole right hand", rig, {"thumb2R", "fingersR", "thumbR", "fingers2R"}, {4, 4, 4, 4}, "", 2, 0},
      {"a lower-case side letter is a plain name", rig, {"head", "thumbl"}, {}, "the rig has no bone thumbl"},
      {"hair without a head", {"root", "hips"}, {"hips", "hair1", "hair2"}, {}, "the rig has no head for hair1"},
      {"a finger without its hand", {"root", "handL"}, {"fingersR"}, {}, "the rig has no handR for fingersR"},
      {"a twice-named bone binds to the first", rig, {"hips", "root"}, {1, 0}, ""},
      {"the first failure wins", rig, {"neck", "tail"}, {}, "the rig has no bone neck"},
      {"names are whole", rig, {"hip"}, {}, "the rig has no bone hip"},
  };
  for (const BindCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bound = build_figure(c.bones, c.joints);
    // An empty error text marks a case that must bind. Failing cases stop at the message, as there
    // is no binding to read.
    if (!c.error.empty()) {
      ASSERT_FALSE(bound.has_value());
      EXPECT_EQ(bound.error(), c.error);
      continue;
    }
    ASSERT_TRUE(bound.has_value()) << bound.error();
    EXPECT_EQ(bound->skin.joints, c.bound);
    // In the case without thumb2, three finger joints are bound to the hand bone and yet the side
    // stays absent.
    EXPECT_EQ(bound->skin.hands.sides[0].state, c.left);
    EXPECT_EQ(bound->skin.hands.sides[1].state, c.right);
  }
}

TEST(BuildFigure, HandsKeepTheirFingerJointsAndHairItsVariants) {
  const ov_anim::Rig rig = ov_anim::gear_stow_rig(figure_params_from_looks({0, 0, 0, 1, 4}).shape);
  // The left hand's joints come in the reverse of slot order, so the slots below are right only if
  // they are filled by name and not by arrival.
  const std::vector<std::string> joints{"hips", "hair3", "thumb2L", "thumbL", "fingers2L", "fingersL", "hair1"};
  const auto bound = build_figure(rig, joints);
  ASSERT_TRUE(bound.has_value()) << bound.error();
  const ov_anim::palette::SideFrame& left = bound->skin.hands.sides[0];
  EXPECT_EQ(left.state, 0u);
  // Fingers, fingers2, thumb, thumb2: their joint indices.
  EXPECT_EQ(left.bone(0), 5);
  EXPECT_EQ(left.bone(1), 4);
  EXPECT_EQ(left.bone(2), 3);
  EXPECT_EQ(left.bone(3), 2);
  // Hair stays in joint order, so variant 3 at joint 1 comes before variant 1 at joint 6.
  EXPECT_EQ(bound->hair, (std::vector<HairJoint>{{1, 3}, {6, 1}}));
  // These are positions in the gear rig: hips 1, head 5 and left hand 11. The slots above hold
  // joint indices instead, and the two must not be mixed up.
  EXPECT_EQ(bound->skin.joints, (std::vector<std::uint16_t>{1, 5, 11, 11, 11, 11, 5}));
  // `worn_kit_parts` builds its mask from this group, so another value here changes which parts
  // are drawn.
  EXPECT_EQ(sword_group(), 5u);
}

TEST(FigureModels, JointsComeWithTheParseAndTheSheetWithTheUpload) {
  models::ModelRegistry registry = models::new_registry(std::nullopt);
  EXPECT_EQ(models::model_joint_names(registry, "knight/figure"), nullptr);
  models::want_model(registry, "knight/figure");
  const std::string path = "baked/knight/figure.glb";
  // The entry exists only because of the `want_model` call above. Its slot is passed back with the
  // path in both later stages.
  const std::uint32_t slot = models::find_entry(registry, path)->slot;
  EXPECT_EQ(models::model_joint_names(registry, "knight/figure"), nullptr) << "requested only";
  models::ModelContents contents;
  contents.joint_names = {"hips", "head"};
  contents.joint_positions = {{0.0f, 0.9f, 0.0f}, {0.0f, 1.6f, 0.0f}};
  contents.variant_count = 1;
  // Stands in for the parse: from here the joint names and points can be read, while the slot is
  // still withheld.
  ASSERT_TRUE(models::install_model(registry, path, slot, contents));
  ASSERT_NE(models::model_joint_names(registry, "knight/figure"), nullptr);
  EXPECT_EQ(*models::model_joint_names(registry, "knight/figure"), contents.joint_names);
  EXPECT_EQ(models::model_joint_points(registry, "knight/figure")->size(), 2u);
  EXPECT_FALSE(models::model_slot_of(registry, "knight/figure").has_value()) << "sheet not uploaded";
  ASSERT_TRUE(models::mark_loaded(registry, path, slot));
  EXPECT_TRUE(models::model_slot_of(registry, "knight/figure").has_value());
  // Marking the model loaded must add the slot without dropping the joint names.
  EXPECT_NE(models::model_joint_names(registry, "knight/figure"), nullptr);
}

}  // namespace
}  // namespace ov_app::figures
