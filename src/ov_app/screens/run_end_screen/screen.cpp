#include "ov_app/screens/run_end_screen/screen.hpp"

#include "ov_app/ui/kit.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace ov_app::ui::screens::run_end_screen {
namespace {

using tree::Builder;
using tree::NodeKind;

void result_row(Builder& b, std::string_view name, std::string_view caption, std::string_view value) {
  tree::UiStyle row;
  row.direction = tree::Direction::Row;
  row.spacing = 8;
  row.justify = tree::Justify::SpaceBetween;
  const std::uint64_t k = tree::named_key(b.key, name);
  const std::uint32_t box = b.push(k, NodeKind::Box, row);
  const Builder::Saved saved = b.enter(box, k);
  kit::left_label(b, caption, 16, 2);
  kit::label_end(b, value, 16, 0);
  b.leave(saved, box);
  b.tree->node(box).width = tree::SizeRule::fill();
}

}  // namespace

std::string run_time_text(double seconds) {
  const double whole = std::isnan(seconds) ? 0.0 : std::clamp(std::trunc(seconds), 0.0, 4294967295.0);
  const auto total = static_cast<std::uint64_t>(whole);
  return fmt::format("{}:{:02}", total / 60, total % 60);
}

RunEndResult run_end(tree::UiTree& tree, const UiInput& input, std::array<float, 2> size,
                     const std::optional<RunCard>& card) {
  RunEndResult out;
  if (!card) {
    out.back = true;
    return out;
  }
  tree::UiStyle root;
  root.cross = tree::Align::Center;
  root.justify = tree::Justify::Center;
  root.panel = 3;
  Builder b = tree.begin(size, root);
  tree::UiStyle panel;
  panel.pad_left = panel.pad_right = panel.pad_top = panel.pad_bottom = 16;
  panel.spacing = 8;
  panel.panel = 1;
  panel.cross = tree::Align::Center;
  const std::uint64_t ck = tree::named_key(b.key, "card");
  const std::uint32_t box = b.push(ck, NodeKind::Box, panel);
  const Builder::Saved saved = b.enter(box, ck);
  tree::HeadingData h;
  h.size = size[1] > 480 ? 34 : 24;
  h.text = b.tree->append_text(card->won ? "Victory" : "Game over");
  b.push(tree::named_key(b.key, "title"), NodeKind::Heading, h);
  result_row(b, "wave", "Wave reached", fmt::format("{}", card->wave));
  result_row(b, "kills", "Foes killed", fmt::format("{}", card->kills));
  result_row(b, "time", "Time", run_time_text(card->seconds));
  const std::uint64_t menu = b.button("main menu", "Main menu", 1);
  b.leave(saved, box);
  tree.node(box).width = tree::SizeRule::fixed(std::min(size[0] - 32.0f, 480.0f));
  tree.default_focus = menu;
  handle_input(tree, input);
  out.main_menu = std::ranges::any_of(tree.events, [&](const tree::UiEvent& e) {
    return e.key == menu && e.kind == tree::EventKind::Activated;
  });
  return out;
}

}  // namespace ov_app::ui::screens::run_end_screen
