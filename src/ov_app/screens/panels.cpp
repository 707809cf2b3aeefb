/*
 * Turns the simulation's events and the frame's situation into changes of one `PanelState`: which
 * panels are stacked, what the talk shows and what the status line says. `panels_from_events`
 * applies the player's events in order; `panel_rules` runs after it and judges the stack those
 * events left. Stack changes go through `push`, `pop` and `close_all`, which keep `saved` in step
 * with `stack` and raise `refresh`. A talk can lie covered under a shop or a board, which is what
 * lets `back_to_talk` return to it, while `close_all` forgets it.
 */
#include "ov_app/screens/panels.hpp"

#include "ov_app/ui/input.hpp"
#include "ov_realm/realm.hpp"
#include "ov_rules/spellbook.hpp"
#include "ov_sim/records/barber_events.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/inn_events.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/records/posting_events.hpp"
#include "ov_sim/records/talk_events.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_sim/records/trader_events.hpp"
#include "ov_sim/view/person_label.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>

namespace ov_app::ui::screens::panels {
namespace {

namespace sys = ov_sim::systems;

// The first place the named landmark's name occurs in `text`: none without a landmark or an occurrence; an
// empty name gives the empty span.
std::optional<std::pair<std::uint32_t, std::uint32_t>> place_span(const sys::trade::TalkLine& e,
                                                                  const PanelNames& names) {
  if (e.rumour != 1 || names.realm == nullptr || e.landmark >= names.realm->sites.size()) return std::nullopt;
  const std::string_view name = names.realm->text(names.realm->sites[e.landmark].name);
  if (name.empty()) return std::pair<std::uint32_t, std::uint32_t>{0, 0};
  const std::size_t at = e.text.find(name);
  if (at == std::string::npos) return std::nullopt;
  // The end is exclusive and both offsets count bytes, not letters: a name of 6 bytes found at
  // byte 10 gives {10, 16}.
  return std::pair{static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at + name.size())};
}

void talk_event(PanelHost& h, const sys::trade::TalkLine& e, const PanelNames& names) {
  const std::uint8_t kind = e.talk_mode;
  if (kind == 3) {  // asleep
    h.status = fmt::format("{} is asleep", display_name(names, e.person, false));
    return;
  }
  // An ending talk closes the whole stack, a shop or stash on it included; the text of such a line
  // is not shown.
  if (kind == static_cast<std::uint8_t>(sys::trade::TalkMode::Ends)) {
    close_all(h);
    return;
  }
  // The same partner keeps the history, another one starts afresh. This has to be tested before
  // `talking` and `partner` are overwritten below.
  if (h.talking != 1 || h.partner != e.person) h.lines.clear();
  h.talking = 1;
  h.partner = e.person;
  // A knock nobody answers with a question reads as who stands behind the door; any other talk through it
  // names the person with the door in the label.
  const bool door = e.unseen == 1;
  h.title = door && kind == static_cast<std::uint8_t>(sys::trade::TalkMode::ThroughDoor) && e.choices.empty()
                ? fmt::format("At the door: {}", display_name(names, e.person, false))
                : display_name(names, e.person, door);
  // Older lines fade before the new one is added, so the person's latest words stand out. The
  // player's own lines are left as they are.
  for (TalkEntry& line : h.lines) {
    if (!line.from_player) line.faded = true;
  }
  const bool asks = kind == static_cast<std::uint8_t>(sys::trade::TalkMode::Answer) ||
                    kind == static_cast<std::uint8_t>(sys::trade::TalkMode::TradeOpened);
  // Topic 0 and `kNoTopic` have no question, so nothing is echoed for them.
  if (asks && !topic_question(h.pending_topic).empty()) {
    h.lines.push_back({std::nullopt, std::string(topic_question(h.pending_topic)), true, false});
  }
  // Cleared whether or not it was echoed, so a later line cannot repeat an old question.
  h.pending_topic = kNoTopic;
  if (!e.text.empty()) h.lines.push_back({place_span(e, names), e.text, false, false});
  // One event can add two lines: 3 kept plus 2 new make 5, and the oldest 2 go. The size test
  // keeps `end() - kTalkLines` from pointing before the first line.
  if (h.lines.size() > kTalkLines) h.lines.erase(h.lines.begin(), h.lines.end() - kTalkLines);
  h.mood = e.mode;
  h.choices = e.choices;
  h.status.clear();
  const bool trade = kind == static_cast<std::uint8_t>(sys::trade::TalkMode::TradeOpened);
  if (trade) {
    open(h, kShop);
  } else if (h.choices.empty() || h.top() != kWatch) {
    // Skipped when the board is on top and the line brings choices: the choices are stored, but
    // the board stays in view.
    open(h, kTalk);
  }
}

// Pushing keeps the covered panel's focus; popping gives the new top its focus back. Both drop the transient
// input state.
void push(PanelState& h, PanelKind kind) {
  // `saved` may be shorter than the stack, so it is evened out first. Pushing a shop on a talk
  // whose focus is 42 leaves `saved` as [42, none]; the focus is stored before `reset_interaction`
  // works on the tree.
  h.saved.resize(h.stack.size());
  if (!h.saved.empty()) h.saved.back() = h.tree.focus;
  h.stack.push_back(kind);
  h.saved.emplace_back();
  reset_interaction(h.tree);
  h.refresh = true;
}

void pop(PanelState& h) {
  // Needs a stack that is not empty; the callers' loops test that or know a talk lies below. The
  // focus is put back after the reset, so the reset cannot undo it.
  h.stack.pop_back();
  h.saved.resize(h.stack.size());
  reset_interaction(h.tree);
  h.tree.focus = h.saved.empty() ? std::nullopt : h.saved.back();
  h.refresh = true;
}

// What the board says back to the player who acted at it: its answer, the pay of a finished notice, or the
// notice taken; the rest of the postings' news only changes the board's data.
void posting_status(PanelHost& h, const sys::postings::PostingEvent& e) {
  using sys::postings::PostingEventKind;
  switch (static_cast<PostingEventKind>(e.kind)) {
    // A message without text empties the status line instead of leaving the old one.
    case PostingEventKind::Message: h.status = e.message.value_or(std::string()); return;
    case PostingEventKind::Paid:
      h.status = fmt::format("Paid: +{} gold \u00b7 {}", e.amount.value_or(0), e.text);
      return;
    case PostingEventKind::Taken: h.status = fmt::format("Taken: {}", e.text); return;
    case PostingEventKind::GivenUp:
    case PostingEventKind::Done:
    case PostingEventKind::Lapsed: return;
  }
}

}  // namespace

