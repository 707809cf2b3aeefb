// This file defines how a drawn person follows its simulated person between ticks and frames: the frame's
// person views blended from the two latest snapshots (`interpolate_person_views`), the drawn position of a
// standing person easing toward its view (`follow_position`) and the drawn heading turning toward the view's
// the short way round (`turn_toward`).
#pragma once

#include "ov_sim/view/people_views.hpp"

#include <span>
#include <vector>

namespace ov_app::people {

// A standing person's drawn position moves at most this fast toward its view...
inline constexpr double kFollowSpeed = 1.6;
// ...and jumps when the view is this far or farther.
inline constexpr double kFollowJump = 1.5;
// The drawn heading turns at most this fast (radians a second).
inline constexpr double kTurnSpeed = 5.5;
// A person that moved this far between two snapshots jumped: its view is not blended.
inline constexpr double kBlendLimit = 3.0;

// `out` becomes `current` with each position blended as current × alpha + previous × (1 − alpha) where
// `previous` holds the same person (both lists in realm-index order) less than `kBlendLimit` away.
void interpolate_person_views(std::span<const ov_sim::view::PersonView> previous,
                              std::span<const ov_sim::view::PersonView> current, double alpha,
                              std::vector<ov_sim::view::PersonView>& out);

struct Planar {
  double x = 0.0;
  double z = 0.0;
  friend bool operator==(const Planar&, const Planar&) = default;
};

// The drawn position after a frame of `dt` seconds: a walking person's is its view's; a standing person's
// moves toward it by at most `kFollowSpeed` × dt, jumping when it is `kFollowJump` or farther away.
Planar follow_position(Planar drawn, Planar target, bool walking, double dt);

// The drawn heading after a frame of `dt` seconds, turned toward `target` by at most `kTurnSpeed` × dt the
// short way (the difference wrapped into [−π, π]).
double turn_toward(double heading, double target, double dt);

}  // namespace ov_app::people
