// Test helpers of the voice chat: real speech made by espeak-ng and brought to a device's rate by sox, the
// raw files SDL's disk driver reads and writes, and the measures the voice tests judge a path by.
//
//   std::vector<float> speech = speech_clip(dir, "the quick brown fox", 44100);  // mono, -1..1
//   write_raw_s16(dir / "mic.raw", speech);                                     // SDL_DISKAUDIOFILEIN
//   envelope_correlation(speech, 44100, heard, 48000) >= 0.9;                    // 10 ms RMS envelopes
//
// espeak-ng and sox are test tools of scripts/setup; the clip's length depends on the text (about 0.4 s a
// word).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace ov_platform::testing {

// Speaks `text` and returns it as mono floats at `rate` Hz, the same samples on every run; empty when either
// tool failed.
std::vector<float> speech_clip(const std::filesystem::path& dir, const std::string& text, std::uint32_t rate);

// Writes / reads raw signed 16-bit little-endian mono samples (SDL's disk driver files).
void write_raw_s16(const std::filesystem::path& path, std::span<const float> samples);
std::vector<float> read_raw_f32(const std::filesystem::path& path, std::size_t channels, std::size_t channel = 0);

// The RMS of each 10 ms window.
std::vector<float> envelope(std::span<const float> x, std::uint32_t rate);

// The Pearson correlation of the two signals' 10 ms envelopes at the lag (up to `max_lag_ms`, the second
// behind the first) that fits best.
double envelope_correlation(std::span<const float> a, std::uint32_t rate_a, std::span<const float> b,
                            std::uint32_t rate_b, int max_lag_ms = 400);

// How well the second signal keeps the shape of the first when its timeline may also jump (a receiver whose
// jitter buffer ran dry and started again plays the rest later): the first signal's 10 ms envelope in windows of
// `window_ms` every `step_ms`, each matched to the second's at its own lag: the first window with speech at any
// lag up to `max_lag_ms`, each later one within `max_jump_ms` of the lag before. Windows quieter than a tenth of
// the first signal's loudest window carry no shape and are skipped.
struct WindowedFit {
  double correlation = 0.0;  // the windows' correlations weighted by their loudness
  // The middle of the windows' correlations: the few windows that straddle a jump of the timeline (part of
  // them at one lag, part at the next) do not move it, a signal that lost its shape throughout does.
  double median = 0.0;
  double first_lag_ms = 0.0;
  double last_lag_ms = 0.0;
  double moved_ms = 0.0;  // the sum of the lag's changes, either way: how far the timeline jumped
  std::size_t windows = 0;
  std::vector<double> along;  // each window's correlation at its lag on the path, in order
};
WindowedFit windowed_envelope_fit(std::span<const float> a, std::uint32_t rate_a, std::span<const float> b,
                                  std::uint32_t rate_b, int window_ms = 500, int step_ms = 250, int max_lag_ms = 1500,
                                  int max_jump_ms = 200);

// The share of the signal's energy between `low` and `high` Hz.
double band_share(std::span<const float> x, std::uint32_t rate, double low, double high);

// The mean square of the samples from `from` to `to` seconds.
double mean_square(std::span<const float> x, std::uint32_t rate, double from, double to);

}  // namespace ov_platform::testing
