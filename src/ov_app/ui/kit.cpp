/*
 * Builds settings rows, labels and panels by pushing nodes into the tree through the builder. A
 * row builder calls `begin_row`, which leaves the builder inside the "control" box, pushes its
 * control there and calls `end_row` to climb back to the caller's parent. It then records the
 * control's key in the page context under the row id. Keys derive from the builder's current key,
 * so a control's key has to be made between those two calls.
 */
#include "ov_app/ui/kit.hpp"

namespace ov_app::ui::kit {
namespace {

// Indexed by the numeric value of `SettingsRow`, so the order must match the enum: `Volume` is 31
// and finds "volume". Dropping an entry still compiles, but shifts the later tags by one and
// leaves the last one empty. Rewording a tag changes the keys of its row and control.
constexpr std::array<std::string_view, kRowCount> kTags = {
    "detect", "preset", "upscaler", "runtime", "frame generation", "dynamic resolution", "render scale",
    "dynamic floor", "shadow size", "shadow taps", "shadow reach", "shadow far", "view distance", "cover reach",
    "far land reach", "far cliffs reach", "wild plants", "detail distance", "small things", "mirror", "rays",
    "ambient occlusion", "occlusion detail", "particles", "water window", "brightness", "fov", "fps limit",
    "window", "vsync", "show fps", "volume", "effects", "ambience", "music", "mute", "voices", "microphone",
    "allow microphone", "output", "voice chat", "proximity chat", "threshold", "test microphone",
    "mouse sensitivity", "invert y", "pad sensitivity", "pad invert y", "dead zone", "vibration",
    "touch sensitivity", "button size", "hud size", "reduce flashing", "camera shake", "view bob", "sprint mode",
    "crouch mode", "block mode", "third person", "distance", "health regen", "pausing", "xp bars",
};

// Pushes a control named `name` under the current parent and stores its key.
std::uint64_t control_key(const tree::Builder& b, std::string_view name) { return tree::named_key(b.key, name); }

}  // namespace

void label_end(tree::Builder& b, std::string_view text, float size, std::uint8_t tone) {
  const tree::TextRange range = b.tree->append_text(text);
  // The 2 is the alignment that sets this apart from `left_label`, which passes 0.
  b.push(tree::tag_key(b.key, "label"), tree::NodeKind::Label, tree::LabelData{tone, 2, range, size});
}

OpenPanel open_panel(tree::Builder& b, float width, float spacing, float pad_x, float pad_y) {
  tree::UiStyle style = tree::box_style(tree::Direction::Column, spacing, tree::Align::Stretch);
  style.pad_left = style.pad_right = pad_x;
  style.pad_top = style.pad_bottom = pad_y;
  style.panel = 2;
  OpenPanel panel;
  panel.key = tree::named_key(b.key, "panel");
  panel.index = b.push(panel.key, tree::NodeKind::Box, style);
  // `last_node` is still the panel box here; once children are pushed it would be one of them.
  b.last_node().width = tree::SizeRule::fixed(width);
  panel.saved = b.enter(panel.index, panel.key);
  return panel;
}

std::string_view row_tag(SettingsRow row) { return kTags[row_index(row)]; }

RowMetrics row_metrics(const tree::Builder& b) {
  const float w = b.root_size[0], h = b.root_size[1];
  RowMetrics m;
  m.spacing = w <= 520 ? 8 : 16;
  // Both conditions are needed to drop the padding: a root 480 high with a control height of 0
  // keeps 4.
  m.pad = b.control_height > 0 && h <= 480 ? 0 : 4;
  m.stepper_width = w <= 520 ? 220 : 330;
  return m;
}

// The row box is entered before the caption is pushed and the control box after it, so the row has
// two children and `SpaceBetween` puts them at opposite ends. The control box's key is derived
// from the row's key, which `enter` has made current by then.
OpenRow begin_row(tree::Builder& b, std::string_view name, std::string_view caption) {
  const RowMetrics m = row_metrics(b);
  tree::UiStyle style;
  style.pad_top = m.pad;
  style.pad_bottom = m.pad;
  style.spacing = m.spacing;
  style.direction = tree::Direction::Row;
  style.panel = 5;
  style.cross = tree::Align::Center;
  style.justify = tree::Justify::SpaceBetween;
  OpenRow open;
  const std::uint64_t row_key = tree::named_key(b.key, name);
  open.row = b.push(row_key, tree::NodeKind::Box, style);
  open.outer = b.enter(open.row, row_key);
  left_label(b, caption, 16, 0);
  tree::UiStyle control;
  control.spacing = 8;
  control.direction = tree::Direction::Row;
  control.cross = tree::Align::Center;
  const std::uint64_t control_key = tree::named_key(b.key, "control");
  open.control = b.push(control_key, tree::NodeKind::Box, control);
  open.inner = b.enter(open.control, control_key);
  return open;
}

std::uint32_t end_row(tree::Builder& b, const OpenRow& open) {
  // Boxes are left in the reverse of the order they were entered, each with its own saved state.
  // The row is then reached by index, as other nodes have been pushed since.
  b.leave(open.inner, open.control);
  b.leave(open.outer, open.row);
  b.tree->node(open.row).width = tree::SizeRule::fill();
  return open.row;
}

RowControl toggle_row(tree::Builder& b, PageContext& ctx, SettingsRow row, std::string_view caption, bool value) {
  const OpenRow open = begin_row(b, row_tag(row), caption);
  RowControl made;
  // Row and control share a tag, yet their keys differ because this one is derived from the
  // control box's key, not the page's.
  made.key = control_key(b, row_tag(row));
  made.last = b.push(made.key, tree::NodeKind::Toggle, tree::ToggleData{value, false});
  end_row(b, open);
  ctx.key(row) = made.key;
  return made;
}

RowControl choice_row(tree::Builder& b, PageContext& ctx, SettingsRow row, std::string_view caption,
                      std::span<const std::string_view> options, std::uint64_t selected) {
  const OpenRow open = begin_row(b, row_tag(row), caption);
  RowControl made;
  made.key = b.tabs(row_tag(row), options, selected, 0);
  // Read before `end_row`, since leaving the boxes changes which node is the builder's last.
  made.last = static_cast<std::uint32_t>(b.last);
  end_row(b, open);
  ctx.key(row) = made.key;
  return made;
}

void button_row(tree::Builder& b, PageContext& ctx, SettingsRow row, std::string_view caption,
                std::string_view text) {
  const OpenRow open = begin_row(b, row_tag(row), caption);
  const std::uint64_t k = control_key(b, row_tag(row));
  tree::ButtonData d;
  d.text = b.tree->append_text(text);
  b.push(k, tree::NodeKind::Button, d);
  end_row(b, open);
  ctx.key(row) = k;
}

void stepper_row(tree::Builder& b, PageContext& ctx, SettingsRow row, std::string_view caption,
                 std::string_view value) {
  const float width = row_metrics(b).stepper_width;
  const OpenRow open = begin_row(b, row_tag(row), caption);
  const std::uint64_t k = b.stepper(row_tag(row), value, width);
  end_row(b, open);
  ctx.key(row) = k;
}

// The four numbers are stored in the node as given, and the text is stored separately, so the page
// must format `value_text` from the same `value`.
void slider_row(tree::Builder& b, PageContext& ctx, SettingsRow row, std::string_view caption, float value,
                float min, float max, float step, std::string_view value_text) {
  const OpenRow open = begin_row(b, row_tag(row), caption);
  const std::uint64_t k = control_key(b, row_tag(row));
  tree::SliderData d;
  d.value = value;
  d.min = min;
  d.max = max;
  d.step = step;
  d.value_text = b.tree->append_text(value_text);
  b.push(k, tree::NodeKind::Slider, d);
  end_row(b, open);
  ctx.key(row) = k;
}

void section_heading(tree::Builder& b, std::string_view text) {
  // A root 481 high gets the space and one 480 high does not, the same limit as
  // `PageContext::short_screen`.
  if (b.root_size[1] > 480) {
    b.push(tree::tag_key(b.key, "space"), tree::NodeKind::Space, tree::SpaceData{});
    // These sizes must be set before the heading is pushed, while the space is still the last
    // node.
    b.last_node().width = tree::SizeRule::fixed(0);
    b.last_node().height = tree::SizeRule::fixed(4);
  }
  left_label(b, text, 18, 1);
}

void help_line(tree::Builder& b, const PageContext& ctx, std::string_view text) {
  // Relies on the flag in the context rather than the root size, so the settings screen must have
  // set it before pages are built.
  if (!ctx.short_screen) left_label(b, text, 13, 4);
}

void left_label(tree::Builder& b, std::string_view text, float size, std::uint8_t tone) {
  const tree::TextRange range = b.tree->append_text(text);
  b.push(tree::tag_key(b.key, "label"), tree::NodeKind::Label, tree::LabelData{tone, 0, range, size});
}

// Unlike the row builders, this writes nothing into a `PageContext`; the caller has to keep the
// returned key to recognise the button.
std::uint64_t reset_row(tree::Builder& b) {
  tree::UiStyle style;
  style.spacing = 8;
  style.direction = tree::Direction::Row;
  style.cross = tree::Align::Center;
  style.equal = true;
  const std::uint64_t box_key = tree::named_key(b.key, "reset");
  const std::uint32_t box = b.push(box_key, tree::NodeKind::Box, style);
  const tree::Builder::Saved saved = b.enter(box, box_key);
  const std::uint64_t k = b.confirm_button("reset", "Reset this tab", "Reset? Press again", 0);
  b.leave(saved, box);
  b.tree->node(box).width = tree::SizeRule::fill();
  return k;
}

}  // namespace ov_app::ui::kit
