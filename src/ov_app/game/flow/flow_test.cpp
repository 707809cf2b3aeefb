#include "ov_app/game/flow/flow.hpp"

#include "ov_app/play/state.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/records/fight_events.hpp"

#include <gtest/gtest.h>

namespace ov_app::play::flow {
namespace {

TEST(FrameEvents, ACommandIssuedBeforeTheTicksKeepsItsEventsAfterTheLastFramesLateOnes) {
  // Foe 1 stands for an event of a command issued late in the last frame (the items screen's), foe 2 for one of
  // this frame's map command, issued before the ticks.
  PlayState play;
  play.late_events.emplace_back(ov_sim::systems::combat::FoeSlain{.foe = 1});
  play.frame_events.emplace_back(ov_sim::systems::combat::FoeSlain{.foe = 2});
  open_frame_events(play);
  ASSERT_EQ(play.frame_events.size(), 2u);
  EXPECT_EQ(play.frame_events[0].get<ov_sim::systems::combat::FoeSlain>()->foe, 1u) << "the late event first";
  EXPECT_EQ(play.frame_events[1].get<ov_sim::systems::combat::FoeSlain>()->foe, 2u) << "this frame's command";
  EXPECT_TRUE(play.late_events.empty());
}

}  // namespace
}  // namespace ov_app::play::flow
