/*
 * Drives the overlay step with hand-made inputs and checks the titles, pieces and revive bar it
 * leaves behind. Most tests feed several frames to one overlay, so each step also depends on what
 * the frames before it stored.
 */
#include "ov_app/hud/fallen.hpp"

#include <gtest/gtest.h>

namespace ov_app::play::hud::fallen {
namespace {

// Builds a downed player with 60 seconds of bleed-out, `t` of them spent. The labels are views of
// string literals, so they stay valid after the return.
FallenInput down_input(double t, bool revives = false) {
  FallenInput in;
  in.life_state = kDown;
  in.state_time = t;
  in.bleed_out = 60;
  in.revives = revives;
  in.use_label = "E";
  in.attack_label = "Left click";
  return in;
}

TEST(FallenOverlayTest, DownCountsTheBleedOutDownNeverBelowZero) {
  FallenOverlay o;
  step_fallen(o, down_input(60.0 - 11.2));
  EXPECT_EQ(o.title, "You\u2019re down");
  ASSERT_EQ(o.pieces.size(), 1u);
  EXPECT_EQ(o.pieces[0].text, "No revives in this game \u00b7 12s");
  EXPECT_TRUE(o.blocks_view);
  // 75 seconds spent of 60 gives -15, which is held at 0.
  step_fallen(o, down_input(75.0));
  EXPECT_EQ(o.pieces[0].text, "No revives in this game \u00b7 0s");
  // 49.5 seconds are left, shown as 50; the changed countdown is what makes the step rebuild and
  // pick up the teammate wording.
  step_fallen(o, down_input(10.5, true));
  EXPECT_EQ(o.pieces[0].text, "A teammate can revive you \u00b7 50s");
}

TEST(FallenOverlayTest, BeingRevivedKeepsTheTextsAndMovesTheBar) {
  FallenOverlay o;
  FallenInput in = down_input(5.0, true);
  in.revive = 0.25;
  step_fallen(o, in);
  EXPECT_EQ(o.pieces[0].text, "Being revived\u2026");
  EXPECT_EQ(o.progress_shown, 1u);
  EXPECT_EQ(o.progress, 0.25f);
  o.pieces[0].text = "untouched";  // a frame that changes nothing shown does not rebuild
  // Mode, sub and countdown (55) stay the same, so the text survives while the bar still moves,
  // capped at 1.
  in.revive = 1.5;
  step_fallen(o, in);
  EXPECT_EQ(o.pieces[0].text, "untouched");
  EXPECT_EQ(o.progress, 1.0f);
}

TEST(FallenOverlayTest, WatchingAndTheRunsOutcome) {
  // The input holds only a span over this vector, so it has to outlive the steps that read it.
  const std::vector<Member> members = {{"Ada", 4}};
  FallenInput in;
  in.life_state = kFallen;
  in.use_label = "E";
  in.attack_label = "Left click";
  in.members = members;
  FallenOverlay o;
  step_fallen(o, in);  // nobody watched, respawn now
  EXPECT_EQ(o.title, "Spectating");
  EXPECT_EQ(o.pieces, (std::vector<OverlayPiece>{{PieceKind::Key, "E"}, {PieceKind::Action, "Respawn at the shrine"}}));
  EXPECT_FALSE(o.blocks_view);
  // No member has id 99, so the fallback name is expected; 10 seconds less 2.5 leaves 7.5, shown
  // as 8.
  in.watched = 99;
  in.respawn_wait = 10;
  in.state_time = 2.5;
  step_fallen(o, in);
  EXPECT_EQ(o.title, "Watching Knight");
  EXPECT_EQ(o.pieces, (std::vector<OverlayPiece>{{PieceKind::Action, "Respawn at the shrine in 8s"},
                                                 {PieceKind::Text, " \u00b7 "},
                                                 {PieceKind::Key, "Left click"},
                                                 {PieceKind::Text, "next player"}}));
  in.attack_label = "F";  // a new attack key rebuilds
  in.watched = 4;
  step_fallen(o, in);
  EXPECT_EQ(o.title, "Watching Ada");
  EXPECT_EQ(o.pieces[2].text, "F");
  FallenInput up;
  // Life state 0 is neither down nor fallen, so the defeat screen here comes from the outcome
  // alone.
  up.life_state = 0;
  up.outcome = 1;
  step_fallen(o, up);
  EXPECT_EQ(o.title, "Defeated");
  EXPECT_EQ(o.pieces[0].text, "Everyone has fallen. The game is over.");
  // With the outcome undecided again nothing applies, and the change to hidden must clear the old
  // texts.
  up.outcome = 2;
  step_fallen(o, up);
  EXPECT_EQ(o.mode, kHidden);
  EXPECT_TRUE(o.title.empty());
  EXPECT_TRUE(o.pieces.empty());
}

// A count of zero is left out of the words, and one thing takes the singular.
TEST(FallenOverlayTest, PackWords) {
  EXPECT_EQ(pack_words(5, 1), "5 gold and 1 thing");
  EXPECT_EQ(pack_words(0, 3), "3 things");
  EXPECT_EQ(pack_words(0, 0), "nothing");
}

}  // namespace
}  // namespace ov_app::play::hud::fallen
