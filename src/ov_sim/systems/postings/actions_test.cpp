/*
 * Checks the posting actions through a test board world: a test sets up notices, held postings and
 * visits, queues commands with act, and run_postings then carries them out. What is checked
 * afterwards is the events sent, the open and closed lists, and the bags and gold of the players.
 * Refusals are tested in both forms, those answered by a message and those that must send nothing.
 * The last two tests call posting_action and take_items directly, without a world.
 */
#include "ov_sim/systems/postings/actions.hpp"

#include "ov_sim/testing/board_world.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ov_sim::systems::postings {
namespace actions_tests {

using testing::BoardWorld;
namespace items = ov_rules::items;

// The events carry their kind as a plain byte, so the expected enum value is converted before
// comparing.
std::uint8_t kind_of(PostingEventKind kind) { return static_cast<std::uint8_t>(kind); }

// Fills every bag place of `gear` with a full stack of a kind that is not a letter.
void fill_bag(fighting::Gear& gear) {
  // Kind 20 cannot share a place with a letter, so once no place is empty a letter has nowhere to
  // go, even though each count is only 1.
  for (items::ItemStack& slot : gear.bag) slot = {.state = items::StackState::Loose, .count = 1, .kind = 20};
}

// Counts on its own rather than through carried_count, so an error there cannot cancel out in the
// tests.
std::uint64_t count_of(const fighting::Gear& gear, items::ItemKind kind) {
  std::uint64_t sum = 0;
  for (const items::ItemStack& slot : gear.bag) {
    if (!slot.is_empty() && slot.kind == kind) sum += slot.count;
  }
  return sum;
}

TEST(PostingTake, EachRefusalAnswersOrStaysSilentAndAFreeNoticeIsTaken) {
  struct Case {
    std::string name;
    // Called after the visit is open and just before the command, so a row can undo part of the
    // common setup, such as the visit itself.
    std::function<void(BoardWorld&, std::uint32_t)> set_up;
    bool beast = false;                  // take the beast notice of level 9, else the camp notice
    std::optional<std::string> message;  // the answer; none for a silent refusal
    bool taken = false;
  };
  const std::vector<Case> cases = {
      {"free", [](BoardWorld&, std::uint32_t) {}, false, std::nullopt, true},
      {"no visit", [](BoardWorld& w, std::uint32_t p) { w.postings().board_visits.erase(p); }, false, std::nullopt,
       false},
      {"down", [](BoardWorld& w, std::uint32_t p) { w.get<fighting::Combat>(p)->state = fighting::kCombatDown; }, false,
       std::nullopt, false},
      {"state 10 still acts", [](BoardWorld& w, std::uint32_t p) { w.get<fighting::Combat>(p)->state = 10; }, false,
       std::nullopt, true},
      {"wanted",
       [](BoardWorld& w, std::uint32_t p) {
         // This row and the one with 0.9 bracket the limit: owing 1 makes a player wanted, owing
         // less does not.
         w.law().wanted[{p, w.east}] = 1.0;
       },
       false, "The watch of Eastby wants you; it pays you nothing.", false},
      {"owing less than 1",
       [](BoardWorld& w, std::uint32_t p) {
         w.law().wanted[{p, w.east}] = 0.9;
       },
       false, std::nullopt, true},
      {"untrusted", [](BoardWorld&, std::uint32_t) {}, true, "They want someone Eastby knows better for this.", false},
      {"trusted",
       [](BoardWorld& w, std::uint32_t p) {
         // Without any standing the beast notice of level 9 was refused in the row before; 0.34 is
         // enough for it.
         w.people().standing[{0, p}] = 0.34;
       },
       true, std::nullopt, true},
      {"party at its limit",
       [](BoardWorld& w, std::uint32_t) {
         // The held letters come from the other town, so the refusal shows that the limit of 5
         // counts the postings of the whole party and not those of one board.
         for (std::uint32_t n = 0; n < 5; ++n) w.hold(w.letter(w.west, n));
       },
       false, "The party has 5 open already.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardWorld w;
    const std::uint32_t knight = w.add_knight(10.0, 0.0);
    const Notice camp = w.camp(w.east, 0);
    const Notice beast = w.beast(w.east, 1, 9);
    w.post(w.east, {camp, beast});
    w.open_visit(knight, w.east);
    w.visits_seen();
    c.set_up(w, knight);
    // Counted after set_up, because the row at the limit already holds five postings of its own.
    const std::size_t open_before = w.postings().open_postings.size();
    const Notice& wanted = c.beast ? beast : camp;
    w.act(knight, PostingAction::Take, wanted.id);
    w.run_postings();

    const std::vector<PostingEvent> sent = w.posting_events();
    const Postings& after = w.postings();
    if (c.taken) {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].kind, kind_of(PostingEventKind::Taken));
      EXPECT_EQ(sent[0].id, wanted.id);
      EXPECT_EQ(sent[0].player, knight);
      EXPECT_EQ(sent[0].town, "Eastby");
      EXPECT_TRUE(sent[0].players.empty());
      EXPECT_FALSE(sent[0].message.has_value());
      ASSERT_EQ(after.open_postings.size(), open_before + 1);
      const OpenPosting& open = after.open_postings.back();
      EXPECT_EQ(open.notice.taken, std::optional<std::uint32_t>(BoardWorld::kDay));
      EXPECT_EQ(open.notice.delivered, 0);
      // Taking credits nobody, not even the taker; players are credited on delivery.
      EXPECT_TRUE(open.credited.empty());
      // Of the two notices only the beast is entered in this list, so a camp taken must leave it
      // empty.
      EXPECT_EQ(after.beasts, c.beast ? std::vector<std::uint32_t>{beast.id} : std::vector<std::uint32_t>{});
      continue;
    }
    EXPECT_EQ(after.open_postings.size(), open_before);
    EXPECT_TRUE(after.beasts.empty());
    // A silent refusal must send no event at all, not one with an empty text.
    if (!c.message) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, kind_of(PostingEventKind::Message));
    EXPECT_EQ(sent[0].message, c.message);
    EXPECT_EQ(sent[0].id, wanted.id) << "the answer names the line it answers";
    EXPECT_FALSE(sent[0].amount.has_value());
    EXPECT_EQ(sent[0].item, items::kNoItem);
  }
}

