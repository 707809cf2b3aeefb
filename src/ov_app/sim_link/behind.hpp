// This file defines `Behind`, the record of the online play-out that a `SimHost` keeps while it shows a
// replica: the buffered host snapshots of the other beings and the estimate of the host's clock. The
// play-out's rules (what is buffered, how a frame is sampled) are the online session's, in online/behind.hpp,
// in the same namespace; the record lives down here so that the host, and every presenter that reads it, need
// not include the online session.
#pragma once

#include "ov_sim/records/entity_view.hpp"

#include <cstdint>
#include <deque>
#include <vector>

namespace ov_app::online::behind {

// One buffered snapshot: the other beings' views, ascending by id, and its tick.
struct BufferedSnapshot {
  std::vector<ov_sim::view::EntityView> views;
  std::uint32_t tick = 0;
};

// The online play-out buffer of host snapshots; a local game never has one.
struct Behind {
  std::deque<BufferedSnapshot> buffer;  // oldest first, ticks strictly rising, at most `kBuffered` (online/behind.hpp)
  std::vector<std::vector<ov_sim::view::EntityView>> spare;  // emptied lists kept for reuse
  double offset = 0.0;  // host time minus the SimHost clock, seconds: tick n is due near n/30 - offset
  double jitter = 0.0;  // smoothed lateness behind the offset, seconds
  bool offset_known = false;
  bool applied = false;  // a snapshot was pushed since the session step last rebuilt the views
};

}  // namespace ov_app::online::behind
