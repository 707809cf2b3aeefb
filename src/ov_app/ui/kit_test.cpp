/*
 * Builds settings rows into a small tree and checks what the builders leave there: metrics, keys
 * and clamped selections. `Rows` holds the tree, the page context and the scratch string together;
 * `begin` has to run before a row is built, and the key checks read the context that the row
 * builders filled. No layout runs here, so the checks read styles and size rules, not rectangles.
 */
#include "ov_app/ui/kit.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ov_app::ui::kit {
namespace {

using tree::UiTree;

struct Rows {
  UiTree tree;
  PageContext ctx;
  std::string scratch;

  tree::Builder begin(std::array<float, 2> size, float control_height = 0) {
    tree::Builder b = tree.begin(size, tree::UiStyle{});
    b.control_height = control_height;
    ctx = PageContext{};
    // The context points into this object, so a `Rows` has to stay where it is while its context
    // is in use.
    ctx.scratch = &scratch;
    return b;
  }
  const tree::UiNode& row(SettingsRow r) const {
    return tree.node(tree.find(tree::named_key(tree::kRootKey, row_tag(r))).value());
  }
};

TEST(SettingsRowsTest, MetricsFollowTheRootSize) {
  struct Case {
    float w, h, control_height;
    float spacing, pad, stepper;
  };
  // The cases sit on both sides of the limits: width 520 against 521 switches spacing and stepper
  // width, and the padding drops to 0 at height 480 with control height 44, but not at 481 or with
  // control height 0.
  const Case cases[] = {
      {520, 900, 0, 8, 4, 220}, {521, 900, 0, 16, 4, 330}, {800, 480, 44, 16, 0, 330},
      {800, 481, 44, 16, 4, 330}, {800, 480, 0, 16, 4, 330},
  };
  for (const Case& c : cases) {
    Rows r;
    tree::Builder b = r.begin({c.w, c.h}, c.control_height);
    stepper_row(b, r.ctx, SettingsRow::Microphone, "Microphone", "System default");
    const auto& style = r.row(SettingsRow::Microphone).as<tree::UiStyle>();
    EXPECT_EQ(style.spacing, c.spacing) << c.w << "x" << c.h;
    EXPECT_EQ(style.pad_top, c.pad) << c.w << "x" << c.h;
    EXPECT_EQ(style.pad_bottom, c.pad) << c.w << "x" << c.h;
    const auto& stepper = r.tree.node(r.tree.find(r.ctx.key(SettingsRow::Microphone)).value());
    const auto& value = r.tree.node(r.tree.node(stepper.first_child).next_sibling);
    EXPECT_EQ(value.width.value, c.stepper) << c.w << "x" << c.h;
  }
}

TEST(SettingsRowsTest, KeysDependOnlyOnTheTag) {
  Rows a, b;
  tree::Builder ba = a.begin({1280, 720});
  toggle_row(ba, a.ctx, SettingsRow::ShowFps, "Show frame rate", true);
  tree::Builder bb = b.begin({800, 480});
  section_heading(bb, "Screen");
  slider_row(bb, b.ctx, SettingsRow::Fov, "Field of view (degrees)", 75, 60, 100, 1, "75");
  toggle_row(bb, b.ctx, SettingsRow::ShowFps, "Show frame rate", false);
  EXPECT_NE(a.ctx.key(SettingsRow::ShowFps), 0u);
  EXPECT_EQ(a.ctx.key(SettingsRow::ShowFps), b.ctx.key(SettingsRow::ShowFps));
  EXPECT_EQ(a.ctx.key(SettingsRow::ShowFps),
            tree::named_key(tree::named_key(tree::named_key(tree::kRootKey, "show fps"), "control"), "show fps"));
  // `a` never built a Fov row, and a row that was not built has key 0.
  EXPECT_EQ(a.ctx.key(SettingsRow::Fov), 0u);
  EXPECT_EQ(a.row(SettingsRow::ShowFps).width.tag, tree::SizeTag::Fill);
  // At 480 high a heading has no space above it; the row after it is the slider's.
  EXPECT_EQ(b.tree.nodes[1].kind, tree::NodeKind::Label);
  // Beginning again on `a` replaces its context, so the checks on its keys have to come before
  // this.
  tree::Builder bc = a.begin({800, 481});
  section_heading(bc, "Screen");
  EXPECT_EQ(a.tree.nodes[1].kind, tree::NodeKind::Space);
}

TEST(SettingsRowsTest, ChoiceRowsClampTheSelection) {
  Rows r;
  tree::Builder b = r.begin({1280, 720});
  constexpr std::array<std::string_view, 2> options = {"Hold", "Toggle"};
  // Selection 7 with two options has to end up as the last index, 1.
  const RowControl made = choice_row(b, r.ctx, SettingsRow::BlockMode, "Block", options, 7);
  EXPECT_EQ(made.key, r.ctx.key(SettingsRow::BlockMode));
  EXPECT_EQ(r.tree.node(made.last).as<tree::ChoiceData>().selected, 1u);
  EXPECT_EQ(row_tag(SettingsRow::Detect), "detect");
  EXPECT_EQ(row_tag(SettingsRow::XpBars), "xp bars");
  EXPECT_EQ(row_tag(SettingsRow::CoverReach), "cover reach");
}

}  // namespace
}  // namespace ov_app::ui::kit
