/*
 * Works out the player's seat in a boat: none unless aboard a listed one, the boat's heading and
 * tilt for any seat, and an eye offset from the player's position when rowing.
 */
#include "ov_app/play/boat_seat.hpp"

#include <algorithm>

namespace ov_app::play {

std::optional<BoatSeat> boat_seat(const ov_sim::view::EntityView& me, std::span<const ov_sim::view::BoatView> boats,
                                  boats::BoatsView* view, const std::optional<boats::LooksBytes>& looks) {
  if (me.aboard != 1) return std::nullopt;
  const auto boat = std::ranges::find(boats, me.aboard_id, &ov_sim::view::BoatView::index);
  if (boat == boats.end()) return std::nullopt;
  BoatSeat seat{.heading = boat->heading, .tilt_x = boat->roll, .tilt_z = boat->pitch};
  // Without the id test, a player id of 0 would match a first seat that holds 0.
  const bool at_oars = me.aboard_b == 0 && me.id != 0 && boat->seats[0] == me.id;
  if (!at_oars || view == nullptr) return seat;
  boats::take_player_rower(*view, looks.value_or(boats::kRowerLooks));
  const ov_sim::view::Point3 eye = boats::eye_point(*boat, *view).first;
  seat.eye = {eye.x - me.pos[0], eye.y - me.pos[1], eye.z - me.pos[2]};
  seat.kind = boat->oars_idle != 0 ? 2 : 1;
  return seat;
}

}  // namespace ov_app::play
