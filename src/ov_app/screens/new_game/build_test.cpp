/*
 * Builds the form into a fresh tree and reads the nodes back through the keys that `build` wrote.
 * One test covers the form with its advanced options hidden, the other the name error, the tabs
 * and the reset button. No events are sent: each state is a new `Built` from a changed record.
 */
#include "ov_app/screens/new_game/build.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace ov_app::ui::screens::new_game {
namespace {

struct Built {
  tree::UiTree tree;
  NewGameKeys keys;

  Built(const NewGameForm& form, bool custom, std::array<std::uint8_t, 3> flags = {}) {
    tree::Builder b = tree.begin({1280, 720}, tree::UiStyle{});
    build(keys, form, custom, flags, b);
  }
  // `value()` throws when the tree has no node under the key, so asking for a control that was not
  // built fails the test.
  const tree::UiNode& node(std::uint64_t key) const { return tree.node(tree.find(key).value()); }
  // The tone is compared too, since it tells a hint (4) from the name error (3).
  bool label(std::string_view text, std::uint8_t tone) const {
    for (const tree::UiNode& n : tree.nodes) {
      if (n.kind != tree::NodeKind::Label) continue;
      const auto& d = n.as<tree::LabelData>();
      if (tree.text_of(d.text) == text && d.tone == tone) return true;
    }
    return false;
  }
};

TEST(NewGameFormTest, HiddenOptionsEndAtTheirButtonAndACustomDifficultyShowsNormal) {
  NewGameForm form;
  // One past Brutal, so the choice falls back to position 1, Normal.
  form.difficulty = 4;
  const Built hidden(form, true);
  EXPECT_EQ(hidden.node(hidden.keys.difficulty).as<tree::ChoiceData>().selected, 1U);
  EXPECT_TRUE(hidden.label("Custom: the advanced options differ from the difficulty", 4));
  // Nothing may follow the button while the options are hidden.
  EXPECT_EQ(hidden.tree.nodes.back().key, hidden.keys.advanced);
  EXPECT_EQ(hidden.tree.text_of(hidden.tree.nodes.back().as<tree::ButtonData>().text), "Advanced options…");
  EXPECT_EQ(hidden.keys.tabs, 0U);
  EXPECT_EQ(hidden.keys.reset, 0U);
  EXPECT_EQ(hidden.node(hidden.keys.name).as<tree::TextFieldData>().max_len, 32U);

  const Built plain(form, false);
  EXPECT_FALSE(plain.label("Custom: the advanced options differ from the difficulty", 4));
}

TEST(NewGameFormTest, TheNameErrorTheTabsAndTheirHints) {
  NewGameForm form;
  form.name_error = "That name won’t do.";
  form.advanced = true;
  form.options.comeback = ov_sim::Comeback::Never;
  // The Enemies tab is open while only Loadout is marked, so the mark and the live reset button
  // can't depend on the open tab.
  const Built enemies(form, false, {0, 1, 0});
  EXPECT_TRUE(enemies.label("That name won’t do.", 3));
  EXPECT_TRUE(enemies.label("A cleared camp stays empty", 4));
  EXPECT_TRUE(enemies.label("Every camp, full", 4));
  EXPECT_EQ(enemies.tree.text_of(enemies.node(tree::index_key(enemies.keys.tabs, 1)).as<tree::ChoiceItemData>().text),
            "Loadout •");
  EXPECT_TRUE(enemies.node(enemies.keys.reset).enabled());
  EXPECT_EQ(enemies.tree.text_of(enemies.node(enemies.keys.advanced).as<tree::ButtonData>().text),
            "Hide advanced options");

  form.tab = 1;
  form.options.healthRegen = false;
  const Built loadout(form, false);
  EXPECT_TRUE(loadout.label("Only food, potions and rest heal", 4));
  // Health regeneration was changed but no tab is marked: the button follows the flags passed in,
  // not the options.
  EXPECT_FALSE(loadout.node(loadout.keys.reset).enabled());
  // 9 is brought down to 2, and a weather key shows that the World rows were built.
  form.tab = 9;
  const Built world(form, false);
  EXPECT_NE(world.keys.weather, 0U);
}

}  // namespace
}  // namespace ov_app::ui::screens::new_game
