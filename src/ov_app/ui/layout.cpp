/*
 * Turns a flat node list into rectangles in two phases. `measure` gives a node its content size
 * from `intrinsic`, adjusts it with `apply_rules` and stores it in `measured`; `place` then hands
 * rectangles down from the root, through `place_grid` or `place_line`, which call `place` again
 * for the children. Placement reads `measured` and never recomputes it, so a measuring pass has to
 * come first. Scroll offsets live in the tree's `scrolls`, found by node key, and are clamped
 * during placement.
 */
#include "ov_app/ui/layout.hpp"

#include "ov_base/numeric.hpp"
#include "ov_base/utf8.hpp"
#include "ov_render/face/overlay.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace ov_app::ui::layout {
namespace {

using tree::Align;
using tree::Direction;
using tree::Justify;
using tree::kNone;
using tree::NodeKind;
using tree::SizeTag;
using tree::UiNode;
using tree::UiStyle;
using tree::UiTree;

struct ButtonStyle {
  float padding, height, font_size;
};
// Indexed by a button's `style`; `intrinsic` maps styles above 6 to the last entry.
constexpr ButtonStyle kButtonStyles[7] = {
    {32, 40, 18}, {64, 48, 22}, {24, 30, 15}, {24, 30, 15}, {4, 22, 15}, {0, 19.6f, 13}, {64, 48, 22},
};

// The fixed style of `Choice` and `ChoiceLarge`.
UiStyle choice_style() {
  UiStyle s;
  s.direction = Direction::Row;
  s.spacing = 4;
  s.cross = Align::Center;
  return s;
}

// The two choice kinds take the shared constant because their node data is not read as a
// `UiStyle`. For other kinds the reference points into the node itself, so it is valid only while
// the node stays in place.
const UiStyle& style_of(const UiNode& n) {
  static const UiStyle kChoice = choice_style();
  if (n.kind == NodeKind::Choice || n.kind == NodeKind::ChoiceLarge) return kChoice;
  return n.as<UiStyle>();
}

float width_at(const UiTree& t, float size, tree::TextRange range) {
  return text_width(t.text_scale, t.font, size, t.text_of(range));
}

// The intrinsic size of a container from its children's measured sizes.
std::array<float, 2> container_size(const UiTree& t, const UiNode& n) {
  const UiStyle& s = style_of(n);
  float sum_w = 0, sum_h = 0, max_w = 0, max_h = 0;
  std::uint32_t count = 0;
  for (std::uint32_t c = n.first_child; c != kNone; c = t.node(c).next_sibling) {
    const auto& m = t.node(c).measured;
    sum_w += m[0];
    sum_h += m[1];
    max_w = std::max(max_w, m[0]);
    max_h = std::max(max_h, m[1]);
    ++count;
  }
  // The count is unsigned, so without the test for 0 an empty container would wrap to a huge
  // number of gaps.
  const float gaps = static_cast<float>(count > 0 ? count - 1 : 0) * s.spacing;
  float w = 0, h = 0;
  switch (s.direction) {
    case Direction::Column:
      w = max_w;
      h = sum_h + gaps;
      break;
    case Direction::Row:
      // An equal row reserves the widest child's width for each child: widths 10, 20 and 30 with
      // spacing 4 give 3 * 30 + 8 = 98, where a plain row gives 60 + 8 = 68.
      w = (s.equal ? static_cast<float>(count) * max_w : sum_w) + gaps;
      h = max_h;
      break;
    case Direction::Grid: {
      // Column count 0 counts as 1, which keeps the division below defined. Four 10 by 10 children
      // in 3 columns with spacing 2 take (4 + 2) / 3 = 2 rows, so 34 by 22. With fewer children
      // than columns, just the occupied columns count towards the width.
      const std::uint32_t cols = std::max<std::uint32_t>(s.columns, 1);
      const std::uint32_t rows = (count + cols - 1) / cols;
      const std::uint32_t used = std::min(cols, count);
      w = static_cast<float>(used) * max_w + static_cast<float>(used > 0 ? used - 1 : 0) * s.spacing;
      h = static_cast<float>(rows) * max_h + static_cast<float>(rows > 0 ? rows - 1 : 0) * s.spacing;
      break;
    }
    default:
      ov_base::fatal("ui layout: a container direction out of range");
  }
  return {w + s.pad_left + s.pad_right, h + s.pad_top + s.pad_bottom};
}

// Gives the size a node wants before its own size rules apply. Containers read their children's
// `measured`, so those must be final by then; other kinds depend on their data and the text
// widths.
std::array<float, 2> intrinsic(const UiTree& t, const UiNode& n) {
  switch (n.kind) {
    case NodeKind::Box:
    case NodeKind::Scroll:
    case NodeKind::Choice:
    case NodeKind::ChoiceLarge:
      return container_size(t, n);
    case NodeKind::Label: {
      const auto& d = n.as<tree::LabelData>();
      return {width_at(t, d.size, d.text), 1.2f * d.size};
    }
    case NodeKind::Heading: {
      const auto& d = n.as<tree::HeadingData>();
      return {text_width(t.text_scale, 1, d.size, t.text_of(d.text)) + 0.06f * d.size, 1.2f * d.size};
    }
    case NodeKind::Button: {
      const auto& d = n.as<tree::ButtonData>();
      const ButtonStyle& bs = kButtonStyles[std::min<std::uint8_t>(d.style, 6)];
      // Taking the wider of the two labels leaves room for either one. Style 0 with a 50 wide
      // label measures 32 + 50 + 6 = 88 by 40; style 5 is as wide as its text alone.
      const float text = std::max(width_at(t, bs.font_size, d.text), width_at(t, bs.font_size, d.confirm));
      return {d.style == 5 ? text : bs.padding + text + 6, bs.height};
    }
    case NodeKind::Toggle: {
      if (n.as<tree::ToggleData>().compact) return {22, 22};
      // Both words are measured whatever the toggle's value, so switching it does not change its
      // size and placing again from old measurements stays valid. The width stays at 67.5 until
      // the wider word exceeds 37.5.
      const float on_off = std::max(text_width(t.text_scale, t.font, 15, "Off"), text_width(t.text_scale, t.font, 15, "On"));
      return {std::max(on_off + 30, 67.5f), 30};
    }
    case NodeKind::Slider:
      return {286, 24};
    case NodeKind::ChoiceItem: {
      const auto& d = n.as<tree::ChoiceItemData>();
      // The low bit of `style` selects the large item, 1.2 * 16 + 14 = 33.2 high against 30 for
      // the normal one.
      if ((d.style & 1) != 0) return {width_at(t, 16, d.text) + 34, 1.2f * 16 + 14};
      return {width_at(t, 15, d.text) + 30, 1.2f * 15 + 12};
    }
    case NodeKind::Row: {
      const auto& d = n.as<tree::RowData>();
      return {width_at(t, 15, d.caption) + width_at(t, 13, d.value) + 28, 28};
    }
    case NodeKind::TextField:
      return {260, 40};
    case NodeKind::KeyCap:
      return {std::max(width_at(t, 14, n.as<tree::KeyCapData>().text) + 12, 22.0f), 22};
    case NodeKind::PadButton:
      return {24, 24};
    case NodeKind::Slot:
      return {46, 46};
    case NodeKind::Swatch:
      return {28, 28};
    case NodeKind::Bar:
    case NodeKind::Icon:
    case NodeKind::Image:
    case NodeKind::Space:
      return {0, 0};
    case NodeKind::Entry: {
      const tree::EntryRecord& e = t.entry(n.as<tree::EntryData>().entry);
      // Text in slot 2 or 4 makes the entry 50 high instead of 28, but neither slot adds to the
      // width. An item other than 0xFF adds a square 2 less than the height, so 48 or 26.
      const float h = (e.texts[2].length > 0 || e.texts[4].length > 0) ? 50.0f : 28.0f;
      const float square = e.item != 0xFF ? h - 2 : 0.0f;
      return {square + width_at(t, 16, e.texts[1]) + width_at(t, 14, e.texts[0]) + width_at(t, 14, e.texts[3]) + 40, h};
    }
    case NodeKind::Para: {
      const auto& d = n.as<tree::ParaData>();
      const std::string_view text = t.text_of(d.text);
      // A wrapping paragraph reports the wrap width itself, even if its text is narrower or a
      // single word is wider. Without a wrap it is one line at its natural width.
      if (d.wrap > 0) {
        const auto lines = wrap_line_count(t.text_scale, t.font, d.size, text, d.wrap);
        return {d.wrap, static_cast<float>(lines) * d.size * 1.3f};
      }
      return {text_width(t.text_scale, t.font, d.size, text), d.size * 1.3f};
    }
  }
  ov_base::fatal("ui layout: a node kind out of range");
}

// Width reacts to `Fixed` alone here; `Fill` and `Shrink` keep the content size as the base that
// `place_line` later grows or reduces.
std::array<float, 2> apply_rules(const UiNode& n, std::array<float, 2> size) {
  const bool scroll = n.kind == NodeKind::Scroll;
  if (n.width.tag == SizeTag::Fixed) size[0] = n.width.value;
  switch (n.height.tag) {
    case SizeTag::Fixed:
      // A fixed height is an upper limit for a `Scroll`: fixed at 100 with content 60 it becomes
      // 60, while other kinds become exactly 100.
      size[1] = scroll ? ov_base::min_num(size[1], n.height.value) : n.height.value;
      break;
    case SizeTag::AtMost:
      size[1] = ov_base::min_num(size[1], n.height.value);
      break;
    case SizeTag::Fill:
      // A filling `Scroll` starts from height 0, so tall content does not use up the parent's
      // space; in a column it then gets its height from the free space there.
      if (scroll) size[1] = 0;
      break;
    default:
      break;
  }
  return size;
}

void measure(UiTree& t) {
  // Going backwards relies on children having higher indices than their parent. In the other
  // direction a container would add up sizes that are not yet measured.
  for (std::size_t i = t.nodes.size(); i-- > 0;) {
    UiNode& n = t.nodes[i];
    n.measured = apply_rules(n, intrinsic(t, n));
  }
}

// The two arguments use different forms: `clip` holds left, top, right, bottom, and `rect` holds
// x, y, width, height. The result is in the clip form.
std::array<float, 4> intersect(const std::array<float, 4>& clip, const std::array<float, 4>& rect) {
  return {std::max(clip[0], rect[0]), std::max(clip[1], rect[1]), std::min(clip[2], rect[0] + rect[2]),
          std::min(clip[3], rect[1] + rect[3])};
}

// Cells share the width evenly, and the tallest child of the whole grid sets the height of every
// row. Children are centred in their cells: in 2 columns over width 100 without spacing, a 10 wide
// child sits at x = (50 - 10) / 2 = 20, and its neighbour at 70. `Stretch` and `Fill` affect the
// width alone.
void place_grid(UiTree& t, const UiNode& n, const UiStyle& s, float x0, float top, float inner_w,
                const std::array<float, 4>& clip) {
  const std::uint32_t cols = std::max<std::uint32_t>(s.columns, 1);
  const float cell_w = (inner_w - static_cast<float>(cols - 1) * s.spacing) / static_cast<float>(cols);
  float row_h = 0;
  for (std::uint32_t c = n.first_child; c != kNone; c = t.node(c).next_sibling) {
    row_h = std::max(row_h, t.node(c).measured[1]);
  }
  std::uint32_t j = 0;
  for (std::uint32_t c = n.first_child; c != kNone; c = t.node(c).next_sibling, ++j) {
    const UiNode& child = t.node(c);
    const float w = (s.cross == Align::Stretch || child.width.tag == SizeTag::Fill) ? cell_w : child.measured[0];
    const float h = child.measured[1];
    const float col = static_cast<float>(j % cols), row = static_cast<float>(j / cols);
    const float x = x0 + col * (cell_w + s.spacing) + (cell_w - w) / 2;
    const float y = top + row * (row_h + s.spacing) + (row_h - h) / 2;
    place(t, c, {x, y, w, h}, clip);
  }
}

// Works in three passes: add up sizes and fill weights, add up shrinkable sizes if the line
// overflows, then place. `main` selects the axis the line runs along, 0 for x and 1 for y, so `1 -
// main` is the cross axis.
void place_line(UiTree& t, const UiNode& n, const UiStyle& s, float x0, float y0, float top, float inner_w,
                float inner_h, float available, const std::array<float, 4>& clip) {
  const bool row = s.direction == Direction::Row || n.kind == NodeKind::Choice || n.kind == NodeKind::ChoiceLarge;
  const int main = row ? 0 : 1;
  std::uint32_t count = 0;
  float used = 0, fill_sum = 0, shrink_sum = 0;
  for (std::uint32_t c = n.first_child; c != kNone; c = t.node(c).next_sibling) {
    const UiNode& child = t.node(c);
    used += child.measured[main];
    if ((row ? child.width : child.height).tag == SizeTag::Fill) fill_sum += std::max(child.weight, 0.0f);
    ++count;
  }
  used += static_cast<float>(count > 0 ? count - 1 : 0) * s.spacing;
  const float free = available - used;
  // Shrinkable sizes are added up on overflow only, so `shrink_sum` stays 0 and those children
  // keep their size when there is room.
  if (free < 0) {
    for (std::uint32_t c = n.first_child; c != kNone; c = t.node(c).next_sibling) {
      const UiNode& child = t.node(c);
      if ((row ? child.width : child.height).tag == SizeTag::Shrink) shrink_sum += child.measured[main];
    }
  }
  float pos = row ? x0 : top;
  float gap = s.spacing;
  const bool equal = row && s.equal && count > 0;
  // Justification applies only if nothing else takes the free space. Filling children whose
  // weights are all 0 leave `fill_sum` at 0, so `justify` still works with them.
  if (!equal && fill_sum == 0 && free > 0) {
    if (s.justify == Justify::Center) pos += free / 2;
    if (s.justify == Justify::End) pos += free;
    if (s.justify == Justify::SpaceBetween && count >= 2) gap = free / static_cast<float>(count - 1) + s.spacing;
  }
  const float equal_size =
      equal ? std::max((inner_w - static_cast<float>(count - 1) * s.spacing) / static_cast<float>(count), 0.0f) : 0;
  const float inner_cross = row ? inner_h : inner_w;
  for (std::uint32_t c = n.first_child; c != kNone; c = t.node(c).next_sibling) {
    const UiNode& child = t.node(c);
    const tree::SizeRule& main_rule = row ? child.width : child.height;
    const tree::SizeRule& cross_rule = row ? child.height : child.width;
    float size = child.measured[main];
    if (equal) {
      size = equal_size;
    } else if (shrink_sum > 0 && main_rule.tag == SizeTag::Shrink) {
      // `free` is negative here, and the loss is split by size: 30 and 10 in a space of 30 give
      // free -10, so 30 - 10 * 30 / 40 = 22.5 and 7.5.
      size = std::max(size + free * size / shrink_sum, 0.0f);
    } else if (main_rule.tag == SizeTag::Fill && fill_sum > 0) {
      // The share comes on top of the measured size. With 40 free, weights 1 and 3 add 10 and 30;
      // on overflow a filling child keeps its size.
      size += std::max(child.weight, 0.0f) * std::max(free, 0.0f) / fill_sum;
    }
    float cross = child.measured[1 - main];
    // `Fill` takes the whole cross size under any alignment, while `Stretch` gives way to a fixed
    // size.
    if (cross_rule.tag == SizeTag::Fill || (s.cross == Align::Stretch && cross_rule.tag != SizeTag::Fixed)) {
      cross = inner_cross;
    }
    float offset = 0;
    if (s.cross == Align::Center) offset = (inner_cross - cross) / 2;
    if (s.cross == Align::End) offset = inner_cross - cross;
    if (row) {
      place(t, c, {pos, y0 + offset, size, cross}, clip);
    } else {
      place(t, c, {x0 + offset, pos, cross, size}, clip);
    }
    pos += size + gap;
  }
}

}  // namespace

