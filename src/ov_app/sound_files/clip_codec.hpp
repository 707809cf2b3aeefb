// This file defines the wire forms of the "sound-clip" lane, which decodes sound files into playable clips
// on the job pool: the job (the file's bytes and the slot they are for), its encoder, and the decoder of a
// job's answer (the slot and either the decoder's error text or the clip). The decoding itself is the audio
// engine's.
#pragma once

#include "ov_platform/lane_attachment.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ov_app::sound_files {

// The lane's name.
inline constexpr std::string_view kSoundClipLane = "sound-clip";

// A sound-clip job: a sound file's bytes and the slot number the answer comes back for.
struct ClipJob {
  std::vector<std::uint8_t> file;
  std::uint8_t slot = 0;
};

// One take of a clip: where it starts within the samples and how many samples it lasts.
struct Take {
  std::uint32_t start = 0;
  std::uint32_t length = 0;
  friend bool operator==(const Take&, const Take&) = default;
};

// A decoded clip.
struct Clip {
  float sample_rate = 0.0f;  // samples per second
  std::vector<float> samples;
  std::vector<Take> takes;
  friend bool operator==(const Clip&, const Clip&) = default;
};

// A job's answer: the slot and what became of the file (the decoder's error text, or the clip).
struct ClipAnswer {
  std::uint8_t slot = 0;
  std::variant<std::string, Clip> outcome;
  friend bool operator==(const ClipAnswer&, const ClipAnswer&) = default;
};

// The slot, the file's u64 length and its bytes (9 + length bytes), with no attachments.
ov_platform::LaneMessage encode_clip_job(const ClipJob& job);

// A job's answer from its bytes, or the reader's error text. A failed decode of the file is an answer, not
// an error; bytes after the answer are an error.
std::expected<ClipAnswer, std::string> decode_clip_answer(std::span<const std::uint8_t> bytes);

}  // namespace ov_app::sound_files
