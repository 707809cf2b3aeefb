/*
 * Computes the unscaled forward transform in place: it first puts the samples in bit-reversed
 * order, then merges transforms of half the length until one spans the whole list.
 */
#include "ov_base/testing/fft.hpp"

#include <cmath>
#include <cstddef>
#include <numbers>
#include <utility>

namespace ov_base::testing {

void fft(std::vector<std::complex<double>>& x) {
  const std::size_t n = x.size();
  // `j` is `i` with its bits reversed: for n = 8, i = 1 gives j = 4.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    // Swapping only when i < j keeps a pair from being swapped back.
    if (i < j) std::swap(x[i], x[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
    const std::complex<double> w(std::cos(angle), std::sin(angle));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> wk(1.0, 0.0);
      for (std::size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = x[i + k];
        const std::complex<double> v = x[i + k + len / 2] * wk;
        x[i + k] = u + v;
        x[i + k + len / 2] = u - v;
        wk *= w;
      }
    }
  }
}

}  // namespace ov_base::testing