float text_width(float text_scale, std::uint8_t font, float size, std::string_view text) {
  return ov_render::overlay::text_width(font, size * text_scale, text).first;
}

std::uint32_t wrap_line_count(float text_scale, std::uint8_t font, float size, std::string_view text, float wrap) {
  // A running sum of the glyph advances from the line start, in text order, scaled at each break: the same
  // bits as measuring the line's text afresh, without going back over the line.
  const ov_render::overlay::Font& f = ov_render::overlay::atlas().fonts[font == 1 ? 1 : 0];
  const float scale = size * text_scale / f.nominal_size;
  // Returns the advance of the character at `i` and moves `i` past it. Bytes that do not decode
  // count as U+FFFD and move on by one, so the scan always makes progress; a glyph the font lacks
  // adds no width.
  auto advance_at = [&](std::size_t& i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80 && f.ascii[byte].present) {
      ++i;
      return f.ascii[byte].advance;
    }
    char32_t c = 0xFFFD;
    if (const auto d = ov_base::decode_utf8_char(text.substr(i))) {
      c = d->code_point;
      i += d->length;
    } else {
      i += 1;
    }
    const ov_render::overlay::Glyph* g = f.lookup(c);
    return g != nullptr ? g->advance : 0.0f;
  };
  std::uint32_t lines = 0;
  std::size_t line_start = 0;
  std::size_t scan = 0;  // the sum covers line_start .. scan
  float sum = 0;
  constexpr std::size_t kNoBreak = std::string_view::npos;
  std::size_t fitted = kNoBreak;  // the last break of this line that fitted, past its start
  std::size_t at = 0;
  while (true) {
    std::size_t brk = text.find(' ', at);
    if (brk == std::string_view::npos) brk = text.size();
    while (scan < brk) sum += advance_at(scan);
    // Without an earlier break on this line there is nowhere to split, so a too wide first word
    // stays. For "aa aa aa" at the width of "aa aa", the third word overflows with `fitted` at 5;
    // the next line starts at 6, after the space, and its sum is taken anew from there.
    if (sum * scale > wrap && fitted != kNoBreak) {
      ++lines;
      line_start = fitted;
      while (line_start < text.size() && text[line_start] == ' ') ++line_start;
      fitted = kNoBreak;
      sum = 0;
      scan = line_start;
      while (scan < brk) sum += advance_at(scan);
    }
    // Skipping a run of spaces can put `line_start` beyond `brk`; such a break must not count for
    // the new line.
    if (brk > line_start) fitted = brk;
    if (brk >= text.size()) break;
    at = brk + 1;
  }
  // Trailing spaces dropped after a break leave nothing here, so they add no line. Empty text gets
  // its one line from the minimum below.
  if (line_start < text.size()) ++lines;
  return std::max<std::uint32_t>(lines, 1);
}

