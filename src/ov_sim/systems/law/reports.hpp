// This file defines `resolve_reports`, the resolution of crime reports that are due: a place whose people
// knew the player to be about at the time of the deed charges half a seen deed's fine and standing; one
// that did not only grumbles. It runs every 30th tick while `Law::reports` is not empty.
#pragma once

#include "ov_sim/systems/law/law.hpp"

namespace ov_sim::systems::law {

// The standing a resolved report costs when the place knew the doer.
double resolved_loss(CrimeKind kind);

// Resolves the due, active reports; the others stay, followed by any filed meanwhile.
void resolve_reports(LawStep& step, LawScratch& scratch);

}  // namespace ov_sim::systems::law
