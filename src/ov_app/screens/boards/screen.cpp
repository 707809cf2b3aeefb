/*
 * Draws the leaderboards screen anew each frame and fetches what it shows. A key is made from the
 * board, the chosen knight and the account; under that key a finished request is stored in a small
 * cache, a new one is sent if no fresh answer exists, and the answer becomes a list of entries.
 * The tree is built from these, and after handle_input the events change the board or the knight
 * for the next frame. Cache, request, error and node keys live in BoardsScreen between frames, so
 * the order of the steps in boards_screen matters.
 */
#include "ov_app/screens/boards/screen.hpp"

#include "ov_app/account/helpers.hpp"
#include "ov_app/account/requests.hpp"
#include "ov_app/ui/kit.hpp"
#include "ov_app/ui/back_footer.hpp"
#include "ov_base/log.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ov_app::ui::screens::boards {
namespace {

constexpr std::uint32_t kBoardBody = 0xffc0dce8u;
constexpr std::uint32_t kBoardMuted = 0xff88a8b8u;
constexpr std::uint32_t kBoardGood = 0xffa0c8b8u;
constexpr std::uint32_t kBoardError = 0xff50a0f0u;
constexpr std::uint32_t kBoardAccent = 0xff60c0f0u;

// The true or false is ties_by_experience, which also picks the detail line of a row and the
// wording for an unranked knight. The order must match the tab labels and the index in s.board.
constexpr BoardKind kBoards[2] = {
    {"level", "Level", "The knights by level, as they stand now.", true, "Level"},
    {"waves", "Waves", "The highest wave cleared, at any party size, on standard rules, there from the first wave.",
     false, "Wave"},
};

// The board as it shows, in one line: each entry's rank, "You" on the player's own, the knight's name and the
// value line, "⋯" for a gap; the empty board's sentence when nobody is on it.
std::string board_words(const BoardKind& board, const std::vector<DisplayEntry>& entries) {
  if (entries.empty()) return "No one is on this board yet.";
  std::string out;
  for (const DisplayEntry& e : entries) {
    if (!out.empty()) out += " | ";
    if (!e.row) {
      out += "⋯";
      continue;
    }
    out += fmt::format("{} {}{} {} {}", e.row->rank, e.about ? "You " : "", e.row->name, board.value_word,
                       with_commas(e.row->value));
  }
  return out;
}

std::string_view tie_sentence(const BoardKind& board) {
  return board.ties_by_experience ? "Ties go to the knight with more experience, then to the one made first."
                                  : "Ties go to the knight made first.";
}

// Codes other than these two, bad_answer among them, get the general sentence.
std::string error_message(std::string_view code) {
  if (code == "unreachable") {
    return "Ombrevel’s accounts can’t be reached right now. Check your connection and try again in a moment.";
  }
  if (code == "rate_limited") return "That was a lot of looking. Try again in a minute.";
  return "The leaderboards can’t be shown just now.";
}

// The pointer goes into s.cache and holds only until the cache changes. An entry aged exactly
// kFreshMs is no longer fresh, though it stays stored until it is replaced or pushed out.
const BoardEntry* fresh_entry(const BoardsScreen& s, const std::string& key, double now) {
  for (const BoardEntry& e : s.cache) {
    if (e.key == key && now - e.stored_ms < kFreshMs) return &e;
  }
  return nullptr;
}

// Does nothing until the pending request has a result. A failure is kept with its key in
// last_error, which shows the message and holds back further sending; a success goes into the
// cache.
void take_finished(BoardsScreen& s, double now) {
  if (!s.in_flight) return;
  std::optional<account::WebResult> result = s.in_flight->pending.take();
  if (!result) return;
  const std::string key = std::move(s.in_flight->key);
  s.in_flight.reset();
  const account::Decoded<ov_platform::net::WebResponse> response = account::take_response(std::move(*result));
  std::expected<BoardAnswer, account::ApiError> answer = std::unexpected(account::ApiError{});
  if (response) {
    answer = read_board(*response);
  } else {
    answer = std::unexpected(response.error());
  }
  if (!answer) {
    s.last_error = std::make_pair(key, error_message(answer.error().error));
    return;
  }
  // An older answer for this key goes first, so refreshing it does not push out another one.
  // Entries are appended, so the front is the one stored longest ago.
  std::erase_if(s.cache, [&](const BoardEntry& e) { return e.key == key; });
  if (s.cache.size() >= kCacheSize) s.cache.erase(s.cache.begin());
  s.cache.push_back({key, now, std::move(*answer)});
}

// A failed key is not tried again on every frame: it stays blocked until enter_boards clears the
// error or a failure under another key replaces it. A request in flight for another key is
// replaced, and its answer is then not taken up.
void send_if_needed(BoardsScreen& s, const std::string& key, const account::Account& account, double now) {
  if (s.last_error && s.last_error->first == key) return;
  if (s.in_flight && s.in_flight->key == key) return;
  // While the account is still being checked, the knight and account parts of the key are not
  // settled, so nothing is sent.
  if (fresh_entry(s, key, now) || account.phase == account::AccountPhase::Checking) return;
  std::string path = fmt::format("/boards/{}?period={}", account::encode_component(board_kind(s.board).id),
                                 account::encode_component("all"));
  if (account.phase == account::AccountPhase::SignedIn && s.knight) {
    path += "&knight=" + account::encode_component(*s.knight);
  }
  const account::Api& api = account.api;
  s.in_flight = BoardRequest{
      key, account::send(api, account::make_request(api, ov_platform::net::WebMethod::Get, path, std::nullopt))};
}

struct KnightChoice {
  std::string id, name;
};

tree::UiStyle box(tree::Direction direction, float pad, float gap, std::uint8_t panel, tree::Align cross) {
  tree::UiStyle style;
  style.pad_left = style.pad_top = style.pad_right = style.pad_bottom = pad;
  style.spacing = gap;
  style.direction = direction;
  style.panel = panel;
  style.cross = cross;
  return style;
}

void centred_label(tree::Builder& b, std::string_view text, float size, std::uint8_t tone) {
  const tree::TextRange range = b.tree->append_text(text);
  b.push(tree::tag_key(b.key, "label"), tree::NodeKind::Label, tree::LabelData{tone, 1, range, size});
}

}  // namespace

