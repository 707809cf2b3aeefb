#include "ov_sim/systems/law/hunt.hpp"
namespace ov_sim::systems::law {
void hunt_step(LawStep&, std::uint32_t) {}
}
