// This file defines `LayerRequest`, an activity that plays on a named overlay layer over a figure's body, as
// the catalogues register it in the clip set. The figure's animator plays it by index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ov_anim::animator {

// An overlay act. (The people's clip library calls it `LayerEntry`.)
struct LayerRequest {
  std::string name;             // the act name the presenters play it by
  std::size_t group = 0;        // index of the layer's name in the set's group names (`ClipSet::name_index`)
  float fade_in = 0.2f;         // seconds in which the layer's weight rises from 0 to 1
  float fade_out = 0.2f;        // seconds in which it falls from 1 to 0
  std::uint16_t activity = 0;   // the activity the layer's track plays
};

}  // namespace ov_anim::animator