TEST(PostingTake, ALetterGoesIntoTheBagOrStaysFreeWhenTheBagIsFull) {
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "full bag" : "room");
    BoardWorld w;
    const std::uint32_t knight = w.add_knight(10.0, 0.0);
    if (full) fill_bag(w.gear(knight));
    const Notice letter = w.letter(w.east, 2);
    w.open_visit(knight, w.east);
    w.visits_seen();
    w.act(knight, PostingAction::Take, letter.id);
    // Posting the notice after act() is still in time, since the command is carried out only in
    // run_postings.
    w.post(w.east, {letter});
    w.run_postings();
    const std::vector<PostingEvent> sent = w.posting_events();
    ASSERT_EQ(sent.size(), 1u);
    // Bag and open list must agree: with a full bag there is neither a letter nor an open posting,
    // so the notice stays on the board for another try.
    EXPECT_EQ(count_of(w.gear(knight), items::kLetter), full ? 0u : 1u);
    EXPECT_EQ(w.postings().open_postings.size(), full ? 0u : 1u);
    if (full) {
      EXPECT_EQ(sent[0].message, std::optional<std::string>("No room in your bag for the letter."));
    } else {
      EXPECT_EQ(sent[0].kind, kind_of(PostingEventKind::Taken));
    }
  }
}

TEST(PostingTake, TheSameNoticeCannotBeTakenTwice) {
  BoardWorld w;
  const std::uint32_t first = w.add_knight(10.0, 0.0);
  const std::uint32_t second = w.add_knight(12.0, 0.0);
  const Notice camp = w.camp(w.east, 0);
  w.post(w.east, {camp});
  w.open_visit(first, w.east);
  w.open_visit(second, w.east);
  w.visits_seen();
  // Both commands wait for the same run, which handles the first knight first. The second then
  // finds the line taken and is refused silently, so one event is all that is sent.
  w.act(first, PostingAction::Take, camp.id);
  w.act(second, PostingAction::Take, camp.id);
  w.run_postings();
  ASSERT_EQ(w.posting_events().size(), 1u);
  EXPECT_EQ(w.posting_events()[0].player, first);
  EXPECT_EQ(w.postings().open_postings.size(), 1u);
}

