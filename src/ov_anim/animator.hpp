// This file defines `LayerRequest`, an activity that plays on a named overlay layer over a figure's body, as
// the catalogues register it in the clip set, and the part of a figure's `Animator` that plays requests by
// index on its overlay layers, one `Layer` per group.
#pragma once

#include "ov_anim/track.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ov_anim::clip {
struct ClipSet;
}  // namespace ov_anim::clip

namespace ov_anim::animator {

// An overlay act. (The people's clip library calls it `LayerEntry`.)
struct LayerRequest {
  std::string name;            // the act name the presenters play it by
  std::size_t group = 0;       // index of the layer's name in the set's group names (`ClipSet::name_index`)
  float fade_in = 0.2f;        // seconds in which the layer's weight rises from 0 to 1
  float fade_out = 0.2f;       // seconds in which it falls from 1 to 0
  std::uint16_t activity = 0;  // the activity the layer's track plays
};

// An overlay layer of a figure: one per group, its track playing the group's latest request.
struct Layer {
  track::Track track;
  std::uint32_t active = 0;
  std::size_t request = 0;  // the layer request it plays
  std::size_t group = 0;    // the layer's key
  float weight = 0.0f;      // current weight
  float target = 0.0f;      // wanted weight; the figure step fades `weight` toward it with the request's times
};

// A figure's animator: the parts that start overlay layers (the figure step keeps its main track, poses and
// reach state beside them).
struct Animator {
  std::size_t bones = 0;  // bone count of the figure's rig
  std::vector<Layer> layers;
  std::uint32_t seed_base = 0;
  std::uint8_t prefers_alternative = 0;

  // Starts or refreshes the overlay layer of request `request` of `set`: the group's layer (made on first use
  // with a seed derived from `seed_base` and the layer count) takes the request with target weight 1 and
  // chooses its activity, cross-fading min(fade in, 0.2) s when the layer is visible (weight above 0.01) and at
  // once otherwise. A layer already playing the request at full target changes nothing unless the activity
  // holds. An index outside the requests stops the program.
  void update(const clip::ClipSet& set, std::size_t request);
};

}  // namespace ov_anim::animator
