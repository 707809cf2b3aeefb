// Filing and playing out 16 speakers × 50 frames through the speaker jitter buffers (the 16th speaker finds
// every slot taken, as in a game) beside a plain ordered insert of the same frames into 16 deques, each
// emptied as it goes; `BM_JitterBuffers` should stay within 2× of `BM_OrderedDeques`. The play-out runs without
// a playback thread here: it measures the buffers' own work, not the decoding.
//
// The microphone's capture path for one 20 ms frame (two 10 ms blocks of echo reference and microphone through
// the voice processor, the frame gate and the Opus encoder) beside the bare library calls it makes: WebRTC's
// audio processing set up the same way and `opus_encode_float` with the voice settings. `BM_CapturePath`
// should stay within 1.2× of `BM_BareLibraries`: our gain stage and the gate are the only work of ours.
#include "ov_app/voice/jitter.hpp"
#include "ov_devices/voice/capture.hpp"
#include "ov_devices/voice/opus.hpp"
#include "ov_devices/voice/processor.hpp"

#include <benchmark/benchmark.h>
#include <opus.h>
#include <webrtc/modules/audio_processing/include/audio_processing.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <numbers>
#include <span>
#include <vector>

namespace {

namespace pv = ov_platform::voice;

constexpr std::size_t kFrames = 50;  // one second of speech-like input

// A voiced signal: a 140 Hz buzz with two formant-like partials, its level rising and falling.
struct Input {
  std::vector<float> mic;
  std::vector<float> echo;
  Input() : mic(kFrames * pv::kFrame), echo(kFrames * pv::kFrame) {
    for (std::size_t i = 0; i < mic.size(); ++i) {
      const double t = static_cast<double>(i) / 48000.0;
      const double envelope = 0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * 3.0 * t);
      const double voiced = std::sin(2.0 * std::numbers::pi * 140.0 * t) + 0.5 * std::sin(2.0 * std::numbers::pi * 700.0 * t) +
                            0.3 * std::sin(2.0 * std::numbers::pi * 1200.0 * t);
      mic[i] = static_cast<float>(0.15 * envelope * voiced);
      echo[i] = static_cast<float>(0.1 * std::sin(2.0 * std::numbers::pi * 330.0 * t));
    }
  }
};

const Input& input() {
  static const Input made;
  return made;
}

constexpr std::size_t kSpeakers = 16;
constexpr std::uint16_t kRounds = 50;

// The arrival order of one speaker's frames: every fifth pair swapped (a reordering two deep).
std::vector<std::uint16_t> arrival_order() {
  std::vector<std::uint16_t> order(kRounds);
  for (std::uint16_t i = 0; i < kRounds; ++i) order[i] = i;
  for (std::size_t i = 0; i + 1 < order.size(); i += 5) std::swap(order[i], order[i + 1]);
  return order;
}

void BM_JitterBuffers(benchmark::State& state) {
  const std::vector<std::uint16_t> order = arrival_order();
  const std::vector<std::uint8_t> bytes(60, 7);
  const ov_app::voice::JitterEnds ends;
  std::size_t held = 0;
  for (auto _ : state) {
    std::vector<ov_app::voice::SpeakerSlot> slots(ov_app::voice::kSlots);
    for (std::uint16_t r = 0; r < kRounds; ++r) {
      const double now = 0.02 * r;
      for (std::uint32_t speaker = 1; speaker <= kSpeakers; ++speaker) {
        ov_app::voice::file_frame(slots, ends, bytes, now, speaker, order[r]);
      }
      for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].in_use) ov_app::voice::play_out(slots, ends, i, 0.045, now);
      }
    }
    for (const auto& slot : slots) held += slot.queue.size();
    benchmark::DoNotOptimize(slots.data());
  }
  state.counters["held"] = static_cast<double>(held) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_JitterBuffers)->Unit(benchmark::kMicrosecond);

struct Plain {
  std::vector<std::uint8_t> bytes;
  std::uint16_t number = 0;
};

void BM_OrderedDeques(benchmark::State& state) {
  const std::vector<std::uint16_t> order = arrival_order();
  const std::vector<std::uint8_t> bytes(60, 7);
  std::size_t taken = 0;
  for (auto _ : state) {
    std::vector<std::deque<Plain>> queues(kSpeakers);
    for (std::uint16_t r = 0; r < kRounds; ++r) {
      for (std::deque<Plain>& q : queues) {
        const auto at = std::ranges::upper_bound(q, order[r], {}, &Plain::number);
        q.insert(at, Plain{bytes, order[r]});
        // The oldest goes out once two are waiting, as a buffer two frames deep would let it.
        if (q.size() > 2) {
          taken += q.front().bytes.size();
          q.pop_front();
        }
      }
    }
    benchmark::DoNotOptimize(queues.data());
  }
  benchmark::DoNotOptimize(taken);
}
BENCHMARK(BM_OrderedDeques)->Unit(benchmark::kMicrosecond);