void layout_tree(UiTree& t) {
  if (t.nodes.empty()) return;
  measure(t);
  place_tree(t);
}

void place_tree(UiTree& t) {
  if (t.nodes.empty()) return;
  place(t, 0, {0, 0, t.size[0], t.size[1]}, {0, 0, t.size[0], t.size[1]});
}

// Writes the node's rectangle before the container test, so leaves are placed too, while children
// under a node that is not a container keep their old rectangles.
void place(UiTree& t, std::uint32_t index, std::array<float, 4> rect, std::array<float, 4> clip) {
  {
    UiNode& n = t.node(index);
    n.rect = rect;
    n.clip = clip;
    if (!tree::is_container(n.kind)) return;
  }
  const UiNode& n = t.node(index);
  const UiStyle& s = style_of(n);
  const float x0 = rect[0] + s.pad_left;
  const float y0 = rect[1] + s.pad_top;
  float inner_w = std::max(rect[2] - s.pad_left - s.pad_right, 0.0f);
  const float inner_h = std::max(rect[3] - s.pad_top - s.pad_bottom, 0.0f);
  float top = y0;
  float available = s.direction == Direction::Column ? inner_h : inner_w;
  std::array<float, 4> child_clip = clip;
  if (n.kind == NodeKind::Scroll) {
    float content = s.pad_top + s.pad_bottom;
    std::uint32_t count = 0;
    for (std::uint32_t c = n.first_child; c != kNone; c = t.node(c).next_sibling) {
      content += t.node(c).measured[1];
      ++count;
    }
    content += static_cast<float>(count > 0 ? count - 1 : 0) * s.spacing;
    tree::ScrollState* state = t.scroll_state(n.key);
    // A nested `Scroll` may append here as well while the children are placed, so `state` is used
    // only before that.
    if (state == nullptr) state = &t.scrolls.emplace_back(tree::ScrollState{n.key});
    state->seen = true;
    state->content = content;
    state->viewport = rect[3];
    // Clamping on each placement pulls an offset back when content shrinks: content 300 in a
    // viewport of 100 allows at most 200, and content that fits forces 0.
    state->offset = ov_base::clamp(state->offset, 0.0f, std::max(content - rect[3], 0.0f));
    top = y0 - state->offset;
    child_clip = intersect(clip, rect);
    // Content more than half a unit too tall takes 12 from the width, before the children are
    // sized.
    if (content > rect[3] + 0.5f) inner_w = std::max(inner_w - 12, 0.0f);
    // A scrolling column offers its children the full content height, not the viewport's. Free
    // space is then about zero, so children overflow and scroll instead of shrinking.
    if (s.direction == Direction::Column) available = content - s.pad_top - s.pad_bottom;
    // Refreshed because `inner_w` may just have lost 12.
    if (s.direction == Direction::Row) available = inner_w;
  }
  const bool choice = n.kind == NodeKind::Choice || n.kind == NodeKind::ChoiceLarge;
  if (!choice && s.direction == Direction::Grid) {
    place_grid(t, n, s, x0, top, inner_w, child_clip);
  } else {
    place_line(t, n, s, x0, top, top, inner_w, inner_h, available, child_clip);
  }
}

}  // namespace ov_app::ui::layout
