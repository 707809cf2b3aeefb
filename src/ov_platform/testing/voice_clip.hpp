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

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace ov_platform::testing {

// Speaks `text` and returns it as mono floats at `rate` Hz; empty when either tool failed.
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

// The share of the signal's energy between `low` and `high` Hz.
double band_share(std::span<const float> x, std::uint32_t rate, double low, double high);

// The mean square of the samples from `from` to `to` seconds.
double mean_square(std::span<const float> x, std::uint32_t rate, double from, double to);

}  // namespace ov_platform::testing