void open(PanelState& h, PanelKind kind) {
  h.refresh = true;
  // Returning here also keeps the chosen tab: a shop opened again while on top stays on "Sell".
  if (h.top() == kind) return;
  // The pops below may empty the stack on the way to another panel. That does not count as
  // closing: `closed` is set in `close_all` alone.
  if (h.stack.empty()) h.closed = 0;
  // Only compared with `end()` before the first pop, since popping invalidates the end iterator.
  const auto talk = std::find(h.stack.begin(), h.stack.end(), kTalk);
  switch (kind) {
    case kTalk:
      if (talk == h.stack.end()) {
        while (!h.stack.empty()) pop(h);
        push(h, kTalk);
      } else {
        while (h.top() != kTalk) pop(h);
      }
      return;
    case kShop:
    case kWatch:
      if (kind == kShop) h.shop_side = 0;
      // From [talk, shop, stash], opening the board gives [talk, board]; from [trader] it gives
      // [board]. Having found a talk, the second loop is sure to stop.
      if (talk == h.stack.end()) {
        while (!h.stack.empty()) pop(h);
      } else {
        while (h.top() != kTalk) pop(h);
      }
      push(h, kind);
      return;
    case kStash:
      h.stash_side = 0;
      push(h, kind);
      return;
    case kTrader:
      // The trader's panel shares `shop_side` with the shop, so it too has to start on "Buy".
      h.shop_side = 0;
      while (!h.stack.empty()) pop(h);
      push(h, kind);
      return;
    case kBarber:
      barber::open(h.barber_state, h.knight_looks);
      push(h, kind);
      return;
    default:  // kinds no panel draws: on top of the current panel
      push(h, kind);
      return;
  }
}

void back_to_talk(PanelState& h) {
  // The search for a talk also makes sure the loop below ends before the stack runs empty. A shop
  // opened without a talk beneath it closes altogether.
  if (h.talk_partner() && !h.choices.empty() && std::find(h.stack.begin(), h.stack.end(), kTalk) != h.stack.end()) {
    while (h.top() != kTalk) pop(h);
    h.refresh = true;
    return;
  }
  close_all(h);
}

// `board` is left alone on purpose of the rule in `panel_rules`: a board the player has closed
// does not open again while they stand at it.
void close_all(PanelState& h) {
  if (!h.stack.empty()) {
    h.closed = 1;
    h.stack.clear();
    h.saved.clear();
    reset_interaction(h.tree);
  }
  h.talking = 0;
  h.lines.clear();
  h.prompt.clear();
  h.choices.clear();
  h.status.clear();
  h.refresh = true;
}

std::string_view topic_question(std::uint8_t topic) {
  static constexpr std::array<std::string_view, 8> kQuestions = {
      "What do you do?", "What's the news?",       "Heard anything of note?", "Where's the inn?",
      "Where's the smith?", "Where can I buy things?", "Farewell",                "Any work?"};
  // Topic 1 reads entry 0 and topic 8 entry 7. The topic table in `talk_model` starts at topic 0,
  // so the same wording sits one place later there.
  return topic >= 1 && topic <= 8 ? kQuestions[topic - 1] : std::string_view();
}

