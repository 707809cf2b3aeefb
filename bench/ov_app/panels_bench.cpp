// One frame of the panel host over a shop of 40 goods (`BM_ShopFrame`: the tree taken from the copy kept of
// its last build, since nothing it shows changed, laid out and the input step taken, the model kept since no
// refresh is due) should stay within 1.5× of the toolkit's layout and input step alone over the very tree that
// frame built (`BM_ShopLayoutFloor`): the panel's own work, starting from the kept tree and reading the events,
// costs little beside the toolkit's. `BM_ShopFrameBuilt` is a frame that builds its tree from the kept model
// (after a resize or a change of input method), for comparison.
#include "ov_app/ui/input.hpp"
#include "ov_app/ui/layout.hpp"
#include "ov_app/screens/panels.hpp"

#include <benchmark/benchmark.h>

namespace {

namespace panels = ov_app::ui::screens::panels;
namespace items = ov_rules::items;

constexpr std::array<float, 2> kSize{1280, 720};

panels::PanelState shop_of_40() {
  panels::PanelState s;
  ov_sim::view::ShopView shop;
  shop.title = "The Copper Pot";
  shop.keeper_name = "Maud";
  shop.served = true;
  for (std::uint32_t i = 0; i < 40; ++i) {
    shop.goods.push_back({.count = 1 + i % 5, .price = 3 + i, .kind = static_cast<items::ItemKind>(1 + i)});
  }
  s.shop = shop;
  s.gold = 60;
  panels::open(s, panels::kShop);
  return s;
}

void BM_ShopFrame(benchmark::State& state) {
  panels::PanelState s = shop_of_40();
  const ov_platform::input::InputFrame quiet{};
  const ov_app::ui::UiInput input{quiet, 1.0f, 0.016f};
  panels::run(s, 1, input, kSize, false);
  const std::uint32_t builds = s.model_builds;
  for (auto _ : state) {
    panels::run(s, 1, input, kSize, false);
    benchmark::DoNotOptimize(s.tree.nodes.data());
  }
  if (s.model_builds != builds) state.SkipWithError("the model was rebuilt without a refresh");
  if (s.model.rows.size() != 40) state.SkipWithError("not 40 rows");
}
BENCHMARK(BM_ShopFrame)->Unit(benchmark::kMicrosecond);

void BM_ShopFrameBuilt(benchmark::State& state) {
  panels::PanelState s = shop_of_40();
  const ov_platform::input::InputFrame quiet{};
  const ov_app::ui::UiInput input{quiet, 1.0f, 0.016f};
  panels::run(s, 1, input, kSize, false);
  const std::uint32_t builds = s.model_builds;
  const std::uint32_t trees = s.tree_builds;
  std::uint32_t frames = 0;
  for (auto _ : state) {
    s.kept.from.reset();
    panels::run(s, 1, input, kSize, false);
    benchmark::DoNotOptimize(s.tree.nodes.data());
    ++frames;
  }
  if (s.model_builds != builds) state.SkipWithError("the model was rebuilt without a refresh");
  if (s.tree_builds != trees + frames) state.SkipWithError("a frame did not build its tree");
}
BENCHMARK(BM_ShopFrameBuilt)->Unit(benchmark::kMicrosecond);

void BM_ShopLayoutFloor(benchmark::State& state) {
  panels::PanelState s = shop_of_40();
  const ov_platform::input::InputFrame quiet{};
  const ov_app::ui::UiInput input{quiet, 1.0f, 0.016f};
  panels::run(s, 1, input, kSize, false);
  ov_app::ui::tree::UiTree t = s.tree;
  for (auto _ : state) {
    ov_app::ui::handle_input(t, input);
    benchmark::DoNotOptimize(t.nodes.data());
  }
}
BENCHMARK(BM_ShopLayoutFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
