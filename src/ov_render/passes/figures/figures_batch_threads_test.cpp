#include "ov_platform/testing/job_workers.hpp"
#include "ov_render/face/figures/figures_frame.hpp"
#include "ov_render/testing/figure_lists.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ov_render::figures {
namespace {

constexpr Matrix kUnmoved{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A crowd of figures over three sheets (four bones, six bones, rigid), some with a look of one tint and some
// of four, some without, and some indices left empty; each figure's bones carry its index and the frame's.
struct Crowd {
  std::vector<std::vector<Matrix>> poses;
  std::vector<std::uint64_t> generations;
  std::vector<FigureLook> looks{2};

  explicit Crowd(std::uint32_t count) : poses(count), generations(count) {
    looks[0].tints = {{0.8f, 0.6f, 0.5f}};
    looks[1].tints = {{0.8f, 0.6f, 0.5f}, {0.5f, 0.2f, 0.1f}, {0.2f, 0.3f, 0.4f}, {0.1f, 0.1f, 0.1f}};
    for (std::uint32_t i = 0; i < count; ++i) {
      poses[i].assign(sheet_of(i) == 4 ? 6 : 4, kUnmoved);
      pose(i, 0.0f);
    }
  }
  static std::uint32_t sheet_of(std::uint32_t i) { return i % 9 == 4 ? 5 : i % 3 == 1 ? 4 : 3; }
  void pose(std::uint32_t i, float t) {
    for (std::size_t b = 0; b < poses[i].size(); ++b) {
      poses[i][b][12] = 0.01f * static_cast<float>(b) + t;
      poses[i][b][13] = 0.001f * static_cast<float>(i);
    }
    generations[i] = next++;
  }
  // Figure `i` of the batch, or false for none there.
  bool fill(std::uint32_t i, bool marked, FigurePush& out) const {
    if (i % 11 == 5) return false;
    out.transform = {Row{1, 0, 0, 0}, Row{0, 1, 0, 0}, Row{0, 0, 1, 0},
                     Row{0.37f * static_cast<float>(i), 0.0f, -0.21f * static_cast<float>(i), 1.0f}};
    out.sheet = sheet_of(i);
    out.parts = i % 4 == 0 ? 3 : 1;
    out.bones = out.sheet == 5 ? std::span<const Matrix>{} : std::span<const Matrix>(poses[i]);
    out.look = i % 5 == 2 ? nullptr : &looks[i % 2];
    out.motion_key = i / 2;
    out.pose = marked ? generations[i] : kPoseChanged;
    return true;
  }
  std::uint64_t next = 1;
};

void add_sheets(FigureFrame& frame) {
  frame.sheets[3] = testing::one_part_sheet(4, {}, 1);
  frame.sheets[4] = testing::one_part_sheet(6, {}, 1);
  frame.sheets[5] = testing::one_part_sheet(0, {}, 1);
}

// Whether each figure pushed keeps last frame's bone rows (a figure past the entries has none to keep).
std::vector<bool> kept_flags(const FigureFrame& frame) {
  std::vector<bool> kept;
  for (std::size_t k = 0; k < frame.instances.size(); ++k) {
    kept.push_back(k < frame.sources.size() && frame.sources[k].kept);
  }
  return kept;
}

// A batch leaves the lists that pushing its figures one by one leaves, on one job thread or many, below and
// above the size it is split at: a figure pushed before it and one after, frames of the same poses (whose bone
// rows stay), some posed anew, a frame pushed without generations, a larger crowd growing the palette and a
// smaller one after it; where neither palette moved, the same figures keep their rows in both.
TEST(FigureBatch, ABatchLeavesTheListsOfItsFiguresPushedOneByOne) {
  for (const unsigned threads : {1u, 8u}) {
    ov_platform::testing::ScopedJobWorkers workers(threads);
    for (const std::uint32_t largest : {60u, 5000u}) {
      Crowd crowd(largest);
      FigureFrame batch;
      FigureFrame single;
      add_sheets(batch);
      add_sheets(single);
      struct Step {
        std::uint32_t count;
        bool marked;
        std::vector<std::uint32_t> posed;  // posed anew before the frame
      };
      const std::uint32_t most = largest;
      const std::uint32_t part = largest / 2 + 3;
      const std::vector<Step> steps{
          {part, true, {}}, {part, true, {}}, {part, true, {0, 17, part - 1}}, {part, false, {}},
          {part, true, {}}, {most, true, {}}, {most, true, {1, most / 2}},     {most / 3, true, {}},
          {most, true, {}}};
      const std::vector<Matrix> own(4, kUnmoved);
      for (std::size_t n = 0; n < steps.size(); ++n) {
        const Step& step = steps[n];
        for (const std::uint32_t i : step.posed) crowd.pose(i, static_cast<float>(n));
        const auto moves_before = std::pair(batch.palette.moves(), single.palette.moves());
        for (FigureFrame* frame : {&batch, &single}) {
          clear_figures(*frame);
          push_figure(*frame, 3, 1, {}, own, &crowd.looks[1], 99);
        }
        push_figures(batch, step.count, [&](std::size_t i, FigurePush& out) {
          return crowd.fill(static_cast<std::uint32_t>(i), step.marked, out);
        });
        for (std::uint32_t i = 0; i < step.count; ++i) {
          FigurePush f;
          if (crowd.fill(i, step.marked, f)) {
            push_figure(single, f.sheet, f.parts, f.transform, f.bones, f.look, f.motion_key, f.pose);
          }
        }
        for (FigureFrame* frame : {&batch, &single}) push_figure(*frame, 5, 1, {}, {}, nullptr, 98);
        const std::string what =
            std::to_string(threads) + " threads, " + std::to_string(largest) + " at most, frame " + std::to_string(n);
        ASSERT_TRUE(testing::same_lists(batch, single)) << what;
        // A palette growing moves the rows: one by one, the figures before the move may keep theirs, while a
        // batch grows once before any is decided. Otherwise the same figures keep their rows.
        if (moves_before == std::pair(batch.palette.moves(), single.palette.moves())) {
          EXPECT_EQ(kept_flags(batch), kept_flags(single)) << what;
        }
        if (n == 1) {
          const std::vector<bool> kept = kept_flags(batch);
          EXPECT_GT(std::count(kept.begin(), kept.end(), true), part / 2) << what;
        }
      }
    }
  }
}

}  // namespace
}  // namespace ov_render::figures
