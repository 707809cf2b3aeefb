/*
 * Cleans microphone audio in blocks of `kBlock` mono samples: WebRTC's processing runs first, then
 * `AdaptiveGain` levels what comes out. Both directions go through the one `apm` object, which is
 * how the blocks given to `analyze_render` reach the echo canceller that `process_capture` runs.
 * The gain carries its noise floor, speech peak and current gain from block to block, so blocks
 * must arrive in order.
 */
#include "ov_devices/voice/processor.hpp"

#include "ov_devices/voice/capture.hpp"
#include "ov_devices/voice/resample.hpp"

#include "ov_base/fatal.hpp"

#include <webrtc/modules/audio_processing/include/audio_processing.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ov_platform::voice {
namespace {

// Turns the rates per second into steps per block: 3 dB a second becomes 0.03 dB, 6 dB a second
// 0.06 dB. A block of another length would still count as 10 ms.
constexpr float kBlockSeconds = 0.01f;
// How far above the noise floor a block must be to count as speech, and how fast the floor may rise.
constexpr float kSpeechAboveNoiseDb = 10.0f;
constexpr float kNoiseRiseDbPerS = 3.0f;

// Amplitudes up to 1e-6 give -120 dB, so digital silence never reaches the logarithm of 0.
float db_of(float amplitude) { return amplitude > 1e-6f ? 20.0f * std::log10(amplitude) : -120.0f; }
float amplitude_of(float db) { return std::pow(10.0f, db / 20.0f); }

}  // namespace

AdaptiveGain::AdaptiveGain(Settings settings) : settings_(settings), gain_db_(settings.initial_gain_db) {}

void AdaptiveGain::process(std::span<float> block) {
  if (block.empty()) return;
  float sum = 0.0f;
  float peak = 0.0f;
  for (const float s : block) {
    sum += s * s;
    peak = std::max(peak, std::fabs(s));
  }
  const float rms_db = db_of(std::sqrt(sum / static_cast<float>(block.size())));
  const float peak_db = db_of(peak);
  if (rms_db < noise_db_) {
    noise_db_ = rms_db;
  } else {
    noise_db_ = std::min(rms_db, noise_db_ + kNoiseRiseDbPerS * kBlockSeconds);
  }
  // A steady sound stops counting as speech once the floor has climbed to within 10 dB of it: a
  // hum 40 dB above the floor takes (40 - 10) / 3 = 10 s.
  if (rms_db > noise_db_ + kSpeechAboveNoiseDb) {
    // The peak estimate follows rises quickly and falls slowly, as a speech envelope does.
    speech_db_ = speech_db_ < -900.0f ? peak_db : speech_db_ + (peak_db - speech_db_) * (peak_db > speech_db_ ? 0.3f : 0.02f);
  }
  float target = gain_db_;
  // Speech peaking at -25 dBFS asks for -5 + 25 = 20 dB; a floor at -60 dBFS then caps that at -50
  // + 60 = 10 dB. Until the first speech block the current gain is its own target, but the cap
  // already applies.
  if (speech_db_ > -900.0f) target = -settings_.headroom_db - speech_db_;
  target = std::min(target, settings_.max_output_noise_dbfs - noise_db_);
  target = std::clamp(target, 0.0f, settings_.max_gain_db);
  const float step = settings_.max_change_db_per_s * kBlockSeconds;
  const float next = gain_db_ + std::clamp(target - gain_db_, -step, step);
  const float from = amplitude_of(gain_db_);
  const float to = amplitude_of(next);
  const float n = static_cast<float>(block.size());
  for (std::size_t i = 0; i < block.size(); ++i) {
    // The last sample gets the gain `to`, from which the next block starts, so the gain does not
    // jump between blocks.
    const float g = from + (to - from) * (static_cast<float>(i + 1) / n);
    block[i] = std::clamp(block[i] * g, -1.0f, 1.0f);
  }
  gain_db_ = next;
}

struct VoiceProcessor::Impl {
  std::unique_ptr<webrtc::AudioProcessing> apm;
  webrtc::StreamConfig mono{static_cast<int>(kVoiceRate), 1, false};
  AdaptiveGain gain;
};

VoiceProcessor::VoiceProcessor() : impl_(std::make_unique<Impl>()) {
  webrtc::Config config;
  // `config` takes ownership of the options it is given, so nothing here deletes them.
  config.Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(true));
  config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
  config.Set<webrtc::ExperimentalAgc>(new webrtc::ExperimentalAgc(false));
  impl_->apm.reset(webrtc::AudioProcessing::Create(config));
  if (!impl_->apm) ov_base::fatal("the voice processor could not be made");
  webrtc::AudioProcessing& apm = *impl_->apm;
  const webrtc::ProcessingConfig formats{{impl_->mono, impl_->mono, impl_->mono, impl_->mono}};
  apm.Initialize(formats);
  apm.echo_cancellation()->enable_drift_compensation(false);
  apm.echo_cancellation()->set_suppression_level(webrtc::EchoCancellation::kModerateSuppression);
  apm.echo_cancellation()->Enable(true);
  apm.high_pass_filter()->Enable(true);
  apm.noise_suppression()->set_level(webrtc::NoiseSuppression::kModerate);
  apm.noise_suppression()->Enable(true);
  apm.gain_control()->Enable(false);
}

VoiceProcessor::~VoiceProcessor() = default;

void VoiceProcessor::analyze_render(std::span<const float> block) {
  if (block.size() != kBlock) return;
  const float* channels[1] = {block.data()};
  // The library also writes out a processed reference; it lands here and is dropped.
  float scratch[kBlock];
  float* out[1] = {scratch};
  impl_->apm->ProcessReverseStream(channels, impl_->mono, impl_->mono, out);
}

void VoiceProcessor::process_capture(std::span<const float> block, std::span<float> out) {
  // On a wrong size `out` stays untouched and the gain's state does not move.
  if (block.size() != kBlock || out.size() != kBlock) return;
  const float* in[1] = {block.data()};
  float* dest[1] = {out.data()};
  // The canceller finds the delay itself; the library still wants one stated for every block.
  impl_->apm->set_stream_delay_ms(0);
  if (impl_->apm->ProcessStream(in, impl_->mono, impl_->mono, dest) != webrtc::AudioProcessing::kNoError) {
    std::memcpy(out.data(), block.data(), kBlock * sizeof(float));
  }
  impl_->gain.process(out);
}

}  // namespace ov_platform::voice
