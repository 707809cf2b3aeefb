// This file defines `BoardWorld`, a small world for testing the notice boards: two towns and a village, each
// with a notice board, and a cave camp east of the first town, with every resource the postings system
// fetches. Tests put the day's notices on a board by hand, so that what a board offers does not depend on
// how the notices are made:
//
//   BoardWorld w;
//   const std::uint32_t knight = w.add_knight(0.0, 0.0);
//   const Notice letter = w.letter(w.east, 0);
//   w.post(w.east, {letter});
//   w.open_visit(knight, w.east);
//   w.act(knight, PostingAction::Take, letter.id);
//   w.run_postings();
//   EXPECT_EQ(w.posting_events().back().kind, static_cast<std::uint8_t>(PostingEventKind::Taken));
//
// Header only, beside `ActsWorld`, which it extends.
#pragma once

#include "ov_realm/sample/realm_writer.hpp"
#include "ov_sim/law_word.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/postings.hpp"
#include "ov_sim/systems/law/reckoning.hpp"
#include "ov_sim/systems/postings/actions.hpp"
#include "ov_sim/systems/postings/board_view.hpp"
#include "ov_sim/systems/postings/events.hpp"
#include "ov_sim/systems/postings/system.hpp"
#include "ov_sim/systems/trade/sites/build.hpp"
#include "ov_sim/testing/acts_world.hpp"
#include "ov_sim/view/postings_view.hpp"

#include <cstdint>
#include <vector>

namespace ov_sim::testing {

class BoardWorld : public ActsWorld {
 public:
  using Notice = systems::postings::Notice;
  using NoticeKind = systems::postings::NoticeKind;
  using PostingAction = systems::postings::PostingAction;
  using Postings = systems::postings::Postings;

  static constexpr std::uint32_t kDay = 4;

  std::uint32_t east = 0;     // "Eastby", a town at (0, 0)
  std::uint32_t west = 0;     // "Westford", a town at (2000, 0)
  std::uint32_t village = 0;  // "Brookend", a village at (0, 1500)

  BoardWorld() {
    ov_realm::sample::RealmBuilder b;
    east = b.add_place({.name = b.text("Eastby"), .kind = b.text("town"), .centre = {0.0, 0.0}, .radius = 200});
    west = b.add_place({.name = b.text("Westford"), .kind = b.text("town"), .centre = {2000.0, 0.0}, .radius = 200});
    village =
        b.add_place({.name = b.text("Brookend"), .kind = b.text("village"), .centre = {0.0, 1500.0}, .radius = 100});
    auto& lists = b.realm().places_trade;
    lists.resize(3);
    lists[east].spots = {{.x = 10.0, .z = 0.0, .dx = 0.0, .dz = 1.0}};
    lists[west].spots = {{.x = 2010.0, .z = 0.0, .dx = 0.0, .dz = 1.0}};
    lists[village].spots = {{.x = 10.0, .z = 1500.0, .dx = 0.0, .dz = 1.0}};
    set_realm(b);
    world.insert_resource(systems::trade::sites::TradeData{
        systems::trade::sites::trade_tables(world.resource<world_data::Realm>().realm)});

    systems::foes::camps::Camps camps;
    camps.camps.push_back(
        {.floor = -4.0, .x = 300.0, .z = 0.0, .level = 4, .size = 3, .remaining = 3, .active = true, .tier = 1});
    world.insert_resource(std::move(camps));
    world.insert_resource(law_word::LawWord{});
    world.insert_resource(systems::people::People{});
    world.insert_resource(Postings{});
    world.insert_resource(WorldSeed{.value = 99});
    world.resource_mut<DayClock>().day = kDay;
  }

  // A player at (x, z) with an empty bag of twelve places.
  std::uint32_t add_knight(double x, double z, std::uint32_t coins = 0) {
    const std::uint32_t id = add_player(x, z);
    fighting::Gear gear;
    gear.gold = coins;
    world.insert(entity(id), gear);
    return id;
  }

