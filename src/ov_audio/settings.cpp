/*
 * Converts the audio settings to lines of text and back. Reading cuts the text into lines, splits
 * each at its first separator, trims both halves and stores the value under the matching key; a
 * number that cannot be used leaves the field as it was. Writing puts out the same keys in a fixed
 * order, so its output can be read back by the same code.
 */
#include "ov_audio/settings.hpp"

#include "ov_base/float_text.hpp"
#include "ov_base/utf8.hpp"

#include <algorithm>
#include <cmath>

namespace ov_audio::settings {
namespace {

// A finite f32 of `value`, clamped to [lo, hi]; none for text that is no number or not finite.
std::optional<float> number(std::string_view value, float lo, float hi) {
  const std::optional<float> v = ov_base::parse_f32(value);
  // Checked before clamping, since clamp would turn infinity into a valid limit and let NaN
  // through. A finite number out of range is kept and clamped: a level of 2 becomes 1.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return std::clamp(*v, lo, hi);
}

std::optional<std::string> device(std::string_view value) {
  // Empty text means the system default, so it becomes none and not an empty id.
  if (value.empty()) return std::nullopt;
  return std::string(value);
}

// A break inside an id would end its line early, and the rest would be read as a setting of its
// own: an id "a\nmuted true" would mute the sound.
bool has_line_break(const std::string& id) { return id.find_first_of("\r\n") != std::string::npos; }

}  // namespace

std::optional<std::pair<std::string_view, std::string_view>> split_setting_line(std::string_view line) {
  // The first separator decides: "master = 0.3" splits at the space, leaving "= 0.3", which is no
  // number.
  const std::size_t at = line.find_first_of("= ");
  if (at == std::string_view::npos) return std::nullopt;
  // Both halves are views into line. When the separator is the last character, at + 1 equals the
  // length and gives an empty value.
  return std::pair{line.substr(0, at), line.substr(at + 1)};
}

AudioSettings read_settings(std::string_view text) {
  AudioSettings s;
  const std::vector<std::string_view> lines = ov_base::split_lines(text);
  // Three passes, as the file's readers always took them: levels and mute, devices, voice chat.
  for (int pass = 0; pass < 3; ++pass) {
    for (const std::string_view line : lines) {
      const auto split = split_setting_line(line);
      if (!split) continue;
      const std::string_view key = ov_base::trim(split->first);
      const std::string_view value = ov_base::trim(split->second);
      if (pass == 0) {
        // "effects" and "sfx" lead to the same field, so whichever comes later in the text wins.
        float* level = key == "master"                     ? &s.master
                       : key == "effects" || key == "sfx" ? &s.effects
                       : key == "ambience"                 ? &s.ambience
                       : key == "music"                    ? &s.music
                       : key == "voice"                    ? &s.voice
                                                           : nullptr;
        if (level != nullptr) {
          if (const auto v = number(value, 0.0f, 1.0f)) *level = *v;
        } else if (key == "muted") {
          // Any other word sets false, so "muted 1" after "muted true" unmutes.
          s.muted = value == "true";
        }
      } else if (pass == 1) {
        // An empty value clears an id from an earlier line, whereas a bad number keeps the earlier
        // one.
        if (key == "input") s.input = device(value);
        if (key == "output") s.output = device(value);
      } else {
        if (key == "proximity") {
          // An unknown word matches none of the three and leaves the mode unchanged.
          if (value == "push") s.proximity = ProximityMode::Push;
          if (value == "open") s.proximity = ProximityMode::Open;
          if (value == "off") s.proximity = ProximityMode::Off;
        } else if (key == "threshold") {
          if (const auto v = number(value, -70.0f, -10.0f)) s.threshold = *v;
        }
      }
    }
  }
  return s;
}

std::string_view proximity_name(ProximityMode mode) {
  switch (mode) {
    case ProximityMode::Open: return "open";
    case ProximityMode::Off: return "off";
    // Leaves the switch for the shared return, which also gives "push" for a value outside the
    // enum.
    case ProximityMode::Push: break;
  }
  return "push";
}

std::string to_text(const AudioSettings& s) {
  std::string text;
  // Writes a single space, which is where split_setting_line cuts; the keys contain neither a
  // space nor "=".
  const auto line = [&](std::string_view key, std::string_view value) {
    text.append(key);
    text.push_back(' ');
    text.append(value);
    text.push_back('\n');
  };
  line("master", ov_base::format_f32(s.master));
  line("effects", ov_base::format_f32(s.effects));
  line("ambience", ov_base::format_f32(s.ambience));
  line("music", ov_base::format_f32(s.music));
  line("voice", ov_base::format_f32(s.voice));
  line("muted", s.muted ? "true" : "false");
  // Tests for a set id, not a non-empty one: an empty id is written as a bare key and reads back
  // as none.
  if (s.input && !has_line_break(*s.input)) line("input", *s.input);
  if (s.output && !has_line_break(*s.output)) line("output", *s.output);
  line("proximity", proximity_name(s.proximity));
  line("threshold", ov_base::format_f32(s.threshold));
  return text;
}

}  // namespace ov_audio::settings
