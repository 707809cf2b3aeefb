// Talking and trading in the sample world's first street, through the play flow: a townsperson the knight
// walks up to and faces is someone to talk to (the HUD's prompt names him), the use key opens the talk panel
// under his name, a keeper's talk opens his shop, and the town's notice board opens its panel.
#include "ov_app/game/flow/flow.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/game/hud_step.hpp"
#include "ov_app/hud/rows.hpp"
#include "ov_app/sample/sample_people.hpp"
#include "ov_app/screens/panels.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/testing/town_in_play.hpp"
#include "ov_base/math.hpp"
#include "ov_rules/sample/people_town.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/people_orders.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_sim/systems/items/use.hpp"
#include "ov_sim/systems/items/use_target_view.hpp"
#include "ov_sim/systems/law/labels.hpp"
#include "ov_sim/view/person_label.hpp"
#include "ov_sim/world_data.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ov_app::play::flow {
namespace {

namespace panels = ui::screens::panels;
using ov_platform::input::keys::Key;

// The program's sample world with its townsfolk, in play, the knight where the world starts him.
class TalkFlowTest : public ov_app::testing::TownInPlay {
 protected:
  void SetUp() override {
    enter();
    const auto tables = [&] { return bool(sim().resource<ov_sim::systems::trade::sites::TradeData>().tables); };
    // The realm file is read in a few frames; a realm without trade never gives tables.
    const auto read_by = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!tables() && std::chrono::steady_clock::now() < read_by) frame();
    ASSERT_TRUE(tables()) << "the realm's trade is in the simulation";
    // Late in the morning, when the shops are open and the townsfolk about.
    sim().resource_mut<ov_sim::SimClock>().day_phase = 0.15;
    settle();
  }

  const panels::PanelState& shown() const { return game_->play.hud.panels; }
  const ov_realm::Realm& realm() { return *sim().resource<ov_sim::world_data::Realm>().realm; }

  // The person of realm index `index` as the simulation holds him, null while he is out of play.
  const ov_sim::systems::people::Person* person(std::uint32_t index) {
    for (const auto& p : sim().resource<ov_sim::systems::people::People>().persons) {
      if (p.realm_index == index && p.gone == 0) return &p;
    }
    return nullptr;
  }
  // Puts the knight `distance` metres from (x, z), on the side of his start, facing it (or turned away).
  void face(double x, double z, double distance, bool facing = true) {
    auto* body = ov_sim::find_entity_mut(sim(), host().player)->get_mut<ov_sim::components::Body>();
    const double away = std::atan2(ov_app::sample::kPeopleStartX - x, ov_app::sample::kPeopleStartZ - z);
    body->x = x + distance * ov_base::sin(away);
    body->z = z + distance * ov_base::cos(away);
    // A heading h faces (−sin h, −cos h).
    body->heading = std::atan2(body->x - x, body->z - z) + (facing ? 0.0 : 3.14159);
    body->vx = body->vz = 0.0;
    game_->play.look_yaw = body->heading;
  }
  // Brings the knight before the person of realm index `index`, facing him, and gives the HUD's prompt of that
  // frame; none when the person is not in play.
  std::optional<hud::ActionPrompt> before(std::uint32_t index, double distance, bool facing = true) {
    const ov_sim::systems::people::Person* p = person(index);
    if (p == nullptr) return std::nullopt;
    face(p->x, p->z, distance, facing);
    frame();
    p = person(index);
    face(p->x, p->z, distance, facing);
    ov_sim::systems::items::UseTargetCache cache;
    ov_sim::systems::items::use_target_view(target_, sim(), host().player, cache);
    return game::action_prompt(target_, sim(), host().player);
  }
  // Runs frames until the person of realm index `index` is in play out of doors; whether he is.
  bool out_of_doors(std::uint32_t index) {
    for (int i = 0; i < 1800; ++i) {
      const ov_sim::systems::people::Person* p = person(index);
      if (p != nullptr && p->indoors == 0 && p->at_spot == 0 && p->held == 0) return true;
      frame();
    }
    return false;
  }
  // Whether the last `before` found the person of realm index `index` to talk to.
  bool talks_to(std::uint32_t index) const {
    return target_.kind == ov_sim::systems::items::UseKind::Keeper && target_.id == index;
  }
  std::string name_of(std::uint32_t index) { return std::string(realm().text(realm().persons[index].name)); }
  // The talk panel's title for the person: his name and what he is.
  std::string label_of(std::uint32_t index) {
    return ov_sim::view::person_label(*sim().resource<ov_sim::systems::trade::sites::TradeData>().tables, {}, index,
                                      false);
  }