TEST(PostingTake, UnknownNoticeIdsFromAPeerDoNothing) {
  BoardWorld w;
  const std::uint32_t knight = w.add_knight(10.0, 0.0);
  w.post(w.east, {w.camp(w.east, 0)});
  w.open_visit(knight, w.east);
  w.visits_seen();
  for (const PostingAction action : {PostingAction::Take, PostingAction::GiveUp, PostingAction::Deliver}) {
    // The smallest and the largest id, and one that is well formed but belongs to a notice of the
    // other town. With no posting open, giving up and delivering have nothing to find for any of
    // them.
    for (const std::uint32_t id : {0u, 0xFFFFFFFFu, w.camp(w.west, 0).id}) {
      w.act(knight, action, id);
      w.run_postings();
    }
  }
  EXPECT_TRUE(w.posting_events().empty());
  EXPECT_TRUE(w.postings().open_postings.empty());
  EXPECT_TRUE(w.postings().closed_postings.empty());
}

// The acting player has the middle id of the three, so a search that simply went by id would take
// the letter from `low` in the first row and fail.
TEST(PostingGiveUp, AnyMemberGivesUpAnyPostingFromAnywhereAndOneLetterLeavesTheParty) {
  struct Case {
    std::string name;
    bool acting_holds = false;  // the acting player carries a letter
    bool low_holds = false;     // the player with the lowest id carries one
    bool high_holds = false;    // the player with the highest id carries one
    bool delivered = false;
    std::uint64_t acting_after, low_after, high_after;
  };
  const std::vector<Case> cases = {
      {"acting first", true, true, true, false, 0, 1, 1},
      {"then the lowest id", false, true, true, false, 0, 0, 1},
      {"then the next", false, false, true, false, 0, 0, 0},
      {"nobody holds one", false, false, false, false, 0, 0, 0},
      {"a delivered letter takes none", true, true, true, true, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardWorld w;
    const std::uint32_t low = w.add_knight(0.0, 0.0);
    const std::uint32_t acting = w.add_knight(5000.0, 5000.0);  // far from any board, and down
    const std::uint32_t high = w.add_knight(0.0, 0.0);
    w.get<fighting::Combat>(acting)->state = fighting::kCombatDown;
    for (const auto& [id, holds] : {std::pair{acting, c.acting_holds}, {low, c.low_holds}, {high, c.high_holds}}) {
      if (holds) items::inventory_add(w.gear(id), items::kLetter, 1);
    }
    Notice letter = w.letter(w.east, 0);
    letter.delivered = c.delivered ? 1 : 0;
    // The letter is held between two other postings, so its removal from the middle of the list is
    // tested: the goods posting must move from index 2 to index 1.
    w.hold(w.camp(w.east, 1));
    // `high` is credited beforehand to show that the record keeps its credited players on its way
    // to the closed list.
    w.hold(letter, {high});
    w.hold(w.goods(w.east, 3, 20, 3));
    w.act(acting, PostingAction::GiveUp, letter.id);
    w.run_postings();

    const Postings& after = w.postings();
    ASSERT_EQ(after.open_postings.size(), 2u);
    // Relies on the helper giving the same id when it builds a notice from the same arguments
    // again.
    EXPECT_EQ(after.open_postings[1].notice.id, w.goods(w.east, 3, 20, 3).id) << "the later postings move up";
    ASSERT_EQ(after.closed_postings.size(), 1u);
    EXPECT_EQ(after.closed_postings[0].credited, std::set<std::uint32_t>{high}) << "closed unchanged";
    EXPECT_EQ(count_of(w.gear(acting), items::kLetter), c.acting_after);
    EXPECT_EQ(count_of(w.gear(low), items::kLetter), c.low_after);
    EXPECT_EQ(count_of(w.gear(high), items::kLetter), c.high_after);
    const std::vector<PostingEvent> sent = w.posting_events();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, kind_of(PostingEventKind::GivenUp));
    EXPECT_EQ(sent[0].player, acting);
  }
}

