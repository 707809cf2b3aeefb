// The import page (18): which of this device's knights and worlds to copy into the account, one creation
// request for each ticked one, and the account marked as offered whatever the player chooses.
#include "ov_app/account/pages_frame.hpp"
#include "ov_app/account/summary.hpp"
#include "ov_app/ui/kit.hpp"
#include "ov_app/ui/kit_form.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ov_app::account {
namespace {

namespace tree = ui::tree;
using Action = NavRequest::Action;

// Both limits serve twice: as the most rows the page lists and as the room an account has, so free
// places are counted from the same numbers.
constexpr std::size_t kImportKnights = 5;
constexpr std::size_t kImportWorlds = 3;

// The counts and places the page works from.
struct ImportView {
  std::size_t knights_listed = 0;       // min(K, 5)
  std::vector<std::size_t> worlds;      // indexes of the first three importable local worlds
  std::size_t importable_worlds = 0;    // W
  bool knights_full = false;
  std::size_t free_knights = 0;
  std::size_t free_worlds = 0;
  bool busy = false;
};

// Worked out afresh by both build_import and act_import, so row j stands for the same world in
// both as long as the local saves stay the same.
ImportView import_view(const PageCtx& c) {
  ImportView v;
  v.knights_listed = std::min(c.local.knights.size(), kImportKnights);
  // Importable worlds are all counted for the headline, but only the first three are kept, by
  // their index in the full local list. With worlds 1, 2, 4 and 5 importable, `worlds` becomes {1,
  // 2, 4} and `importable_worlds` 4.
  for (std::size_t i = 0; i < c.local.worlds.size(); ++i) {
    if (!c.local.worlds[i].importable) continue;
    ++v.importable_worlds;
    if (v.worlds.size() < kImportWorlds) v.worlds.push_back(i);
  }
  v.knights_full = c.a.knights && c.a.knights->size() > kImportKnights - 1;
  // The min keeps the unsigned subtraction from wrapping: 7 knights in the account give 5 - 5 = 0
  // free places. A list that is not set counts as empty, so all 5 places are free and
  // `knights_full` stays false.
  v.free_knights = c.a.knights ? kImportKnights - std::min(c.a.knights->size(), kImportKnights) : kImportKnights;
  v.free_worlds = c.a.worlds ? kImportWorlds - std::min(c.a.worlds->owned.size(), kImportWorlds) : kImportWorlds;
  v.busy = c.busy(RequestKind::BringKnight) || c.busy(RequestKind::BringWorld);
  return v;
}

std::string import_count(std::size_t n, std::string_view one, std::string_view many) {
  if (n == 0) return fmt::format("no {}", many);
  if (n == 1) return fmt::format("1 {}", one);
  return fmt::format("{} {}", n, many);
}

// One ticked kind with room is enough: with the knights full, a ticked world still makes the
// button ready. Only ticks of listed rows count, because go_to_import_page ticks every pick, even
// those without a row.
bool import_ready(const PageCtx& c, const ImportView& v) {
  if (v.busy) return false;
  bool knight = false, world = false;
  for (std::size_t i = 0; i < v.knights_listed; ++i) knight = knight || c.s.knight_picks[i];
  for (std::size_t j = 0; j < v.worlds.size(); ++j) world = world || c.s.world_picks[j];
  return (knight && !v.knights_full) || (world && v.free_worlds > 0);
}

// A tick whose enabled state the page decides (the kit's ticks are always enabled).
std::uint64_t import_tick(tree::Builder& b, PageCtx& c, std::string_view name, std::string_view label, bool ticked,
                   const std::optional<std::string_view>& hint, bool enabled) {
  const std::uint64_t key = ui::kit::tick_box(b, name, label, ticked, hint);
  // The node is changed after tick_box has pushed it, since setting b.flags to 0 beforehand does
  // not disable a tick.
  if (!enabled) {
    if (const auto index = c.tree.find(key)) c.tree.node(*index).flags = 0;
  }
  return key;
}

}  // namespace