  // A fresh notice of `kind` at `place` for today, the `n`-th made there: pay 40, level 3, no reward.
  Notice notice(std::uint32_t place, std::uint32_t n, NoticeKind kind) const {
    Notice made;
    made.id = (kDay % 2000) * 4096 + (place % 512) * 8 + n;
    made.place = place;
    made.day = kDay;
    made.level = 3;
    made.pay = 40;
    made.kind = static_cast<std::uint8_t>(kind);
    made.bounty = kind == NoticeKind::Camp || kind == NoticeKind::Landmark ? 1 : 0;
    made.item = ov_rules::items::kNoItem;
    made.reward = ov_rules::items::kNoItem;
    return made;
  }
  Notice camp(std::uint32_t place, std::uint32_t n) const {
    Notice made = notice(place, n, NoticeKind::Camp);
    made.camp = 0;
    made.x = 300.0;
    return made;
  }
  Notice beast(std::uint32_t place, std::uint32_t n, std::uint32_t level) const {
    Notice made = notice(place, n, NoticeKind::Landmark);
    made.level = level;
    made.x = -400.0;
    return made;
  }
  Notice letter(std::uint32_t place, std::uint32_t n) const {
    Notice made = notice(place, n, NoticeKind::Letter);
    made.item = ov_rules::items::kLetter;
    made.count = 1;
    made.x = 2000.0;
    return made;
  }
  Notice goods(std::uint32_t place, std::uint32_t n, ov_rules::items::ItemKind item, std::uint32_t count) const {
    Notice made = notice(place, n, NoticeKind::Goods);
    made.item = item;
    made.count = count;
    made.z = 1500.0;
    return made;
  }

  // Puts `notices` on the board of `place` as today's list.
  void post(std::uint32_t place, std::vector<Notice> notices) {
    postings().day_notices.insert_or_assign(place,
                                            systems::postings::DayNotices{.day = kDay, .notices = std::move(notices)});
  }
  // A posting the party took today, as the take action leaves it.
  void hold(Notice notice, std::set<std::uint32_t> credited = {}) {
    notice.taken = kDay;
    postings().open_postings.push_back({.notice = notice, .credited = std::move(credited)});
  }
  // Opens a visit of `player` to the board of `place`, as the board reading does.
  void open_visit(std::uint32_t player, std::uint32_t place, std::uint8_t watch_only = 0) {
    Postings& p = postings();
    ++p.visit_stamp;
    const auto& board = world.resource<systems::trade::sites::TradeData>()->boards[place];
    p.board_visits.insert_or_assign(
        player, systems::postings::BoardVisit{
                    .x = board.x, .z = board.z, .place = place, .stamp = p.visit_stamp, .watch_only = watch_only});
  }
  // Marks the visits opened so far as handed on, as a run of the system does.
  void visits_seen() { postings().seen_stamp = postings().visit_stamp; }

  // Asks `action` of `player` in the coming run.
  void act(std::uint32_t player, PostingAction action, std::uint32_t notice_id = 0) {
    resources::PlayerInput& in = input(player);
    in.command = static_cast<std::uint8_t>(action);
    in.p4 = notice_id;
  }

  void run_postings() { run<&systems::postings::postings_system>(); }

  // The context the postings system builds from this world.
  systems::postings::PostingsContext context() const {
    return view::postings_context(world, *world.resource<systems::trade::sites::TradeData>().tables);
  }
  // What `player` sees at the board of its visit.
  systems::postings::BoardView view(std::uint32_t player) {
    const fighting::Gear& carried = *world.get<fighting::Gear>(entity(player));
    const Postings& p = world.resource<Postings>();
    return systems::postings::board_view(context(), p, player, carried.bag, p.board_visits.at(player));
  }

  Postings& postings() { return world.resource_mut<Postings>(); }
  fighting::Gear& gear(std::uint32_t id) { return *get<fighting::Gear>(id); }
  law_word::LawWord& law() { return world.resource_mut<law_word::LawWord>(); }
  systems::people::People& people() { return world.resource_mut<systems::people::People>(); }
  std::vector<systems::postings::PostingEvent> posting_events() { return sent<systems::postings::PostingEvent>(); }
  // The regard of `place`'s people for `player`; none without an entry.
  std::optional<double> regard(std::uint32_t place, std::uint32_t player) {
    return systems::law::regard_of(world.resource<systems::people::People>(), place, player);
  }
};

}  // namespace ov_sim::testing