void BM_CapturePath(benchmark::State& state) {
  const Input& in = input();
  pv::VoiceProcessor processor;
  pv::VoiceEncoder encoder;
  pv::FrameGate gate;
  pv::CaptureControl control;
  control.mode.store(static_cast<std::uint8_t>(pv::CaptureMode::Always));
  std::vector<float> frame(pv::kFrame);
  std::size_t bytes = 0;
  const pv::FrameGate::Encode encode = [&](std::uint16_t, std::span<const float> samples) {
    if (const auto packet = encoder.encode(samples)) bytes += packet->size();
  };
  std::size_t f = 0;
  for (auto _ : state) {
    const std::size_t at = (f++ % kFrames) * pv::kFrame;
    for (std::size_t b = 0; b < 2; ++b) {
      const std::size_t from = at + b * pv::kBlock;
      processor.analyze_render(std::span<const float>(in.echo).subspan(from, pv::kBlock));
      processor.process_capture(std::span<const float>(in.mic).subspan(from, pv::kBlock),
                                std::span<float>(frame).subspan(b * pv::kBlock, pv::kBlock));
    }
    gate.decide(frame, control, encode);
  }
  benchmark::DoNotOptimize(bytes);
  state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CapturePath)->Unit(benchmark::kMicrosecond);

void BM_BareLibraries(benchmark::State& state) {
  const Input& in = input();
  webrtc::Config config;
  config.Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(true));
  config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
  config.Set<webrtc::ExperimentalAgc>(new webrtc::ExperimentalAgc(false));
  std::unique_ptr<webrtc::AudioProcessing> apm(webrtc::AudioProcessing::Create(config));
  const webrtc::StreamConfig mono(48000, 1, false);
  apm->Initialize(webrtc::ProcessingConfig{{mono, mono, mono, mono}});
  apm->echo_cancellation()->enable_drift_compensation(false);
  apm->echo_cancellation()->set_suppression_level(webrtc::EchoCancellation::kModerateSuppression);
  apm->echo_cancellation()->Enable(true);
  apm->high_pass_filter()->Enable(true);
  apm->noise_suppression()->set_level(webrtc::NoiseSuppression::kModerate);
  apm->noise_suppression()->Enable(true);
  apm->gain_control()->Enable(false);
  int error = OPUS_OK;
  OpusEncoder* opus = opus_encoder_create(48000, 1, OPUS_APPLICATION_VOIP, &error);
  if (opus == nullptr) {
    state.SkipWithError("no Opus encoder");
    return;
  }
  opus_encoder_ctl(opus, OPUS_SET_BITRATE(32000));
  opus_encoder_ctl(opus, OPUS_SET_COMPLEXITY(8));
  opus_encoder_ctl(opus, OPUS_SET_PACKET_LOSS_PERC(10));
  opus_encoder_ctl(opus, OPUS_SET_INBAND_FEC(1));
  opus_encoder_ctl(opus, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
  opus_encoder_ctl(opus, OPUS_SET_DTX(0));
  std::vector<float> frame(pv::kFrame);
  std::vector<float> scratch(pv::kBlock);
  std::vector<std::uint8_t> packet(pv::kMaxPacket);
  std::size_t bytes = 0;
  std::size_t f = 0;
  for (auto _ : state) {
    const std::size_t at = (f++ % kFrames) * pv::kFrame;
    for (std::size_t b = 0; b < 2; ++b) {
      const std::size_t from = at + b * pv::kBlock;
      const float* echo[1] = {in.echo.data() + from};
      float* echo_out[1] = {scratch.data()};
      apm->ProcessReverseStream(echo, mono, mono, echo_out);
      const float* mic[1] = {in.mic.data() + from};
      float* out[1] = {frame.data() + b * pv::kBlock};
      apm->set_stream_delay_ms(0);
      apm->ProcessStream(mic, mono, mono, out);
    }
    const opus_int32 n = opus_encode_float(opus, frame.data(), static_cast<int>(pv::kFrame), packet.data(),
                                           static_cast<opus_int32>(packet.size()));
    if (n > 0) bytes += static_cast<std::size_t>(n);
  }
  opus_encoder_destroy(opus);
  benchmark::DoNotOptimize(bytes);
  state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BareLibraries)->Unit(benchmark::kMicrosecond);

}  // namespace
