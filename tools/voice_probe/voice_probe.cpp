// voice_probe <in.wav> <out.wav>: a speech file through the whole voice chat path and back out as a file a
// person can listen to. The speech (a 16-bit PCM WAV file, any rate, mono or stereo) is brought to the disk
// driver's microphone format and read by the real capture thread through SDL's disk audio driver: voice
// processor, frame decision (every frame sent) and Opus. The coded frames then cross a scripted lossy network
// (5 % lost, 2 % doubled, 0 to 40 ms of extra delay, so some come out of order), go through a speaker's jitter
// buffer and the playback thread's decoder into a voice chat stream, and the mixer renders that stream
// unplaced, 800 frames each 1/60 s game frame. The mixer's 48 000 Hz stereo output is written as out.wav.
//
// It prints what the network did. The network is the same every run. The capture counts its frames, not the
// wall clock: it takes the frames of the speech and 0.6 s after, so a loaded machine slows it, never shortens it.
#include "ov_app/voice/jitter.hpp"
#include "ov_audio/cues.hpp"
#include "ov_audio/mixer.hpp"
#include "ov_audio/voice_chat.hpp"
#include "ov_devices/voice.hpp"
#include "support/wav_file.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

namespace pv = ov_platform::voice;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kOutRate = 48000;
constexpr std::size_t kMixFrame = 800;  // one 1/60 s game frame at 48 000 Hz

struct Mono {
  std::uint32_t rate = 0;
  std::vector<float> samples;
};

std::uint32_t le(const Bytes& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(b[at + static_cast<std::size_t>(i)]) << (8 * i);
  return v;
}

// Reads a 16-bit PCM WAV file, its channels averaged; none for anything else.
std::optional<Mono> read_wav(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const Bytes b((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
      std::string(b.begin() + 8, b.begin() + 12) != "WAVE") {
    return std::nullopt;
  }
  std::uint32_t channels = 0;
  Mono m;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::string id(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 4));
    const std::uint64_t size = le(b, at + 4, 4);
    const std::size_t body = at + 8;
    if (body + size > b.size()) return std::nullopt;
    if (id == "fmt ") {
      if (size < 16 || le(b, body, 2) != 1 || le(b, body + 14, 2) != 16) return std::nullopt;
      channels = le(b, body + 2, 2);
      m.rate = le(b, body + 4, 4);
      if (channels == 0 || m.rate == 0) return std::nullopt;
    } else if (id == "data") {
      if (channels == 0) return std::nullopt;
      const std::size_t stride = 2 * channels;
      for (std::size_t f = body; f + stride <= body + size; f += stride) {
        float sum = 0.0f;
        for (std::size_t c = 0; c < channels; ++c) {
          sum += static_cast<float>(static_cast<std::int16_t>(le(b, f + 2 * c, 2))) / 32768.0f;
        }
        m.samples.push_back(sum / static_cast<float>(channels));
      }
      return m;
    }
    at = body + static_cast<std::size_t>(size) + (size & 1);
  }
  return std::nullopt;
}

// The speech at the disk microphone's rate, as the raw signed 16-bit samples its driver reads.
bool write_microphone(const std::filesystem::path& path, const Mono& in) {
  std::ofstream out(path, std::ios::binary);
  const double step = static_cast<double>(in.rate) / pv::native::kFallbackMicRate;
  const auto count = static_cast<std::size_t>(static_cast<double>(in.samples.size()) / step);
  for (std::size_t i = 0; i < count; ++i) {
    const double at = static_cast<double>(i) * step;
    const auto k = static_cast<std::size_t>(at);
    const float a = in.samples[std::min(k, in.samples.size() - 1)];
    const float b = in.samples[std::min(k + 1, in.samples.size() - 1)];
    const float s = std::clamp(a + (b - a) * static_cast<float>(at - static_cast<double>(k)), -1.0f, 32767.0f / 32768.0f);
    const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(s * 32768.0f));
    out.put(static_cast<char>(v & 0xFF));
    out.put(static_cast<char>(v >> 8));
  }
  return static_cast<bool>(out);
}

