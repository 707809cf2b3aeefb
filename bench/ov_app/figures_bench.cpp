// The figures presenter's frame over a scripted feed of every kind (knights, skeletons, wolves, bears, horses,
// the dummy): the cost a figure with 10 and with 200 beings (items per second; the aim: the per-figure cost at
// 200 within 1.2× of that at 10), counted allocations of a warm frame (allocs_per_frame; the aim: none); the
// knights' bone rows as the frame sync makes them (`ov_anim::palette::matrices` over the gear rig) beside a
// plain fill of as many matrices (items are bones; the aim: within 3×), and beside a fill of each bone's matrix
// from its pose. The first run prints the digests of the feed's 600 frames and of its knights' rows, as the
// presenter's tests pin them in the Debug build: they must match.
#include "ov_anim/math.hpp"
#include "ov_anim/palette.hpp"
#include "ov_anim/pose.hpp"
#include "ov_app/present/figures/presenter.hpp"
#include "ov_app/testing/figures_feed.hpp"
#include "ov_base/testing/digest.hpp"

#include "common/counting_new.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <variant>
#include <vector>

namespace {

using namespace ov_app;

void print_feed_digest() {
  static bool printed = false;
  if (printed) return;
  printed = true;
  figures::Figures f = figures::new_figures();
  testing::FigureFeed feed(12);
  ov_base::testing::Digest all, knights;
  for (int frame = 0; frame < 600; ++frame) {
    feed.step(f, frame);
    all.word(testing::figure_rows_digest(f));
    knights.word(testing::knight_bone_rows_digest(f));
  }
  std::printf("digest figures_feed %016llx\n", static_cast<unsigned long long>(all.value()));
  std::printf("digest knight_rows %016llx\n", static_cast<unsigned long long>(knights.value()));
}

void BM_PresenterFrame(benchmark::State& state) {
  print_feed_digest();
  const auto beings = static_cast<std::size_t>(state.range(0));
  figures::Figures f = figures::new_figures();
  testing::FigureFeed feed(beings);
  int frame = 0;
  for (; frame < 120; ++frame) feed.step(f, frame);  // warm: every figure made, every buffer grown
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) {
    // On and on: a feed wound back to an earlier frame would move every walker by metres at once, and the
    // jump would make all their figures anew, which no steady frame does.
    feed.step(f, frame++);
    benchmark::DoNotOptimize(f.footfalls.data());
  }
  const std::uint64_t allocations = ov_bench::allocations() - before;
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(beings));
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_PresenterFrame)->Arg(10)->Arg(200);

// The knights of a warm 200-being feed.
std::vector<const figures::KnightFigure*> knights_of(const figures::Figures& f) {
  std::vector<const figures::KnightFigure*> out;
  for (const auto& [id, entry] : f.figures) {
    if (const auto* k = std::get_if<std::unique_ptr<figures::KnightFigure>>(&entry.figure)) out.push_back(k->get());
  }
  return out;
}

void BM_KnightBoneRows(benchmark::State& state) {
  figures::Figures f = figures::new_figures();
  testing::FigureFeed feed(200);
  for (int frame = 0; frame < 60; ++frame) feed.step(f, frame);
  const std::vector<const figures::KnightFigure*> knights = knights_of(f);
  std::size_t bones = 0;
  for (const auto* k : knights) bones = std::max(bones, k->anim.rig.bones.size());
  std::vector<std::uint16_t> all(bones);
  std::iota(all.begin(), all.end(), std::uint16_t{0});
  std::vector<ov_anim::Mat4> palette(bones);
  std::int64_t rows = 0;
  for (auto _ : state) {
    for (const auto* k : knights) {
      const std::size_t n = k->anim.rig.bones.size();
      ov_anim::palette::matrices(k->anim.rig.rest, k->anim.model, std::nullopt, std::span(all).first(n),
                                 std::span(palette).first(n));
      benchmark::DoNotOptimize(palette.data());
      rows += static_cast<std::int64_t>(n);
    }
  }
  state.SetItemsProcessed(rows);
}
BENCHMARK(BM_KnightBoneRows);

void BM_PlainMatrixFill(benchmark::State& state) {
  figures::Figures f = figures::new_figures();
  testing::FigureFeed feed(200);
  for (int frame = 0; frame < 60; ++frame) feed.step(f, frame);
  const std::vector<const figures::KnightFigure*> knights = knights_of(f);
  std::size_t bones = 0;
  for (const auto* k : knights) bones = std::max(bones, k->anim.rig.bones.size());
  std::vector<ov_anim::Mat4> palette(bones);
  std::int64_t rows = 0;
  for (auto _ : state) {
    for (const auto* k : knights) {
      // Each bone's matrix written from its position alone: the same stores without the rotation.
      const std::size_t n = k->anim.rig.bones.size();
      for (std::size_t b = 0; b < n; ++b) {
        const ov_anim::Vec3 p = k->anim.model.positions[b];
        palette[b] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p.x, p.y, p.z, 1};
      }
      benchmark::DoNotOptimize(palette.data());
      rows += static_cast<std::int64_t>(n);
    }
  }
  state.SetItemsProcessed(rows);
}
BENCHMARK(BM_PlainMatrixFill);

// A second floor, for the reading: each bone's matrix written from its whole pose, its rotation, scale and
// position (`rotation_scale_translation`), which every skinning matrix needs at the least; the bone rows add
// the rest offset taken off.
void BM_PoseMatrixFill(benchmark::State& state) {
  figures::Figures f = figures::new_figures();
  testing::FigureFeed feed(200);
  for (int frame = 0; frame < 60; ++frame) feed.step(f, frame);
  const std::vector<const figures::KnightFigure*> knights = knights_of(f);
  std::size_t bones = 0;
  for (const auto* k : knights) bones = std::max(bones, k->anim.rig.bones.size());
  std::vector<ov_anim::Mat4> palette(bones);
  std::int64_t rows = 0;
  for (auto _ : state) {
    for (const auto* k : knights) {
      const std::size_t n = k->anim.rig.bones.size();
      const ov_anim::ModelPose& pose = k->anim.model;
      for (std::size_t b = 0; b < n; ++b) {
        palette[b] = ov_anim::rotation_scale_translation(pose.rotations[b], pose.scales[b], pose.positions[b]);
      }
      benchmark::DoNotOptimize(palette.data());
      rows += static_cast<std::int64_t>(n);
    }
  }
  state.SetItemsProcessed(rows);
}
BENCHMARK(BM_PoseMatrixFill);

}  // namespace
