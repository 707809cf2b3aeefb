/*
 * Cross-fades two screens by working on the quads they draw. `arm` just marks the tree; the next
 * `draw_transition` at the same clock value records the outgoing screen into the snapshot, and
 * later calls lay down the blended backdrop, the fading snapshot and the new screen, in that
 * order. The snapshot is guarded by a borrow count in the tree: 0 is free, -1 is held for writing,
 * and a positive number counts the readers. Once the duration is over the transition switches
 * itself off and the tree is drawn plainly again.
 */
#include "ov_app/ui/transition.hpp"

#include "ov_app/ui/draw.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cstddef>

namespace ov_app::ui::transition {
namespace {

namespace overlay = ov_render::overlay;
using draw::rgba;

struct Backdrop {
  std::uint32_t r = 0, g = 0, b = 0, a = 0;
  float vignette = 0;
  bool dim = false;  // the style has a dim box
};

// Gives the colour, alpha and vignette strength used for blending a root's style. Style 4 has a
// vignette but no dim box, and a style not listed has neither, so it blends as nothing.
Backdrop backdrop_of(std::uint8_t style) {
  switch (style) {
    case 3:
      return {8, 10, 18, 158, 0.8f, true};
    case 4:
      return {8, 10, 18, 0, 0.3f, false};
    case 7:
      return {5, 6, 10, 255, 0.0f, true};
    case 8:
      return {10, 8, 6, 140, 0.0f, true};
    default:
      return {};
  }
}

// The snapshot taken for writing; any other borrow in place is a broken invariant.
class Exclusive {
 public:
  explicit Exclusive(tree::UiTransition& t) : t_(t) {
    // Readers count as well as a writer: a positive count also ends the program here, because
    // clearing the list would pull the quads away from under them.
    if (t_.borrow != 0) ov_base::fatal("ui transition: the snapshot is already borrowed");
    t_.borrow = -1;
  }
  // Releasing in the destructor also covers the early return in the arming frame.
  ~Exclusive() { t_.borrow = 0; }
  Exclusive(const Exclusive&) = delete;
  Exclusive& operator=(const Exclusive&) = delete;
  overlay::QuadList& list() { return t_.snapshot; }

 private:
  tree::UiTransition& t_;
};

// The snapshot taken for reading.
class Shared {
 public:
  explicit Shared(tree::UiTransition& t) : t_(t) {
    // Several readers may overlap; a writer alone is refused.
    if (t_.borrow < 0) ov_base::fatal("ui transition: the snapshot is taken exclusively");
    ++t_.borrow;
  }
  ~Shared() { --t_.borrow; }
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;
  const overlay::QuadList& list() const { return t_.snapshot; }

