/*
 * Composes the account pages' form elements from nested boxes opened by `form_box`, with controls
 * pushed inside and each box closed through its saved state, innermost first. Names are keyed
 * under the box currently entered, which lets elements reuse part names such as "field" and "row"
 * without sharing keys.
 */
#include "ov_app/ui/kit_form.hpp"

#include "ov_app/ui/kit.hpp"

#include <algorithm>

namespace ov_app::ui::kit {
namespace {

tree::UiStyle form_column(float spacing) {
  tree::UiStyle style;
  style.spacing = spacing;
  return style;
}

tree::UiStyle form_row(float spacing) {
  tree::UiStyle style;
  style.spacing = spacing;
  style.direction = tree::Direction::Row;
  style.cross = tree::Align::Center;
  return style;
}

void form_hint(tree::Builder& b, const std::optional<std::string_view>& hint) {
  // Without a hint nothing is pushed, so the column gets no extra child or spacing.
  if (hint) b.para(*hint, 14, kHintColour, form_text_width(b));
}

}  // namespace

FormBox form_box(tree::Builder& b, std::string_view name, const tree::UiStyle& style) {
  const std::uint64_t key = tree::named_key(b.key, name);
  FormBox o;
  o.index = b.push(key, tree::NodeKind::Box, style);
  o.saved = b.enter(o.index, key);
  return o;
}

FormBox form_box(tree::Builder& b, std::string_view name, tree::Direction direction, float spacing) {
  tree::UiStyle style;
  style.direction = direction;
  style.spacing = spacing;
  // Only a row is centred across; a column keeps the style's default cross alignment.
  if (direction == tree::Direction::Row) style.cross = tree::Align::Center;
  return form_box(b, name, style);
}

float form_text_width(const tree::Builder& b) {
  const float w = b.root_size[0], h = b.root_size[1];
  const bool narrow = h <= 480 || w <= 520;
  // A 1280 by 720 window gives 480 - 48 - 12 = 420, and a 500 by 900 one gives 468 - 24 - 12 =
  // 432.
  return std::min(w - 32, 480.0f) - (narrow ? 24.0f : 48.0f) - 12;
}

std::uint64_t labelled_field(tree::Builder& b, std::string_view name, std::string_view label, std::string_view text,
                             std::string_view placeholder, bool secret, std::uint16_t max_len,
                             const std::optional<std::string_view>& hint) {
  const FormBox o = form_box(b, name, form_column(4));
  left_label(b, label, 16, 0);
  const std::uint64_t field = b.text_field("field", text, placeholder, secret, max_len);
  form_hint(b, hint);
  b.leave(o.saved, o.index);
  return field;
}

PasswordKeys password_field(tree::Builder& b, std::string_view text, bool shown,
                            const std::optional<std::string_view>& hint) {
  const FormBox o = form_box(b, "password", form_column(4));
  left_label(b, "Password", 16, 0);
  const FormBox r = form_box(b, "row", form_row(8));
  PasswordKeys keys;
  keys.field = b.text_field("field", text, "", !shown, 1024);
  // Applies to the text field just pushed, so it must come before the button, which then takes its
  // place beside the stretched field.
  b.fill();
  // The caption follows `shown` but the name stays "eye", so the button keeps its key when the
  // password is shown or hidden.
  keys.toggle = b.confirm_button("eye", shown ? "Hide" : "Show", "", 0);
  b.leave(r.saved, r.index);
  // After `leave`, the last node is the row again; the hint pushed next would replace it.
  b.last_node().width = tree::SizeRule::fill();
  form_hint(b, hint);
  b.leave(o.saved, o.index);
  return keys;
}

std::uint64_t tick_box(tree::Builder& b, std::string_view name, std::string_view label, bool ticked,
                       const std::optional<std::string_view>& hint) {
  const FormBox o = form_box(b, name, form_column(4));
  const FormBox r = form_box(b, "row", form_row(8));
  const std::uint64_t tick = tree::named_key(b.key, "tick");
  const std::uint8_t flags = b.flags;
  // Replaces the builder's flags for the tick alone. They are put back before the label, so the
  // label and hint follow the caller's state.
  b.flags = tree::kEnabled;
  b.push(tick, tree::NodeKind::Toggle, tree::ToggleData{ticked, true});
  b.flags = flags;
  left_label(b, label, 16, 0);
  b.leave(r.saved, r.index);
  form_hint(b, hint);
  b.leave(o.saved, o.index);
  return tick;
}

std::uint64_t primary_button(tree::Builder& b, std::string_view label) {
  const FormBox r = form_box(b, "submit", form_row(8));
  // Box and button are both named "submit", but the button is keyed under the box, so their keys
  // differ.
  const std::uint64_t button = b.confirm_button("submit", label, "", 1);
  b.leave(r.saved, r.index);
  b.last_node().width = tree::SizeRule::fill();
  return button;
}

}  // namespace ov_app::ui::kit
