// Cost of the interface's text in one run: `push_text` of 10,000 glyphs of the carried regular font into a
// quad list that keeps its storage, beside the floor, a plain copy of as many 72-byte quads into a list that
// keeps its storage; target at most 3 times the floor.
// The machine is shared: compare with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include "ov_render/face/overlay/quads.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace ov_render::overlay;

constexpr std::size_t kGlyphs = 10'000;

// 10,000 visible glyphs: letters and digits without spaces, one text a line of 100.
std::vector<std::string> lines() {
  const std::string pattern = "TheQuickBrownFoxJumpsOverTheLazyDog0123456789";
  std::vector<std::string> out;
  for (std::size_t i = 0; i < kGlyphs / 100; ++i) {
    std::string line;
    while (line.size() < 100) line += pattern[(line.size() + i) % pattern.size()];
    out.push_back(line);
  }
  return out;
}

void BM_PushText(benchmark::State& state) {
  const std::vector<std::string> text = lines();
  QuadList list;
  list.quads.reserve(kGlyphs);
  const TextStyle style{1.0f, 0xFF000000};
  for (auto _ : state) {
    list.reset();
    float y = 20;
    for (const std::string& line : text) benchmark::DoNotOptimize(push_text(list, 4, y += 1, 18, 0xFFFFFFFF, style, line));
    benchmark::DoNotOptimize(list.quads.data());
  }
  if (list.quads.size() != kGlyphs) state.SkipWithError("not every glyph became a quad");
}
BENCHMARK(BM_PushText);

// The floor: the same count of quads copied one by one into a list that keeps its storage.
void BM_CopyQuads(benchmark::State& state) {
  std::vector<OverlayQuad> source(kGlyphs);
  for (std::size_t i = 0; i < kGlyphs; ++i) source[i].rect = {float(i), 1, 2, 3};
  std::vector<OverlayQuad> list;
  list.reserve(kGlyphs);
  for (auto _ : state) {
    list.clear();
    for (const OverlayQuad& q : source) list.push_back(q);
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(BM_CopyQuads);

}  // namespace

BENCHMARK_MAIN();
