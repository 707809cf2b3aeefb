/*
 * Drives the cross-fade with hand-built screens and a hand-set clock, then inspects the quads that
 * come out. `build_screen` makes a one-swatch screen, red for the outgoing side and green for the
 * incoming one, and `FadeRun` arms a transition at clock 5, draws the arming frame and then
 * renders frames at chosen offsets. `fill_of` finds a side's swatch again by its colour. The
 * expected values are worked out from the easing formulas with 0.22 s and 0.7 written out, so a
 * change to those constants has to be made here as well.
 */
#include "ov_app/ui/transition.hpp"

#include "ov_app/ui/draw.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ov_app::ui::transition {
namespace {

using namespace tree;
using draw::rgba;
namespace overlay = ov_render::overlay;

// A screen of one swatch over a root `Box` of backdrop style `style` (or a bare swatch root).
void build_screen(UiTree& t, std::uint8_t style, std::uint32_t colour, bool box_root = true) {
  // The bare root is put together by hand because `begin` makes a `Box` root. The rectangles are
  // set directly in both cases, as no layout runs in these tests.
  if (!box_root) {
    t.nodes.clear();
    t.text.clear();
    t.size = {400, 300};
    UiNode n;
    n.kind = NodeKind::Swatch;
    n.payload = SwatchData{colour, false};
    n.key = kRootKey;
    n.rect = {10, 10, 40, 40};
    t.nodes.push_back(n);
    return;
  }
  UiStyle s;
  s.panel = style;
  Builder b = t.begin({400, 300}, s);
  t.nodes[0].rect = {0, 0, 400, 300};
  const std::uint32_t i = b.push(named_key(kRootKey, "swatch"), NodeKind::Swatch, SwatchData{colour, false});
  t.nodes[i].rect = {10, 10, 40, 40};
}

// The alpha is the top byte of a packed colour.
std::uint32_t alpha(const overlay::OverlayQuad& q) { return q.color >> 24; }

// The frames of a transition from a screen of `from` to one of `to`, the new screen built at `t` seconds.
struct FadeRun {
  UiTree tree;
  overlay::QuadList list;