 private:
  tree::UiTransition& t_;
};

std::uint32_t scale_alpha(std::uint32_t colour, float factor) {
  return draw::with_alpha(colour, draw::alpha_byte(static_cast<float>(draw::alpha_of(colour)) * factor));
}

// Touches the quads from `first` on, so whatever the list held before keeps its alpha. Both
// colours are scaled, or a gradient would fade unevenly.
void fade_from(overlay::QuadList& list, std::size_t first, float factor) {
  for (std::size_t i = first; i < list.quads.size(); ++i) {
    list.quads[i].color = scale_alpha(list.quads[i].color, factor);
    list.quads[i].color2 = scale_alpha(list.quads[i].color2, factor);
  }
}

void draw_plain(const tree::UiTree& t, overlay::QuadList& list, float pixel_scale) {
  // Node 0 is drawn below, so an empty tree has to stop here.
  if (t.nodes.empty()) return;
  draw::UiDrawCtx ctx{t.text_scale, t.font, list, pixel_scale};
  draw::draw_node(t, ctx, 0);
  draw::draw_tooltip(t, ctx);
}

std::uint32_t blend(std::uint32_t out, std::uint32_t in, float p) {
  // The subtraction is done in floats because unsigned values would wrap when the new one is
  // smaller: from 255 to 158 at p = 0.875 gives 170.125, so 170.
  const float v = static_cast<float>(out) + (static_cast<float>(in) - static_cast<float>(out)) * p;
  return draw::alpha_byte(v);
}

void draw_blended_backdrop(const tree::UiTree& t, overlay::QuadList& list, float pixel_scale, float p) {
  Backdrop out = backdrop_of(t.transition.outgoing_style);
  Backdrop in = backdrop_of(root_backdrop_style(t));
  // A side without a dim box takes the other side's colour at alpha 0.
  if (!out.dim) {
    // This way the alpha alone changes and the hue does not drift through black: from style 0 to
    // style 3 the colour stays 8, 10, 18 while alpha runs from 0 to 158.
    out.r = in.r, out.g = in.g, out.b = in.b, out.a = 0;
  } else if (!in.dim) {
    in.r = out.r, in.g = out.g, in.b = out.b, in.a = 0;
  }
  const std::uint32_t colour = blend(out.r, in.r, p) | (blend(out.g, in.g, p) << 8) | (blend(out.b, in.b, p) << 16) |
                               (blend(out.a, in.a, p) << 24);
  const float strength = out.vignette + (in.vignette - out.vignette) * p;
  const float w = t.size[0] * pixel_scale, h = t.size[1] * pixel_scale;
  // Written as negated comparisons so that a NaN size returns as well.
  if (!(w > 0.0f) || !(h > 0.0f)) return;
  const auto& clip = list.clip;
  // Stops when the screen and the clip rectangle do not overlap.
  if (!(clip[0] < w && clip[1] < h && clip[2] > 0.0f && clip[3] > 0.0f)) return;
  if (draw::alpha_of(colour) != 0) {
    overlay::OverlayQuad q;
    q.rect = {0, 0, w, h};
    q.color = colour;
    q.color2 = colour;
    q.kind = static_cast<std::uint32_t>(overlay::QuadKind::Box);
    overlay::push_quad(list, q, true);
  }
  if (strength > 0.0f) draw::push_vignette(list, w, h, strength);
}

}  // namespace

void arm(tree::UiTree& t) {
  // Arming again during a transition restarts it, with whatever is then on screen as the outgoing
  // side.
  t.transition.start = t.clock;
  t.transition.capture_pending = true;
  t.transition.active = true;
}

std::uint8_t root_backdrop_style(const tree::UiTree& t) {
  if (t.nodes.empty() || t.nodes[0].kind != tree::NodeKind::Box) return 0;
  return t.nodes[0].as<tree::UiStyle>().panel;
}

void draw_transition(tree::UiTree& t, overlay::QuadList& list, float pixel_scale) {
  tree::UiTransition& tr = t.transition;
  if (!tr.active) {
    draw_plain(t, list, pixel_scale);
    return;
  }
  const float now = t.clock;
  const bool capture = tr.capture_pending;
  // Cleared before any return, so one arming leads to one capture attempt.
  tr.capture_pending = false;
  if (capture) {
    Exclusive snapshot(tr);
    // Runs for a late first drawing too. The snapshot is then left empty and `outgoing_style` is
    // that of the tree as it is now, so the new screen fades in from nothing over its own
    // backdrop.
    snapshot.list().quads.clear();
    snapshot.list().clip = overlay::kNoClip;
    snapshot.list().tables = list.tables;
    tr.outgoing_style = root_backdrop_style(t);
    // Exact equality is meant: `arm` copied this very clock value, so it holds as long as the
    // clock has not moved since.
    if (now == tr.start) {
      // The arming frame: the outgoing screen is shown as it is and kept.
      draw::draw_tree(t, snapshot.list(), pixel_scale);
      draw_plain(t, list, pixel_scale);
      return;
    }
  }
  const float progress = (now - tr.start) / kDuration;
  if (progress >= 1.0f) {
    tr.active = false;
    draw_plain(t, list, pixel_scale);
    return;
  }
  // A clock that went backwards (or a broken one) counts as the start.
  const float v = progress > 0.0f ? progress : 0.0f;
  // Cubic ease-out, fast at first: v = 0.5 already gives p = 1 - 0.125 = 0.875.
  const float p = 1.0f - (1.0f - v) * (1.0f - v) * (1.0f - v);
  // Falls to 0 at v = 0.7, and `min` keeps it from going negative after that. At v = 0.5 it is
  // about 0.286, which cubed leaves the old screen at about 0.023.
  const float gone = 1.0f - std::min(v / kOutgoingShare, 1.0f);
  const float q = gone * gone * gone;
  draw_blended_backdrop(t, list, pixel_scale, p);
  if (q > 0.0f) {
    const Shared snapshot(tr);
    // Marks where the snapshot's quads begin, so the backdrop below them is not faded a second
    // time.
    const std::size_t first = list.quads.size();
    overlay::append_quads(list, snapshot.list().quads);
    fade_from(list, first, std::min(q, 1.0f));
  }
  const std::size_t first = list.quads.size();
  // `draw_tree` is used here and not `draw_plain`, which would put the root's own backdrop on top
  // of the blended one.
  draw::draw_tree(t, list, pixel_scale);
  fade_from(list, first, ov_base::clamp(p, 0.0f, 1.0f));
}

}  // namespace ov_app::ui::transition
