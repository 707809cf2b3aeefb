// A fall and a waking in the sample world, through the play flow: a knight who falls from high enough dies of
// the fall, the fallen screen says what he leaves behind and where he will wake, the use key it shows wakes him
// there, and he walks back to the sack that lies where he fell and takes it up with the use key.
#include "ov_app/game/flow/flow.hpp"
#include "ov_app/game/flow/probe.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/hud/fallen.hpp"
#include "ov_app/hud/hud_state.hpp"
#include "ov_app/sample/sample_people.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/testing/town_in_play.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/act_events.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_sim/view/death.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ov_app::play::flow {
namespace {

using ov_platform::input::keys::Key;

// The program's sample world with its townsfolk, in play, the knight where the world starts him.
class FallenFlowTest : public ov_app::testing::TownInPlay {
 protected:
  // What the simulation told of each frame.
  void framed() override {
    const auto& events = host().events;
    seen_.insert(seen_.end(), events.begin(), events.end());
  }
  template <class C>
  C& part() {
    return *ov_sim::find_entity_mut(sim(), host().player)->template get_mut<C>();
  }
  std::uint32_t things() {
    std::uint32_t n = 0;
    for (const auto& stack : part<ov_sim::fighting::Gear>().bag) n += stack.is_empty() ? 0 : 1;
    return n;
  }
  // Turns the knight's look (and so his walk) towards (x, z): a heading h faces (−sin h, −cos h).
  void look_at(double x, double z) {
    const auto& body = part<ov_sim::components::Body>();
    game_->play.look_yaw = std::atan2(-(x - body.x), -(z - body.z));
  }

  std::vector<ov_sim::events::Event> seen_;
};

// With the coins and the potion of a household's chest on him, the knight falls 30 m onto the first street: the
// fall kills him. The fallen screen names what he leaves behind and where he will wake; the use key wakes him
// there, whole, and his purse and pack lie in a sack where he fell. He walks back to it, and the use key at the
// sack gives him back his gold and his pack.
TEST_F(FallenFlowTest, AFallenKnightIsToldWhatHeLeavesAndWhereHeWakesWakesThereAndTakesUpHisSack) {
  ov_sim::fighting::Gear& gear = part<ov_sim::fighting::Gear>();
  gear.gold = 17;
  ASSERT_EQ(ov_rules::items::inventory_add(gear, ov_rules::items::kHealthPotion, 1), 1u);
  ov_sim::components::Body& body = part<ov_sim::components::Body>();
  const double fell_x = ov_app::sample::kPeopleStartX + 6.0, fell_z = ov_app::sample::kPeopleStartZ - 4.0;
  body.x = fell_x;
  body.z = fell_z;
  body.y += 30.0;
  body.vx = body.vy = body.vz = 0.0;
  body.on_ground = 0;
  for (int f = 0; f < 150 && part<ov_sim::fighting::Combat>().state != hud::fallen::kFallenAway; ++f) frame();
  ASSERT_EQ(part<ov_sim::fighting::Combat>().state, hud::fallen::kFallenAway) << "the fall killed him";
  frames(3);

  // The fallen screen: what he leaves, where he wakes, and the key that wakes him; the probe says it too.
  const hud::HudState& hud = game_->play.hud;
  ASSERT_TRUE(hud.pack_words.has_value());
  EXPECT_EQ(*hud.pack_words, "17 gold and 1 thing");
  ASSERT_TRUE(hud.wake_place.has_value());
  const std::string wake = *hud.wake_place;
  EXPECT_FALSE(wake.empty());
  EXPECT_EQ(ov_sim::systems::items::death::death_report(sim(), host().player).place, wake);
  EXPECT_EQ(part<ov_sim::fighting::Gear>().gold, 17u) << "nothing is taken before he gives it up";
  const std::string fallen = probe::probe_line(*game_, host());
  EXPECT_NE(fallen.find("| gold 17 | pack 1 1 |"), std::string::npos) << fallen;
  EXPECT_NE(fallen.find("| life fallenAway | leaves 17 gold and 1 thing | wakes " + wake + " |"), std::string::npos)
      << fallen;

  // From his giving up to his waking his gear is empty and his pack lies in the sack: the screen still names it.
  std::set<std::string> waking;
  const auto note_waking = [&] {
    const bool given_up = part<ov_sim::fighting::Gear>().gold == 0;
    if (part<ov_sim::fighting::Combat>().state == hud::fallen::kFallenAway && given_up && hud.pack_words) {
      waking.insert(*hud.pack_words);
    }
  };
  const std::size_t before = seen_.size();
  frame({Key::KeyE});
  note_waking();
  std::optional<ov_sim::systems::acts::WokeUp> woke;
  for (int f = 0; f < 700 && !woke; ++f) {
    frame();
    note_waking();
    for (std::size_t i = before; i < seen_.size() && !woke; ++i) {
      if (const auto* e = seen_[i].get<ov_sim::systems::acts::WokeUp>(); e && e->player == host().player) woke = *e;
    }
  }
  ASSERT_TRUE(woke.has_value()) << "the use key woke him";
  EXPECT_EQ(woke->place, wake) << "at the place the screen named";
  EXPECT_EQ(woke->gold_lost, 17u);
  EXPECT_EQ(woke->stacks_lost, 1u);
  EXPECT_EQ(waking, std::set<std::string>{"17 gold and 1 thing"}) << "the screen while he wakes, his pack in the sack";
  frames(2);
  EXPECT_LT(part<ov_sim::fighting::Combat>().state, hud::fallen::kDown) << "up again";
  EXPECT_EQ(part<ov_sim::components::Health>().current, part<ov_sim::components::Health>().maximum);
  EXPECT_EQ(part<ov_sim::fighting::Gear>().gold, 0u);
  EXPECT_EQ(things(), 0u);
  EXPECT_FALSE(hud.pack_words.has_value()) << "the fallen screen is gone";
  EXPECT_LT(game_->play.camera.shake.death_fall, 0.0) << "his view rose with him";

  // His sack lies where he fell; he walks back to it with the forward key and takes it up with the use key.
  const auto& sacks = sim().resource<ov_sim::belongings::Sacks>().list;
  ASSERT_EQ(sacks.size(), 1u);
  const ov_sim::belongings::Sack sack = sacks.front();
  EXPECT_LT(std::hypot(sack.x - fell_x, sack.z - fell_z), 1.5) << "where he fell";
  EXPECT_EQ(sack.coins, 17u);
  const std::string up = probe::probe_line(*game_, host());
  EXPECT_NE(up.find("| gold 0 | pack 0 0 |"), std::string::npos) << up;
  EXPECT_NE(up.find(fmt::format("| life alive | leaves none | wakes none | sack {:.2f} {:.2f} 17 1 |", sack.x, sack.z)),
            std::string::npos)
      << up;
  double away = 1e9;
  for (int f = 0; f < 60 * 30; ++f) {
    const auto& at = part<ov_sim::components::Body>();
    away = std::hypot(sack.x - at.x, sack.z - at.z);
    if (away < 0.8) break;
    look_at(sack.x, sack.z);
    frame({}, {Key::KeyW});
  }
  ASSERT_LT(away, 0.8) << "he walked back to his sack";
  frames(3);
  frame({Key::KeyE});
  frames(5);
  EXPECT_EQ(part<ov_sim::fighting::Gear>().gold, 17u) << "his gold back";
  EXPECT_EQ(things(), 1u) << "his pack back";
  EXPECT_TRUE(sim().resource<ov_sim::belongings::Sacks>().list.empty()) << "the sack taken up";
}

}  // namespace
}  // namespace ov_app::play::flow
