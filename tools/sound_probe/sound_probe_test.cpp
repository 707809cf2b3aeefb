/*
 * Each test runs the built sound_probe as a child process, writes its WAV to the temp directory,
 * reads it back and measures the samples. The reader turns the 16-bit frames into two float
 * channels, and the checks then work on spectra, tone amplitudes, block loudness or the first
 * sample over a threshold. Times are counted in frames at 48000 a second, so 4800 frames are 0.1
 * s. File names carry the process id, so test processes running side by side don't overwrite each
 * other's files.
 */
#include "ov_audio/testing/fft.hpp"
#include "ov_base/testing/source_tree.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// A decoded file, one float per frame in each channel; read_wav fills both channels in step, so
// they have equal length.
struct Wav {
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t bits = 0;
  std::vector<float> left;
  std::vector<float> right;
};

// Reads a little-endian number, lowest byte first: 80 BB 00 00 gives 0xBB80 = 48000. There is no
// bounds check, so the caller must know that at + bytes lies within b.
std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(b[at + static_cast<std::size_t>(i)]) << (8 * i);
  return v;
}

// Accepts just the plain layout with a 44-byte header and the data chunk's tag at byte 36. A file
// that can't be opened reads as empty and fails the size test, so it too gives nullopt.
std::optional<Wav> read_wav(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
      std::string(b.begin() + 36, b.begin() + 40) != "data") {
    return std::nullopt;
  }
  Wav w{static_cast<std::uint16_t>(le(b, 22, 2)), le(b, 24, 4), static_cast<std::uint16_t>(le(b, 34, 2)), {}, {}};
  const std::uint32_t data = le(b, 40, 4);
  // The sum is made in 64 bits because a size field near 2^32 would wrap in 32 and pass as small.
  if (44 + std::uint64_t{data} > b.size()) return std::nullopt;
  for (std::size_t at = 44; at + 4 <= 44 + data; at += 4) {
    // The cast to int16_t brings back the sign: 0xFFFF becomes -1, not 65535. Dividing by 32768
    // gives -1 up to just below 1.
    w.left.push_back(static_cast<float>(static_cast<std::int16_t>(le(b, at, 2))) / 32768.0f);
    w.right.push_back(static_cast<float>(static_cast<std::int16_t>(le(b, at + 2, 2))) / 32768.0f);
  }
  return w;
}

TEST(SoundProbe, WritesASecondWithTheSpeakersToneOnTheRight) {
  const std::filesystem::path wav =
      std::filesystem::temp_directory_path() / ("sound_probe_" + std::to_string(::getpid()) + ".wav");
  const std::string command = ov_base::testing::built_program(OV_SOUND_PROBE) + " " + wav.string() + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::optional<Wav> w = read_wav(wav);
  std::filesystem::remove(wav);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->channels, 2);
  EXPECT_EQ(w->rate, 48000u);
  EXPECT_EQ(w->bits, 16);
  // The disk driver plays in real time: about one second, less on a loaded machine (it starts late and writes
  // at its own pace), but at least what the spectrum below reads.
  ASSERT_GE(w->left.size(), 9600u + 16384u);
  // 72000 frames are 1.5 s, the upper limit for a run that plays for about one second.
  EXPECT_LT(w->left.size(), 72000u);
  // The loudest bin of the right channel is the speaker's 1 kHz, far louder there than on the left.
  const std::span<const float> right = std::span<const float>(w->right).subspan(9600, 16384);
  const std::vector<double> spectrum = ov_audio::testing::magnitudes(right);
  const std::size_t peak =
      static_cast<std::size_t>(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin());
  // The peak must fall in exactly the bin that holds 1000 Hz; a neighbouring bin fails.
  EXPECT_EQ(peak, ov_audio::testing::bin_of(1000.0, spectrum.size(), 48000.0));
  const double r = ov_audio::testing::tone_amplitude(right, 1000.0, 48000.0);
  const double l =
      ov_audio::testing::tone_amplitude(std::span<const float>(w->left).subspan(9600, 16384), 1000.0, 48000.0);
  EXPECT_GT(r, 0.1);
  EXPECT_GT(r, 3.0 * l);  // the left side hears only the reverb of it
  // The bell sounds in the middle, on both sides.
  EXPECT_GT(ov_audio::testing::tone_amplitude(std::span<const float>(w->left).subspan(2400, 9600), 440.0, 48000.0),
            0.005);
}

