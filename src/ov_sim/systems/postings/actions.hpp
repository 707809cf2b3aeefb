// This file defines the four things a player can do with the postings, each asked for by one command of the
// player's input record (`PostingAction`) and carried out at once by the postings system: take a notice from
// the board the player reads, give up a taken posting, bring the goods a posting asks for to its board, and
// leave the board. Each reports through a `PostingEvent`; refusals the player should read go out as
// `Message` events, every other refusal is silent.
//
// The notice id comes from a peer's input: an id that matches no free line or open posting does nothing.
// Any player of the party may give up any posting, from anywhere, whoever took it.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/postings.hpp"
#include "ov_sim/systems/postings/settlement.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace ov_sim::systems::postings {

// The postings' command tags in a player's input record; the notice id is the command's 32-bit parameter.
enum class PostingAction : std::uint8_t {
  Take = action::kTake,        // take a notice from the board read
  GiveUp = action::kGiveUp,    // give up a taken posting
  Deliver = action::kDeliver,  // bring a posting's goods to its board
  Leave = action::kLeave,      // leave the board
};

// The posting action of a command tag; none for the tags of other systems.
std::optional<PostingAction> posting_action(std::uint8_t command);

// Party members within this distance (squared, metres) of a delivery share its reward.
inline constexpr double kShareRadiusSquared = 80.0 * 80.0;

// A player of the run: (id, entity), in ascending id order.
using CollectedPlayers = std::vector<std::pair<std::uint32_t, ov_ecs::Entity>>;

// What one action works on: the run's context and resources, and the players collected for it.
struct PostingsActing {
  const PostingsContext& context;
  Postings& postings;
  RegardPairs& regard;
  events::Events& events;
  PostingsPlayers& players;
  const ids::Ids& ids;
  const CollectedPlayers& collected;
};

// Carries out `action` of player `player` (entity `entity`) with argument `notice_id`.
void act_on_posting(PostingsActing& acting, std::uint32_t player, ov_ecs::Entity entity, PostingAction action,
                    std::uint32_t notice_id);

// Takes one letter from the acting player (when it carries one), else from the first other collected player
// in ascending id who does.
void take_letters(std::optional<ov_ecs::Entity> acting, const CollectedPlayers& collected, PostingsPlayers& players);

// Takes up to `count` items of `kind` from the bag, slot by slot in order.
void take_items(ov_rules::items::Gear& gear, ov_rules::items::ItemKind kind, std::uint32_t count);

// The ids of the collected players whose body lies within 80 m of (x, y, z), in collected order.
std::vector<std::uint32_t> players_near(const CollectedPlayers& collected, PostingsPlayers& players, double x, double y,
                                        double z);

}  // namespace ov_sim::systems::postings