  FadeRun(std::uint8_t from, std::uint8_t to, bool box_roots = true) {
    build_screen(tree, from, rgba(0xFF0000FF), box_roots);
    // The clock must not change between `arm` and the drawing below, or nothing would be captured.
    tree.clock = 5;
    arm(tree);
    draw_transition(tree, list, 1);  // the arming frame captures the outgoing screen
    build_screen(tree, to, rgba(0x00FF00FF), box_roots);
    to_ = to;
    boxes_ = box_roots;
  }
  // Rebuilds the new screen and draws it into the same list. The returned reference is to that
  // list, so the next call overwrites what an earlier one returned.
  const std::vector<overlay::OverlayQuad>& frame_at(float seconds) {
    build_screen(tree, to_, rgba(0x00FF00FF), boxes_);
    tree.clock = 5 + seconds;
    list.reset();
    draw_transition(tree, list, 1);
    return list.quads;
  }
  std::uint8_t to_ = 0;
  bool boxes_ = true;
};

// The quads of the outgoing (red) and incoming (green) swatch fills.
const overlay::OverlayQuad* fill_of(const std::vector<overlay::OverlayQuad>& quads, std::uint32_t rgb) {
  for (const auto& q : quads) {
    // Fading changes the alpha byte alone, so the lower 24 bits still identify the side. The width
    // of 40 tells the swatch from quads that span the screen.
    if ((q.color & 0xFFFFFFu) == rgb && q.rect[2] == 40) return &q;
  }
  return nullptr;
}

TEST(UiTransition, TheArmingFrameShowsTheOutgoingScreenAndKeepsIt) {
  UiTree t;
  build_screen(t, 7, rgba(0xFF0000FF));
  t.clock = 2;
  arm(t);
  overlay::QuadList list;
  draw_transition(t, list, 1);
  ASSERT_EQ(list.quads.size(), 2u) << "the root's backdrop and the swatch, unchanged";
  EXPECT_EQ(list.quads[0].color, rgba(0x05060AFF));
  // The list has two quads and the snapshot one: the backdrop is blended separately later and
  // would be drawn twice if it were kept here.
  ASSERT_EQ(t.transition.snapshot.quads.size(), 1u) << "the snapshot holds no root backdrop";
  EXPECT_EQ(t.transition.outgoing_style, 7);
  EXPECT_TRUE(t.transition.active);
  EXPECT_FALSE(t.transition.capture_pending);
  EXPECT_EQ(t.transition.borrow, 0);
}

TEST(UiTransition, HalfWayTheOutgoingScreenIsNearlyGone) {
  FadeRun run(0, 0);
  const auto& q = run.frame_at(0.11f);
  const auto* out = fill_of(q, 0x0000FF);
  const auto* in = fill_of(q, 0x00FF00);
  ASSERT_NE(out, nullptr);
  ASSERT_NE(in, nullptr);
  // v = 0.5, so the old swatch is at 255 × 0.0233, which rounds to 6, and the new one at 255 ×
  // 0.875, which rounds to 223.
  const float v = 0.11f / 0.22f;
  const float qw = std::pow(1 - v / 0.7f, 3.0f);
  EXPECT_NEAR(qw, 0.0233f, 1e-4f);
  EXPECT_EQ(alpha(*out), static_cast<std::uint32_t>(std::round(255 * qw)));
  EXPECT_EQ(alpha(*in), static_cast<std::uint32_t>(std::round(255 * 0.875f)));
  // Both pointers point into the same vector, so their distance from its start gives the drawing
  // order.
  EXPECT_LT(out - q.data(), in - q.data()) << "the outgoing screen lies under the incoming one";
}

TEST(UiTransition, FromSevenTenthsNoSnapshotQuadIsDrawn) {
  FadeRun run(0, 0);
  // At 0.15 s the old swatch's alpha already rounds to 0, but its quad is still in the list. The
  // test is about the quad being there, not about it being visible.
  EXPECT_NE(fill_of(run.frame_at(0.15f), 0x0000FF), nullptr);
  // 0.154 is 0.7 × 0.22. The extra 1e-4 keeps the float rounding of 5 + seconds from landing just
  // short of the limit.
  EXPECT_EQ(fill_of(run.frame_at(0.154f + 1e-4f), 0x0000FF), nullptr);
  EXPECT_EQ(fill_of(run.frame_at(0.2f), 0x0000FF), nullptr);
  EXPECT_TRUE(run.tree.transition.active);
  const auto& done = run.frame_at(0.23f);
  EXPECT_FALSE(run.tree.transition.active);
  ASSERT_NE(fill_of(done, 0x00FF00), nullptr);
  EXPECT_EQ(alpha(*fill_of(done, 0x00FF00)), 255u);
}

TEST(UiTransition, BackdropsBlendFromStyleSevenToStyleThree) {
  FadeRun run(7, 3);
  const struct {
    float seconds;
  } cases[] = {{0}, {0.05f}, {0.11f}, {0.2f}};
  // The case at 0 s is not the arming frame, which the constructor has already drawn: it is a
  // running transition at p = 0.
  for (const auto& c : cases) {
    const auto& q = run.frame_at(c.seconds);
    ASSERT_GE(q.size(), 1u);
    const float v = c.seconds / 0.22f;
    const float p = 1 - std::pow(1 - v, 3.0f);
    const auto mix = [p](float a, float b) { return static_cast<std::uint32_t>(std::round(a + (b - a) * p)); };
    // The backdrop is drawn first, so it is quad 0. Red sits in the lowest byte; at 0.11 s the
    // alpha goes from 255 towards 158 and reaches 170.
    const std::uint32_t want = mix(5, 8) | (mix(6, 10) << 8) | (mix(10, 18) << 16) | (mix(255, 158) << 24);
    EXPECT_EQ(q[0].color, want) << c.seconds;
    EXPECT_EQ(q[0].rect, (std::array<float, 4>{0, 0, 400, 300}));
    if (p > 0) {
      // Kind 5 is the vignette. Style 7 has none, so its strength climbs from 0 to the 0.8 of
      // style 3.
      ASSERT_EQ(q[1].kind, 5u) << c.seconds;
      EXPECT_NEAR(q[1].a, 0.8f * p, 1e-5f);
    } else {
      EXPECT_NE(q[1].kind, 5u) << "no vignette at strength 0";
    }
  }
  // Over: the root draws its own backdrop, matching the last blend.
  const auto& done = run.frame_at(1);
  // 08 0A 12 9E is 8, 10, 18 at alpha 158, the values `backdrop_of` holds for style 3.
  EXPECT_EQ(done[0].color, rgba(0x080A129E));
  EXPECT_EQ(done[1].kind, 5u);
}

TEST(UiTransition, RootsThatAreNotBoxesOnlyCrossFade) {
  // A root that is not a `Box` counts as style 0 on both sides, so there is no dim box and no
  // vignette to blend.
  FadeRun run(3, 3, false);
  const auto& q = run.frame_at(0.05f);
  for (const auto& x : q) EXPECT_NE(x.kind, 5u);
  EXPECT_EQ(q.size(), 2u) << "the two swatches, no dim box";
}

TEST(UiTransition, AnArmingFrameThatWasNotDrawnFadesInFromNothing) {
  UiTree t;
  build_screen(t, 0, rgba(0xFF0000FF));
  t.clock = 1;
  arm(t);
  // The new screen replaces the armed one before anything was drawn, and the clock moves on, so
  // the capture comes too late to record the old screen.
  build_screen(t, 8, rgba(0x00FF00FF));
  t.clock = 1.05f;
  overlay::QuadList list;
  draw_transition(t, list, 1);
  EXPECT_EQ(fill_of(list.quads, 0x0000FF), nullptr);
  const auto* in = fill_of(list.quads, 0x00FF00);
  ASSERT_NE(in, nullptr);
  const float p = 1 - std::pow(1 - 0.05f / 0.22f, 3.0f);
  EXPECT_EQ(alpha(*in), static_cast<std::uint32_t>(std::round(255 * p)));
  EXPECT_EQ(list.quads[0].color >> 24, 140u) << "style 8 on both sides: its own dim box";
  EXPECT_TRUE(t.transition.snapshot.quads.empty());

  t.clock = 0.5f;  // a clock that went back: the new screen is invisible
  list.reset();
  draw_transition(t, list, 1);
  // The swatch is still in the list at p = 0, with its alpha scaled to 0.
  ASSERT_NE(fill_of(list.quads, 0x00FF00), nullptr);
  EXPECT_EQ(alpha(*fill_of(list.quads, 0x00FF00)), 0u);
}

TEST(UiTransitionDeathTest, ABorrowedSnapshotCannotBeTakenAgain) {
  UiTree t;
  build_screen(t, 0, rgba(0xFF0000FF));
  arm(t);
  // Stands for a reader that still holds the snapshot. `arm` left the capture pending, so the
  // drawing asks for exclusive access and must end the program.
  t.transition.borrow = 1;
  overlay::QuadList list;
  EXPECT_DEATH(draw_transition(t, list, 1), "the snapshot is already borrowed");
}

}  // namespace
}  // namespace ov_app::ui::transition
