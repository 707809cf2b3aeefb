// The account screens' frame work, each beside its floor in the same run:
// - one frame of the leaderboards page showing 112 entries (16 of them with portraits) should stay within 1.5×
//   of a tree of 112 plain card rows built with the same builders and taking the same input step
//   (`BM_PlainRowsFloor`): the board's bookkeeping (cache, entries, texts, portrait window) costs little;
// - one frame of the play screen should stay within 1.5× of its panel's tree alone with the same input step
//   (`BM_PlayPanelFloor`).
#include "ov_app/account/play.hpp"
#include "ov_app/ui/kit.hpp"
#include "ov_app/screens/boards/screen.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

namespace tree = ov_app::ui::tree;
namespace boards = ov_app::ui::screens::boards;
namespace account = ov_app::account;

// Stored with the cached answer and also passed to each frame as the time, so the two never differ
// however long the benchmark runs.
constexpr double kBenchNow = 1'772'668'800'000.0;
constexpr std::array<float, 2> kSize{1280, 720};

// The top list gives 100 rows (ranks 1 to 100) and the viewer's own stretch 11 more (ranks 140 to
// 150). That makes 111 rows, so the 112 entries that BM_BoardsPage checks for include one that
// display_entries adds to them.
boards::BoardsScreen board_of_112() {
  boards::BoardsScreen screen;
  boards::BoardAnswer answer;
  answer.board = "level";
  for (std::uint32_t i = 0; i < 100; ++i) {
    boards::BoardRow r;
    r.rank = i + 1;
    r.knightId = "knight-" + std::to_string(i);
    r.name = "Sir Knight " + std::to_string(i);
    // Odd rows carry a title and even rows an empty one, so the frame meets both cases.
    r.title = i % 2 ? "of the Marsh" : "";
    // Level and value fall as the rank number rises: i = 0 gives level 100 and value 100,000, i =
    // 99 gives level 1 and value 1,000.
    r.level = 100 - i;
    r.value = 1000.0 * (100 - i);
    answer.top.push_back(r);
  }
  // Has to be set before the loop below, which adds its rows through it.
  answer.mine = boards::BoardMine{"knight-me", {}};
  for (std::uint32_t i = 0; i < 11; ++i) {
    boards::BoardRow r;
    r.rank = 140 + i;
    // The sixth row, rank 145, bears the viewer's own id, with five rows on either side. The other
    // ids start with "knight-x", so none repeats an id from the top list.
    r.knightId = i == 5 ? "knight-me" : "knight-x" + std::to_string(i);
    r.name = "Dame " + std::to_string(i);
    answer.mine->rows.push_back(r);
  }
  screen.cache.push_back({"level::", kBenchNow, answer});
  return screen;
}

// Built on the first call and deliberately never deleted, so the reference stays valid until the
// process ends. It answers any looks with the same rectangle, which keeps the making of portraits
// out of the timing.
const boards::PortraitSource& portraits() {
  static const auto& source = *new boards::PortraitSource(
      [](const ov_rules::looks::Looks&) { return std::optional<std::array<float, 4>>(std::array<float, 4>{0, 0, 1, 1}); });
  return source;
}

void BM_BoardsPage(benchmark::State& state) {
  boards::BoardsScreen screen = board_of_112();
  account::Account acc;
  acc.phase = account::AccountPhase::SignedOut;
  tree::UiTree t;
  const ov_platform::input::InputFrame quiet{};
  bool leave = false;
  // One frame runs untimed, so the first build of the tree and of the screen's kept state is not
  // measured.
  boards::boards_screen(screen, t, {quiet, 1.0f, 0.016f}, kSize, acc, portraits(), leave, kBenchNow);
  if (boards::display_entries(screen.cache[0].answer).size() != 112) state.SkipWithError("not 112 entries");
  for (auto _ : state) {
    boards::boards_screen(screen, t, {quiet, 1.0f, 0.016f}, kSize, acc, portraits(), leave, kBenchNow);
    benchmark::DoNotOptimize(t.nodes.data());
  }
}
BENCHMARK(BM_BoardsPage)->Unit(benchmark::kMicrosecond);