// The frames the capture codes for the speech and 0.6 s after (the disk microphone reads silence past the
// file's end). A device that opens late or a thread held up on a loaded machine only delays them; the wall
// clock bounds the wait at four times the length and ten seconds more.
std::vector<pv::VoiceFrame> capture(double seconds) {
  pv::VoiceIn in = pv::VoiceIn::start(std::nullopt);
  in.control().mode.store(static_cast<std::uint8_t>(pv::CaptureMode::Always));
  const double frame_seconds = static_cast<double>(pv::kFrame) / 48000.0;  // coded at 48 000 Hz
  const auto wanted = static_cast<std::size_t>(std::ceil((seconds + 0.6) / frame_seconds));
  std::vector<pv::VoiceFrame> frames;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(4.0 * (seconds + 0.6) + 10.0);
  while (frames.size() < wanted && std::chrono::steady_clock::now() < limit) {
    while (frames.size() < wanted) {
      std::optional<pv::VoiceFrame> f = in.next_frame();
      if (!f) break;
      frames.push_back(std::move(*f));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (in.control().status.load() != static_cast<std::uint8_t>(pv::CaptureStatus::Running)) frames.clear();
  return frames;
}

std::uint32_t next_random(std::uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}
double uniform(std::uint32_t& x) { return static_cast<double>(next_random(x) >> 8) / 16777216.0; }

struct Arrival {
  double at = 0.0;
  std::size_t frame = 0;  // index into the captured frames
};

struct Network {
  std::vector<Arrival> arrivals;  // in the order they arrive
  std::size_t lost = 0;
  std::size_t doubled = 0;
};

// The scripted network: frame k is sent at k × 20 ms and arrives 40 ms later plus up to 40 ms of jitter.
Network network(std::size_t frames) {
  std::uint32_t x = 0x2545F491u;
  Network n;
  for (std::size_t k = 0; k < frames; ++k) {
    if (uniform(x) < 0.05) {
      ++n.lost;
      continue;
    }
    const double at = static_cast<double>(k) * 0.02 + 0.04 + uniform(x) * 0.04;
    n.arrivals.push_back({at, k});
    if (uniform(x) < 0.02) {
      ++n.doubled;
      n.arrivals.push_back({at + 0.005, k});
    }
  }
  std::stable_sort(n.arrivals.begin(), n.arrivals.end(), [](const Arrival& a, const Arrival& b) { return a.at < b.at; });
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: voice_probe <in.wav> <out.wav>\n");
    return 2;
  }
  const std::optional<Mono> speech = read_wav(argv[1]);
  if (!speech || speech->samples.empty()) {
    std::fprintf(stderr, "voice_probe: %s is not a 16-bit PCM WAV file with samples\n", argv[1]);
    return 1;
  }
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("voice_probe_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path mic = dir / "mic.raw";
  if (!write_microphone(mic, *speech)) {
    std::fprintf(stderr, "voice_probe: %s can't be written\n", mic.c_str());
    std::filesystem::remove_all(dir);
    return 1;
  }
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILEIN", mic.c_str(), 1);
  ::setenv("SDL_DISKAUDIOFILE", (dir / "out.raw").c_str(), 1);
  const double seconds = static_cast<double>(speech->samples.size()) / speech->rate;
  const std::vector<pv::VoiceFrame> frames = capture(seconds);
  std::filesystem::remove_all(dir);
  if (frames.empty()) {
    std::fprintf(stderr, "voice_probe: the disk microphone gave no frames\n");
    return 1;
  }

  const Network net = network(frames.size());
  auto [mixer, ends] = ov_audio::mixer::Mixer::create(&ov_audio::cues::synthesise_cue);
  ov_audio::voice_chat::Streams& streams = *ends.chat;
  streams[0].positional.store(0);
  streams[0].gain.store(1.0f);
  pv::VoiceOut playback = pv::VoiceOut::start();
  std::vector<ov_app::voice::SpeakerSlot> slots(ov_app::voice::kSlots);
  const ov_app::voice::JitterEnds jitter_ends{&playback, streams.data(), streams.size()};
  constexpr double kGameFrame = static_cast<double>(kMixFrame) / kOutRate;
  const double end = static_cast<double>(frames.size()) * 0.02 + 0.5;
  std::vector<float> stereo;
  std::size_t next = 0;
  for (double now = 0.0; now < end; now += kGameFrame) {
    for (; next < net.arrivals.size() && net.arrivals[next].at <= now; ++next) {
      const pv::VoiceFrame& f = frames[net.arrivals[next].frame];
      ov_app::voice::file_frame(slots, jitter_ends, f.packet, net.arrivals[next].at, 7, f.seq);
    }
    if (slots[0].in_use) ov_app::voice::play_out(slots, jitter_ends, 0, kGameFrame * 1.5 + 0.02, now);
    // The playback thread answers each request; a game frame here waits for this frame's answers.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (playback.pending(0) > 0 && std::chrono::steady_clock::now() < limit) {
      while (std::optional<pv::DecodedVoice> block = playback.poll()) streams[block->slot].write_samples(block->samples);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    while (std::optional<pv::DecodedVoice> block = playback.poll()) streams[block->slot].write_samples(block->samples);
    const std::size_t at = stereo.size();
    stereo.resize(at + 2 * kMixFrame);
    mixer->render(std::span<float>(stereo.data() + at, 2 * kMixFrame), kOutRate);
  }
  if (!ov_tools::write_wav(argv[2], stereo, kOutRate)) {
    std::fprintf(stderr, "voice_probe: %s can't be written\n", argv[2]);
    return 1;
  }
  std::printf("%s: %zu frames captured, %zu lost and %zu doubled on the way, %zu mixed frames\n", argv[2],
              frames.size(), net.lost, net.doubled, stereo.size() / 2);
  return 0;
}