// Runs `sound_probe --cue N` and reads its file.
std::optional<Wav> probe_cue(int cue) {
  const std::filesystem::path wav =
      std::filesystem::temp_directory_path() /
      ("sound_probe_cue_" + std::to_string(cue) + "_" + std::to_string(::getpid()) + ".wav");
  const std::string command = ov_base::testing::built_program(OV_SOUND_PROBE) + " --cue " + std::to_string(cue) + " " +
                              wav.string() + " >/dev/null 2>&1";
  // A failed run and an unreadable file both come back as nullopt, which the callers' ASSERT_TRUE
  // stops on.
  if (std::system(command.c_str()) != 0) return std::nullopt;
  std::optional<Wav> w = read_wav(wav);
  std::filesystem::remove(wav);
  return w;
}

// Takes the bins as evenly spread over 0 to 24000 Hz, half the sample rate. With 16384 bins each
// is 1.46 Hz wide, so a 440 Hz tone peaks in bin 300 and reads as 439.5 Hz.
double peak_hz(std::span<const float> signal) {
  const std::vector<double> spectrum = ov_audio::testing::magnitudes(signal);
  const auto peak = static_cast<std::size_t>(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin());
  return static_cast<double>(peak) * 24000.0 / static_cast<double>(spectrum.size());
}

TEST(SoundProbe, RendersACueForItsLengthAndHalfASecond) {
  // Cue 90: the 9 s bell; its loudest bin is one of its modes over 233 Hz (1 % jitter).
  const std::optional<Wav> bell = probe_cue(90);
  ASSERT_TRUE(bell);
  // The 960 frames of tolerance are two of the 480-frame buffers the probe renders in; it rounds
  // the length up to whole buffers.
  EXPECT_NEAR(static_cast<double>(bell->left.size()), 9.5 * 48000.0, 960.0);
  // The window starts 0.1 s in, past the onset, and the peak is expressed as a multiple of 233 Hz.
  // A peak at 280 Hz gives 1.202, within 1 % of the mode 1.19.
  const double ratio = peak_hz(std::span<const float>(bell->left).subspan(4800, 32768)) / 233.0;
  EXPECT_TRUE(std::ranges::any_of(std::array{0.5, 1.0, 1.19, 1.5, 2.0, 2.5, 3.01}, [&](double mode) {
    return std::abs(ratio / mode - 1.0) < 0.025;
  })) << ratio;
  // Cue 113: a 4 s tone at 440 Hz.
  const std::optional<Wav> tone = probe_cue(113);
  ASSERT_TRUE(tone);
  EXPECT_NEAR(static_cast<double>(tone->left.size()), 4.5 * 48000.0, 960.0);
  EXPECT_NEAR(peak_hz(std::span<const float>(tone->left).subspan(4800, 32768)), 440.0, 2.0);

  // Cue 148 with its parameters at 0: kind 0's first word at 120 Hz, its energy in the first formants.
  const std::optional<Wav> word = probe_cue(148);
  ASSERT_TRUE(word);
  EXPECT_NEAR(static_cast<double>(word->left.size()), (0.39 + 0.5) * 48000.0, 1440.0);
  // Reads from 20 ms to about 191 ms, well inside the 0.39 s word and clear of the silent half
  // second.
  const std::span<const float> voiced = std::span<const float>(word->left).subspan(960, 8192);
  const double peak = peak_hz(voiced);
  EXPECT_GT(peak, 100.0);
  EXPECT_LT(peak, 1300.0);
  // 120 * 1.3 * 4 is 624 Hz, inside the band the peak was just held to.
  const double low = ov_audio::testing::tone_amplitude(voiced, 120.0 * 1.3 * 4.0, 48000.0);
  EXPECT_GT(low, 0.0);
  float loudest = 0.0f;
  for (const float v : word->left) loudest = std::max(loudest, std::abs(v));
  EXPECT_GT(loudest, 0.01f);
}

