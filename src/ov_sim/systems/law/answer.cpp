#include "ov_sim/systems/law/answer.hpp"
namespace ov_sim::systems::law {
void answer_watch(LawStep&, std::uint32_t, std::uint8_t) {}
}
