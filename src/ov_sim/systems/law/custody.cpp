#include "ov_sim/systems/law/custody.hpp"
namespace ov_sim::systems::law {
void custody_step(LawStep&, std::uint32_t, const resources::PlayerInput*) {}
}
