// The in-place radix-2 FFT the tests measure rendered and recorded sound with.
//
//   std::vector<std::complex<double>> x(1024);  // samples, zero-padded to a power of two
//   ov_base::testing::fft(x);                    // x[k] is now bin k
#pragma once

#include <complex>
#include <vector>

namespace ov_base::testing {

// In-place radix-2 FFT; the size must be a power of two.
void fft(std::vector<std::complex<double>>& x);

}  // namespace ov_base::testing
