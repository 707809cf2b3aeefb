// One frame of a settings-like screen of about 400 nodes (a scroll box of 50 rows, each a caption, a control
// and a help paragraph): building the tree, the input step with its two layouts, beside a floor that measures
// each of the tree's texts once with `text_width` and writes every node's rectangle once.
// `BM_BuildInputLayout` should stay within 2.5× of `BM_Floor`; neither allocates once warm (the counter is
// reported as allocs_per_frame).
#include "ov_app/ui/input.hpp"
#include "ov_app/ui/layout.hpp"
#include "ov_app/ui/tree.hpp"
#include "ov_render/face/overlay/atlas.hpp"

#include "common/counting_new.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

using namespace ov_app::ui::tree;

// The labels for the tab control in every fourth row. Static storage lets each build pass the same
// views without making strings.
constexpr std::array<std::string_view, 3> kOptions = {"Low", "Medium", "High"};

// Rebuilds the whole screen into `tree`, starting from `tree.begin`, so one tree can serve any
// number of frames. The enter and leave calls nest: each row's pair closes inside the scroll box's
// pair.
void build(UiTree& tree) {
  UiStyle root;
  root.pad_left = root.pad_right = root.pad_top = root.pad_bottom = 24;
  Builder b = tree.begin({1280, 720}, root);
  b.label("Settings", 28, 1);
  UiStyle list;
  list.spacing = 6;
  list.cross = Align::Stretch;
  const std::uint64_t list_key = named_key(b.key, "rows");
  const auto scroll = b.push(list_key, NodeKind::Scroll, list);
  b.fill();
  const auto saved = b.enter(scroll, list_key);
  b.control_height = 30;
  for (std::uint64_t i = 0; i < 52; ++i) {
    // Every name in a row is hashed on top of this key, so "slider" in row 0 and "slider" in row 4
    // get different keys although the strings are equal.
    b.key = index_key(list_key, i);
    UiStyle row;
    row.direction = Direction::Row;
    row.spacing = 12;
    row.cross = Align::Center;
    const std::uint64_t row_key = named_key(b.key, "line");
    const auto line = b.push(row_key, NodeKind::Box, row);
    const auto in_row = b.enter(line, row_key);
    b.label("A setting with a caption", 15, 0);
    b.push(tag_key(b.key, "space"), NodeKind::Space, SpaceData{});
    b.fill();
    // The four control kinds take turns: row 5 gives 5 % 4 = 1, a toggle. Over 52 rows each kind
    // appears 13 times, so no single control decides the figure.
    switch (i % 4) {
      case 0:
        b.push(named_key(b.key, "slider"), NodeKind::Slider, SliderData{0.5f, 0, 1, 0.05f, b.tree->append_text("50 %")});
        break;
      case 1:
        b.push(named_key(b.key, "toggle"), NodeKind::Toggle, ToggleData{true, false});
        break;
      case 2:
        b.tabs("choice", kOptions, 1, 0);
        break;
      default:
        b.confirm_button("reset", "Reset", "Reset? Press again", 2);
        break;
    }
    b.push(named_key(b.key, "key"), NodeKind::KeyCap, KeyCapData{b.tree->append_text("Shift")});
    b.push(tag_key(b.key, "icon"), NodeKind::Icon, IconData{kAccentGold, 31});
    b.leave(in_row, line);
    // Added after the row is left, so the paragraph is a child of the scroll box beside the row's
    // box, not inside it.
    b.para("A line of help that says what the setting changes and when it takes effect.", 13, 0xffb8a888u, 900);
  }
  // The loop ends with the key of row 51 and a control height of 30. Both are put back before the
  // scroll box is left.
  b.key = list_key;
  b.control_height = 0;
  b.leave(saved, scroll);
}

// Call it after the timed loop, when the iteration count is final. The lower bound of 1 keeps the
// division defined when no iteration ran.
void report(benchmark::State& state, std::uint64_t allocations) {
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  // Only a placeholder: both callers store the real node count after this call, and storing it
  // before would lose it.
  state.counters["nodes"] = 0;
}

// The tree is built and laid out once outside the timing, so the loop only reads finished nodes
// and their measured sizes.
void BM_Floor(benchmark::State& state) {
  UiTree tree;
  build(tree);
  ov_app::ui::layout::layout_tree(tree);
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) {
    float sum = 0;
    for (const UiNode& n : tree.nodes) {
      // A payload holds one alternative, so at most one of the tests below sets the range. Nodes
      // without such text keep length 0 and are not measured.
      TextRange r{};
      if (const auto* l = std::get_if<LabelData>(&n.payload)) r = l->text;
      if (const auto* p = std::get_if<ParaData>(&n.payload)) r = p->text;
      if (const auto* c = std::get_if<ChoiceItemData>(&n.payload)) r = c->text;
      if (const auto* bt = std::get_if<ButtonData>(&n.payload)) r = bt->text;
      if (const auto* k = std::get_if<KeyCapData>(&n.payload)) r = k->text;
      // Each text is measured at size 15 whatever size its node asked for, since only the number
      // of measurements matters here.
      if (r.length > 0) sum += ov_render::overlay::text_width(0, 15, tree.text_of(r)).first;
    }
    // Putting the sum into every rectangle ties the measuring to memory that is handed to
    // `DoNotOptimize`, so neither loop can be dropped.
    for (UiNode& n : tree.nodes) n.rect = {sum, n.measured[0], n.measured[1], sum};
    benchmark::DoNotOptimize(tree.nodes.data());
  }
  report(state, ov_bench::allocations() - before);
  state.counters["nodes"] = static_cast<double>(tree.nodes.size());
}
BENCHMARK(BM_Floor);

void BM_BuildInputLayout(benchmark::State& state) {
  UiTree tree;
  ov_platform::input::InputFrame frame;
  frame.pointer = std::array<float, 2>{400, 300};
  // Three untimed frames let the containers reach their working size before the allocation count
  // is read. Without them the first growth would show up in allocs_per_frame.
  for (int i = 0; i < 3; ++i) {
    build(tree);
    ov_app::ui::handle_input(tree, {frame, 1.0f, 1.0f / 60});
  }
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) {
    build(tree);
    ov_app::ui::handle_input(tree, {frame, 1.0f, 1.0f / 60});
    benchmark::DoNotOptimize(tree.events.data());
  }
  report(state, ov_bench::allocations() - before);
  state.counters["nodes"] = static_cast<double>(tree.nodes.size());
}
BENCHMARK(BM_BuildInputLayout);

}  // namespace

namespace {

// The parts on their own, to see where a frame goes: building alone, and one layout of the built tree.
void BM_BuildOnly(benchmark::State& state) {
  UiTree tree;
  build(tree);
  for (auto _ : state) {
    build(tree);
    benchmark::DoNotOptimize(tree.nodes.data());
  }
}
BENCHMARK(BM_BuildOnly);

// The tree is not rebuilt between passes, so each one lays out the same nodes again, from the
// second on with the previous pass's results already in them.
void BM_LayoutOnly(benchmark::State& state) {
  UiTree tree;
  build(tree);
  for (auto _ : state) {
    ov_app::ui::layout::layout_tree(tree);
    benchmark::DoNotOptimize(tree.nodes.data());
  }
}
BENCHMARK(BM_LayoutOnly);

}  // namespace
