// This file defines `dismount`, the one way a person leaves a horse (put down beside it, the horse stopping or
// bolting, a passenger falling too or taking the reins), and `law_dismounts`, which carries out the law's
// orders with it (the law's `Dismounts` queue is in records/dismounts.hpp).
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/dismounts.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/tuning.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::systems::horse {

// Persons that may sit on a horse.
using DismountRiders =
    ov_ecs::Query<const components::Id&, components::Body&, ::ov_sim::riding::Rider&,
                  ov_ecs::Option<fighting::Combat&>, ov_ecs::Without<::ov_sim::riding::Horse>>;
// Horses they may sit on.
using DismountHorses =
    ov_ecs::Query<components::Body&, ::ov_sim::riding::Horse&, ov_ecs::Without<::ov_sim::riding::Rider>>;

// A point on the ground, x then z.
using ThreatPoint = std::array<double, 2>;

// Takes `person` off its horse; does nothing when it rides none. `back_offset`: how far behind the horse's
// centre a passenger is put down; `stagger_time`: how long a thrown person staggers. A thrown rider makes the
// horse bolt 6 m away from `threat` (from a point 1 m behind it when none). Sends `Dismounted` for each person
// taken off and `Mounted` when the passenger takes over.
void dismount(double back_offset, double stagger_time, events::Events& events, const ids::Ids& ids,
              const DismountRiders& riders, const DismountHorses& horses, ov_ecs::Entity person, bool thrown,
              std::optional<ThreatPoint> threat);

// Place: set `WorldState`, sixth (after the law).
void law_dismounts(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<ids::Ids> ids, ov_ecs::ResMut<events::Events> events,
                   ov_ecs::ResMut<law::Dismounts> orders, DismountRiders riders, DismountHorses horses,
                   ov_ecs::Local<std::vector<std::uint32_t>> scratch);

}  // namespace ov_sim::systems::horse
