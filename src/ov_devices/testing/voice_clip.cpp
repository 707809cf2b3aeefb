/*
 * Makes speech samples with external programs, reads and writes raw sample files, and measures
 * signals. The two comparisons first reduce each signal to an envelope of one loudness value per
 * 10 ms, so signals of different sample rates can be compared. One comparison tries a single lag
 * for the whole signal, the other lets the lag change from window to window. The remaining
 * measures take one signal and give its share of energy in a band or its mean power over a time
 * span.
 */
#include "ov_devices/testing/voice_clip.hpp"

#include "ov_base/testing/fft.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <optional>

namespace ov_platform::testing {

std::vector<float> speech_clip(const std::filesystem::path& dir, const std::string& text, std::uint32_t rate) {
  const std::filesystem::path wav = dir / "speech.wav";
  const std::filesystem::path raw = dir / "speech.raw";
  const std::filesystem::path words = dir / "speech.txt";
  {
    std::ofstream out(words);
    out << text;
  }
  // The paths are the test's own scratch folder; the text goes through a file, never the command line.
  const std::string speak =
      fmt::format("espeak-ng -s 150 -w '{}' -f '{}' >/dev/null 2>&1", wav.string(), words.string());
  // A missing program also gives a nonzero status through the shell, so the caller sees an empty
  // clip in that case too.
  if (std::system(speak.c_str()) != 0) return {};
  // Without dither (-D): sox dithers its 16-bit output with noise drawn afresh each run, so the same words
  // would come back as different samples and every measure taken of them would wander from run to run.
  const std::string convert = fmt::format("sox -D '{}' -r {} -c 1 -b 16 -e signed-integer -t raw '{}' >/dev/null 2>&1",
                                          wav.string(), rate, raw.string());
  if (std::system(convert.c_str()) != 0) return {};
  std::ifstream in(raw, std::ios::binary);
  std::vector<float> samples;
  char pair[2];
  while (in.read(pair, 2)) {
    // The low byte comes first. The casts to unsigned keep a byte of 0x80 or more from being
    // sign-extended over the other one: 0x00 0xC0 gives 0xC000, which is -16384 and becomes -0.5.
    const auto v =
        static_cast<std::int16_t>(static_cast<std::uint8_t>(pair[0]) | (static_cast<std::uint8_t>(pair[1]) << 8));
    samples.push_back(static_cast<float>(v) / 32768.0f);
  }
  return samples;
}

void write_raw_s16(const std::filesystem::path& path, std::span<const float> samples) {
  std::ofstream out(path, std::ios::binary);
  for (const float s : samples) {
    // The upper limit is one step below 1.0, because 1.0 would scale to 32768 and not fit in 16
    // bits. 0.5 becomes 16384, written as 0x00 0x40.
    const auto v = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 32767.0f / 32768.0f) * 32768.0f));
    const char pair[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    out.write(pair, 2);
  }
}

// Picks one channel out of interleaved frames; channel must be less than channels. An incomplete
// frame at the end fails the read and is dropped.
std::vector<float> read_raw_f32(const std::filesystem::path& path, std::size_t channels, std::size_t channel) {
  std::ifstream in(path, std::ios::binary);
  std::vector<float> frame(channels);
  std::vector<float> out;
  while (in.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(channels * sizeof(float)))) {
    out.push_back(frame[channel]);
  }
  return out;
}

