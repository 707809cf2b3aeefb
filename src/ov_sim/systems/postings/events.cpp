/*
 * Turns a notice and the caller's details into one `PostingEvent`, with title and town name worded
 * from the context at that moment, and hands it to the event system.
 */
#include "ov_sim/systems/postings/events.hpp"

#include "ov_sim/records/trade_sites.hpp"
#include "ov_sim/systems/postings/wording.hpp"

namespace ov_sim::systems::postings {

void send_posting_event(const PostingsContext& context, events::Events& events, const Notice& notice,
                        PostingEventKind kind, std::uint32_t player, std::span<const std::uint32_t> players,
                        std::optional<std::uint32_t> amount, std::uint8_t item,
                        std::optional<std::string_view> message) {
  // `context.data.realm` must be set before the call, because the town's name is read through it.
  // The kind, amount and item go in as the caller gave them.
  PostingEvent event{
      .text = notice_title(context.data, notice),
      .town = place_name(*context.data.realm, notice.place),
      .players = std::vector<std::uint32_t>(players.begin(), players.end()),
      .message = message ? std::optional<std::string>(std::string(*message)) : std::nullopt,
      .amount = amount,
      .id = notice.id,
      .player = player,
      .kind = static_cast<std::uint8_t>(kind),
      .item = item,
  };
  events::send(events, event);
}

}  // namespace ov_sim::systems::postings
