// This file defines `find_by_text`, the screen tests' lookup of a built interface node by its kind and shown
// text (a button's, choice's, label's, heading's or paragraph's text, or a row's caption).
#pragma once

#include "ov_app/ui/tree.hpp"

#include <string_view>

namespace ov_app::testing {

// The first node of `kind` whose text is `text`, or null.
inline const ui::tree::UiNode* find_by_text(const ui::tree::UiTree& tree, ui::tree::NodeKind kind,
                                            std::string_view text) {
  using enum ui::tree::NodeKind;
  for (const ui::tree::UiNode& n : tree.nodes) {
    if (n.kind != kind) continue;
    ui::tree::TextRange range;
    if (kind == Button) range = n.as<ui::tree::ButtonData>().text;
    if (kind == ChoiceItem) range = n.as<ui::tree::ChoiceItemData>().text;
    if (kind == Label) range = n.as<ui::tree::LabelData>().text;
    if (kind == Heading) range = n.as<ui::tree::HeadingData>().text;
    if (kind == Para) range = n.as<ui::tree::ParaData>().text;
    if (kind == Row) range = n.as<ui::tree::RowData>().caption;
    if (tree.text_of(range) == text) return &n;
  }
  return nullptr;
}

}  // namespace ov_app::testing
