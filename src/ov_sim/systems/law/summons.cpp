#include "ov_sim/systems/law/summons.hpp"
namespace ov_sim::systems::law {
void summons_step(LawStep&, std::uint32_t) {}
void follower_step(LawStep&, std::uint32_t) {}
}