// Runs `sound_probe --scape`: a rainy night with a strike 150 m away at 10 s.
TEST(SoundProbe, TheScapesCrackComesAtTheSpeedOfSoundOverTheRain) {
  const std::filesystem::path wav =
      std::filesystem::temp_directory_path() / ("sound_probe_scape_" + std::to_string(::getpid()) + ".wav");
  const std::string command =
      ov_base::testing::built_program(OV_SOUND_PROBE) + " --scape " + wav.string() + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::optional<Wav> w = read_wav(wav);
  std::filesystem::remove(wav);
  ASSERT_TRUE(w);
  ASSERT_EQ(w->left.size(), 30u * 48000u);
  // The loudness in blocks of 5 ms.
  const auto rms = [&](std::size_t from, std::size_t frames) {
    double sum = 0.0;
    for (std::size_t i = from; i < from + frames; ++i) sum += w->left[i] * w->left[i] + w->right[i] * w->right[i];
    return std::sqrt(sum / (2.0 * static_cast<double>(frames)));
  };
  // The baseline is taken from 5 s to 9 s, before the strike at 10 s, so the thunder can't raise
  // it.
  const double rain = rms(5 * 48000, 4 * 48000);
  EXPECT_GT(rain, 0.003) << "the rain bed and its drops are heard";
  EXPECT_LT(rain, 0.2);
  std::optional<double> onset;
  // The first block over 2.5 times the baseline counts as the crack. 150 / 343 is 0.437 s, which
  // lies in the block starting at 0.435 s; the tolerance of 0.02 s is four blocks.
  for (std::size_t block = 10 * 48000; block < 12 * 48000; block += 240) {
    if (rms(block, 240) > 2.5 * rain) {
      onset = static_cast<double>(block) / 48000.0 - 10.0;
      break;
    }
  }
  ASSERT_TRUE(onset) << "no crack";
  EXPECT_NEAR(*onset, 150.0 / 343.0, 0.02);
}

// Runs `sound_probe --events`: a hit, a step, a voice line and bells, each heard from its time on.
TEST(SoundProbe, ScriptedEventsSoundAtTheirTimes) {
  const std::string id = std::to_string(::getpid());
  const std::filesystem::path script = std::filesystem::temp_directory_path() / ("sound_probe_events_" + id + ".txt");
  const std::filesystem::path wav = std::filesystem::temp_directory_path() / ("sound_probe_events_" + id + ".wav");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // script before the probe opens it.
  std::ofstream(script) << "# time event\n1 hit\n3 step\n5 voice\n7 bells\n";
  const std::string command = ov_base::testing::built_program(OV_SOUND_PROBE) + " --events " + script.string() + " " +
                              wav.string() + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::optional<Wav> w = read_wav(wav);
  std::filesystem::remove(wav);
  std::filesystem::remove(script);
  ASSERT_TRUE(w);
  // The probe renders 3 s past the last event, here 7 + 3 = 10 s.
  ASSERT_GE(w->left.size(), 10u * 48000u);
  const auto level = [&](std::size_t i) { return std::max(std::abs(w->left[i]), std::abs(w->right[i])); };
  for (const double t : {1.0, 3.0, 5.0, 7.0}) {
    const auto at = static_cast<std::size_t>(t * 48000.0);
    float before = 0.0f;
    // The loudest sample of the preceding 50 ms, less a guard of 256 frames, measures what still
    // rings from the earlier event.
    for (std::size_t i = at - 2400; i < at - 256; ++i) before = std::max(before, level(i));
    // An onset must be eight times louder than that remainder; the floor of 0.001 keeps near
    // silence from setting a threshold of almost zero.
    const float threshold = std::max(8.0f * before, 1e-3f);
    std::optional<std::size_t> onset;
    // The search begins before the event's time, so a sound that comes too early is found and
    // fails the check below.
    for (std::size_t i = at - 256; i < at + 4800; ++i) {
      if (level(i) > threshold) {
        onset = i;
        break;
      }
    }
    ASSERT_TRUE(onset) << "nothing heard at " << t << " s";
    // 48000 is a multiple of 128, so whole seconds fall on a sub-block's start and the sound has
    // one sub-block to pass the threshold.
    EXPECT_LE(std::abs(static_cast<double>(*onset) - static_cast<double>(at)), 128.0) << t;
  }
}

}  // namespace
