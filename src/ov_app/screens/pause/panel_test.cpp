/*
 * Builds the pause screen's panel and button column into a real UI tree, with no window or input,
 * and checks the nodes and recorded keys that result. The panel tests fill in a panel's plain
 * data, run one build and then compare two things: the texts found by walking the tree, and the
 * key slots the build left in the panel. Most tables start each case from a fresh panel and tree,
 * while the volume test reuses one panel across builds because the cache it checks lives there.
 * Expected keys are derived with the same key functions the panel uses, so renaming a node there
 * breaks the lookups here.
 */
#include "ov_app/screens/pause/panel.hpp"

#include "ov_app/ui/input.hpp"

#include <gtest/gtest.h>

namespace ov_app::ui::screens::pause {
namespace {

using tree::named_key;

// Everything else keeps its default, so a plain player has volume 1.0 and reads "slider 100 %",
// "Silence", "Mute".
PausePlayer player(std::string name, std::uint32_t id) {
  PausePlayer p;
  p.name = std::move(name);
  p.id = id;
  return p;
}

// Keeps panel and tree together so that a test can build repeatedly, as successive frames would.
// Change `panel` between builds; the volume texts and the format count carry over.
struct PanelBuild {
  PausePanel panel;
  tree::UiTree tree;
  std::uint64_t party = named_key(tree::kRootKey, "party");

