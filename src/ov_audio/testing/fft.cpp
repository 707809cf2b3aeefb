/*
 * Measures rendered buffers in two ways: Hann-windowed FFTs give spectra and energy per block, and
 * a direct sum at one frequency gives a tone's amplitude. The block energies of `band_energy` are
 * in the form `decay_time_60` takes as input.
 */
#include "ov_audio/testing/fft.hpp"

#include <cmath>
#include <numbers>

namespace ov_audio::testing {

namespace {

// The smallest power of two not below `n`: 1000 gives 1024, 1024 stays, and 0 gives 1.
std::size_t power_of_two(std::size_t n) {
  std::size_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

// The window spans the signal, not the padded length, and the rest of `x` stays zero. The signal
// must not be longer than `n`.
std::vector<std::complex<double>> windowed(std::span<const float> signal, std::size_t n) {
  std::vector<std::complex<double>> x(n);
  const double m = static_cast<double>(signal.size());
  for (std::size_t i = 0; i < signal.size(); ++i) {
    const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / m);
    x[i] = signal[i] * w;
  }
  return x;
}

}  // namespace

std::vector<double> magnitudes(std::span<const float> signal) {
  const std::size_t n = power_of_two(signal.size());
  std::vector<std::complex<double>> x = windowed(signal, n);
  fft(x);
  std::vector<double> out(n / 2);
  for (std::size_t k = 0; k < n / 2; ++k) out[k] = std::abs(x[k]) / (static_cast<double>(n) / 2.0);
  return out;
}

std::size_t bin_of(double freq, std::size_t bins, double rate) {
  // At 48000 Hz with 512 bins, 1000 Hz lies at 1000 * 1024 / 48000 = 21.33, so bin 21.
  return static_cast<std::size_t>(std::lround(freq * static_cast<double>(2 * bins) / rate));
}

double tone_amplitude(std::span<const float> signal, double freq, double rate) {
  const double period = rate / freq;
  const auto periods = std::floor(static_cast<double>(signal.size()) / period);
  // The sum stops at the last whole period, as a cut one would leak into the result. For 1 kHz at
  // 48 kHz a period is 48 samples, so 1000 samples give 20 periods and n = 960. A signal shorter
  // than one period reads 0.
  const auto n = static_cast<std::size_t>(std::lround(periods * period));
  double re = 0.0;
  double im = 0.0;
  for (std::size_t i = 0; i < n && i < signal.size(); ++i) {
    const double a = 2.0 * std::numbers::pi * freq * static_cast<double>(i) / rate;
    re += signal[i] * std::cos(a);
    im -= signal[i] * std::sin(a);
  }
  return n == 0 ? 0.0 : 2.0 * std::hypot(re, im) / static_cast<double>(n);
}

// `block` must be a power of two for the FFT, as nothing is padded here. Samples after the last
// full block are left out, and energies compare only between equal block sizes.
std::vector<double> band_energy(std::span<const float> signal, double lo, double hi, double rate, std::size_t block) {
  std::vector<double> out;
  for (std::size_t at = 0; at + block <= signal.size(); at += block) {
    std::vector<std::complex<double>> x = windowed(signal.subspan(at, block), block);
    fft(x);
    double e = 0.0;
    for (std::size_t k = 0; k < block / 2; ++k) {
      const double f = static_cast<double>(k) * rate / static_cast<double>(block);
      if (f >= lo && f < hi) e += std::norm(x[k]);
    }
    out.push_back(e);
  }
  return out;
}

double decay_time_60(std::span<const double> energy, double block_seconds) {
  std::vector<double> tail(energy.size() + 1, 0.0);
  // Summed from the end, `tail[i]` is the energy from block i on, so the levels start at 0 dB and
  // never rise.
  for (std::size_t i = energy.size(); i-- > 0;) tail[i] = tail[i + 1] + energy[i];
  const double total = tail[0];
  const auto level_at = [&](std::size_t i) { return 10.0 * std::log10(tail[i] / total); };
  // The crossing of a level, interpolated between blocks.
  const auto crossing = [&](double db) {
    for (std::size_t i = 1; i < energy.size(); ++i) {
      const double a = level_at(i - 1);
      const double b = level_at(i);
      // With levels of -4 dB at block 2 and -8 dB at block 3, -5 dB is crossed at 2 + 1 / 4 = 2.25
      // blocks.
      if (b <= db) return (static_cast<double>(i - 1) + (a - db) / (a - b)) * block_seconds;
    }
    // A level that is never reached counts as crossed at the end of the data.
    return static_cast<double>(energy.size()) * block_seconds;
  };
  return 2.0 * (crossing(-35.0) - crossing(-5.0));
}

}  // namespace ov_audio::testing
