// This file defines the measurements the audio tests make on rendered buffers: a small radix-2 FFT, the
// amplitude of one frequency in a signal, and helpers that read a tone's level and a decay time off a
// buffer.
//
//   std::vector<float> left = ...;                     // a rendered channel
//   float a = tone_amplitude(left, 1000.0f, 48000.0f);  // amplitude of the 1 kHz sine in it
//   auto spectrum = magnitudes(left);                   // |X[k]| for k < n / 2, n the next power of two
#pragma once

#include "ov_base/testing/fft.hpp"

#include <complex>
#include <span>
#include <vector>

namespace ov_audio::testing {

using ov_base::testing::fft;

// |X[k]| / (n / 2) of the Hann-windowed signal zero-padded to a power of two n, for k < n / 2: a sine of
// amplitude A at a bin's centre reads about A / 2 (the window's coherent gain).
std::vector<double> magnitudes(std::span<const float> signal);

// The bin whose centre is nearest `freq` in a spectrum of `bins` bins (n = 2 bins) at `rate`.
std::size_t bin_of(double freq, std::size_t bins, double rate);

// The amplitude of the sine at `freq` Hz in `signal` (a single-frequency DFT over a whole number of its
// periods, so that an exact tone reads exactly).
double tone_amplitude(std::span<const float> signal, double freq, double rate);

// The energy of `signal` in [lo, hi) Hz per block of `block` samples, from a Hann-windowed FFT of each block.
std::vector<double> band_energy(std::span<const float> signal, double lo, double hi, double rate, std::size_t block);

// Seconds for the backward-integrated energy of `signal` (Schroeder's integral) to fall from -5 dB to
// -35 dB, doubled: the 60 dB decay time of an impulse response.
double decay_time_60(std::span<const double> block_energy, double block_seconds);

}  // namespace ov_audio::testing