  void build(float width = 440) {
    // The build records keys only for controls it pushes, so a control gone since the last build
    // would still count as shown without this.
    panel.clear_keys();
    tree::Builder b = tree.begin({1280, 720}, tree::UiStyle{});
    players_panel(b, panel, width);
  }
  // Must match the key made in player_row: the party key, then the player's index, then "row".
  std::uint64_t row(std::size_t i) const { return named_key(tree::index_key(party, i), "row"); }
  // The texts and names of the row's nodes, in order, through the lines it is made of.
  std::vector<std::string> row_texts(std::size_t i) const {
    std::vector<std::string> out;
    if (const auto at = tree.find(row(i))) texts_under(*at, out);
    return out;
  }
  // Only boxes are descended into, so a row gives the same list whether its controls share a line
  // or are split over several. Spacers fall to the default case and add nothing.
  void texts_under(std::uint32_t at, std::vector<std::string>& out) const {
    for (std::uint32_t c = tree.node(at).first_child; c != tree::kNone; c = tree.node(c).next_sibling) {
      const tree::UiNode& n = tree.node(c);
      switch (n.kind) {
        case tree::NodeKind::Box:
          texts_under(c, out);
          break;
        case tree::NodeKind::Label: out.emplace_back(tree.text_of(n.as<tree::LabelData>().text)); break;
        case tree::NodeKind::Button: out.emplace_back(tree.text_of(n.as<tree::ButtonData>().text)); break;
        case tree::NodeKind::Slider:
          out.push_back("slider " + std::string(tree.text_of(n.as<tree::SliderData>().value_text)));
          break;
        case tree::NodeKind::Icon: out.push_back("icon " + std::to_string(n.as<tree::IconData>().icon)); break;
        default: break;
      }
    }
  }
};

TEST(PausePanelTest, RowsShowTheirControlsByWhoTheyAreAndTheGame) {
  using Texts = std::vector<std::string>;
  struct Case {
    const char* name;
    PausePlayer who;
    bool online, host, vote_out;
    Texts row;
  };
  // The own row tests precedence too: `away` is set, yet "(you)" is chosen first. Likewise Bo is
  // both away and paused and shows "(away)".
  PausePlayer you = player("Ann", 1);
  you.you = you.host = you.away = true;
  you.title = "the Bold";
  PausePlayer away = player("Bo", 2);
  away.away = away.paused = away.speaking = true;
  PausePlayer loud = player("Cy", 3);
  loud.volume = 1.5f;
  loud.silenced = loud.chat_hidden = true;
  PausePlayer quiet = player("Di", 4);
  quiet.volume = 0.05f;
  quiet.host = true;
  const Case cases[] = {
      {"own row bare", you, true, true, true, Texts{"icon 31", "Ann", "the Bold", "(you)"}},
      {"away over paused", away, false, false, false,
       Texts{"icon 38", "Bo", "(away)", "slider 100 %", "Silence", "Mute"}},
      {"150 % silenced and hidden, host kicks", loud, true, true, false,
       Texts{"Cy", "slider 150 %", "Hear", "Unmute", "Kick"}},
      {"5 %, a guest votes out", quiet, true, false, true,
       Texts{"icon 31", "Di", "slider 5 %", "Silence", "Mute", "Vote out"}},
      {"a guest without vote out", quiet, true, false, false, Texts{"icon 31", "Di", "slider 5 %", "Silence", "Mute"}},
      {"solo host has no kick", loud, false, true, true, Texts{"Cy", "slider 150 %", "Hear", "Unmute"}},
      {"a member without his knight yet is bare", player("Eve", 0), true, true, true, Texts{"Eve"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelBuild p;
    p.panel.players = {c.who};
    if (c.online) p.panel.invite_code = "ABCDEF";
    p.panel.is_host = c.host;
    p.panel.vote_out_allowed = c.vote_out;
    p.build();
    EXPECT_EQ(p.row_texts(0), c.row);
    // The slot limit is left out because the one player always sits at index 0.
    const bool controls = !c.who.you && c.who.id != 0;
    EXPECT_EQ(p.panel.voice_keys[0].id, controls ? c.who.id : 0u);
    EXPECT_EQ(p.panel.mute_keys[0].id, controls ? c.who.id : 0u);
    const bool kick = controls && c.online && (c.host || c.vote_out);
    EXPECT_EQ(p.panel.kick_keys[0].id, kick ? c.who.id : 0u);
    if (kick) {
      // The button lies inside a line box, but that line is entered with the row's key, so the key
      // derives from the row directly.
      EXPECT_EQ(p.panel.kick_keys[0].key, named_key(p.row(0), "kick"));
    }
  }
}

TEST(PausePanelTest, TheSeventeenthPlayerIsListedWithoutControls) {
  PanelBuild p;
  // Ids start at 1 because id 0 would remove the controls by itself. Index 15, with id 16, takes
  // the last slot; index 16 is the first without one.
  for (std::uint32_t i = 0; i < 18; ++i) p.panel.players.push_back(player("P" + std::to_string(i), i + 1));
  p.build();
  EXPECT_EQ(p.row_texts(15), (std::vector<std::string>{"P15", "slider 100 %", "Silence", "Mute"}));
  EXPECT_EQ(p.row_texts(16), std::vector<std::string>{"P16"});
  EXPECT_EQ(p.row_texts(17), std::vector<std::string>{"P17"});
  EXPECT_EQ(p.panel.mute_keys[15].id, 16u);
}

TEST(PausePanelTest, TheGamesLinesFollowTheGameAndTheHost) {
  struct Case {
    const char* name;
    bool online, host, vote, may_vote;
    // The expected outcome; `yes` stands for both vote buttons, which are pushed together.
    bool copy, listed, end, yes;
  };
  // The solo case sets host, vote and may_vote and still expects nothing, since all of these lines
  // depend on an invite code.
  const Case cases[] = {
      {"solo", false, true, true, true, false, false, false, false},
      {"online guest", true, false, false, false, true, false, false, false},
      {"online host", true, true, false, false, true, true, true, false},
      {"a vote to answer", true, false, true, true, true, false, false, true},
      {"a vote without a say", true, false, true, false, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelBuild p;
    p.panel.players = {player("Ann", 1), player("Bo", 2)};
    p.panel.players[0].you = true;
    if (c.online) p.panel.invite_code = "ABCDEF";
    p.panel.is_host = c.host;
    if (c.vote) p.panel.vote_question = "Vote Bo out?";
    p.panel.may_vote = c.may_vote;
    p.panel.status = "Bo is away";
    p.build();
    EXPECT_EQ(p.panel.copy.shown, c.copy);
    EXPECT_EQ(p.panel.listed.shown, c.listed);
    EXPECT_EQ(p.panel.end.shown, c.end);
    EXPECT_EQ(p.panel.yes.shown, c.yes);
    EXPECT_EQ(p.panel.no.shown, c.yes);
    const auto invite = p.tree.find(named_key(p.party, "invite"));
    EXPECT_EQ(invite.has_value(), c.online);
    if (invite) {
      // The label is the row's first child only while the invite text and the copy button fit one
      // line. On a narrower panel the first child would be the "lead" box.
      const tree::UiNode& label = p.tree.node(p.tree.node(*invite).first_child);
      EXPECT_EQ(p.tree.text_of(label.as<tree::LabelData>().text), "Invite with the code ABC-DEF");
    }
  }
}

TEST(PausePanelTest, AVolumeTextIsFormattedOnlyWhenItsVolumeChanges) {
  PanelBuild p;
  p.panel.players = {player("Ann", 1), player("Bo", 2)};
  p.build();
  EXPECT_EQ(p.panel.formats, 2u);
  p.build();
  p.build();
  EXPECT_EQ(p.panel.formats, 2u);
  // 0.35f is slightly below 0.35, so times 100 it is about 34.9999994; rounding gives 35 where
  // truncation would give 34.
  p.panel.players[1].volume = 0.35f;
  p.build();
  EXPECT_EQ(p.panel.formats, 3u);
  EXPECT_EQ(p.panel.volume_texts[1].text, "35 %");
  // A player leaving drops their text; the one who takes the place is formatted anew.
  p.panel.players.erase(p.panel.players.begin());
  // Cached texts go by position. Shrinking to one slot keeps slot 0, which still holds Ann's 1.0;
  // Bo now sits there with 0.35, so the mismatch causes the fourth format.
  p.build();
  EXPECT_EQ(p.panel.volume_texts.size(), 1u);
  EXPECT_EQ(p.panel.formats, 4u);
  EXPECT_EQ(p.panel.volume_texts[0].text, "35 %");
}

TEST(PauseButtonsTest, TheButtonsFollowThePauseAndTheQuitPermission) {
  struct Case {
    bool paused, quit;
    std::uint8_t mode;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {false, true, 0, {"Back to game", "Settings", "Main menu", "Quit", "Click anywhere to go back"}},
      {true, false, 2, {"Resume the world", "Back to game", "Settings", "Main menu", "Tap anywhere to go back"}},
  };
  for (const Case& c : cases) {
    tree::UiTree tree;
    tree::Builder b = tree.begin({800, 600}, tree::UiStyle{});
    const PauseButtons keys = buttons(b, c.paused, c.quit, c.mode);
    std::vector<std::string> texts;
    // The buttons and the hint are direct children of the root, so one level of siblings is
    // enough, and their order is the order on screen.
    for (std::uint32_t n = tree.node(0).first_child; n != tree::kNone; n = tree.node(n).next_sibling) {
      const tree::UiNode& node = tree.node(n);
      if (node.kind == tree::NodeKind::Button) texts.emplace_back(tree.text_of(node.as<tree::ButtonData>().text));
      if (node.kind == tree::NodeKind::Label) texts.emplace_back(tree.text_of(node.as<tree::LabelData>().text));
    }
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(keys.resume_world_shown, c.paused);
    EXPECT_EQ(keys.quit_shown, c.quit);
    const tree::UiNode& resume = tree.node(*tree.find(keys.resume));
    // Style 1 moves to "Resume the world" while the world is paused, leaving "Back to game" with
    // style 0.
    EXPECT_EQ(resume.as<tree::ButtonData>().style, c.paused ? 0 : 1);
  }
}

}  // namespace
}  // namespace ov_app::ui::screens::pause
