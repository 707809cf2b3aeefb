// This file defines `boat_seat`, which reads the seat of a player who sits in a boat off the boats of the
// frame for the camera (camera.hpp): the boat's heading and tilt, and the eye. At the oars the eye is the
// rower's own (`boats::eye_point` on the player's rower record, chosen here for his looks), which leans with
// the stroke and, with the oars shipped, holds the stroke's resting point; in the passenger's seat it stands
// 0.8 m over the seat.
//
//   interpolate_boat_views(host.previous.boats, host.current.boats, host.alpha, host.body_views);
//   view.seat = boat_seat(me, host.body_views, boats_view, boats::looks_of(sim, me.id));
#pragma once

#include "ov_app/present/boats/boats.hpp"
#include "ov_app/play/camera.hpp"
#include "ov_sim/records/entity_view.hpp"
#include "ov_sim/view/client_view.hpp"

#include <optional>
#include <span>

namespace ov_app::play {

// The seat of the player whose view is `me` in the boat of `boats` he is aboard (found by its index); none
// when he is not aboard or his boat is not in the list. Without `view` (a world without boats) the rower's
// seat gives the passenger's eye. At the oars `view`'s player rower record becomes the one of `looks` (the
// default looks without).
std::optional<BoatSeat> boat_seat(const ov_sim::view::EntityView& me, std::span<const ov_sim::view::BoatView> boats,
                                  boats::BoatsView* view, const std::optional<boats::LooksBytes>& looks);

}  // namespace ov_app::play
