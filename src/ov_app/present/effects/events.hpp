// This file defines the effects of the simulation's events: `event_effects` turns the records of a tick's
// event list into effect requests and ice requests: blows landing (sparks and chips by what the struck
// body is made of), missiles striking the world or the water, frozen foes shattering, foes rising and
// falling, splashes of bodies and wild animals, animals and beasts struck, killed or startled, hearts over
// partners who tended each other, the glow of a healing, and lightning bolts leaping between two points.
//
// A body's class is its `components::Kind` as the view gives it: 0 a knight, 1 a person or a dummy, 2 a
// skeleton, 5 a wolf, 6 a bear; a body missing from the views counts as class 1.
#pragma once

#include "ov_app/present/effects/effects.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/records/entity_view.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace ov_app::effects {

// The requests of the events, in list order; `views` in ascending id order (a snapshot's), `player` the host's
// player id.
void event_effects(Effects& effects, std::span<const ov_sim::events::Event> events,
                   std::span<const ov_sim::view::EntityView> views, std::uint32_t player);

// The bolt between two points: the requests of its segments, branches and the sparks at `to`.
void bolt(Effects& effects, std::array<double, 3> from, std::array<double, 3> to);

}  // namespace ov_app::effects
