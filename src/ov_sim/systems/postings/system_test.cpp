/*
 * Checks the postings system mostly on a prepared `BoardWorld`, where a test posts notices, opens
 * visits, sets commands and then runs the system by itself. The last test instead takes whole
 * simulation steps, running and paused, so it also covers the reading that opens a visit and the
 * schedules the system sits in.
 */
#include "ov_sim/systems/postings/system.hpp"

#include "ov_base/testing/counting_new.hpp"
#include "ov_realm/sample/realm_writer.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/install.hpp"
#include "ov_sim/records/trade_use_for.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/testing/board_world.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace ov_sim::systems::postings {
namespace system_tests {

using testing::BoardWorld;

std::uint8_t kind_of(PostingEventKind kind) { return static_cast<std::uint8_t>(kind); }

// Both stages have work waiting, a take and a delivered letter to pay out, so a run that went on
// past the missing tables would show in the checks below.
TEST(PostingsSystem, WithoutTradeTablesNothingIsDoneAndNoVisitIsHandedOn) {
  BoardWorld w;
  const std::uint32_t knight = w.add_knight(10.0, 0.0);
  const Notice camp = w.camp(w.east, 0);
  Notice done = w.letter(w.east, 1);
  done.delivered = 1;
  w.post(w.east, {camp});
  w.hold(done);
  w.open_visit(knight, w.east);
  w.world.insert_resource(trade::sites::TradeData{});
  w.act(knight, PostingAction::Take, camp.id);
  w.run_postings();
  // Still 0, so the visit stays new for a later run that has tables.
  EXPECT_EQ(w.postings().seen_stamp, 0u);
  EXPECT_EQ(w.postings().open_postings.size(), 1u);
  EXPECT_TRUE(w.posting_events().empty());
}

// Four letters are held already: the lower id's take brings the party to five, and the other take
// is refused with that count. If the order of asking decided instead, the two events would name
// the players the other way round.
TEST(PostingsSystem, PlayersActInAscendingIdAndAnEarlierTakeCountsAgainstTheLimit) {
  BoardWorld w;
  const std::uint32_t first = w.add_knight(10.0, 0.0);
  const std::uint32_t quiet = w.add_knight(10.0, 0.0);  // no input record
  const std::uint32_t other_tag = w.add_knight(10.0, 0.0);
  const std::uint32_t second = w.add_knight(10.0, 0.0);
  for (std::uint32_t n = 0; n < 4; ++n) w.hold(w.letter(w.west, n));
  const Notice camp = w.camp(w.east, 0);
  const Notice beast = w.beast(w.east, 1, 5);
  w.post(w.east, {camp, beast});
  for (const std::uint32_t p : {first, other_tag, second}) w.open_visit(p, w.east);
  w.visits_seen();
  w.act(second, PostingAction::Take, beast.id);  // asked for first, carried out after the lower id
  w.act(first, PostingAction::Take, camp.id);
  // A command that is no posting action; even with a posted notice's id in `p4` it must do
  // nothing.
  w.input(other_tag).command = 17;
  w.input(other_tag).p4 = beast.id;
  w.run_postings();

  const std::vector<PostingEvent> sent = w.posting_events();
  // Two events for four knights: neither the one without a record nor the one with command 17
  // sends anything.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].player, first);
  EXPECT_EQ(sent[0].kind, kind_of(PostingEventKind::Taken));
  EXPECT_EQ(sent[1].player, second);
  EXPECT_EQ(sent[1].message, std::optional<std::string>("The party has 5 open already."));
  // Four letters and the camp; the refused beast is not added.
  EXPECT_EQ(w.postings().open_postings.size(), 5u);
  (void)quiet;
}

// Follows the seen stamp over three runs: a visit closed in time, a fresh visit that is paid, and
// the same visit met again.
TEST(PostingsSystem, EachVisitGoesToThePayOutOnceInTheRunAfterItOpened) {
  BoardWorld w;
  const std::uint32_t knight = w.add_knight(10.0, 0.0, 0);
  const std::uint32_t passer = w.add_knight(10.0, 0.0, 0);
  Notice done = w.letter(w.east, 1);
  done.delivered = 1;
  w.hold(done);
  // The passer opens a visit and leaves before the next run: never handed on.
  w.open_visit(passer, w.east);
  // Commands are carried out before the arrivals, so this visit is gone from the map when the run
  // looks for new ones.
  w.act(passer, PostingAction::Leave);
  w.run_postings();
  EXPECT_TRUE(w.posting_events().empty());
  // The stamp is used up although its visit was never paid.
  EXPECT_EQ(w.postings().seen_stamp, 1u);

  w.clear_inputs();
  w.open_visit(knight, w.east);
  w.run_postings();
  ASSERT_EQ(w.posting_events().size(), 1u);
  EXPECT_EQ(w.posting_events()[0].player, knight);
  // A second delivered letter gives the next run something to pay, so an unchanged event count
  // shows that the visit was skipped, not that there was nothing to do.
  Notice later = w.letter(w.east, 2);
  later.delivered = 1;
  w.hold(later);
  w.run_postings();  // the same visit again: already handed on
  EXPECT_EQ(w.posting_events().size(), 1u);
  // The later letter is still open; the first left the list when it was paid.
  EXPECT_EQ(w.postings().open_postings.size(), 1u);
}

TEST(PostingsSystem, StampsCountUpThroughTheWrap) {
  EXPECT_TRUE(stamp_is_new(5, 4));
  EXPECT_FALSE(stamp_is_new(4, 4));
  EXPECT_FALSE(stamp_is_new(3, 4));
  // One step over the wrap: 0 - 0xFFFFFFFF is 1.
  EXPECT_TRUE(stamp_is_new(0, 0xFFFFFFFFu));
  EXPECT_TRUE(stamp_is_new(2, 0xFFFFFFFEu));
  // The reverse step comes out as 0xFFFFFFFF, which lies in the upper half and so counts as old.
  EXPECT_FALSE(stamp_is_new(0xFFFFFFFFu, 0));
}

// Each paid letter adds 2 and the sum stops at 10: -3 with two letters gives 1, and 9 with one
// gives 10 instead of 11. A missing entry counts as 0, and a value of 12, already past the limit,
// comes back down to 10.
TEST(PostingsSystem, EachPaidPostingRaisesTheTownsRegardUpToTen) {
  struct Case {
    std::optional<double> before;
    std::uint32_t paid;
    double after;
  };
  for (const Case& c :
       std::vector<Case>{{std::nullopt, 1, 2.0}, {9.0, 1, 10.0}, {0.0, 5, 10.0}, {-3.0, 2, 1.0}, {12.0, 1, 10.0}}) {
    BoardWorld w;
    const std::uint32_t knight = w.add_knight(10.0, 0.0, 0);
    if (c.before) w.people().standing[{static_cast<std::int32_t>(w.east), knight}] = *c.before;
    for (std::uint32_t n = 0; n < c.paid; ++n) {
      Notice done = w.letter(w.east, n);
      done.delivered = 1;
      w.hold(done);
    }
    w.open_visit(knight, w.east);
    w.run_postings();
    EXPECT_EQ(w.regard(w.east, knight), std::optional<double>(c.after));
    EXPECT_FALSE(w.regard(w.west, knight).has_value());
  }
}

// Sixteen knights with open visits, input records without a command and some held letters keep the
// player and visit loops busy without giving them anything to carry out.
TEST(PostingsSystem, AQuietTickAllocatesNothing) {
  BoardWorld w;
  for (int p = 0; p < 16; ++p) {
    const std::uint32_t knight = w.add_knight(10.0 * p, 0.0);
    w.open_visit(knight, p % 2 == 0 ? w.east : w.west);
    w.input(knight);  // a record without a command
  }
  for (std::uint32_t n = 0; n < 4; ++n) w.hold(w.letter(w.east, n), {1, 2});
  w.post(w.east, {w.camp(w.east, 5)});
  ov_ecs::Schedule schedule = w.schedule<&postings_system>();
  for (int i = 0; i < 3; ++i) schedule.run(w.world);  // warm-up: the visits are handed on, the lists grow
  // Read after the warm-up, so the growth of the scratch lists does not count.
  const std::size_t before = ov_base::testing::allocations();
  for (int i = 0; i < 100; ++i) schedule.run(w.world);
  EXPECT_EQ(ov_base::testing::allocations() - before, 0u);
  // The count does see a run that acts: a take makes its texts.
  w.act(1, PostingAction::Take, w.camp(w.east, 5).id);
  schedule.run(w.world);
  EXPECT_GT(ov_base::testing::allocations() - before, 0u);
  EXPECT_EQ(w.posting_events().size(), 1u);
}

}  // namespace system_tests
}  // namespace ov_sim::systems::postings

