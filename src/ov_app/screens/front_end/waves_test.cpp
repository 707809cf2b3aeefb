/*
 * Drives the waves screen frame by frame with a made-up input frame and checks the options,
 * messages and actions that come out. The fixture keeps the screen's state, the node tree and the
 * input between frames. A test looks a node up by its text in the tree the last step left, clicks
 * its middle and reads the state, so a step has to come before the first lookup.
 */
#include "ov_app/screens/front_end/waves.hpp"

#include "ov_app/account/records.hpp"
#include "ov_app/testing/tree_text.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <string_view>

namespace ov_app::ui::screens::front_end {
namespace {

struct WavesRun {
  waves_setup::NewWavesState state;
  tree::UiTree tree;
  ov_platform::input::InputFrame frame;
  GamesResult last;

  WavesRun() { state.options = waves_defaults(1); }
  void step() {
    last = waves_screen(state, tree, UiInput{frame, 1.0f, 0.016f}, {1280, 900});
    // The press lasts one frame, while the held bits stay until the click clears them.
    frame.buttons_pressed = 0;
  }
  const tree::UiNode* find(tree::NodeKind kind, std::string_view text) const {
    return ov_app::testing::find_by_text(tree, kind, text);
  }
  // Clicks the node, and returns the action of the release frame.
  MenuAction click(const tree::UiNode* n) {
    EXPECT_NE(n, nullptr);
    // The expectation above records the failure but does not stop the test, so this return keeps
    // the null node from being read.
    if (n == nullptr) return {};
    // Copied before stepping, because the node lies in the tree that the next step hands to the
    // screen to change.
    const auto r = n->rect;
    frame.pointer = std::array<float, 2>{r[0] + r[2] / 2, r[1] + r[3] / 2};
    frame.buttons_pressed = ov_platform::input::kLeftButton;
    frame.buttons_held = ov_platform::input::kLeftButton;
    step();
    MenuAction a = last.action;
    frame.buttons_held = 0;
    step();
    // An action given on the press frame is kept; otherwise the release frame's is taken.
    if (a.tag == MenuTag::Nothing) a = last.action;
    // One more frame, so that the next lookup sees a tree built after the click.
    step();
    return a;
  }
  // The toggle in the setting row whose caption is `caption`.
  const tree::UiNode* toggle(std::string_view caption) const {
    const tree::UiNode* label = find(tree::NodeKind::Label, caption);
    if (label == nullptr) return nullptr;
    for (const tree::UiNode& n : tree.nodes) {
      // The label and its toggle are matched by their vertical middles: a label at y 100 with
      // height 20 and a toggle at y 98 with height 28 have middles 110 and 112, so they share a
      // row.
      if (n.kind == tree::NodeKind::Toggle && std::abs(n.rect[1] + n.rect[3] / 2 - (label->rect[1] + label->rect[3] / 2)) < 12) {
        return &n;
      }
    }
    return nullptr;
  }
};

TEST(WavesScreenTest, TheDifficultyTableAndTheCustomPreset) {
  ov_sim::WorldOptions hard = waves_defaults(2);
  EXPECT_EQ(hard.enemyHealth, 130U);
  EXPECT_EQ(hard.enemyDamage, 140U);
  EXPECT_EQ(waves_preset(hard), ov_sim::Preset::Hard);
  hard.enemyHealth = 131;
  EXPECT_EQ(waves_preset(hard), ov_sim::Preset::Custom);
  hard.enemyHealth = 130;
  EXPECT_EQ(waves_preset(hard), ov_sim::Preset::Hard);

  WavesRun r;
  r.step();
  EXPECT_EQ(waves_tab_flags(r.state), 0U);
  r.click(r.find(tree::NodeKind::ChoiceItem, "Hard"));
  EXPECT_EQ(r.state.difficulty, 2);
  EXPECT_EQ(r.state.options.enemyHealth, 130U);
  EXPECT_EQ(r.state.options.preset, ov_sim::Preset::Hard);
  EXPECT_EQ(waves_tab_flags(r.state), 0U);  // measured against the difficulty picked
  r.state.options.enemyHealth = 131;
  r.step();
  r.step();
  EXPECT_TRUE(r.find(tree::NodeKind::Label, "Custom: the options differ from the difficulty"));
  // One byte a tab from the lowest up: Enemies is the second tab, so its flag is 1 shifted by 8.
  EXPECT_EQ(waves_tab_flags(r.state), 0x100U);
  r.click(r.find(tree::NodeKind::Button, "Reset to the difficulty"));
  EXPECT_EQ(r.state.options.enemyHealth, 130U);
  EXPECT_EQ(r.state.options.preset, ov_sim::Preset::Hard);
}

TEST(WavesScreenTest, TheLastWeaponStaysOnAndAnEmptyNameOpensNothing) {
  WavesRun r;
  r.state.tab = 2;
  r.step();
  r.click(r.toggle("Sword"));
  r.click(r.toggle("Bow"));
  EXPECT_FALSE(r.state.options.sword);
  EXPECT_FALSE(r.state.options.bow);
  EXPECT_TRUE(r.state.options.magic);
  EXPECT_FALSE(r.toggle("Magic")->enabled());
  // Loadout is the third tab, so its flag is 1 shifted by 16.
  EXPECT_EQ(waves_tab_flags(r.state), 0x10000U);

  const MenuAction none = r.click(r.find(tree::NodeKind::Button, "Open game"));
  EXPECT_EQ(none.tag, MenuTag::Nothing);
  ASSERT_TRUE(r.state.message.has_value());
  // The name is still empty here, so the screen has to show the same refusal the name rule gives
  // for an empty string.
  EXPECT_EQ(r.state.message, account::check_world_name(""));
  EXPECT_TRUE(r.find(tree::NodeKind::Label, *r.state.message));
  r.state.name = "Barrow Night";
  r.step();
  EXPECT_EQ(r.click(r.find(tree::NodeKind::Button, "Open game")).tag, MenuTag::OpenWaves);
}

}  // namespace
}  // namespace ov_app::ui::screens::front_end
