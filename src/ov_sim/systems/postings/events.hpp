// This file defines `PostingEvent`, the one event the postings send for everything a player should hear
// about (a notice taken, a posting given up, a task done, a pay-out, an answer or refusal), and
// `send_posting_event`, which fills in its texts and sends it. The event carries its texts ready made (the
// notice's title, the town's name, the answer), so a reader shows it without looking anything up; they are
// made when the event is sent, never stored with the postings.
// The events named here are declared in records/posting_events.hpp, below the systems, where the presentation
// reads them.
#pragma once

#include "ov_sim/events.hpp"
#include "ov_sim/records/posting_events.hpp"
#include "ov_sim/records/postings.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_sim::systems::postings {

// Sends one `PostingEvent` about `notice` onto the event's channel (when a reader opened one) and into the
// event log. `players` and `message` are copied.
void send_posting_event(const PostingsContext& context, events::Events& events, const Notice& notice,
                        PostingEventKind kind, std::uint32_t player, std::span<const std::uint32_t> players,
                        std::optional<std::uint32_t> amount, std::uint8_t item,
                        std::optional<std::string_view> message);

}  // namespace ov_sim::systems::postings
