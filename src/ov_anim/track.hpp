// This file defines the records of activities: `Activity`, a small repertoire of clip variants with weights,
// repeat counts and speed ranges, optionally framed by an intro and an outro clip, and `ActivitySet`, the
// baked clips and activities of one clip catalogue, built at start-up and read-only afterwards (also from
// several threads at once). `Track` is the playback state of one figure (or one of its layers) that turns a
// chosen activity into a pose every frame: it picks variants at random but reproducibly (hashes of its seed
// and a pick counter, never generator state), plays them for a drawn number of repeats at a drawn speed,
// crossfades between clips, queues a change of activity behind an outro and reports the cues it passes. Also
// `step_cycle`, the rung-by-rung placement of hands and feet on a ladder.
//
// A track allocates nothing in `update` once its event list has grown: poses and weight lists are sized at
// creation and blended in place. An activity or clip index outside the set stops the program.
#pragma once

#include "ov_anim/clip.hpp"

#include "ov_anim/pose.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// The draw constants of a track's random numbers.
inline constexpr std::uint32_t kDrawVariant = 0xCA516EC7u;
inline constexpr std::uint32_t kDrawAlternative = 0x5C14CE08u;
inline constexpr std::uint32_t kDrawSpeed = 0xD629039Du;
inline constexpr std::uint32_t kDrawRepeats = 0x503D3932u;

// A track's random number in [0, 1) for one draw: a hash of the seed, the pick counter and the draw constant.
double draw(std::uint32_t seed, std::uint32_t counter, std::uint32_t constant);

// A clip on a track: index, clip time, speed, and the time at which its repeats end.
struct Playing {
  std::uint16_t clip = 0;
  float time = 0.0f;
  float speed = 1.0f;
  float end = 0.0f;
};

// The playback state of one activity on one figure or layer.
struct Track {
  std::optional<std::size_t> last_pick;  // the variant picked last
  Pose pose;                             // the output pose
  std::vector<float> weights;            // per-bone layer weights of the output
  std::vector<std::string_view> events;  // cues passed during the last update
  Pose from_pose;                        // frozen pose a crossfade starts from
  Pose previous_pose;                    // the previous clip's pose while it plays on under a crossfade
  std::vector<float> previous_weights;
  std::optional<Vec3> vector;  // the playing clip's vector, blended
  std::optional<Vec3> previous_vector;
  std::optional<Playing> playing;
  std::optional<Playing> previous;
  std::optional<std::uint16_t> activity;
  std::optional<std::uint16_t> pending;  // queued behind an outro
  float window_value = 1.0f;
  float vector_weight = 0.0f;
  float previous_window_value = 1.0f;
  float previous_vector_weight = 0.0f;
  float progress = 1.0f;  // crossfade progress; 1: none running
  float blend_time = 0.3f;
  std::uint32_t pick_counter = 0;
  std::uint32_t seed = 0;
  std::uint8_t finished = 1;
  std::uint8_t previous_plays = 0;       // 1: the faded-out clip plays on; 0: the from pose is frozen
  std::uint8_t prefers_alternative = 0;  // 1: alternatives at 0.85 instead of 0.4
  std::uint8_t stage = 1;                // 0 intro, 1 main, 2 outro

  // A track of `n` bones with nothing playing.
  static Track make(std::size_t n, std::uint32_t seed, std::uint8_t prefers_alternative);

  // Asks for activity `a`; with `use_blend` false its own blend is used.
  void choose(const ActivitySet& set, std::uint16_t a, bool use_blend, float blend);
  // Starts clip `c` with a crossfade of `blend` seconds (at least 0.001).
  void play(const std::vector<Clip>& clips, std::uint16_t c, float speed, std::uint32_t repeats, float blend);
  // Picks and plays the next variant of the current activity.
  void pick(const ActivitySet& set, float blend);
  // Advances by `dt` seconds at playback rate `rate`; with `sync`, a looping main clip without a crossfade is
  // locked to `phase` (in cycles).
  void update(const ActivitySet& set, float dt, float rate, bool sync, float phase);
};

}  // namespace ov_anim::track

namespace ov_anim {

using track::Track;

// Where a climber's hands and feet are on a ladder: per limb its place along the ladder (metres) and its lift,
// in the order first foot, second foot, second foot's hand, first foot's hand.
struct RungCycle {
  std::array<std::pair<float, float>, 4> limbs{};
};

// The limbs at climbed height `position` (plus `offset`) on a ladder `length` long, each hand `reach` above
// its foot, rungs about 0.32 m apart. A length that is not above 0, or any input that is not finite, gives
// four zero pairs.
RungCycle step_cycle(float position, float length, float offset, float reach);

}  // namespace ov_anim
