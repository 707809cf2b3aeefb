// This file defines `dismount_person`, the form of `dismount` for callers that hold the person's and the
// horse's components already (the horse acts of the interact press), and the records that carry them.
#pragma once

#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/records/climb.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/systems/horse/dismount.hpp"

#include <cstdint>
#include <optional>

namespace ov_sim::systems::horse {

// A person who may sit on a horse, by its parts: `body` and `rider` always set, `combat` and `climber` when the
// person has them.
struct RidingPerson {
  std::uint32_t id = 0;
  components::Body* body = nullptr;
  ::ov_sim::riding::Rider* rider = nullptr;
  fighting::Combat* combat = nullptr;
  climb::Climber* climber = nullptr;
};

// A horse by its parts, both set.
struct RiddenHorse {
  std::uint32_t id = 0;
  components::Body* body = nullptr;
  ::ov_sim::riding::Horse* horse = nullptr;
};

// `dismount` for a person and horse already found: `behind` is the horse's passenger when the passenger is
// someone other than `person` (it falls too when the rider is thrown, or takes over the reins otherwise).
// Does nothing when `person` rides no horse or another horse than `horse`.
void dismount_person(double back_offset, double stagger_time, events::Events& events, RidingPerson person,
                     RiddenHorse horse, std::optional<RidingPerson> behind, bool thrown,
                     std::optional<ThreatPoint> threat);

}  // namespace ov_sim::systems::horse
