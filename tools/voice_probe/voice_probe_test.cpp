/*
 * Runs the built voice probe as a separate process on WAV files made here and judges it by its
 * exit status and the file it leaves. One test writes a speech clip as mono 16-bit WAV, reads the
 * probe's stereo result back and compares length, side balance and loudness shape with the clip.
 * The other feeds it broken input and expects a failing status and no output file. The writer and
 * the reader share the little-endian helpers but not a layout, so the reader can't parse what the
 * writer makes.
 */
#include "ov_base/testing/source_tree.hpp"
#include "ov_devices/testing/voice_clip.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low bytes of v, lowest first, whatever the host's byte order: 22050 (0x5622) in 4
// bytes becomes 22 56 00 00.
void put(Bytes& b, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}
// The inverse of put for up to 4 bytes. It does no bounds check, so callers must know that at +
// bytes lies within b.
std::uint32_t le(const Bytes& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(b[at + static_cast<std::size_t>(i)]) << (8 * i);
  return v;
}

// A mono 16-bit WAV file with a LIST chunk before the data, as sound editors write them.
void write_wav(const std::filesystem::path& path, std::span<const float> mono, std::uint32_t rate) {
  Bytes b{'R', 'I', 'F', 'F'};
  // The RIFF size counts what follows this field: "WAVE" 4, the format chunk 24, LIST 14 with its
  // pad byte, the data header 8, then the samples. For 22050 samples that is 50 + 44100 = 44150.
  put(b, static_cast<std::uint32_t>(4 + 24 + 14 + 8 + 2 * mono.size()), 4);
  for (const char c : std::string("WAVEfmt ")) b.push_back(static_cast<std::uint8_t>(c));
  put(b, 16, 4);
  put(b, 1, 2);
  put(b, 1, 2);
  put(b, rate, 4);
  put(b, rate * 2, 4);
  put(b, 2, 2);
  put(b, 16, 2);
  for (const char c : std::string("LIST")) b.push_back(static_cast<std::uint8_t>(c));
  // The chunk size leaves out the pad byte, so a reader must round 5 up to 6 to land on "data",
  // which starts at byte 50 here and not at 36.
  put(b, 5, 4);
  for (const char c : std::string("INFOx")) b.push_back(static_cast<std::uint8_t>(c));
  b.push_back(0);  // the odd chunk's pad byte
  for (const char c : std::string("data")) b.push_back(static_cast<std::uint8_t>(c));
  put(b, static_cast<std::uint32_t>(2 * mono.size()), 4);
  for (const float s : mono) {
    // The upper clamp keeps full scale inside 16 bits: 1.0 would scale to 32768, one too many,
    // while 0.99997 gives 32767. The uint16 step stops a negative sample from being sign-extended.
    put(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(s, -1.0f, 0.99997f) * 32768.0f)), 2);
  }
  // The temporary stream closes at the end of this statement, so the whole file is written before
  // the probe starts.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

struct Stereo {
  std::uint32_t rate = 0;
  std::uint16_t channels = 0;
  std::vector<float> left, right;
};

// The probe's own plain layout: a 44-byte header, then 16-bit stereo frames.
std::optional<Stereo> read_wav(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const Bytes b((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A file that is missing or can't be opened yields no bytes and ends here too. The size test
  // comes first because the later reads at fixed offsets rely on it.
  if (b.size() < 44 || std::string(b.begin() + 36, b.begin() + 40) != "data") return std::nullopt;
  Stereo s{le(b, 24, 4), static_cast<std::uint16_t>(le(b, 22, 2)), {}, {}};
  const std::uint32_t data = le(b, 40, 4);
  // Widened to 64 bits so that a huge declared size can't wrap around and pass.
  if (44 + std::uint64_t{data} > b.size()) return std::nullopt;
  for (std::size_t at = 44; at + 4 <= 44 + data; at += 4) {
    s.left.push_back(static_cast<float>(static_cast<std::int16_t>(le(b, at, 2))) / 32768.0f);
    s.right.push_back(static_cast<float>(static_cast<std::int16_t>(le(b, at + 2, 2))) / 32768.0f);
  }
  return s;
}

// Returns the raw std::system status, not the exit code, so callers only compare it with zero.
int run_probe(const std::filesystem::path& in, const std::filesystem::path& out) {
  const std::string command =
      ov_base::testing::built_program(OV_VOICE_PROBE) + " " + in.string() + " " + out.string() + " >/dev/null 2>&1";
  return std::system(command.c_str());
}

TEST(VoiceProbe, SpeechComesBackAsLongAndShapedAsItWent) {
  ov_platform::testing::ScratchDir dir;
  // 22 050 Hz, so the probe's own conversion to the microphone's rate is in the path too.
  const std::vector<float> speech = ov_platform::testing::speech_clip(
      dir.path(), "The miller's daughter carried bread to the castle, and the guards let her pass at the gate.", 22050);
  ASSERT_GT(speech.size(), 22050U * 3) << "espeak-ng and sox (scripts/setup) make the test's speech";
  write_wav(dir.path() / "in.wav", speech, 22050);
  ASSERT_EQ(run_probe(dir.path() / "in.wav", dir.path() / "out.wav"), 0);
  const std::optional<Stereo> heard = read_wav(dir.path() / "out.wav");
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->rate, 48000U);
  EXPECT_EQ(heard->channels, 2);
  // The speech, 0.6 s of capture after it and 0.5 s of play-out: never shorter than the speech, at most about
  // a second and a quarter longer.
  const double in_seconds = static_cast<double>(speech.size()) / 22050.0;
  // Frames are counted on one side, so 48000 of them make a second. A 4 s clip must come back with
  // between 192000 and 252000 frames.
  const double out_seconds = static_cast<double>(heard->left.size()) / 48000.0;
  EXPECT_GE(out_seconds, in_seconds);
  EXPECT_LE(out_seconds, in_seconds + 1.25);
  // Unplaced: both sides alike. Through 5 % loss the shape of the speech holds.
  EXPECT_EQ(heard->left, heard->right);
  EXPECT_GE(ov_platform::testing::envelope_correlation(speech, 22050, heard->left, 48000), 0.8);
  EXPECT_GE(ov_platform::testing::band_share(heard->left, 48000, 300.0, 3400.0), 0.5);
}

TEST(VoiceProbe, RefusesWhatIsNotASixteenBitWavFile) {
  ov_platform::testing::ScratchDir dir;
  // The last case declares 65535 data bytes (FF FF 00 00) but ends right after that field.
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"empty", {}},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}},
      {"a data chunk longer than the file",
       Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'd', 'a', 't', 'a', 0xFF, 0xFF, 0, 0}},
  };
  for (const auto& [name, bytes] : files) {
    std::ofstream(dir.path() / "bad.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_NE(run_probe(dir.path() / "bad.wav", dir.path() / "out.wav"), 0) << name;
    // The directory is shared by the cases and out.wav is never removed between them, so a file
    // left by one case would fail the later ones as well.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.wav")) << name;
  }
}

}  // namespace
