// This file defines `PostingEvent`, the one event the postings send for everything a player should hear about, with
// the kinds it reports, each with its log kind and channel name, so that the presentation reads them without the
// systems that raise them. Fields are in log order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_sim::systems::postings {

// What a `PostingEvent` reports.
enum class PostingEventKind : std::uint8_t {
  Taken = 0,    // a notice was taken
  GivenUp = 1,  // a taken posting was given up
  Done = 2,     // goods were brought to the board, or a bounty's task was done
  Paid = 3,     // a finished posting was paid
  Lapsed = 4,   // the posting upkeep's own use: a posting ran out of time
  Message = 5,  // an answer or refusal; `message` holds the text
};

// One thing the postings did that a player should hear about. The log kind is the one record kind that
// holds a posting's text first.
struct PostingEvent {
  static constexpr std::uint8_t kKind = 104;
  static constexpr std::string_view kName = "posting";
  std::string text;                       // the notice's title
  std::string town;                       // the name of the notice's board place; empty when the name is missing
  std::vector<std::uint32_t> players{};   // further players concerned: the paid ones of a pay-out, else empty
  std::optional<std::string> message{};   // the answer shown to the player (`Message` only)
  std::optional<std::uint32_t> amount{};  // the pay per player (`Paid` only)
  std::uint32_t id = 0;                   // the notice id
  std::uint32_t player = 0;               // the acting player's id
  std::uint8_t kind = 0;                  // a `PostingEventKind`
  std::uint8_t item = 255;                // the reward item given with a pay-out, else 255
  friend bool operator==(const PostingEvent&, const PostingEvent&) = default;
};

}  // namespace ov_sim::systems::postings
