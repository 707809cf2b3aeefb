/*
 * Finds where a caret sits in a text field by cutting the text at a character boundary and
 * measuring what comes before it.
 */
#include "ov_app/ui/edit.hpp"

#include "ov_app/ui/text.hpp"
#include "ov_render/face/overlay.hpp"

#include <algorithm>

namespace ov_app::ui::edit {

std::pair<float, std::size_t> caret_offset(const tree::UiTree& tree, std::string_view text, std::uint64_t pos,
                                           bool masked) {
  // The cut to the text's length is made in 64 bits, so a huge position cannot wrap when narrowed.
  const std::size_t at = text::snap_back(text, static_cast<std::size_t>(std::min<std::uint64_t>(pos, text.size())));
  const std::string_view before = text.substr(0, at);
  const std::size_t chars = text::char_count(before);
  const float size = kFieldTextSize * tree.text_scale;
  if (masked) {
    if (chars == 0) return {0.0f, 0};
    const float star = ov_render::overlay::text_width(tree.font, size, "*").first;
    return {star * static_cast<float>(chars), chars};
  }
  return {ov_render::overlay::text_width(tree.font, size, before).first, chars};
}

}  // namespace ov_app::ui::edit