void panels_from_events(PanelHost& h, std::span<const ov_sim::events::Event> events, std::uint32_t player,
                        const PanelNames& names) {
  for (const ov_sim::events::Event& event : events) {
    // A branch added below also needs its event kind in this list, or its events never reach it.
    // `continue` goes on to the next event, `break` only leaves the switch.
    switch (event.kind()) {  // the kinds the panels answer; the rest are passed over
      case 31: case 51: case 52: case 53: case 67: case 69: case 76: case 77: case 100: case 101: case 102:
      case sys::postings::PostingEvent::kKind: break;
      default: continue;
    }
    // The first branch whose type and player both match takes the event. One about another player
    // falls through to the last `else`, which skips `changed`.
    if (const auto* e = event.get<sys::combat::PlayerDied>(); e && e->player == player) {
      close_all(h);
    } else if (const auto* e = event.get<sys::items::StashRefused>(); e && e->player == player) {
      h.status = e->reason == sys::items::StashRefusal::NotAtInn ? "Your strongbox is kept at the inns"
                                                                 : "Your strongbox is full";
    } else if (const auto* e = event.get<sys::barber::BarberResult>(); e && e->player == player) {
      // only the panel's data changes
    } else if (const auto* e = event.get<sys::barber::LooksChanged>(); e && e->player == player) {
    } else if (const auto* e = event.get<sys::items::PackFull>(); e && e->player == player) {
      h.status = "Your bag is full";
    } else if (const auto* e = event.get<sys::items::ItemRefused>(); e && e->player == player) {
      h.status = ov_rules::spellbook::spellbook_text(
          {.kind = static_cast<std::uint8_t>(e->reason), .spell = e->spell, .number = e->number});
    } else if (const auto* e = event.get<sys::trader::TooPoorToBuy>(); e && e->player == player) {
      h.status = fmt::format("You need {} gold", e->price);
    } else if (const auto* e = event.get<sys::trader::TraderAway>(); e && e->player == player) {
      h.status = "Not open now";
    } else if (const auto* e = event.get<ov_sim::events::LawNotice>(); e && e->player == player && e->kind == 17) {
      h.status = "Stolen here: they won't touch it";
    } else if (const auto* e = event.get<sys::trade::TalkLine>(); e && e->player == player) {
      talk_event(h, *e, names);
    } else if (const auto* e = event.get<sys::life::InnNight>(); e && e->player == player) {
      close_all(h);
    } else if (const auto* e = event.get<sys::postings::PostingEvent>(); e && e->player == player) {
      posting_status(h, *e);
    } else {
      continue;
    }
    // Reached by the barber branches too, and for them this flag is the whole effect.
    h.changed = true;
  }
}

std::string display_name(const PanelNames& names, std::uint32_t person, bool through_door) {
  if (names.tables == nullptr || names.tables->realm == nullptr || person >= names.tables->realm->persons.size()) {
    return {};
  }
  // Stands in when no set of removed persons is given; static, so the reference stays valid and no
  // set is built per call.
  static const std::set<std::uint32_t> kNobody;
  return ov_sim::view::person_label(*names.tables, names.removed != nullptr ? *names.removed : kNobody, person,
                                    through_door);
}

bool near_trader(bool view, bool trader, bool riding, double dx, double dz) {
  // Compares squares, so no root is needed, and the limit itself counts as near: `dx` 3 and `dz` 0
  // give 9 <= 9.
  return view && trader && !riding && dx * dx + dz * dz <= kTraderReach * kTraderReach;
}

void panel_rules(PanelHost& h, const PanelSituation& s) {
  const auto top = h.top();
  if (!s.board) {
    if (top == kWatch) back_to_talk(h);
  } else if (h.board != *s.board) {
    // While one of these is on top, `h.board` is not updated either. The difference remains, so
    // the board opens in a later frame once trading is over, if the player still stands there.
    const bool trading = top == kShop || top == kStash || top == kBarber || top == kTrader;
    if (!trading) {
      // Storing the place makes the opening happen once: in the next frames the two compare equal.
      h.board = *s.board;
      h.status.clear();
      open(h, kWatch);
    }
  }
  // Read again because the board's rules may have changed the stack. The tests after the next line
  // call `top()` afresh for the same reason.
  const auto now = h.top();
  // The trader is not in this list, as its panel depends on `trader_near` instead.
  if (!s.in_trade && (now == kShop || now == kStash || now == kBarber)) back_to_talk(h);
  if (!s.partner_known && h.top() == kTalk && h.talking == 1) close_all(h);
  if (h.top() == kTrader && !s.trader_near) close_all(h);
  if (s.ticked) h.changed = true;
}

}  // namespace ov_app::ui::screens::panels