TEST(PostingDeliver, GoodsAreCountedTakenAndPaidAtTheirOwnBoardOnly) {
  struct Case {
    std::string name;
    std::uint32_t carried;  // items of the wanted kind, split over two bag places
    bool other_board = false;
    bool down = false;
    std::optional<std::string> message;
    bool done = false;
    std::uint64_t left = 0;
  };
  // The posting asks for 3. The last two rows carry enough, so only the wrong board or being down
  // can be what stops the delivery, and both must do so without an answer.
  const std::vector<Case> cases = {
      {"exactly enough", 3, false, false, std::nullopt, true, 0},
      {"five of three", 5, false, false, std::nullopt, true, 2},
      {"two of three", 2, false, false, "You carry 2 of the 3.", false, 2},
      {"none", 0, false, false, "You carry 0 of the 3.", false, 0},
      {"another board", 5, true, false, std::nullopt, false, 5},
      {"down", 5, false, true, std::nullopt, false, 5},
  };
  constexpr items::ItemKind kWanted = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardWorld w;
    const std::uint32_t knight = w.add_knight(10.0, 0.0, 7);
    fighting::Gear& gear = w.gear(knight);
    // Splits the items so that the count has to add up two stacks: 5 becomes 2 and 3, and 3
    // becomes 1 and 2, neither of which would be enough alone.
    gear.bag[1] = {.state = items::StackState::Loose, .count = c.carried / 2, .kind = kWanted};
    gear.bag[4] = {.state = items::StackState::Loose, .count = c.carried - c.carried / 2, .kind = kWanted};
    // Turns stacks with a count of 0 into properly empty places, which the row that carries
    // nothing needs.
    for (items::ItemStack& slot : gear.bag) {
      if (slot.count == 0) slot = items::ItemStack::empty();
    }
    if (c.down) w.get<fighting::Combat>(knight)->state = fighting::kCombatDown;
    const Notice goods = w.goods(w.east, 3, kWanted, 3);
    w.hold(goods);
    w.open_visit(knight, c.other_board ? w.west : w.east);
    w.visits_seen();
    w.act(knight, PostingAction::Deliver, goods.id);
    w.run_postings();

    EXPECT_EQ(count_of(w.gear(knight), kWanted), c.left);
    const std::vector<PostingEvent> sent = w.posting_events();
    if (c.done) {
      // Two events, in this order: the delivery is reported first and the payment follows within
      // the same run.
      ASSERT_EQ(sent.size(), 2u);
      EXPECT_EQ(sent[0].kind, kind_of(PostingEventKind::Done));
      EXPECT_EQ(sent[1].kind, kind_of(PostingEventKind::Paid)) << "goods are paid at once";
      // The knight started with 7 gold and the posting pays 40.
      EXPECT_EQ(w.gear(knight).gold, 47u);
      EXPECT_TRUE(w.postings().open_postings.empty());
      ASSERT_EQ(w.postings().closed_postings.size(), 1u);
      EXPECT_EQ(w.postings().closed_postings[0].notice.delivered, 1);
      EXPECT_EQ(w.postings().closed_postings[0].credited, std::set<std::uint32_t>{knight});
      continue;
    }
    // The posting stays open and undelivered after a refusal, so the player can come back with the
    // rest of the goods.
    EXPECT_EQ(w.postings().open_postings.size(), 1u);
    EXPECT_EQ(w.postings().open_postings[0].notice.delivered, 0);
    EXPECT_EQ(w.gear(knight).gold, 7u);
    if (c.message) {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].message, c.message);
    } else {
      EXPECT_TRUE(sent.empty());
    }
  }
}

