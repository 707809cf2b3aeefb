// This file defines the form elements of the account pages: a labelled text field, the password field with
// its show/hide button, a tick box with its label, and the page's main button. Each is built through a
// `tree::Builder`, leaves the builder's parent and key as it found them, and leaves its outermost node as the
// builder's `last`, so that a following `Builder::fill` applies to the whole element.
//
// Keys follow the tree's rule: the element's column is named by the caller ("email", "remember"), its parts by
// "label" (a builder tag), "field", "row", "eye", "tick" and "submit"; so a field's key depends only on its
// name and survives every rebuild.
#pragma once

#include "ov_app/ui/tree.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_app::ui::kit {

// The colour of a hint under a field (an error message).
inline constexpr std::uint32_t kHintColour = 0xff50a0f0u;

// The width a form's paragraphs wrap at for the builder's window: min(W - 32, 480) - 24 on a narrow or short
// window (width at most 520 or height at most 480), - 48 otherwise, then - 12.
float form_text_width(const tree::Builder& b);

// A container named `name` opened under the builder's parent; `b.leave(box.saved, box.index)` closes it.
struct FormBox {
  std::uint32_t index = 0;
  tree::Builder::Saved saved{};
};
FormBox form_box(tree::Builder& b, std::string_view name, const tree::UiStyle& style);
// The same for a column, or a row whose children are centred across it, with `spacing` between the children.
FormBox form_box(tree::Builder& b, std::string_view name, tree::Direction direction, float spacing);

// A column named `name` with a 16 px label, the text field "field" and, when given, the hint paragraph.
// Returns the text field's key.
std::uint64_t labelled_field(tree::Builder& b, std::string_view name, std::string_view label, std::string_view text,
                             std::string_view placeholder, bool secret, std::uint16_t max_len,
                             const std::optional<std::string_view>& hint);

// The keys of the password field's two controls.
struct PasswordKeys {
  std::uint64_t field = 0;
  std::uint64_t toggle = 0;  // "Show" / "Hide"
};

// The column "password": the label "Password", then a row with the field (hidden unless `shown`, at most 1024
// characters) filling it and the button "eye"; then the hint.
PasswordKeys password_field(tree::Builder& b, std::string_view text, bool shown,
                            const std::optional<std::string_view>& hint);

// A column named `name` with a row of a compact tick "tick" (always enabled) and its 16 px label, then the
// hint. Returns the tick's key.
std::uint64_t tick_box(tree::Builder& b, std::string_view name, std::string_view label, bool ticked,
                       const std::optional<std::string_view>& hint);

// A row "submit" filling its parent's width, holding the primary button "submit". Returns the button's key.
std::uint64_t primary_button(tree::Builder& b, std::string_view label);

}  // namespace ov_app::ui::kit
