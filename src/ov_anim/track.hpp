// This file defines the records of activities: `Activity`, a small repertoire of clip variants with weights,
// repeat counts and speed ranges, optionally framed by an intro and an outro clip, and `ActivitySet`, the
// baked clips and activities of one clip catalogue, built at start-up and read-only afterwards (also from
// several threads at once). The track that plays them keeps its state per figure.
#pragma once

#include "ov_anim/clip.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ov_anim::track {

// One weighted way to play an activity. (The people's clip library calls it `ClipChoice`.)
struct ActivityVariant {
  std::optional<std::uint16_t> alternative;  // the clip's mirrored twin, played instead by chance (`mirror`)
  float weight = 1.0f;                       // relative chance among the activity's variants
  std::pair<std::uint32_t, std::uint32_t> repeats{1, 1};  // whole lengths played, drawn from min…max
  std::pair<float, float> speed{1.0f, 1.0f};              // playback speed, drawn from min…max
  std::uint16_t clip = 0;
  std::uint8_t repeatable = 1;  // 1: may be picked twice in a row
};

// A named activity a figure performs.
struct Activity {
  std::vector<ActivityVariant> variants;  // at least one
  std::string name;                       // the presenters' key ("no activity named {}" when missing)
  std::optional<std::uint16_t> intro;     // played once when the activity starts
  std::optional<std::uint16_t> outro;     // played once when the activity is left
  float blend = 0.3f;                     // crossfade seconds into this activity's clips
  std::uint8_t hold = 0;                  // 1: plays one variant then holds; choosing it again restarts (`once`)
};

// The baked clips and the activities of a catalogue; clip and activity indices are u16.
struct ActivitySet {
  std::vector<Clip> clips;
  std::vector<Activity> activities;
};

}  // namespace ov_anim::track