TEST(PostingDeliver, PartyMembersWithinEightyMetresShareThePay) {
  BoardWorld w;
  const std::uint32_t deliverer = w.add_knight(10.0, 0.0, 0);
  // At 79 m this one is just inside the 80 m, the next at 81 m on the other side just outside.
  const std::uint32_t near = w.add_knight(10.0, 79.0, 0);
  const std::uint32_t far = w.add_knight(10.0, -81.0, 0);
  const std::uint32_t above = w.add_knight(10.0, 60.0, 0);
  w.get<components::Body>(above)->y = 60.0;  // 84.9 m away, counting the height
  items::inventory_add(w.gear(deliverer), 20, 3);
  const Notice goods = w.goods(w.east, 3, 20, 3);
  w.hold(goods);
  w.open_visit(deliverer, w.east);
  w.visits_seen();
  w.act(deliverer, PostingAction::Deliver, goods.id);
  w.run_postings();
  const std::vector<PostingEvent> sent = w.posting_events();
  ASSERT_EQ(sent.size(), 2u);
  // The payment names the credited players in ascending id order, the deliverer among them.
  EXPECT_EQ(sent[1].players, (std::vector<std::uint32_t>{deliverer, near}));
  // The same 40 a lone deliverer earns: each credited player gets the full pay, it is not divided
  // among them.
  EXPECT_EQ(w.gear(near).gold, 40u);
  EXPECT_EQ(w.gear(far).gold, 0u);
  EXPECT_EQ(w.gear(above).gold, 0u);
  EXPECT_EQ(w.postings().closed_postings.at(0).credited, (std::set<std::uint32_t>{deliverer, near}));
}

TEST(PostingLeave, LeavingEndsTheVisitSoTakingNeedsANewOne) {
  BoardWorld w;
  const std::uint32_t knight = w.add_knight(10.0, 0.0);
  const Notice camp = w.camp(w.east, 0);
  w.post(w.east, {camp});
  w.open_visit(knight, w.east);
  w.visits_seen();
  w.act(knight, PostingAction::Leave);
  w.run_postings();
  EXPECT_FALSE(w.postings().board_visits.contains(knight));
  // Sent without a new visit, so the notice stays untaken although it is still on the board, and
  // no message answers it.
  w.act(knight, PostingAction::Take, camp.id);
  w.run_postings();
  EXPECT_TRUE(w.postings().open_postings.empty());
  w.act(knight, PostingAction::Leave);
  w.run_postings();  // leaving without a visit does nothing
  EXPECT_TRUE(w.posting_events().empty());
}

TEST(PostingActions, OnlyTheirFourTagsArePostingActions) {
  // The counter is wider than a byte on purpose of the bound: a std::uint8_t would wrap from 255
  // to 0 and never reach 256.
  for (unsigned tag = 0; tag < 256; ++tag) {
    // The tags are written out as numbers here, so a change to one of the action constants fails
    // this test.
    const bool ours = tag >= 18 && tag <= 21;
    EXPECT_EQ(posting_action(static_cast<std::uint8_t>(tag)).has_value(), ours) << tag;
  }
}

TEST(PostingActions, TakeItemsEmptiesPlacesInOrder) {
  fighting::Gear gear;
  gear.bag[0] = {.state = items::StackState::Loose, .count = 2, .kind = 20};
  gear.bag[2] = {.state = items::StackState::Loose, .count = 4, .kind = 21};
  gear.bag[3] = {.state = items::StackState::Loose, .count = 4, .kind = 20};
  // Empties the 2 in place 0, passes over the other kind in place 2 and takes 3 of the 4 in place
  // 3, which leaves 1.
  take_items(gear, 20, 5);
  EXPECT_TRUE(gear.bag[0].is_empty());
  EXPECT_EQ(gear.bag[2].count, 4u);
  EXPECT_EQ(gear.bag[3].count, 1u);
  // Asks for more than the bag holds: the last one is taken and the call ends at the end of the
  // bag.
  take_items(gear, 20, 9);
  EXPECT_TRUE(gear.bag[3].is_empty());
}

}  // namespace actions_tests
}  // namespace ov_sim::systems::postings