  ov_sim::systems::items::UseTarget target_;
};

// A townsperson out of doors who keeps no shop, the one standing furthest from anyone else, so that no one
// else is nearer the knight before him.
TEST_F(TalkFlowTest, ATownspersonTheKnightFacesIsSomeoneToTalkToAndTheUseKeyOpensTheTalk) {
  const auto& tables = sim().resource<ov_sim::systems::trade::sites::TradeData>();
  ASSERT_TRUE(tables.tables) << "the realm's trade is in the simulation";
  const auto& persons = sim().resource<ov_sim::systems::people::People>().persons;
  std::optional<std::uint32_t> chosen;
  double alone = 0.0;
  for (const auto& p : persons) {
    if (p.gone != 0 || p.held != 0 || p.at_spot != 0 || p.indoors != 0 ||
        tables.tables->by_keeper.contains(p.realm_index) ||
        realm().persons[p.realm_index].place != ov_rules::sample::kTown) {
      continue;
    }
    double nearest = 1e9;
    for (const auto& q : persons) {
      if (q.realm_index != p.realm_index && q.gone == 0) nearest = std::min(nearest, std::hypot(q.x - p.x, q.z - p.z));
    }
    if (nearest > alone) {
      alone = nearest;
      chosen = p.realm_index;
    }
  }
  ASSERT_TRUE(chosen.has_value()) << "someone is out in the town";
  ASSERT_GT(alone, 5.0) << "someone stands on his own";
  const std::optional<hud::ActionPrompt> prompt = before(*chosen, 1.5);
  ASSERT_TRUE(prompt.has_value());
  EXPECT_EQ(prompt->kind, hud::ActionPrompt::Kind::TalkTo);
  EXPECT_FALSE(prompt->name.empty()) << "every townsperson has a name";
  EXPECT_EQ(prompt->name, name_of(*chosen));
  EXPECT_FALSE(shown().top().has_value()) << "standing near opens nothing";
  frame({Key::KeyE});
  frames(3);
  ASSERT_EQ(shown().top(), panels::kTalk);
  EXPECT_EQ(shown().partner, *chosen);
  EXPECT_EQ(shown().title, label_of(*chosen));
  EXPECT_TRUE(shown().title.starts_with(name_of(*chosen))) << shown().title;

  // Out of reach, or with his back to him, the knight has no one to talk to.
  frame({Key::Escape});
  before(*chosen, 3.0);
  EXPECT_FALSE(talks_to(*chosen)) << "3 m away";
  before(*chosen, 1.5, false);
  EXPECT_FALSE(talks_to(*chosen)) << "his back to him";
  before(*chosen, 1.5);
  EXPECT_TRUE(talks_to(*chosen));
}

TEST_F(TalkFlowTest, AtTheMerchantsStallTheTalksTradeOpensHisShop) {
  const auto& tables = *sim().resource<ov_sim::systems::trade::sites::TradeData>().tables;
  std::optional<std::uint32_t> merchant;
  for (const auto& site : tables.sites) {
    if (!site.building) merchant = site.keeper;
  }
  ASSERT_TRUE(merchant.has_value()) << "the stall has its keeper";
  ASSERT_TRUE(out_of_doors(*merchant)) << "the merchant keeps his stall in the morning";
  const std::optional<hud::ActionPrompt> prompt = before(*merchant, 1.2);
  ASSERT_TRUE(prompt.has_value());
  EXPECT_EQ(prompt->kind, hud::ActionPrompt::Kind::TalkTo);
  EXPECT_EQ(prompt->name, name_of(*merchant));
  frame({Key::KeyE});
  frames(3);
  ASSERT_EQ(shown().top(), panels::kTalk);
  // The talk's rows are the keeper's replies; the trade reply opens the shop.
  std::optional<std::size_t> trade;
  for (std::size_t i = 0; i < shown().model.rows.size(); ++i) {
    const panels::PanelCommand& c = shown().model.rows[i].command;
    if (c.kind == panels::CommandKind::Ask && c.a == 0) trade = i;
  }
  ASSERT_TRUE(trade.has_value()) << "the merchant offers to trade";
  ASSERT_LT(*trade, 9u);
  frame({static_cast<Key>(static_cast<std::uint8_t>(Key::Digit1) + *trade)});
  frames(3);
  // The keeper's answer is in the talk's lines.
  EXPECT_EQ(shown().lines.size(), 2u);
  EXPECT_EQ(shown().top(), panels::kShop);
  EXPECT_EQ(panels::kShop, 1);
}