std::optional<Slot> build_import(tree::Builder& b, PageCtx& c) {
  const ImportView v = import_view(c);
  para(b, c,
       fmt::format("Bring {} and {} from this device into your account?",
                   import_count(c.local.knights.size(), "knight", "knights"),
                   import_count(v.importable_worlds, "world", "worlds")),
       kBodyColour);
  para(b, c,
       "Knights come with their names and looks, worlds with their names and options. Their progress stays on this "
       "device.",
       kBodyColour);
  para(b, c, "Every game is played on the game server now: after this, only your account’s knights and worlds are "
       "shown.", kMutedColour, 13);
  if (!c.local.knights.empty()) {
    ui::kit::left_label(b, "Knights", 16, 1);
    if (v.knights_full) para(b, c, "Your account has as many knights as it can (5).", kMutedColour, 13);
    for (std::size_t i = 0; i < v.knights_listed; ++i) {
      // The ticks are all named "tick", so each row needs a key of its own, made from its index.
      // b.key is put back afterwards because the next row's key starts from it.
      const std::uint64_t column = tree::index_key(tree::named_key(b.key, "pick"), i);
      const std::uint64_t saved_key = b.key;
      b.key = column;
      const std::uint64_t key = import_tick(b, c, "tick", c.local.knights[i].name, c.s.knight_picks[i], std::nullopt,
                                     !v.busy && !v.knights_full);
      b.key = saved_key;
      c.hit(static_cast<Slot>(kSlotKnightTick + i), key);
    }
  }
  if (v.importable_worlds > 0) {
    ui::kit::left_label(b, "Worlds", 16, 1);
    if (v.free_worlds == 0) para(b, c, "Your account has as many worlds as it can (3).", kMutedColour, 13);
    for (std::size_t j = 0; j < v.worlds.size(); ++j) {
      // Picks and slots go by the row j, while `v.worlds[j]` leads back to the place in the local
      // list.
      const LocalWorld& w = c.local.worlds[v.worlds[j]];
      const std::string summary = options_summary(w.options);
      const std::uint64_t saved_key = b.key;
      b.key = tree::index_key(tree::named_key(b.key, "world"), j);
      const std::uint64_t key =
          import_tick(b, c, "tick", w.name, c.s.world_picks[j], std::string_view(summary), !v.busy && v.free_worlds > 0);
      b.key = saved_key;
      c.hit(static_cast<Slot>(kSlotWorldTick + j), key);
    }
  }
  status_line(b, c.s.status);
  primary(b, c, "Import", import_ready(c, v));
  footer(b, c, "Not now");
  return kSlotPrimary;
}

void act_import(PageCtx& c) {
  const ImportView v = import_view(c);
  // Ticks are read before the button, so one changed in the same frame counts in what is sent.
  for (std::size_t i = 0; i < c.s.knight_picks.size(); ++i) {
    if (const auto on = c.toggled(kSlotKnightTick + i)) c.s.knight_picks[i] = *on;
  }
  for (std::size_t j = 0; j < c.s.world_picks.size(); ++j) {
    if (const auto on = c.toggled(kSlotWorldTick + j)) c.s.world_picks[j] = *on;
  }
  if (c.clicked(kSlotPrimary) && !v.busy) {
    std::size_t created = 0;
    for (std::size_t i = 0; i < v.knights_listed; ++i) {
      // Ticked knights go in list order until the room is used up. With 3 knights in the account 2
      // places are free, so ticks on rows 0, 1 and 3 send rows 0 and 1.
      if (!c.s.knight_picks[i] || created >= v.free_knights) continue;
      const LocalKnight& k = c.local.knights[i];
      track(c.a, InFlightKind::ForKnight, RequestKind::BringKnight, create_knight(c.a.api, k.name, k.looks_code));
      ++created;
    }
    std::size_t made = 0;
    for (std::size_t j = 0; j < v.worlds.size(); ++j) {
      if (!c.s.world_picks[j] || made >= v.free_worlds) continue;
      const LocalWorld& w = c.local.worlds[v.worlds[j]];
      track(c.a, InFlightKind::ForWorld, RequestKind::BringWorld, request_create_world(c.a.api, w.name, w.options));
      // This has to follow track directly, while the last entry in flight is still this world's
      // request.
      c.a.in_flight.back().rules = w.options;
      ++made;
    }
    // A count above zero means a run is under way; the block at the end compares it with the
    // answers that have come in.
    c.s.import_expected = created + made;
    c.s.import_done = 0;
    c.s.status = StatusLine::note("Bringing them…");
  }
  // Every waiting answer counts, not only the newest: each one is one item brought or refused.
  std::vector<std::string> refusals;
  for (const RequestKind kind : {RequestKind::BringKnight, RequestKind::BringWorld}) {
    // The walk goes from the newest answer to the oldest. erase returns the place after the
    // removed answer, and the decrement at the top of the next round steps back over it, so
    // nothing is skipped.
    for (auto it = c.a.answers.end(); it != c.a.answers.begin();) {
      --it;
      if (it->kind != kind) continue;
      ++c.s.import_done;
      if (it->error) refusals.push_back(api_error_message(*it->error, kind, c.now).text);
      it = c.a.answers.erase(it);
    }
  }
  if (!refusals.empty()) {
    std::string joined;
    for (const std::string& r : refusals) joined += (joined.empty() ? "" : " ") + r;
    c.s.status = StatusLine::error(std::move(joined));
  }
  // Asked again because `v.busy` was read before this frame's requests were tracked.
  const bool sending = c.busy(RequestKind::BringKnight) || c.busy(RequestKind::BringWorld);
  // With 2 knights and 1 world sent, the run ends at the third answer, brought or refused. Zeroing
  // the counts keeps this block from running again next frame.
  if (c.s.import_expected > 0 && !sending && c.s.import_done >= c.s.import_expected) {
    c.s.import_expected = 0;
    c.s.import_done = 0;
    mark_offered(c.a);
    // After a refusal the player stays on the page to read it, though the offer is already marked
    // as made.
    if (c.s.status.kind != StatusLine::Kind::Error) {
      c.s.status = {};
      c.go(Action::Replace, kPlayPage);
    }
  }
  // Leaving does not wait for requests in flight. Counts left over from such a run are zeroed by
  // go_to_import_page before the page is next opened from there.
  if (c.clicked(kSlotLeave)) {
    mark_offered(c.a);
    c.go(Action::Replace, kPlayPage);
  }
}

}  // namespace ov_app::account
