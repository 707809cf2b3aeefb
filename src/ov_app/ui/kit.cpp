#include "ov_app/ui/kit.hpp"

namespace ov_app::ui::kit {

void label_end(tree::Builder& b, std::string_view text, float size, std::uint8_t tone) {
  const tree::TextRange range = b.tree->append_text(text);
  b.push(tree::tag_key(b.key, "label"), tree::NodeKind::Label, tree::LabelData{tone, 2, range, size});
}

}  // namespace ov_app::ui::kit