// The talk holds the person talked to for a while after each line, not for the whole talk: when his day takes
// him away (here put 8 m off, past the talk's 5 m), the talk ends and its panel closes saying why, so that
// the player is not left guessing at a shop that vanished; a talk the knight ends himself says nothing of it.
TEST_F(TalkFlowTest, ATalkWhosePersonWalksOffClosesSayingHeWalkedAway) {
  const auto& tables = *sim().resource<ov_sim::systems::trade::sites::TradeData>().tables;
  std::optional<std::uint32_t> merchant;
  for (const auto& site : tables.sites) {
    if (!site.building) merchant = site.keeper;
  }
  ASSERT_TRUE(merchant.has_value());
  const std::string walked = ov_sim::systems::law::first_name(realm(), *merchant) + " walked away.";
  const auto feed_says = [&](const std::string& text) {
    return std::ranges::any_of(game_->play.hud.feed.lines, [&](const auto& line) { return line.text == text; });
  };
  const auto talk_to_him = [&] {
    EXPECT_TRUE(out_of_doors(*merchant));
    before(*merchant, 1.2);
    frame({Key::KeyE});
    frames(3);
  };

  talk_to_him();
  ASSERT_EQ(shown().top(), panels::kTalk);
  frames(30);
  EXPECT_EQ(shown().top(), panels::kTalk) << "a second later he still listens";
  // His plan takes him off: a person's move goes through the people's orders.
  const ov_sim::systems::people::Person* p = person(*merchant);
  ASSERT_NE(p, nullptr);
  const double away = std::atan2(p->x - game_->play.shown_view.pos[0], p->z - game_->play.shown_view.pos[2]);
  sim().resource_mut<ov_sim::systems::people::PeopleOrders>().list.push_back(
      {.realm_index = *merchant,
       .values = ov_sim::systems::people::RelocateOrder{
           .heading = 0.0, .x = p->x + 8.0 * std::sin(away), .z = p->z + 8.0 * std::cos(away)}});
  frames(4);
  EXPECT_FALSE(shown().top().has_value()) << "the talk ended with him out of reach";
  EXPECT_TRUE(feed_says(walked)) << "the feed says why";

  // Farewell: the knight ends the talk, and nobody walked away.
  game_->play.hud.feed.lines.clear();
  talk_to_him();
  ASSERT_EQ(shown().top(), panels::kTalk);
  std::optional<std::size_t> bye;
  for (std::size_t i = 0; i < shown().model.rows.size(); ++i) {
    const panels::PanelCommand& c = shown().model.rows[i].command;
    if (c.kind == panels::CommandKind::Ask && c.a == 7) bye = i;
  }
  ASSERT_TRUE(bye.has_value()) << "the talk offers farewell";
  ASSERT_LT(*bye, 9u);
  frame({static_cast<Key>(static_cast<std::uint8_t>(Key::Digit1) + *bye)});
  frames(4);
  EXPECT_FALSE(shown().top().has_value()) << "farewell closes the talk";
  EXPECT_FALSE(feed_says(walked));
}

TEST_F(TalkFlowTest, TheTownsNoticeBoardInTheFirstStreetOpensItsPanel) {
  const auto& tables = *sim().resource<ov_sim::systems::trade::sites::TradeData>().tables;
  ASSERT_EQ(tables.boards.size(), 1u);
  face(tables.boards[0].x, tables.boards[0].z, 1.2);
  frame();
  face(tables.boards[0].x, tables.boards[0].z, 1.2);
  ov_sim::systems::items::UseTarget target;
  ov_sim::systems::items::UseTargetCache cache;
  ov_sim::systems::items::use_target_view(target, sim(), host().player, cache);
  const auto prompt = game::action_prompt(target, sim(), host().player);
  ASSERT_TRUE(prompt.has_value());
  EXPECT_EQ(prompt->kind, hud::ActionPrompt::Kind::NoticeBoard);
  frame({Key::KeyE});
  frames(3);
  EXPECT_EQ(shown().top(), panels::kWatch);
  ASSERT_TRUE(shown().board_view.has_value());
  EXPECT_FALSE(shown().board_view->entries.empty()) << "the board holds postings";
}

}  // namespace
}  // namespace ov_app::play::flow
