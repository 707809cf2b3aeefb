// This file defines `SettingsProbe`, what the settings screen's tests build a page or a whole screen with
// and read back: the texts of the built nodes (by kind and tone), a control by its row, a slider's value
// text, and clicks and key presses driven through the real input step.
#pragma once

#include "ov_app/ui/kit.hpp"
#include "ov_app/ui/layout.hpp"
#include "ov_app/screens/settings/pages.hpp"
#include "ov_app/screens/settings/screen.hpp"
#include "ov_app/screens/settings/state.hpp"
#include "ov_app/ui/tree.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::testing {

namespace settings_ui = ui::screens::settings;

struct SettingsProbe {
  ui::tree::UiTree tree;
  settings_ui::SettingsScreen screen;
  ui::kit::PageContext ctx;

  // Builds the page of `tab` alone under a plain column root of `size`.
  void page(const settings_ui::SettingsView& view, std::uint8_t tab, std::array<float, 2> size = {1280, 720},
            bool touch = false) {
    ui::tree::Builder b = tree.begin(size, ui::tree::UiStyle{});
    if (touch) b.control_height = 44;
    ctx = ui::kit::PageContext{};
    ctx.scratch = &screen.scratch;
    ctx.touch = touch;
    ctx.short_screen = size[1] <= 480;
    screen.tab = tab;
    settings_ui::slot_texts(view.keys, screen.key_labels);
    if (tab == 3) screen.help_tables = settings_ui::help_tables(view.keys, ov_platform::input::InputDevice::KeyboardMouse);
    settings_ui::build_page(b, ctx, view, tab, screen);
  }

  // The text a node shows: a label's, heading's, button's, choice item's, key cap's or a slider's value.
  std::optional<std::string_view> text(const ui::tree::UiNode& n) const {
    using ui::tree::NodeKind;
    switch (n.kind) {
      case NodeKind::Label: return tree.text_of(n.as<ui::tree::LabelData>().text);
      case NodeKind::Heading: return tree.text_of(n.as<ui::tree::HeadingData>().text);
      case NodeKind::Button: return tree.text_of(n.as<ui::tree::ButtonData>().text);
      case NodeKind::ChoiceItem: return tree.text_of(n.as<ui::tree::ChoiceItemData>().text);
      case NodeKind::KeyCap: return tree.text_of(n.as<ui::tree::KeyCapData>().text);
      case NodeKind::Slider: return tree.text_of(n.as<ui::tree::SliderData>().value_text);
      default: return std::nullopt;
    }
  }
  bool shows(std::string_view wanted) const {
    return std::any_of(tree.nodes.begin(), tree.nodes.end(), [&](const ui::tree::UiNode& n) {
      const auto t = text(n);
      return t && *t == wanted;
    });
  }
  // Labels of `tone`, in tree order.
  std::vector<std::string> labels(std::uint8_t tone) const {
    std::vector<std::string> out;
    for (const auto& n : tree.nodes) {
      if (n.kind == ui::tree::NodeKind::Label && n.as<ui::tree::LabelData>().tone == tone) {
        out.emplace_back(tree.text_of(n.as<ui::tree::LabelData>().text));
      }
    }
    return out;
  }
  // Every shown text, in tree order.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& n : tree.nodes) {
      if (const auto t = text(n)) out.emplace_back(*t);
    }
    return out;
  }
  const ui::tree::UiNode* node(std::uint64_t key) const {
    const auto at = tree.find(key);
    return at ? &tree.nodes[*at] : nullptr;
  }
  const ui::tree::UiNode* control(ui::kit::SettingsRow row) const {
    const std::uint64_t k = ctx.key(row);
    return k == 0 ? nullptr : node(k);
  }
  std::string value_text(ui::kit::SettingsRow row) const {
    const auto* n = control(row);
    return n == nullptr ? std::string("(none)") : std::string(*text(*n));
  }
  // The selected option of a choice row, or none.
  std::optional<std::uint64_t> selected(ui::kit::SettingsRow row) const {
    const auto* n = control(row);
    if (n == nullptr) return std::nullopt;
    return n->as<ui::tree::ChoiceData>().selected;
  }
  std::vector<std::string> options(ui::kit::SettingsRow row) const {
    std::vector<std::string> out;
    const auto at = tree.find(ctx.key(row));
    if (!at) return out;
    for (std::uint32_t c = tree.nodes[*at].first_child; c != ui::tree::kNone; c = tree.nodes[c].next_sibling) {
      out.emplace_back(*text(tree.nodes[c]));
    }
    return out;
  }
};

}  // namespace ov_app::testing
