#include "ov_sim/systems/law/pass.hpp"

namespace ov_sim::systems::law {

const resources::PlayerInput* input_of(const resources::Inputs& inputs, std::uint32_t player) { return nullptr; }
void pass_player(LawStep&, std::uint32_t) {}
void law_pass(LawStep&) {}

}  // namespace ov_sim::systems::law
