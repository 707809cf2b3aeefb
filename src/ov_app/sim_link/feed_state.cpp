/*
 * Any game type other than Waves plays the exploration realm; the pointer may be null.
 */
#include "ov_app/sim_link/feed_state.hpp"

namespace ov_app::play::feed {

const std::shared_ptr<const ov_realm::Realm>& FeedState::chosen_realm() const {
  return options.type == ov_sim::GameType::Waves ? waves_realm : exploration_realm;
}

}  // namespace ov_app::play::feed
