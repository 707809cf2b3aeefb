/*
 * Ranks candidates by sorting them in place on integer keys made from their floating-point values.
 * Integer keys give NaN and both zeros a fixed place, which a plain floating-point comparison
 * would not, so the sort always has a consistent order. All public sorts share one stable merge
 * sort and differ only in key and direction.
 */
#include "ov_audio/scape/order.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace ov_audio::scape::order {
namespace {

// Insertion sort of items[from, to): stable, in place.
template <typename T, typename Before>
void insertion(std::span<T> items, std::size_t from, std::size_t to, Before before) {
  for (std::size_t i = from + 1; i < to; ++i) {
    T item = items[i];
    std::size_t j = i;
    // Stops at an equal item, because before is strict; that is what keeps ties in input order.
    for (; j > from && before(item, items[j - 1]); --j) items[j] = items[j - 1];
    items[j] = item;
  }
}

// A stable sort that allocates nothing once warm: runs of 16 sorted by insertion, then merged pass by pass
// through a scratch list of the calling thread that keeps its storage between frames.
template <typename T, typename Before>
void stable(std::span<T> items, Before before) {
  constexpr std::size_t kRun = 16;
  const std::size_t n = items.size();
  for (std::size_t from = 0; from < n; from += kRun) insertion(items, from, std::min(from + kRun, n), before);
  if (n <= kRun) return;
  // Its capacity only grows, so a later sort of the same or smaller size on this thread needs no
  // allocation.
  thread_local std::vector<T> scratch;
  scratch.resize(n);
  std::span<T> src = items;
  std::span<T> dst(scratch);
  // Sorted runs double in width each pass: 40 items go from runs of 16, 16 and 8 to 32 and 8, then
  // to 40. A right-hand item is taken only when strictly before the left one, which keeps ties
  // stable.
  for (std::size_t width = kRun; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = std::min(lo + width, n);
      const std::size_t hi = std::min(lo + 2 * width, n);
      std::size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) dst[k++] = before(src[j], src[i]) ? src[j++] : src[i++];
      while (i < mid) dst[k++] = src[i++];
      while (j < hi) dst[k++] = src[j++];
    }
    std::swap(src, dst);
  }
  // After an odd number of passes the result lies in scratch: 20 items need one pass and are
  // copied back, 40 need two and are not.
  if (src.data() != items.data()) std::copy(src.begin(), src.end(), items.begin());
}

}  // namespace

std::int64_t total_key(double value) {
  const auto bits = std::bit_cast<std::int64_t>(value);
  // Flipping the lower bits reverses the negatives, whose raw bits grow with magnitude. -0 becomes
  // -1 and +0 stays 0, so -0 sorts just below.
  return bits < 0 ? bits ^ INT64_MAX : bits;
}

std::int32_t total_key(float value) {
  const auto bits = std::bit_cast<std::int32_t>(value);
  return bits < 0 ? bits ^ INT32_MAX : bits;
}

double audibility(const SoundPlace& place, double lx, double lz) {
  const double reach = place.kind == 4 ? 80.0 : 60.0;
  const double dx = place.position[0] - lx;
  const double dz = place.position[2] - lz;
  const double d = std::sqrt(dx * dx + dz * dz);
  // Returns a plain +0 at the edge and beyond, so distant places tie and keep their input order,
  // whatever their gain.
  if (d >= reach) return 0.0;
  return (1.0 - d / reach) * place.gain * place.factor2 * place.factor3;
}

void sort_places(std::span<SoundPlace> places, double lx, double lz) {
  stable(places, [lx, lz](const SoundPlace& a, const SoundPlace& b) {
    return total_key(audibility(a, lx, lz)) > total_key(audibility(b, lx, lz));
  });
}

void sort_place_scores(std::span<Score<double>> scores) {
  stable(scores,
         [](const Score<double>& a, const Score<double>& b) { return total_key(a.value) > total_key(b.value); });
}

void sort_falls(std::span<Score<float>> scores) {
  stable(scores, [](const Score<float>& a, const Score<float>& b) { return total_key(a.value) > total_key(b.value); });
}

void sort_braziers(std::span<Score<float>> scores) {
  stable(scores, [](const Score<float>& a, const Score<float>& b) { return total_key(a.value) < total_key(b.value); });
}

}  // namespace ov_audio::scape::order