// Gives the root mean square of each 10 ms block: 480 samples at a rate of 48000. A shorter rest
// at the end is dropped.
std::vector<float> envelope(std::span<const float> x, std::uint32_t rate) {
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

// Correlates the two over the length of the shorter one. Fewer than two values, or a constant
// input whose variance is zero, give 0 and so avoid a division by zero.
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

// Only the start of b is cut away, so this finds a b that runs later than a, not earlier. A
// max_lag_ms of 200 tries the lags 0 to 20 in envelope steps. If b is too short for one envelope
// value, the result stays at -1.
double envelope_correlation(std::span<const float> a, std::uint32_t rate_a, std::span<const float> b,
                            std::uint32_t rate_b, int max_lag_ms) {
  const std::vector<float> ea = envelope(a, rate_a);
  const std::vector<float> eb = envelope(b, rate_b);
  double best = -1.0;
  for (int lag = 0; lag <= max_lag_ms / 10 && static_cast<std::size_t>(lag) < eb.size(); ++lag) {
    const std::span<const float> shifted = std::span<const float>(eb).subspan(static_cast<std::size_t>(lag));
    best = std::max(best, pearson(ea, shifted));
  }
  return best;
}

// Works in three stages: correlate each loud window of a with b at every lag, score the best path
// of lags forward through the windows, then walk back from the best end to read the path off.
WindowedFit windowed_envelope_fit(std::span<const float> a, std::uint32_t rate_a, std::span<const float> b,
                                  std::uint32_t rate_b, int window_ms, int step_ms, int max_lag_ms, int max_jump_ms) {
  const std::vector<float> ea = envelope(a, rate_a);
  const std::vector<float> eb = envelope(b, rate_b);
  // From here on, sizes and lags count envelope values of 10 ms. A window needs two values for
  // pearson() to say anything, and a step of zero would never advance the loops.
  const auto width = static_cast<std::size_t>(std::max(window_ms / 10, 2));
  const auto step = static_cast<std::size_t>(std::max(step_ms / 10, 1));
  // The extra one is for lag zero: 200 ms gives 21 lags.
  const auto lags = static_cast<std::size_t>(max_lag_ms / 10 + 1);
  const int max_jump = max_jump_ms / 10;
  // A jump of the lag costs this much correlation per 10 ms, so that a window without clear shape does not
  // move the path.
  constexpr double kJumpCost = 0.01;
  const auto loudness = [&](std::size_t at) {
    double e = 0.0;
    for (std::size_t k = at; k < at + width; ++k) e += static_cast<double>(ea[k]) * ea[k];
    return std::sqrt(e / static_cast<double>(width));
  };
  double loudest = 0.0;
  for (std::size_t at = 0; at + width <= ea.size(); at += step) loudest = std::max(loudest, loudness(at));
  // The loud windows, each with its correlation at every lag the second signal reaches.
  struct Window {
    double weight = 0.0;
    std::vector<double> r;  // by lag; below -1 where the second signal ends first
  };
  std::vector<Window> windows;
  for (std::size_t at = 0; at + width <= ea.size() && loudest > 0.0; at += step) {
    const double weight = loudness(at);
    // Windows below a tenth of the loudest are left out, so neighbouring entries in the list can
    // lie more than one step apart in time.
    if (weight < 0.1 * loudest) continue;
    Window w{weight / loudest, std::vector<double>(lags, -2.0)};
    for (std::size_t l = 0; l < lags && at + l + width <= eb.size(); ++l) {
      w.r[l] =
          pearson(std::span<const float>(ea).subspan(at, width), std::span<const float>(eb).subspan(at + l, width));
    }
    // Lag zero needs the least of b, so if even that does not fit, no later window will.
    if (w.r[0] < -1.0) break;  // the second signal ended
    windows.push_back(std::move(w));
  }
  WindowedFit fit;
  if (windows.empty()) return fit;
  // The path of lags with the best loudness-weighted correlation less its jumps' cost.
  constexpr double kNone = -1e18;
  // score[i][l] is the best total of a path that ends in window i at lag l, and from[i][l] is the
  // lag that path had in the window before.
  std::vector<std::vector<double>> score(windows.size(), std::vector<double>(lags, kNone));
  std::vector<std::vector<int>> from(windows.size(), std::vector<int>(lags, -1));
  for (std::size_t l = 0; l < lags; ++l) {
    if (windows[0].r[l] >= -1.0) score[0][l] = windows[0].weight * windows[0].r[l];
  }
  for (std::size_t i = 1; i < windows.size(); ++i) {
    for (std::size_t l = 0; l < lags; ++l) {
      if (windows[i].r[l] < -1.0) continue;
      // With max_jump_ms at 30, lag 5 can be reached from lags 2 to 8, cut off at the ends of the
      // range.
      const int lo = std::max(0, static_cast<int>(l) - max_jump);
      const int hi = std::min(static_cast<int>(lags) - 1, static_cast<int>(l) + max_jump);
      for (int p = lo; p <= hi; ++p) {
        if (score[i - 1][p] == kNone) continue;
        // Going from lag 5 to lag 8 costs 0.03, so the move pays only if it gains more weighted
        // correlation than that along the path.
        const double s =
            score[i - 1][p] - kJumpCost * std::abs(p - static_cast<int>(l)) + windows[i].weight * windows[i].r[l];
        if (s > score[i][l]) {
          score[i][l] = s;
          from[i][l] = p;
        }
      }
    }
  }
  const auto last = std::ranges::max_element(score.back());
  if (*last == kNone) return fit;
  std::vector<int> path(windows.size());
  path.back() = static_cast<int>(last - score.back().begin());
  for (std::size_t i = windows.size() - 1; i > 0; --i) path[i - 1] = from[i][static_cast<std::size_t>(path[i])];
  double weights = 0.0;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    // The reported correlation is the mean weighted by loudness, without the jump costs. moved_ms
    // adds up the size of each move, so lags 3, 5, 3 count as 40 ms although the path ends where
    // it began.
    fit.along.push_back(windows[i].r[static_cast<std::size_t>(path[i])]);
    fit.correlation += windows[i].weight * fit.along.back();
    weights += windows[i].weight;
    if (i > 0) fit.moved_ms += 10.0 * std::abs(path[i] - path[i - 1]);
  }
  fit.correlation /= weights;
  // A copy is sorted, so that along keeps the order of the windows.
  std::vector<double> sorted = fit.along;
  std::ranges::sort(sorted);
  const std::size_t mid = sorted.size() / 2;
  fit.median = sorted.size() % 2 == 1 ? sorted[mid] : 0.5 * (sorted[mid - 1] + sorted[mid]);
  fit.first_lag_ms = 10.0 * path.front();
  fit.last_lag_ms = 10.0 * path.back();
  fit.windows = windows.size();
  return fit;
}

