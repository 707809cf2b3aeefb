/*
 * Sends two different events, once with a reader listening and once without, and checks that the
 * log holds both in order either way. With a reader, the channel must hold the same events as the
 * log.
 */
#include "ov_sim/systems/postings/events.hpp"

#include "ov_sim/systems/postings/wording.hpp"
#include "ov_sim/testing/board_world.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_sim::systems::postings {
namespace events_tests {

using testing::BoardWorld;

TEST(PostingEvents, WithoutAReaderTheyGoToTheLogOnlyAndWithOneToBothInOrder) {
  for (const bool listened : {false, true}) {
    SCOPED_TRACE(listened ? "listened" : "log only");
    BoardWorld w;
    // Listening starts before the first send, so the channel can be compared with the whole log.
    if (listened) events::listen<PostingEvent>(w.events());
    const Notice camp = w.camp(w.east, 0);
    const Notice letter = w.letter(w.west, 1);
    const std::vector<std::uint32_t> paid = {4, 9};
    // One event has an amount, a list of players and no message. The next has a message, no amount
    // and an empty list, so both states of each optional field are covered.
    send_posting_event(w.context(), w.events(), camp, PostingEventKind::Paid, 4, paid, 40, 1, std::nullopt);
    send_posting_event(w.context(), w.events(), letter, PostingEventKind::Message, 9, {}, std::nullopt, 255,
                       "No room in your bag for the letter.");

    const std::vector<PostingEvent> logged = w.posting_events();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(w.world.resource<events::Events>().log[0].kind(), PostingEvent::kKind);
    const PostingEvent& first = logged[0];
    // Compared with `notice_title` itself, so a change of wording does not break this test.
    EXPECT_EQ(first.text, notice_title(w.context().data, camp));
    EXPECT_EQ(first.town, "Eastby");
    EXPECT_EQ(first.players, paid);
    EXPECT_EQ(first.amount, std::optional<std::uint32_t>(40));
    EXPECT_EQ(first.id, camp.id);
    EXPECT_EQ(first.player, 4u);
    EXPECT_EQ(first.kind, static_cast<std::uint8_t>(PostingEventKind::Paid));
    EXPECT_EQ(first.item, 1);
    EXPECT_FALSE(first.message.has_value());
    EXPECT_EQ(logged[1].town, "Westford");
    EXPECT_EQ(logged[1].id, letter.id) << "an answer names the notice it answers about";
    EXPECT_EQ(logged[1].message, std::optional<std::string>("No room in your bag for the letter."));
    if (listened) {
      const auto channel = events::read<PostingEvent>(w.world.resource<events::Events>());
      // Compares whole events, so a field that differed between channel and log would fail here,
      // as would a different order.
      EXPECT_EQ(std::vector<PostingEvent>(channel.begin(), channel.end()), logged);
    }
  }
}

}  // namespace events_tests
}  // namespace ov_sim::systems::postings
