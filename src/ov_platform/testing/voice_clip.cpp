/*
 * Makes speech clips with command-line tools, converts raw sample files, and measures signals by
 * loudness envelope, frequency band and energy. The measures cut a signal into whole blocks or a
 * time range and return plain numbers; `envelope_correlation` builds on `envelope` and `pearson`,
 * so recordings at different rates can be compared.
 */
#include "ov_platform/testing/voice_clip.hpp"

#include "ov_base/testing/fft.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>

namespace ov_platform::testing {

std::vector<float> speech_clip(const std::filesystem::path& dir, const std::string& text, std::uint32_t rate) {
  const std::filesystem::path wav = dir / "speech.wav";
  const std::filesystem::path raw = dir / "speech.raw";
  const std::filesystem::path words = dir / "speech.txt";
  {
    // The scope closes the file, so the text is written out before espeak-ng reads it.
    std::ofstream out(words);
    out << text;
  }
  // The paths are the test's own scratch folder; the text goes through a file, never the command line.
  const std::string speak = fmt::format("espeak-ng -s 150 -w '{}' -f '{}' >/dev/null 2>&1", wav.string(), words.string());
  if (std::system(speak.c_str()) != 0) return {};
  const std::string convert = fmt::format("sox '{}' -r {} -c 1 -b 16 -e signed-integer -t raw '{}' >/dev/null 2>&1",
                                          wav.string(), rate, raw.string());
  if (std::system(convert.c_str()) != 0) return {};
  std::ifstream in(raw, std::ios::binary);
  std::vector<float> samples;
  char pair[2];
  while (in.read(pair, 2)) {
    // Low byte first. Each byte goes through uint8_t because a signed char would spread its sign
    // over the high byte. Bytes 00 80 give 0x8000, which is -32768 and becomes -1.0.
    const auto v = static_cast<std::int16_t>(static_cast<std::uint8_t>(pair[0]) | (static_cast<std::uint8_t>(pair[1]) << 8));
    samples.push_back(static_cast<float>(v) / 32768.0f);
  }
  return samples;
}

void write_raw_s16(const std::filesystem::path& path, std::span<const float> samples) {
  std::ofstream out(path, std::ios::binary);
  for (const float s : samples) {
    // The upper bound is one step below 1.0, since 1.0 * 32768 doesn't fit an int16: 1.0 is
    // written as 32767, -1.0 as -32768.
    const auto v = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 32767.0f / 32768.0f) * 32768.0f));
    const char pair[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    out.write(pair, 2);
  }
}

// Picks one channel out of interleaved float frames in the machine's byte order. `channels` must
// be at least 1 and `channel` below it; an incomplete last frame is dropped.
std::vector<float> read_raw_f32(const std::filesystem::path& path, std::size_t channels, std::size_t channel) {
  std::ifstream in(path, std::ios::binary);
  std::vector<float> frame(channels);
  std::vector<float> out;
  while (in.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(channels * sizeof(float)))) {
    out.push_back(frame[channel]);
  }
  return out;
}

std::vector<float> envelope(std::span<const float> x, std::uint32_t rate) {
  // Samples in 10 ms: 441 at 44100 Hz, 480 at 48000 Hz. The minimum of 1 keeps the loop moving at
  // rates below 100 Hz; a last partial window is left out.
  const std::size_t w = std::max<std::size_t>(rate / 100, 1);
  std::vector<float> env;
  for (std::size_t at = 0; at + w <= x.size(); at += w) {
    double e = 0.0;
    for (std::size_t i = 0; i < w; ++i) e += static_cast<double>(x[at + i]) * x[at + i];
    env.push_back(static_cast<float>(std::sqrt(e / static_cast<double>(w))));
  }
  return env;
}

namespace {

// Compares over the shorter length. Fewer than two values, or a constant input whose variance is
// zero, give 0 instead of a division by zero.
double pearson(std::span<const float> a, std::span<const float> b) {
  const std::size_t n = std::min(a.size(), b.size());
  if (n < 2) return 0.0;
  double ma = 0.0;
  double mb = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    ma += a[i];
    mb += b[i];
  }
  ma /= static_cast<double>(n);
  mb /= static_cast<double>(n);
  double sab = 0.0;
  double saa = 0.0;
  double sbb = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return saa > 0.0 && sbb > 0.0 ? sab / std::sqrt(saa * sbb) : 0.0;
}

}  // namespace

// Each envelope has one value per 10 ms whatever the rate, so the two line up index by index.
double envelope_correlation(std::span<const float> a, std::uint32_t rate_a, std::span<const float> b,
                            std::uint32_t rate_b, int max_lag_ms) {
  const std::vector<float> ea = envelope(a, rate_a);
  const std::vector<float> eb = envelope(b, rate_b);
  // The lowest value a correlation can have; it is also the result when the second envelope is
  // empty.
  double best = -1.0;
  // One step is one window: a limit of 400 ms tries lags 0 to 40. Each step skips one more leading
  // window of `b`, so the compared part may shrink.
  for (int lag = 0; lag <= max_lag_ms / 10 && static_cast<std::size_t>(lag) < eb.size(); ++lag) {
    const std::span<const float> shifted = std::span<const float>(eb).subspan(static_cast<std::size_t>(lag));
    best = std::max(best, pearson(ea, shifted));
  }
  return best;
}

double band_share(std::span<const float> x, std::uint32_t rate, double low, double high) {
  constexpr std::size_t kN = 1024;
  double inside = 0.0;
  double total = 0.0;
  std::vector<std::complex<double>> buf(kN);
  for (std::size_t at = 0; at + kN <= x.size(); at += kN) {
    for (std::size_t i = 0; i < kN; ++i) buf[i] = x[at + i];
    ov_base::testing::fft(buf);
    // Bin k lies at k * rate / 1024 Hz, 46.875 Hz apart at 48000 Hz, so a band of 300 to 3400 Hz
    // takes bins 7 to 72. Bin 0 is the constant offset, and the upper half mirrors the lower for
    // real input. A signal shorter than one block has no total and gives 0.
    for (std::size_t k = 1; k < kN / 2; ++k) {
      const double f = static_cast<double>(k) * rate / kN;
      const double e = std::norm(buf[k]);
      total += e;
      if (f >= low && f <= high) inside += e;
    }
  }
  return total > 0.0 ? inside / total : 0.0;
}

double mean_square(std::span<const float> x, std::uint32_t rate, double from, double to) {
  // Negative times are raised to 0 before the conversion, which is undefined for them. The end is
  // exclusive and limited to the signal: 0.5 to 1.0 s at 48000 Hz covers samples 24000 to 47999.
  const auto first = static_cast<std::size_t>(std::max(from, 0.0) * rate);
  const auto last = std::min(x.size(), static_cast<std::size_t>(std::max(to, 0.0) * rate));
  if (last <= first) return 0.0;
  double e = 0.0;
  for (std::size_t i = first; i < last; ++i) e += static_cast<double>(x[i]) * x[i];
  return e / static_cast<double>(last - first);
}

}  // namespace ov_platform::testing
