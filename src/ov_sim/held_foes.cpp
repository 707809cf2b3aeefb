#include "ov_sim/held_foes.hpp"

namespace ov_sim::held_foes {

void hold_foes(HeldFoes foes) {
  foes.each([](ov_ecs::Mut<components::Body> body, ov_ecs::Mut<fighting::Foe> foe) {
    const fighting::Foe& state = foe.read();
    if (state.hold_time == 0.0) return;  // 0.0 and -0.0; NaN compares unequal and counts as held
    if (state.state == fighting::kFoeKilled) return;
    body->vx = 0.0;
    body->vz = 0.0;
    foe->knockback_time = 0.0;
  });
}

}  // namespace ov_sim::held_foes