// Index 0 gives the first board and any other value the second, so the array is never overrun.
const BoardKind& board_kind(std::uint64_t index) { return kBoards[index == 0 ? 0 : 1]; }

// For example "waves:k1:a7", or "waves::" with neither knight nor account. The account id keeps an
// answer fetched for one account from being shown under another.
std::string request_key(const BoardsScreen& s, const account::Account& account) {
  const bool signed_in = account.phase == account::AccountPhase::SignedIn;
  return fmt::format("{}:{}:{}", board_kind(s.board).id, signed_in && s.knight ? *s.knight : std::string(),
                     account.account ? account.account->id : std::string());
}

// Takes the whole top list, then the player's rows ranked below it. With top ranks 1 to 10 and own
// rows 10, 11, 12, row 10 is skipped and 11 follows directly; with 41, 42, 43 one gap entry comes
// first, since 41 is more than 10 + 1.
std::vector<DisplayEntry> display_entries(const BoardAnswer& answer) {
  const bool has_mine = answer.mine && !answer.mine->rows.empty();
  const auto about = [&](const BoardRow& row) { return has_mine && row.knightId == answer.mine->knightId; };
  std::vector<DisplayEntry> out;
  for (const BoardRow& row : answer.top) out.push_back({row, about(row)});
  if (!has_mine) return out;
  const std::uint32_t last = answer.top.empty() ? 0 : answer.top.back().rank;
  bool first = true;
  for (const BoardRow& row : answer.mine->rows) {
    if (row.rank <= last) continue;
    if (first && row.rank > last + 1) out.push_back({std::nullopt, false});
    first = false;
    out.push_back({row, about(row)});
  }
  return out;
}

