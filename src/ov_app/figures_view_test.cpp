#include "ov_app/figures_view.hpp"

#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/fight_events.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_app::figures {
namespace {

namespace combat = ov_sim::systems::combat;

ov_sim::view::EntityView own_view() {
  ov_sim::view::EntityView v;
  v.id = 3;
  return v;
}

TEST(ViewModel, KicksFollowThePlayersOwnEvents) {
  for (const std::uint8_t code : {0, 1}) {
    ViewModelState s;
    const std::vector<ov_sim::events::Event> events{ov_sim::events::Event(combat::SwingImpact{0, 0, 0, 3, code}),
                                                    ov_sim::events::Event(combat::SwingImpact{0, 0, 0, 9, 1})};
    view_model_events(s, events, 3);
    const float k = code != 0 ? 1.2f : 0.8f;
    EXPECT_FLOAT_EQ(s.kicks[2], 0.07f * k);
    EXPECT_FLOAT_EQ(s.kicks[0], 0.03f * k);
  }
  ViewModelState s;
  ov_sim::systems::collision::Landed landed;
  landed.id = 3;
  landed.speed = 4.0;
  const std::vector<ov_sim::events::Event> twice{ov_sim::events::Event(landed), ov_sim::events::Event(landed),
                                                 ov_sim::events::Event(combat::BlowParried{3, 8})};
  view_model_events(s, twice, 3);
  EXPECT_FLOAT_EQ(s.kicks[1], -0.06f);  // two landings of 0.03 each
  EXPECT_FLOAT_EQ(s.kicks[5], -0.16f);
  EXPECT_FLOAT_EQ(s.kicks[4], 0.03f) << "the parry set K4 after the landings lowered it";
}

TEST(ViewModel, SprintNeedsMoreThanSixMetresASecond) {
  ov_sim::view::EntityView v = own_view();
  v.combat_b21 = 1;
  v.speed = 6.0;
  EXPECT_FALSE(sprints(v));
  v.speed = 6.01;
  EXPECT_TRUE(sprints(v));
  v.combat_b9 = 1;
  EXPECT_FALSE(sprints(v)) << "guarding";
}

TEST(ViewModel, HiddenOutsideThePlayerOrWhileLying) {
  const struct {
    ViewModelFlags flags;
    std::uint8_t act;
    std::uint8_t shown;
  } cases[] = {{{false, 0}, ov_sim::view::kNoPart, 1}, {{true, 0}, 0, 0}, {{false, 1}, 0, 0},
               {{false, 0}, 12, 0},                    {{false, 0}, 10, 1}};
  for (const auto& c : cases) {
    ViewModelState s;
    ov_sim::view::EntityView v = own_view();
    v.state = c.act;
    step_view_model(s, v, {}, 0.016f, {1.0f, 2.0f, 3.0f}, 0.0f, 0.0f, c.flags);
    EXPECT_EQ(s.shown, c.shown) << int{c.act};
    EXPECT_EQ(s.root[13], 2.0f);
  }
}

}  // namespace
}  // namespace ov_app::figures
