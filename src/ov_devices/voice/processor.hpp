// This file defines the microphone's clean-up, run on `ov-voice-in` in 10 ms blocks of 480 mono samples at
// 48 000 Hz:
//
//   VoiceProcessor  WebRTC's audio processing (Debian's webrtc-audio-processing 0.3): the echo canceller
//                   (delay-agnostic) against the echo reference, the high-pass filter and moderate noise
//                   suppression, then our `AdaptiveGain`
//   AdaptiveGain    the adaptive digital gain: that library's own gain control has none of the settings the
//                   voice chat asks for, so ours follows it with exactly those (headroom 5 dB, at most 50 dB
//                   of gain, 15 dB to start, at most 6 dB a second of change, output noise held at or under
//                   -50 dBFS; no fixed gain, no input volume control)
#pragma once

#include <cstddef>
#include <memory>
#include <span>

namespace ov_platform::voice {

// The adaptive digital gain. Speech is a block more than 10 dB above the tracked noise floor; the gain moves
// toward the one that puts the speech's peak level at -headroom dBFS, never above the maximum, never so high
// that the noise floor comes out above the noise ceiling, and by at most the rate a second. The gain ramps
// linearly across each block; the result is limited to -1..1.
class AdaptiveGain {
 public:
  struct Settings {
    float headroom_db = 5.0f;
    float max_gain_db = 50.0f;
    float initial_gain_db = 15.0f;
    float max_change_db_per_s = 6.0f;
    float max_output_noise_dbfs = -50.0f;
  };
  AdaptiveGain() : AdaptiveGain(Settings{}) {}
  explicit AdaptiveGain(Settings settings);

  // Applies the gain to one block of 480 samples in place.
  void process(std::span<float> block);

  float gain_db() const { return gain_db_; }
  float noise_db() const { return noise_db_; }

 private:
  Settings settings_;
  float gain_db_;
  float noise_db_ = -90.0f;    // tracked floor: falls at once, rises 3 dB a second
  float speech_db_ = -1000.0f;  // the speech's peak level estimate; none yet while below -900
};

// WebRTC's processing followed by `AdaptiveGain`, set up for 48 000 Hz mono in, out and as echo reference.
class VoiceProcessor {
 public:
  VoiceProcessor();
  ~VoiceProcessor();
  VoiceProcessor(const VoiceProcessor&) = delete;
  VoiceProcessor& operator=(const VoiceProcessor&) = delete;

  // 480 samples of echo reference: the echo to remove from the capture blocks that follow. A block the
  // library refuses is skipped.
  void analyze_render(std::span<const float> block);
  // 480 microphone samples into 480 processed ones. A block the library refuses passes on unchanged (before
  // the gain).
  void process_capture(std::span<const float> block, std::span<float> out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ov_platform::voice