// 1234567 becomes "1,234,567": a comma goes before a digit when the number of digits left is a
// multiple of 3. Negative values count as 0.
std::string with_commas(double value) {
  const double rounded = std::round(std::max(value, 0.0));
  std::uint64_t n = 0;
  // The limit is 2 to the power 64. Converting that or more to the integer is undefined, so such
  // values give the largest one; the negated test catches NaN too.
  if (!(rounded < 18446744073709551616.0)) {
    n = std::numeric_limits<std::uint64_t>::max();
  } else {
    n = static_cast<std::uint64_t>(rounded);
  }
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// 90 seconds are 1.5 minutes and give "2 minutes ago"; from 90 minutes on it is "a while ago". A
// time ahead of now_ms counts as just now, and a missing or unreadable one gives the plain
// sentence.
std::string worked_out(const std::optional<std::string>& computed_at, double now_ms) {
  const std::optional<double> time = computed_at ? account::parse_time(*computed_at) : std::nullopt;
  if (!time) return "Worked out every 5 minutes.";
  const double minutes = std::max(std::round((now_ms - *time) / 60'000), 0.0);
  std::string phrase;
  if (minutes == 0) {
    phrase = "just now";
  } else if (minutes == 1) {
    phrase = "a minute ago";
  } else if (minutes < 90) {
    phrase = fmt::format("{} minutes ago", static_cast<int>(minutes));
  } else {
    phrase = "a while ago";
  }
  return fmt::format("Worked out {}, every 5 minutes.", phrase);
}

// Returns nothing when the asking knight has a row in mine. Otherwise the first reason that
// applies wins, so a player who has left the boards and is also unconfirmed is told only about
// leaving. With no such reason, the sentence says that there is no rank yet.
std::optional<std::string> not_ranked_message(const BoardAnswer& answer, const BoardKind& board,
                                              const account::Account& account,
                                              const std::optional<std::string>& chosen_name) {
  if (answer.mine && std::any_of(answer.mine->rows.begin(), answer.mine->rows.end(),
                                 [&](const BoardRow& r) { return r.knightId == answer.mine->knightId; })) {
    return std::nullopt;
  }
  if (account.phase == account::AccountPhase::SignedOut) return "Sign in to see where your knight stands.";
  if (account.phase == account::AccountPhase::SignedIn && account.account) {
    const account::AccountRecord& r = *account.account;
    if (r.boardsOptOut) {
      return "You have left the leaderboards, so your knights aren’t shown. You can come back on the Account page.";
    }
    if (!r.confirmed) {
      return "Confirm your email address to appear on the leaderboards. Your results are kept, and count once you "
             "confirm.";
    }
    if (r.ban) return "Your account is banned, so its knights aren’t shown.";
  }
  const std::string who = chosen_name ? *chosen_name : std::string("Your knights");
  const std::string_view verb = chosen_name ? "isn’t" : "aren’t";
  if (board.ties_by_experience) return fmt::format("{} {} ranked yet: a knight shows here from level 1.", who, verb);
  return fmt::format("{} {} ranked yet: no result on this board. New results show within 5 minutes.", who, verb);
}

// Starts two entries above the scroll position and counts four more than fit the height, which
// covers partly visible rows and small scrolls. Near the top the start is held at 0, and the count
// never exceeds kMaxPortraits.
std::pair<std::size_t, std::size_t> portrait_window(float offset, float height) {
  const auto first = static_cast<std::int64_t>(std::floor(offset / kEntryHeight)) - 2;
  const auto count = static_cast<std::int64_t>(std::floor(height / kEntryHeight)) + 4;
  return {static_cast<std::size_t>(std::max<std::int64_t>(first, 0)),
          static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, kMaxPortraits))};
}

// Clearing the error lets send_if_needed try the failed key again; the cache and the chosen knight
// are kept.
void enter_boards(BoardsScreen& screen) {
  screen.board = screen.board == 0 ? 0 : 1;
  screen.last_error.reset();
}

void boards_screen(BoardsScreen& s, tree::UiTree& t, const UiInput& input, std::array<float, 2> size,
                   const account::Account& account, const PortraitSource& portraits, bool& leave, double now_ms) {
  const double now = std::max(now_ms, 0.0);
  s.board = s.board == 0 ? 0 : 1;
  const BoardKind& board = board_kind(s.board);
  const bool signed_in = account.phase == account::AccountPhase::SignedIn;

  // The account's knights; a chosen knight that is not among them is dropped.
  std::vector<KnightChoice> knights;
  if (signed_in && account.knights) {
    for (const account::KnightRecord& k : *account.knights) knights.push_back({k.id, k.name});
  }
  const auto chosen = std::find_if(knights.begin(), knights.end(),
                                   [&](const KnightChoice& k) { return s.knight && k.id == *s.knight; });
  // Must come before the key is made and before chosen is dereferenced: after this, a set s.knight
  // means that chosen points at a real element.
  if (!signed_in || chosen == knights.end()) s.knight.reset();
  const std::optional<std::string> chosen_name =
      s.knight ? std::optional<std::string>(chosen->name) : std::nullopt;

  const std::string key = request_key(s, account);
  // Taken up before sending, so an answer that has just arrived is found fresh and is not asked
  // for again.
  take_finished(s, now);
  send_if_needed(s, key, account, now);
  const BoardEntry* fresh = fresh_entry(s, key, now);
  const std::optional<BoardAnswer> answer = fresh ? std::optional<BoardAnswer>(fresh->answer) : std::nullopt;
  const bool error_applies = s.last_error && s.last_error->first == key;

  std::vector<DisplayEntry> entries = answer ? display_entries(*answer) : std::vector<DisplayEntry>{};
  std::optional<std::size_t> of_interest;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].row && entries[i].about) {
      of_interest = i;
      break;
    }
  }
  // Scroll position and list height come from the last frame's tree, so they are read before begin
  // starts a new one. Until a list exists, the screen height is used.
  float offset = 0, list_height = size[1];
  if (s.list_key) {
    if (const tree::ScrollState* state = t.scroll_state(*s.list_key)) offset = state->offset;
    if (const auto index = t.find(*s.list_key)) list_height = t.node(*index).rect[3];
  }
  const auto [first, count] = portrait_window(offset, list_height);

  const float w = size[0], h = size[1];
  const float m = h <= 480 ? 8.0f : std::clamp(h * 0.08f, 16.0f, 80.0f);
  const float p = w <= 520 || h <= 480 ? 12.0f : 24.0f;
  // The width for wrapped text: on an 800 by 600 screen, 768 - 2 * 24 - 12 = 708.
  const float tw = std::min(w - 32, 960.0f) - 2 * p - 12;

  tree::UiStyle root = box(tree::Direction::Column, 0, 0, 3, tree::Align::Center);
  root.pad_top = m;
  tree::Builder b = t.begin(size, root);
  const std::uint64_t column_key = tree::named_key(b.key, "boards");
  const std::uint32_t column = b.push(column_key, tree::NodeKind::Box,
                                      box(tree::Direction::Column, p, 8, 1, tree::Align::Stretch));
  // Each leave takes what its enter returned, so the pairs close in reverse order: rows, list,
  // column.
  const auto outer = b.enter(column, column_key);
  if (h > 480) b.push(tree::tag_key(b.key, "heading"), tree::NodeKind::Heading, tree::HeadingData{34, t.append_text("Leaderboards")});
  std::optional<std::uint64_t> knights_key;
  std::uint64_t tabs_key = 0;
  {
    const std::uint64_t row_key = tree::named_key(b.key, "boards");
    const std::uint32_t row = b.push(row_key, tree::NodeKind::Box, box(tree::Direction::Row, 0, 8, 6, tree::Align::Center));
    const auto saved = b.enter(row, row_key);
    tabs_key = b.tabs("tabs", {"Level", "Waves"}, s.board, 0);
    b.push(tree::tag_key(b.key, "space"), tree::NodeKind::Space, tree::SpaceData{});
    // The space takes the free width, which moves the stepper to the right end. These calls act on
    // the node just pushed, so they must follow it directly.
    b.fill();
    b.last_node().height = tree::SizeRule::fixed(0);
    if (knights.size() >= 2) {
      kit::left_label(b, "Show", 14, 2);
      knights_key = b.stepper("knights", chosen_name ? *chosen_name : std::string("Best ranked"), 140);
    }
    b.leave(saved, row);
  }
  b.para(board.description, 14, kBoardMuted, tw);
  if (error_applies) {
    b.para(s.last_error->second, 14, kBoardError, tw);
  } else if (!answer) {
    kit::left_label(b, "Loading…", 14, 2);
  }
  const std::uint64_t list_key = tree::named_key(b.key, "list");
  {
    const std::uint32_t list = b.push(list_key, tree::NodeKind::Scroll,
                                      box(tree::Direction::Column, 0, 4, 0, tree::Align::Stretch));
    b.fill();
    b.last_node().width = tree::SizeRule::fill();
    const auto saved = b.enter(list, list_key);
    if (answer && answer->top.empty()) centred_label(b, "No one is on this board yet.", 16, 2);
    for (std::size_t i = 0; i < entries.size() && i < kMaxEntries; ++i) {
      const DisplayEntry& e = entries[i];
      if (!e.row) {
        centred_label(b, "⋯", 16, 2);
        continue;
      }
      const BoardRow& r = *e.row;
      const std::uint64_t row_key = tree::named_key(tree::index_key(b.key, i), "row");
      const std::uint32_t row = b.push(row_key, tree::NodeKind::Box, box(tree::Direction::Row, 0, 8, 0, tree::Align::Center));
      b.last_node().width = tree::SizeRule::fill();
      const auto in_row = b.enter(row, row_key);
      kit::label_end(b, std::to_string(r.rank), 16, 1);
      b.last_node().width = tree::SizeRule::fixed(40);
      std::optional<std::array<float, 4>> uv;
      // Only entries near the visible part ask for a portrait; the others get an image without one
      // at the same size, so the rows keep their layout.
      if (portraits && i >= first && i < first + count) {
        std::optional<ov_rules::looks::Looks> looks =
            r.looks ? ov_rules::looks::parse_looks_code(*r.looks) : std::nullopt;
        // A missing code and one that cannot be parsed are treated alike: the looks are derived
        // from the knight id.
        uv = portraits(looks ? *looks : ov_rules::looks::looks_from_text(r.knightId));
      }
      b.image(uv, 40, 40);
      // The level board leaves the level out here, as the value already shows it: a title alone
      // there, "Captain · level 12" on the waves board.
      const std::string detail =
          board.ties_by_experience
              ? (r.title.empty() ? std::string("Knight") : r.title)
              : (r.title.empty() ? fmt::format("level {}", r.level) : fmt::format("{} · level {}", r.title, r.level));
      const std::string value = fmt::format("{} {}", board.value_word, with_commas(r.value));
      // Covers all the account's knights, so another own knight is coloured too, while "You" marks
      // only the one the answer is about.
      const bool mine = std::any_of(knights.begin(), knights.end(), [&](const KnightChoice& k) { return k.id == r.knightId; });
      tree::EntrySpec spec;
      spec.texts = {e.about ? "You" : "", r.name, detail, value, ""};
      spec.tag_colour = kBoardAccent;
      spec.title_colour = e.about ? kBoardAccent : mine ? kBoardGood : kBoardBody;
      spec.value_colour = kBoardAccent;
      spec.note_colour = kBoardMuted;
      b.entry(spec);
      b.leave(in_row, row);
    }
    b.leave(saved, list);
  }
  if (answer) {
    if (const auto message = not_ranked_message(*answer, board, account, chosen_name)) {
      b.para(*message, 14, kBoardAccent, tw);
    }
  }
  if (h > 480) {
    const std::string tie = answer ? fmt::format("{} {}", tie_sentence(board), worked_out(answer->computedAt, now))
                                   : std::string(tie_sentence(board));
    b.para(tie, 13, kBoardMuted, tw);
  }
  const std::uint64_t back_key = back_footer(b, "Back");
  b.leave(outer, column);
  t.node(column).width = tree::SizeRule::fixed(std::min(w - 32, 960.0f));
  t.node(column).height = tree::SizeRule::fixed(h - m - (h <= 480 ? 8.0f : 16.0f));

  handle_input(t, input);
  s.tabs_key = tabs_key;
  s.knights_key = knights_key;
  s.list_key = list_key;
  s.back_key = back_key;

  // Runs once when the shown key changes: a refreshed answer for the same key neither logs again
  // nor moves the list under the reader.
  if (answer && key != s.shown_key) {
    s.shown_key = key;
    ov_base::log(ov_base::LogLevel::Info, kLogTarget, "leaderboard: {}: {}", board.id, board_words(board, entries));
    if (of_interest) {
      const auto index = t.find(list_key);
      const float view = index ? t.node(*index).rect[3] : 0;
      // Brings the entry near the middle of the view; the offset is then held between 0 and the
      // end of the content.
      const float target = std::max(static_cast<float>(*of_interest) * kEntryHeight - view / 2 + 27, 0.0f);
      tree::ScrollState* state = t.scroll_state(list_key);
      if (!state) {
        t.scrolls.push_back({});
        state = &t.scrolls.back();
        state->key = list_key;
      }
      state->offset = std::min(target, std::max(state->content - state->viewport, 0.0f));
    }
  }
  for (const tree::UiEvent& e : t.events) {
    if (e.kind == tree::EventKind::ChoiceChanged && e.key == tabs_key) s.board = e.index == 0 ? 0 : 1;
  }
  if (knights_key) {
    for (const tree::UiEvent& e : t.events) {
      if (e.kind != tree::EventKind::ChoiceChanged || e.key != *knights_key) continue;
      const std::int64_t step = e.index == 0 ? -1 : e.index == 2 ? 1 : 0;
      if (step == 0) continue;
      // Position 0 is "Best ranked" and the knights follow from 1. With two knights n is 3, and a
      // step left from 0 gives (-1 % 3 + 3) % 3 = 2, the second knight; % keeps the sign in C++,
      // hence the added n.
      const auto n = static_cast<std::int64_t>(knights.size()) + 1;
      std::int64_t current = 0;
      if (s.knight) {
        for (std::size_t i = 0; i < knights.size(); ++i) {
          if (knights[i].id == *s.knight) current = static_cast<std::int64_t>(i) + 1;
        }
      }
      const std::int64_t next = ((current + step) % n + n) % n;
      if (next == 0) {
        s.knight.reset();
      } else {
        s.knight = knights[static_cast<std::size_t>(next - 1)].id;
      }
    }
  }
  for (const tree::UiEvent& e : t.events) {
    if (e.kind == tree::EventKind::Activated && e.key == back_key) leave = true;
  }
}

}  // namespace ov_app::ui::screens::boards
