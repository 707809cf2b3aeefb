#include "ov_audio/scape/order.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace ov_audio::scape::order {
namespace {

// A stable sort that allocates nothing for the short lists of a steady frame (an insertion sort up to 32
// entries); longer lists go to the library's stable sort.
template <typename T, typename Before>
void stable(std::span<T> items, Before before) {
  if (items.size() > 32) {
    std::stable_sort(items.begin(), items.end(), before);
    return;
  }
  for (std::size_t i = 1; i < items.size(); ++i) {
    T item = items[i];
    std::size_t j = i;
    for (; j > 0 && before(item, items[j - 1]); --j) items[j] = items[j - 1];
    items[j] = item;
  }
}

}  // namespace

std::int64_t total_key(double value) {
  const auto bits = std::bit_cast<std::int64_t>(value);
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