namespace ov_sim::systems::postings {
namespace system_tests {

// The events of type E in a step's output.
template <class E>
std::vector<E> events_of(const StepOutput& out) {
  std::vector<E> found;
  for (const events::Event& event : out.events) {
    // `get` gives null for an event of another type.
    if (const E* value = event.get<E>()) found.push_back(*value);
  }
  return found;
}

// Adds up the counts over the whole bag, so letters split over several slots are all counted. The
// player must have an id and gear.
std::uint64_t letters_of(const ov_ecs::World& world, std::uint32_t player) {
  const fighting::Gear& gear = *world.get<fighting::Gear>(world.resource<ids::Ids>().map.at(player));
  std::uint64_t sum = 0;
  for (const ov_rules::items::ItemStack& slot : gear.bag) {
    if (!slot.is_empty() && slot.kind == ov_rules::items::kLetter) sum += slot.count;
  }
  return sum;
}

// Goes the whole way through the schedules: the board is read, the letter is taken in a tick and
// given up in a paused step. The letter in the bag, there and then gone, shows that both runs
// acted.
TEST(PostingsSystem, TheTickAndThePausedScheduleCarryOutPostingActions) {
  ov_realm::sample::RealmBuilder b;
  b.add_place({.name = b.text("Eastby"), .kind = b.text("town"), .centre = {0.0, 0.0}, .radius = 200});
  b.add_place({.name = b.text("Westford"), .kind = b.text("town"), .centre = {2000.0, 0.0}, .radius = 200});
  b.realm().places_trade.resize(2);
  b.realm().places_trade[0].spots = {{.x = 4.0, .z = -6.0, .dx = 0.0, .dz = 1.0}};
  Simulation sim = new_simulation(OptionsRecord{});
  install_realm(sim.world, b.decode());
  const std::uint32_t knight = spawn_player(sim.world, 4.0, 0.0, -4.0, 0.0);

  // The knight reads the board: the tick opens the visit.
  sim.world.resource_mut<trade::UseFor>().boards.emplace_back(knight, 0);
  step(sim, resources::PlayerInput{.player = knight});
  ASSERT_TRUE(sim.world.resource<Postings>().board_visits.contains(knight));

  Notice letter;
  letter.id = 77;
  letter.day = sim.world.resource<DayClock>().day;
  letter.kind = static_cast<std::uint8_t>(NoticeKind::Letter);
  letter.item = ov_rules::items::kLetter;
  letter.count = 1;
  letter.pay = 12;
  letter.x = 2000.0;
  // Filed under place 0, the board the knight has open, and marked with the current day; the take
  // below names the notice by its id, 77.
  sim.world.resource_mut<Postings>().day_notices.insert_or_assign(0,
                                                                  DayNotices{.day = letter.day, .notices = {letter}});

  const StepOutput taken = step(sim, resources::PlayerInput{.player = knight, .command = action::kTake, .p4 = 77});
  const std::vector<PostingEvent> took = events_of<PostingEvent>(taken);
  ASSERT_EQ(took.size(), 1u);
  EXPECT_EQ(took[0].kind, static_cast<std::uint8_t>(PostingEventKind::Taken));
  EXPECT_EQ(took[0].town, "Eastby");
  EXPECT_EQ(letters_of(sim.world, knight), 1u);

  const StepOutput given_up =
      step_paused(sim, resources::PlayerInput{.player = knight, .command = action::kGiveUp, .p4 = 77});
  const std::vector<PostingEvent> gave = events_of<PostingEvent>(given_up);
  ASSERT_EQ(gave.size(), 1u);
  EXPECT_EQ(gave[0].kind, static_cast<std::uint8_t>(PostingEventKind::GivenUp));
  // Giving up takes back the letter that came with the take, even with the world paused.
  EXPECT_EQ(letters_of(sim.world, knight), 0u);
  EXPECT_TRUE(sim.world.resource<Postings>().open_postings.empty());
}

}  // namespace system_tests
}  // namespace ov_sim::systems::postings
