/*
 * Carries out the posting commands of a player. act_on_posting hands an action to one step, which
 * looks up what it needs in Postings, changes the records or the bag, and reports through an
 * event. Taking and delivering need a recorded board visit and a player who is not down; giving up
 * needs neither. Both make their checks before they touch the bag or the open postings, so a
 * refusal leaves those as they were. A delivery ends by settling the postings, which is where the
 * pay comes from.
 */
#include "ov_sim/systems/postings/actions.hpp"

#include "ov_sim/systems/postings/board_view.hpp"
#include "ov_sim/systems/postings/events.hpp"
#include "ov_sim/systems/postings/notices.hpp"
#include "ov_sim/systems/postings/wording.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>

namespace ov_sim::systems::postings {

namespace posting_steps {

using ov_rules::items::ItemKind;
using ov_rules::items::ItemStack;

// The count of `kind` in the bag's filled slots, summed wide so that no bag can wrap it.
std::uint64_t carried_count(const std::vector<ItemStack>& bag, ItemKind kind) {
  std::uint64_t sum = 0;
  for (const ItemStack& slot : bag) {
    if (!slot.is_empty() && slot.kind == kind) sum += slot.count;
  }
  return sum;
}

// The refusal the take action answers a line's availability with.
std::string refusal_text(Availability availability, const BoardView& view) {
  // Free has no text and falls through to the fatal call, so a caller must rule it out first, as
  // take does.
  switch (availability) {
    case Availability::Wanted:
      return fmt::format("The watch of {} wants you; it pays you nothing.", view.town);
    case Availability::Untrusted:
      return fmt::format("They want someone {} knows better for this.", view.town);
    case Availability::LimitOpen:
      return fmt::format("The party has {} open already.", view.open_limit);
    case Availability::Free:
      break;
  }
  ov_base::fatal("no refusal for a free board line");
}

// The day's notices of `place`, made and stored when `Postings` holds none of today.
const std::vector<Notice>& stored_notices(const PostingsContext& context, Postings& postings, std::uint32_t place) {
  // The result refers to the list inside day_notices, which a later call replaces once the day has
  // changed. A caller that wants to keep or alter a notice copies it.
  auto stored = postings.day_notices.find(place);
  if (stored == postings.day_notices.end() || stored->second.day != context.day) {
    DayNotices made{.day = context.day,
                    .notices = make_notices(context, notice_camp_limit(postings, context.camps), place, context.day)};
    // Serves both a place without an entry and one whose entry is of another day, so each place
    // holds one list at most.
    stored = postings.day_notices.insert_or_assign(place, std::move(made)).first;
  }
  return stored->second.notices;
}

// The checks up to the availability return silently; from there on a refusal is answered with a
// message. The order matters: a player without a visit, or who is down, gets no answer even for a
// line he could not have taken.
void take(PostingsActing& acting, std::uint32_t player, ov_ecs::Entity entity, std::uint32_t notice_id) {
  Postings& postings = acting.postings;
  const auto visit_found = postings.board_visits.find(player);
  if (visit_found == postings.board_visits.end()) return;
  const BoardVisit visit = visit_found->second;
  auto item = acting.players.get(entity);
  if (!item) return;
  auto& [id, body, combat, gear] = *item;
  if (combat.state >= fighting::kCombatDown) return;

  // Built anew for each take, so it reflects the takes carried out before it. When two players ask
  // for the same notice in one run, the second finds the line no longer free.
  const BoardView view = board_view(acting.context, postings, player, gear.read().bag, visit);
  const auto entry = std::find_if(view.entries.begin(), view.entries.end(),
                                  [notice_id](const BoardEntry& e) { return e.id == notice_id; });
  if (entry == view.entries.end() || entry->line_state != kLineFree) return;

  const std::vector<Notice>& today = stored_notices(acting.context, postings, visit.place);
  const auto found =
      std::find_if(today.begin(), today.end(), [notice_id](const Notice& n) { return n.id == notice_id; });
  if (found == today.end()) return;
  // A copy, so that setting the day taken below does not change the notice stored for the board.
  Notice notice = *found;

  const auto availability = static_cast<Availability>(entry->availability);
  if (availability != Availability::Free) {
    send_posting_event(acting.context, acting.events, notice, PostingEventKind::Message, player, {}, std::nullopt,
                       ov_rules::items::kNoItem, refusal_text(availability, view));
    return;
  }
  // The condition itself puts the letter into the bag; a result of 0 means that none fitted. It
  // has to stay behind every other refusal, or a refused take would still leave a letter with the
  // player.
  if (notice.kind == static_cast<std::uint8_t>(NoticeKind::Letter) &&
      ov_rules::items::inventory_add(*gear, ov_rules::items::kLetter, 1) == 0) {
    send_posting_event(acting.context, acting.events, notice, PostingEventKind::Message, player, {}, std::nullopt,
                       ov_rules::items::kNoItem, "No room in your bag for the letter.");
    return;
  }
  notice.taken = acting.context.day;
  postings.open_postings.push_back(OpenPosting{.notice = notice});
  // give_up does not remove the id from this list again.
  if (notice.kind == static_cast<std::uint8_t>(NoticeKind::Landmark)) postings.beasts.push_back(notice.id);
  send_posting_event(acting.context, acting.events, notice, PostingEventKind::Taken, player, {}, std::nullopt,
                     ov_rules::items::kNoItem, std::nullopt);
}

// The player need not read a board, stand near one or be on his feet; the entity only decides
// whose bag is searched first for a letter.
void give_up(PostingsActing& acting, std::uint32_t player, ov_ecs::Entity entity, std::uint32_t notice_id) {
  std::vector<OpenPosting>& open = acting.postings.open_postings;
  const auto found =
      std::find_if(open.begin(), open.end(), [notice_id](const OpenPosting& o) { return o.notice.id == notice_id; });
  if (found == open.end()) return;
  // Moved out before the erase, which then removes the emptied element and shifts later postings
  // forward. The whole record, credited players included, goes to the closed list.
  acting.postings.closed_postings.push_back(std::move(*found));
  open.erase(found);
  // Refers to the record at its new place. This holds as long as nothing below adds to
  // closed_postings.
  const Notice& notice = acting.postings.closed_postings.back().notice;
  // A letter already delivered is no longer owed, so any letters the party still carries belong to
  // other postings and stay.
  if (notice.kind == static_cast<std::uint8_t>(NoticeKind::Letter) && notice.delivered == 0) {
    take_letters(entity, acting.collected, acting.players);
  }
  send_posting_event(acting.context, acting.events, notice, PostingEventKind::GivenUp, player, {}, std::nullopt,
                     ov_rules::items::kNoItem, std::nullopt);
}

void deliver(PostingsActing& acting, std::uint32_t player, ov_ecs::Entity entity, std::uint32_t notice_id) {
  Postings& postings = acting.postings;
  const auto visit_found = postings.board_visits.find(player);
  if (visit_found == postings.board_visits.end()) return;
  // Copied because settle_postings gets `postings` as a whole and still needs the place and the
  // watch flag of this visit.
  const BoardVisit visit = visit_found->second;
  auto item = acting.players.get(entity);
  if (!item) return;
  auto& [id, body, combat, gear] = *item;
  if (combat.state >= fighting::kCombatDown) return;

  std::vector<OpenPosting>& open = postings.open_postings;
  const auto found =
      std::find_if(open.begin(), open.end(), [notice_id](const OpenPosting& o) { return o.notice.id == notice_id; });
  if (found == open.end()) return;
  OpenPosting& record = *found;
  const Notice& wanted = record.notice;
  // Silent for a posting that asks for no goods, was delivered before, belongs to another board or
  // names no item.
  if (wanted.kind != static_cast<std::uint8_t>(NoticeKind::Goods) || wanted.delivered != 0 ||
      wanted.place != visit.place || wanted.item == ov_rules::items::kNoItem) {
    return;
  }
  const std::uint32_t need = wanted.count.value_or(1);
  const std::uint64_t have = carried_count(gear.read().bag, wanted.item);
  // Counted before anything is taken, because take_items would otherwise remove what there is and
  // fall short: with 2 of 3 carried the bag must keep its 2.
  if (have < need) {
    send_posting_event(acting.context, acting.events, wanted, PostingEventKind::Message, player, {}, std::nullopt,
                       ov_rules::items::kNoItem, fmt::format("You carry {} of the {}.", have, need));
    return;
  }
  take_items(*gear, wanted.item, need);
  record.notice.delivered = 1;
  record.credited.insert(player);
  // The deliverer lies at distance 0 and turns up here as well; credited is a set, so adding an id
  // twice changes nothing.
  for (const std::uint32_t near : players_near(acting.collected, acting.players, body.x, body.y, body.z)) {
    record.credited.insert(near);
  }
  // Sent before settling, so that Done precedes the payment and `record` is still in the open
  // list; settling may move it to the closed one.
  send_posting_event(acting.context, acting.events, record.notice, PostingEventKind::Done, player, {}, std::nullopt,
                     ov_rules::items::kNoItem, std::nullopt);
  settle_postings(acting.context, postings, acting.regard, acting.events, acting.players, acting.ids, player,
                  visit.place, visit.watch_only);
}

}  // namespace posting_steps

// The command is a raw byte from the input. Only the listed values are cast, so each PostingAction
// that leaves here is one that act_on_posting has a step for.
std::optional<PostingAction> posting_action(std::uint8_t command) {
  switch (command) {
    case static_cast<std::uint8_t>(PostingAction::Take):
    case static_cast<std::uint8_t>(PostingAction::GiveUp):
    case static_cast<std::uint8_t>(PostingAction::Deliver):
    case static_cast<std::uint8_t>(PostingAction::Leave):
      return static_cast<PostingAction>(command);
    default:
      return std::nullopt;
  }
}

void act_on_posting(PostingsActing& acting, std::uint32_t player, ov_ecs::Entity entity, PostingAction action,
                    std::uint32_t notice_id) {
  switch (action) {
    case PostingAction::Take:
      posting_steps::take(acting, player, entity, notice_id);
      return;
    case PostingAction::GiveUp:
      posting_steps::give_up(acting, player, entity, notice_id);
      return;
    case PostingAction::Deliver:
      posting_steps::deliver(acting, player, entity, notice_id);
      return;
    case PostingAction::Leave:
      acting.postings.board_visits.erase(player);
      return;
  }
  ov_base::fatal("posting action {} has no step", static_cast<unsigned>(action));
}

// At most one letter is taken per call, and none when nobody carries one; that is not reported.
void take_letters(std::optional<ov_ecs::Entity> acting, const CollectedPlayers& collected, PostingsPlayers& players) {
  // The acting player first, then the others in ascending id.
  auto take_one = [&players](ov_ecs::Entity entity) {
    auto item = players.get(entity);
    if (!item) return false;
    auto& gear = std::get<3>(*item);
    // Checked through read() first, so the gear is opened for writing only when a letter will be
    // taken.
    if (posting_steps::carried_count(gear.read().bag, ov_rules::items::kLetter) == 0) return false;
    ov_rules::items::Gear& held = *gear;
    for (std::size_t slot = 0; slot < held.bag.size(); ++slot) {
      const ov_rules::items::ItemStack& stack = held.bag[slot];
      if (stack.is_empty() || stack.kind != ov_rules::items::kLetter || stack.count == 0) continue;
      ov_rules::items::use_up(held, slot, 1);
      break;
    }
    return true;
  };
  if (acting && take_one(*acting)) return;
  for (const auto& [id, entity] : collected) {
    // Was tried above already.
    if (acting && entity == *acting) continue;
    if (take_one(entity)) return;
  }
}

void take_items(ov_rules::items::Gear& gear, ov_rules::items::ItemKind kind, std::uint32_t count) {
  std::uint32_t remaining = count;
  for (std::size_t slot = 0; slot < gear.bag.size() && remaining > 0; ++slot) {
    const ov_rules::items::ItemStack& stack = gear.bag[slot];
    if (stack.is_empty() || stack.kind != kind) continue;
    // Fixed before use_up changes the stack it refers to. The minimum also keeps the unsigned
    // `remaining` from wrapping: 5 wanted from stacks of 2 and 4 takes 2, then 3.
    const std::uint32_t taken = std::min(stack.count, remaining);
    ov_rules::items::use_up(gear, slot, taken);
    remaining -= taken;
  }
}

std::vector<std::uint32_t> players_near(const CollectedPlayers& collected, PostingsPlayers& players, double x, double y,
                                        double z) {
  std::vector<std::uint32_t> near;
  for (const auto& [id, entity] : collected) {
    auto item = players.get(entity);
    if (!item) continue;
    const components::Body& body = std::get<1>(*item);
    const double dx = body.x - x;
    const double dy = body.y - y;
    const double dz = body.z - z;
    // Height counts too, and exactly 80 m is outside. 60 m along and 60 m up gives 7200, more than
    // 6400, so that player gets no share.
    if (dx * dx + dy * dy + dz * dz < kShareRadiusSquared) near.push_back(id);
  }
  return near;
}

}  // namespace ov_sim::systems::postings