// Sums the energy over whole blocks of 1024 samples; a signal shorter than one block gives 0.
double band_share(std::span<const float> x, std::uint32_t rate, double low, double high) {
  constexpr std::size_t kN = 1024;
  double inside = 0.0;
  double total = 0.0;
  std::vector<std::complex<double>> buf(kN);
  for (std::size_t at = 0; at + kN <= x.size(); at += kN) {
    for (std::size_t i = 0; i < kN; ++i) buf[i] = x[at + i];
    ov_base::testing::fft(buf);
    // Bin 0, the constant part, is skipped, and so is the upper half, which mirrors the lower for
    // real input. At a rate of 48000 a bin is 46.875 Hz wide, so bin 64 lies at 3000 Hz.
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
  // from and to are in seconds: 0.5 to 1.0 at a rate of 48000 covers samples 24000 to 47999.
  // Negative times are raised to zero before the cast, since a negative value cannot be converted
  // to an unsigned size, and the end is cut to the signal's length.
  const auto first = static_cast<std::size_t>(std::max(from, 0.0) * rate);
  const auto last = std::min(x.size(), static_cast<std::size_t>(std::max(to, 0.0) * rate));
  if (last <= first) return 0.0;
  double e = 0.0;
  for (std::size_t i = first; i < last; ++i) e += static_cast<double>(x[i]) * x[i];
  return e / static_cast<double>(last - first);
}

}  // namespace ov_platform::testing
