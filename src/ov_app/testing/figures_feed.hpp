// This file defines a scripted feed for the figures presenter, for the determinism test and the benchmark:
// `beings` beings in a ring of kinds 0 (knights), 2 (skeletons), 3 (horses), 5 (wolves), 6 (bears) and 1 (the
// dummy), each walking its own circle at its own speed and pace, the knights' held items and acts changing now
// and then, and every 45th frame a strong hit from one being on the next. `FeedFrame` holds one frame's inputs
// in buffers kept between frames, so a warm frame allocates nothing.
//
//   ov_app::testing::FigureFeed feed(10);
//   for (int f = 0; f < 600; ++f) feed.step(figures, f);
//   const std::uint64_t d = ov_app::testing::figure_rows_digest(figures);
#pragma once

#include "ov_app/present/figures/presenter.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ov_app::testing {

class FigureFeed {
 public:
  explicit FigureFeed(std::size_t beings);

  // The views and events of frame `frame` (1/30 s apart), ids 10 and up sorted, then one presenter step.
  void step(figures::Figures& figures, int frame);

  std::size_t beings() const { return beings_; }

 private:
  std::size_t beings_;
  std::vector<ov_sim::view::EntityView> views_;
  std::vector<ov_sim::events::Event> events_;
};

// The bone rows of every figure (by id: a knight's gear-rig joints and orientations, a horse's, a wolf's or
// bear's 14 part transforms, every held prop's transform) and this frame's footfalls, bit for bit.
std::uint64_t figure_rows_digest(const figures::Figures& figures);

// The knights' skinning rows as the frame sync makes them from their poses (`ov_anim::palette::matrices` of
// every bone of the gear rig, no fit), by id, bit for bit.
std::uint64_t knight_bone_rows_digest(const figures::Figures& figures);

}  // namespace ov_app::testing
