/*
 * Draws the same 4000 seeds once on the main thread and once on each of four concurrent threads,
 * then compares the results, so shared state that altered a figure could show up as a mismatch.
 */
#include "ov_assets/figures/appearance.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace ov_assets::figures::appearance {
namespace {

// The fields that vary most between seeds, written out for comparison.
std::vector<double> fingerprint(std::uint32_t first, std::uint32_t count) {
  std::vector<double> out;
  for (std::uint32_t seed = first; seed < first + count; ++seed) {
    const Appearance s = draw_appearance(seed, static_cast<std::uint8_t>(seed % 6), AppearanceOverrides{});
    // An absent trim is written as 1 << 30, so that it still takes a place in the list.
    out.insert(out.end(), {s.height, s.girth, s.belly, s.extra_factor, static_cast<double>(s.main_colour),
                           static_cast<double>(s.skin), static_cast<double>(s.hat),
                           static_cast<double>(s.trim.value_or(1u << 30))});
  }
  return out;
}

TEST(DrawAppearance, GivesTheSameFiguresOnEveryThread) {
  const std::vector<double> here = fingerprint(0, 4000);
  std::vector<std::vector<double>> there(4);
  std::vector<std::thread> threads;
  // The outer vector has its full size before the threads start and each writes its own element,
  // so no lock is needed.
  for (std::size_t t = 0; t < there.size(); ++t) threads.emplace_back([&there, t] { there[t] = fingerprint(0, 4000); });
  for (auto& thread : threads) thread.join();
  for (const auto& other : there) EXPECT_EQ(other, here);
}

}  // namespace
}  // namespace ov_assets::figures::appearance
