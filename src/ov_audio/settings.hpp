// This file defines the audio settings file's text: `AudioSettings` (five levels, mute, the two device ids,
// the proximity chat mode and the open microphone's threshold), `to_text`, which writes the whole file, and
// `read_settings`, which reads one back. Reading starts from the defaults, so a key missing from the text
// resets its field; every bad line or value is ignored on its own.
//
// A line is split at its first "=" or space (`split_line`; a tab is no separator), then key and value are
// trimmed; keys are exact and case-sensitive; the last valid occurrence of a key wins ("sfx" is "effects").
// Levels are f32 clamped to 0..1, the threshold to -70..-10 dB; non-finite numbers are ignored. "muted" is
// true only for "true". An empty "input" or "output" value is the system default. "proximity" takes "push",
// "open" or "off". A device id holding a line feed or carriage return is read and kept but never written.
//
// Names: the sound files' `split_line` is `split_setting_line`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ov_audio::settings {

// Proximity voice chat: push to talk, open microphone, off.
enum class ProximityMode : std::uint8_t { Push = 0, Open = 1, Off = 2 };

// The mix the player sets: five volumes and the mute, as the settings screen and the mute key change them.
struct Levels {
  float master = 0.8f;
  float effects = 1.0f;
  float ambience = 0.7f;
  float music = 0.5f;
  float voice = 1.0f;
  bool muted = false;
  friend bool operator==(const Levels&, const Levels&) = default;
};

struct AudioSettings : Levels {
  std::optional<std::string> input;   // microphone device id; none is the system default
  std::optional<std::string> output;  // output device id; none is the system default
  ProximityMode proximity = ProximityMode::Push;
  float threshold = -42.0f;  // dB
  friend bool operator==(const AudioSettings&, const AudioSettings&) = default;
};

// Splits `line` at its first '=' or space into the text before and after it (the separator belongs to
// neither); none when the line holds neither. Nothing is trimmed.
std::optional<std::pair<std::string_view, std::string_view>> split_setting_line(std::string_view line);

// The settings of a file's text (already valid UTF-8), from the defaults.
AudioSettings read_settings(std::string_view text);

// The file's text: "master", "effects", "ambience", "music", "voice", "muted", then "input" and "output"
// for ids that are set and hold no line break, then "proximity" and "threshold"; one key, a space and the
// value per line, each ended by "\n"; floats in their shortest plain form.
std::string to_text(const AudioSettings& settings);

// "push", "open" or "off".
std::string_view proximity_name(ProximityMode mode);

}  // namespace ov_audio::settings
