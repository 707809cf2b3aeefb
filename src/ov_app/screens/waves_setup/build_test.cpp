/*
 * Builds the waves part into a real tree and checks the nodes that the returned keys lead to. Each
 * `Built` runs one whole build in its constructor and keeps the tree beside the keys; its helpers
 * go from a key to the node and on to the text. The first test covers values no choice offers, the
 * tab marks and a tab number out of range, the second the weapon lock.
 */
#include "ov_app/screens/waves_setup/build.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace ov_app::ui::screens::waves_setup {
namespace {

struct Built {
  tree::UiTree tree;
  WavesKeys keys;

  Built(const NewWavesState& state, std::uint32_t flags) {
    // Wider than 520 and higher than 480, so `setting_row` uses its 16 spacing and 4 padding.
    tree::Builder b = tree.begin({1280, 720}, tree::UiStyle{});
    build(state, b, keys, flags);
  }
  // `value()` throws when the key is not in the tree, so a control that was not built fails the
  // test.
  const tree::UiNode& node(std::uint64_t key) const { return tree.node(tree.find(key).value()); }
  // The text of the selected item of the choice `key`.
  std::string selected(std::uint64_t key) const {
    const tree::UiNode& group = node(key);
    const std::uint64_t index = group.as<tree::ChoiceData>().selected;
    // An item's key follows from the group's key and the item's position.
    return std::string(tree.text_of(node(tree::index_key(key, index)).as<tree::ChoiceItemData>().text));
  }
  std::vector<std::string> tab_labels() const {
    std::vector<std::string> out;
    for (std::uint64_t i = 0; i < 4; ++i) {
      out.emplace_back(tree.text_of(node(tree::index_key(keys.tabs, i)).as<tree::ChoiceItemData>().text));
    }
    return out;
  }
  // Searches labels only; texts of choices, sliders and buttons are not found.
  bool shows(std::string_view text) const {
    for (const tree::UiNode& n : tree.nodes) {
      if (n.kind == tree::NodeKind::Label && tree.text_of(n.as<tree::LabelData>().text) == text) return true;
    }
    return false;
  }
};

TEST(WavesSetupTest, ChoicesMapOddValuesAndTheTabsAndResetFollowTheFlags) {
  NewWavesState state;
  // Lies between the offered 30 and 60, so the first choice is shown.
  state.options.firstWaveDelay = 45;
  state.options.endWave = 15;
  state.options.startWave = 7;
  state.options.waveBreak = 12;
  state.options.waveGrowth = ov_sim::WaveGrowth::Steep;
  const Built waves(state, 0);
  EXPECT_EQ(waves.selected(waves.keys.first), "4 s");
  EXPECT_EQ(waves.selected(waves.keys.end), "Never");
  EXPECT_EQ(waves.selected(waves.keys.start), "1");
  // A slider is not bound to a list, so 12 appears as it is.
  EXPECT_EQ(waves.tree.text_of(waves.node(waves.keys.gap).as<tree::SliderData>().value_text), "12 s");
  EXPECT_TRUE(waves.shows("4, 8, 13 foes, then 6 more a round"));
  EXPECT_FALSE(waves.node(waves.keys.reset).enabled());
  EXPECT_EQ(waves.tab_labels(), (std::vector<std::string>{"Waves", "Enemies", "Loadout", "World"}));
  // The World rows are not built on the Waves tab.
  EXPECT_EQ(waves.keys.time, 0U);

  // Only the lowest byte is set: one label gets the mark, yet the reset button is enabled.
  const Built changed(state, 0x1u);
  EXPECT_EQ(changed.tab_labels(), (std::vector<std::string>{"Waves •", "Enemies", "Loadout", "World"}));
  EXPECT_TRUE(changed.node(changed.keys.reset).enabled());

  state.tab = 7;
  const Built world(state, 0);
  EXPECT_EQ(world.node(world.keys.tabs).as<tree::ChoiceData>().selected, 3U);
  EXPECT_NE(world.keys.weather, 0U);
  EXPECT_EQ(world.keys.growth, 0U);
}

TEST(WavesSetupTest, TheLastWeaponOnCannotBeSwitchedOff) {
  struct Case {
    bool sword, bow, magic;
    bool sword_on, bow_on, magic_on;  // enabled
  };
  // The weapons that are on, then whether each toggle is enabled. In the first case the sword
  // alone is on and locked; with two or three on nothing is locked.
  const std::vector<Case> cases = {
      {true, false, false, false, true, true},
      {false, false, true, true, true, false},
      {true, true, false, true, true, true},
      {true, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    NewWavesState state;
    state.tab = 2;
    state.options.sword = c.sword;
    state.options.bow = c.bow;
    state.options.magic = c.magic;
    const Built b(state, 0);
    EXPECT_EQ(b.node(b.keys.sword).enabled(), c.sword_on);
    EXPECT_EQ(b.node(b.keys.bow).enabled(), c.bow_on);
    EXPECT_EQ(b.node(b.keys.magic).enabled(), c.magic_on);
  }
}

}  // namespace
}  // namespace ov_app::ui::screens::waves_setup