void BM_PlainRowsFloor(benchmark::State& state) {
  tree::UiTree t;
  const ov_platform::input::InputFrame quiet{};
  std::vector<std::string> names;
  // The names are made before timing starts; the rank labels are still formatted within each
  // frame.
  for (int i = 0; i < 112; ++i) names.push_back("Sir Knight " + std::to_string(i));
  for (auto _ : state) {
    tree::Builder b = t.begin(kSize, {});
    const std::uint64_t list_key = tree::named_key(b.key, "list");
    const std::uint32_t list = b.push(list_key, tree::NodeKind::Scroll, tree::UiStyle{});
    b.fill();
    const auto saved = b.enter(list, list_key);
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The index is mixed into the key first, since all the rows share the name "row" and would
      // otherwise get the same key.
      const std::uint64_t row_key = tree::named_key(tree::index_key(b.key, i), "row");
      tree::UiStyle row;
      row.direction = tree::Direction::Row;
      const std::uint32_t index = b.push(row_key, tree::NodeKind::Box, row);
      const auto in_row = b.enter(index, row_key);
      ov_app::ui::kit::label_end(b, std::to_string(i + 1), 16, 1);
      // Rows 0 to 15 get a picture and the other 96 pass none, but each still adds a 40 by 40
      // image.
      b.image(i < 16 ? std::optional<std::array<float, 4>>(std::array<float, 4>{0, 0, 1, 1}) : std::nullopt, 40, 40);
      tree::EntrySpec spec;
      spec.texts = {"", names[i], "Knight", "Level 1,000", ""};
      b.entry(spec);
      b.leave(in_row, index);
    }
    // What enter returned is handed back in reverse order: each row is left inside the loop, the
    // list only after its last row.
    b.leave(saved, list);
    ov_app::ui::handle_input(t, {quiet, 1.0f, 0.016f});
    benchmark::DoNotOptimize(t.nodes.data());
  }
}
BENCHMARK(BM_PlainRowsFloor)->Unit(benchmark::kMicrosecond);

account::Account play_account() {
  account::Account acc;
  acc.phase = account::AccountPhase::SignedIn;
  acc.account = account::AccountRecord{};
  acc.knights = std::vector<account::KnightRecord>(3);
  for (std::size_t i = 0; i < 3; ++i) {
    (*acc.knights)[i].id = "knight-" + std::to_string(i);
    (*acc.knights)[i].name = "Sir " + std::to_string(i);
  }
  acc.worlds = account::WorldLists{};
  for (int i = 0; i < 3; ++i) {
    account::WorldRecord w;
    w.id = "world-" + std::to_string(i);
    w.name = "World " + std::to_string(i);
    w.role = "owner";
    acc.worlds->owned.push_back(w);
  }
  return acc;
}

void BM_PlayScreen(benchmark::State& state) {
  account::Account acc = play_account();
  account::PlayScreen screen;
  account::GameChoice choice;
  account::MembersPage members;
  account::JoinLookup lookup;
  const account::PortraitLookup portraits;
  tree::UiTree t;
  const ov_platform::input::InputFrame quiet{};
  for (auto _ : state) {
    // The request and the command start fresh each frame, while the screen, choice, members and
    // lookup carry over from one frame to the next.
    account::NavRequest nav;
    account::PlayCommand command{};
    account::play_screen(command, screen, t, {{quiet, 1.0f, 0.016f}, kSize, kBenchNow}, acc, portraits, choice,
                         members, lookup, nav);
    benchmark::DoNotOptimize(t.nodes.data());
  }
}
BENCHMARK(BM_PlayScreen)->Unit(benchmark::kMicrosecond);

void BM_PlayPanelFloor(benchmark::State& state) {
  account::Account acc = play_account();
  account::PlayScreen screen;
  const account::PortraitLookup portraits;
  const std::optional<account::ContinueTarget> target;
  tree::UiTree t;
  const ov_platform::input::InputFrame quiet{};
  for (auto _ : state) {
    tree::Builder b = t.begin(kSize, {});
    // Points into the account's own list of knights, so that list must not be resized while this
    // input is in use.
    const account::PlayPanelInput in{"Play", kSize, target, true, screen, portraits, &(*acc.knights)[0], 3, true, 400};
    benchmark::DoNotOptimize(account::play_panel(b, in, acc));
    ov_app::ui::handle_input(t, {quiet, 1.0f, 0.016f});
    benchmark::DoNotOptimize(t.nodes.data());
  }
}
BENCHMARK(BM_PlayPanelFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
