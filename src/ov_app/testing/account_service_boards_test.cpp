// The stand-in's waves board: the runs a game host reports rank the knights, as the client's board reader
// reads the answer and the leaderboards page shows it; a knight of an account that left the boards is not on
// it, a run off the standard rules or joined late is not ranked, the board outlives the service's restart, and
// a run ended on the game host reaches it.
#include "ov_app/online/link.hpp"
#include "ov_app/online/servers.hpp"
#include "ov_app/online/state.hpp"
#include "ov_app/screens/boards/answer.hpp"
#include "ov_app/screens/boards/screen.hpp"
#include "ov_app/screens/front_end/waves.hpp"
#include "ov_host/account/account_service.hpp"
#include "ov_host/game/live_host.hpp"
#include "ov_host/serve/test_server.hpp"
#include "ov_net/codec/messages.hpp"
#include "ov_platform/clock.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_realm/decode.hpp"
#include "ov_realm/sample/realm_writer.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/foe_events.hpp"
#include "ov_sim/run.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/chunk_index.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ov_app::testing {
namespace {

using ov_host::account::AccountService;
using ov_host::game::LiveHost;
using ov_host::game::HostWorld;

using Json = nlohmann::json;
namespace boards = ui::screens::boards;
namespace codec = ov_net::codec;

struct RawAnswer {
  unsigned status = 0;
  std::string body;
};

// One request below the account service's base, as raw HTTP.
RawAnswer raw_send(const AccountService& service, const std::string& method, const std::string& path,
            const std::string& body = "", const std::string& token = "") {
  const std::string base = service.base();
  const std::string port = base.substr(base.rfind(':') + 1);
  std::string request = method + " /api/player" + path + " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n";
  if (!token.empty()) request += "Authorization: Bearer " + token + "\r\n";
  request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  const std::string text = ov_host::serve::send_raw(
      static_cast<std::uint16_t>(std::stoi(port.substr(0, port.find('/')))), request);
  RawAnswer answer;
  if (!text.starts_with("HTTP/1.1 ") || text.size() < 12) return answer;
  answer.status = static_cast<unsigned>(std::stoi(text.substr(9, 3)));
  const std::size_t end = text.find("\r\n\r\n");
  if (end != std::string::npos) answer.body = text.substr(end + 4);
  return answer;
}

struct BoardPlayer {
  std::string token;
  std::string account;
  std::vector<std::pair<std::string, std::string>> knights;  // id, name
};

class WavesBoard : public ::testing::Test {
 protected:
  ov_host::serve::TestCa ca;
  AccountService service{ca};

  // Signs up `email` and makes its knights, in order.
  BoardPlayer player(const std::string& email, const std::vector<std::string>& knights) {
    BoardPlayer p;
    const RawAnswer made = raw_send(service, "POST", "/signup", Json{{"email", email}, {"password", "correct horse battery"}}.dump());
    EXPECT_EQ(made.status, 201u);
    const Json body = Json::parse(made.body, nullptr, false);
    p.token = body.value("sessionToken", "");
    p.account = body.value("id", "");
    for (const std::string& name : knights) {
      const RawAnswer knight = raw_send(service, "POST", "/knights", Json{{"name", name}, {"looks", {{"code", "AQEAAgYKAAEHBwQFAQIHBQEWAA"}}}}.dump(), p.token);
      EXPECT_EQ(knight.status, 201u) << name;
      p.knights.emplace_back(Json::parse(knight.body).value("id", ""), name);
    }
    return p;
  }

  // The waves board as the client's reader reads the answer.
  boards::BoardAnswer board(const std::string& token = "", const std::string& knight = "") {
    return board_of(service, token, knight);
  }
  static boards::BoardAnswer board_of(const AccountService& from, const std::string& token = "",
                                      const std::string& knight = "") {
    std::string path = "/boards/waves?period=all";
    if (!knight.empty()) path += "&knight=" + knight;
    const RawAnswer answer = raw_send(from, "GET", path, "", token);
    EXPECT_EQ(answer.status, 200u) << answer.body;
    ov_platform::net::WebResponse response;
    response.status = static_cast<std::uint16_t>(answer.status);
    response.body.assign(answer.body.begin(), answer.body.end());
    const auto read = boards::read_board(response);
    EXPECT_TRUE(read.has_value()) << answer.body;
    return read.value_or(boards::BoardAnswer{});
  }

  static AccountService::FinishedRun run(const BoardPlayer& p, std::size_t knight, std::uint32_t wave,
                                         bool standard = true, bool from_first = true) {
    return {.account = p.account, .knight = p.knights.at(knight).second, .wave = wave, .party = 2,
            .standard_rules = standard, .from_first_wave = from_first};
  }
};

// Each row as "rank name value", and a mark on the asker's own.
std::vector<std::string> board_rows_of(const std::vector<boards::BoardRow>& rows) {
  std::vector<std::string> out;
  for (const boards::BoardRow& r : rows) out.push_back(std::to_string(r.rank) + " " + r.name + " " + std::to_string(static_cast<int>(r.value)));
  return out;
}

TEST_F(WavesBoard, ReportedRunsRankTheKnightsByTheHighestWaveClearedOnStandardRulesFromTheFirstWave) {
  const BoardPlayer ann = player("ann@example.org", {"Gawain", "Percival"});
  const BoardPlayer bea = player("bea@example.org", {"Tristan"});
  const BoardPlayer cyd = player("cyd@example.org", {"Galahad"});

  // Signed out, before any run: an empty board, and nobody's part.
  boards::BoardAnswer before = board();
  EXPECT_EQ(before.board, "waves");
  EXPECT_EQ(before.period, "all");
  EXPECT_TRUE(before.top.empty());
  EXPECT_FALSE(before.mine);

  service.record_run(run(bea, 0, 3));
  service.record_run(run(ann, 0, 3));         // as high as Tristan, told later but made first: ranked before him
  service.record_run(run(ann, 0, 2));         // a lower run keeps the best
  service.record_run(run(ann, 1, 9, false));  // custom rules: recorded, not ranked
  service.record_run(run(cyd, 0, 7, true, false));  // joined after the first wave: not ranked
  service.record_run(run(cyd, 0, 1));
  service.record_run({.account = ann.account, .knight = "Knight", .wave = 4, .party = 1, .standard_rules = true,
                      .from_first_wave = true});  // no knight of the account's: nothing
  EXPECT_EQ(service.recorded_runs(), 6u);

  const boards::BoardAnswer all = board();
  EXPECT_EQ(board_rows_of(all.top), (std::vector<std::string>{"1 Gawain 3", "2 Tristan 3", "3 Galahad 1"}));
  ASSERT_EQ(all.top.size(), 3u);
  EXPECT_EQ(all.top[0].knightId, ann.knights[0].first);
  EXPECT_EQ(all.top[0].looks, "AQEAAgYKAAEHBwQFAQIHBQEWAA");
  EXPECT_EQ(all.top[0].level, 0u);
  EXPECT_FALSE(all.mine) << "signed out";
  ASSERT_TRUE(all.computedAt);
  EXPECT_TRUE(account::parse_time(*all.computedAt));

  // Signed in: the best-ranked knight of the account, with the ranks around it; the knight asked for, ranked
  // or not.
  const boards::BoardAnswer mine = board(ann.token);
  ASSERT_TRUE(mine.mine);
  EXPECT_EQ(mine.mine->knightId, ann.knights[0].first);
  EXPECT_EQ(board_rows_of(mine.mine->rows), board_rows_of(all.top));
  const boards::BoardAnswer unranked = board(ann.token, ann.knights[1].first);
  ASSERT_TRUE(unranked.mine);
  EXPECT_EQ(unranked.mine->knightId, ann.knights[1].first);
  EXPECT_TRUE(unranked.mine->rows.empty());
  // Another account's knight is not the asker's to be about.
  EXPECT_EQ(board(ann.token, bea.knights[0].first).mine->knightId, ann.knights[0].first);

  // An account that leaves the boards takes its knights off them, and gets no part of its own.
  EXPECT_EQ(raw_send(service, "PUT", "/me/boards", R"({"optOut":true})", bea.token).status, 200u);
  EXPECT_EQ(board_rows_of(board().top), (std::vector<std::string>{"1 Gawain 3", "2 Galahad 1"}));
  EXPECT_FALSE(board(bea.token).mine);

  // The board outlives a restart of the service from its saved state.
  AccountService again(ca);
  ASSERT_TRUE(again.restore_state(service.saved_state()));
  EXPECT_EQ(board_rows_of(board_of(again).top), (std::vector<std::string>{"1 Gawain 3", "2 Galahad 1"}));
  EXPECT_EQ(raw_send(again, "PUT", "/me/boards", R"({"optOut":false})", bea.token).status, 200u);
  EXPECT_EQ(board_rows_of(board_of(again).top), (std::vector<std::string>{"1 Gawain 3", "2 Tristan 3", "3 Galahad 1"}));
}

// The leaderboards page, asking the stand-in as the game does, shows the signed-in player's knight at his rank
// with "You" on his row, after the knights ranked above him.
TEST_F(WavesBoard, TheLeaderboardsPageShowsThePlayersKnightAtHisRank) {
  const BoardPlayer ann = player("ann@example.org", {"Gawain"});
  const BoardPlayer bea = player("bea@example.org", {"Tristan", "Kay"});
  service.record_run(run(bea, 1, 4));
  service.record_run(run(ann, 0, 1));

  account::Account signed_in;
  signed_in.api = account::Api{service.base(), ann.token,
                               std::make_shared<ov_platform::net::WebClient>(
                                   ov_platform::net::WebClient::start(service.client_settings()))};
  signed_in.phase = account::AccountPhase::SignedIn;
  signed_in.account = account::AccountRecord{};
  signed_in.account->id = ann.account;
  signed_in.account->confirmed = true;
  signed_in.knights = std::vector<account::KnightRecord>(1);
  (*signed_in.knights)[0].id = ann.knights[0].first;
  (*signed_in.knights)[0].name = "Gawain";

  boards::BoardsScreen screen;
  screen.board = 1;
  ui::tree::UiTree tree;
  ov_platform::input::InputFrame input;
  const boards::PortraitSource portraits = [](const ov_rules::looks::Looks&) {
    return std::optional<std::array<float, 4>>(std::array<float, 4>{0, 0, 1, 1});
  };
  const auto frame = [&] {
    bool leave = false;
    boards::boards_screen(screen, tree, {input, 1.0f, 0.016f}, {1280, 720}, signed_in, portraits, leave,
                          ov_platform::now_ms());
  };
  frame();
  ASSERT_TRUE(screen.in_flight);
  ov_platform::testing::eventually([&] {
    frame();
    return !screen.in_flight;
  });
  frame();
  EXPECT_FALSE(screen.last_error) << screen.last_error->second;
  // Each row: its rank label, then its card's tag, name and value.
  std::vector<std::string> shown;
  std::string rank;
  for (const ui::tree::UiNode& n : tree.nodes) {
    if (n.kind == ui::tree::NodeKind::Label) rank = std::string(tree.text_of(n.as<ui::tree::LabelData>().text));
    if (n.kind != ui::tree::NodeKind::Entry) continue;
    const ui::tree::EntryRecord& e = tree.entries.at(n.as<ui::tree::EntryData>().entry);
    shown.push_back(rank + " " + std::string(tree.text_of(e.texts[0])) + "|" + std::string(tree.text_of(e.texts[1])) +
                    "|" + std::string(tree.text_of(e.texts[3])));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"1 |Kay|Wave 4", "2 You|Gawain|Wave 1"}));
}

// The sample Waves arena as the stand-in's game host plays it: its realm and every chunk.
HostWorld board_arena() {
  const auto decoded =
      ov_realm::decode::decode_realm(ov_realm::sample::encode_realm(ov_world::sample::sample_arena_realm()));
  EXPECT_TRUE(decoded);
  HostWorld world{.realm = std::make_shared<const ov_realm::Realm>(*decoded), .chunks = {}, .version = {}};
  for (std::int32_t i = ov_world::streaming::kArenaFirst; i <= ov_world::streaming::kArenaLast; ++i) {
    for (std::int32_t j = ov_world::streaming::kArenaFirst; j <= ov_world::streaming::kArenaLast; ++j) {
      const ov_world::ChunkCoord c{i, j};
      ov_world::chunk_data::ChunkRead read =
          ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(ov_world::sample::sample_chunk_file(
                                                    c, ov_world::sample::kProgramSampleWorld)),
                                                c);
      world.chunks.push_back(std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data)));
    }
  }
  return world;
}

// The whole way of a run to the board: the game asks the service for a Waves pass for its knight, opens the
// game on the host with a difficulty's own set-up, the party clears the first wave and falls, and the run's end
// reaches the service from the host, whose board then ranks the knight, as the client's reader reads it.
TEST_F(WavesBoard, AWavesRunEndedOnTheHostPutsTheKnightOnTheServicesBoard) {
  ov_platform::testing::ScopedJobWorkers pool(2);
  const BoardPlayer ann = player("ann@example.org", {"Gawain"});
  const RawAnswer pass = raw_send(service, "POST", "/pass",
                                  Json{{"knightId", ann.knights[0].first}, {"target", {{"kind", "waves"}}}}.dump(), ann.token);
  ASSERT_EQ(pass.status, 200u) << pass.body;

  LiveHost::Options options;
  options.waves = board_arena();
  options.take_pass = [this](std::string_view p) { return service.take_pass(p); };
  options.finished_run = [this](const AccountService::FinishedRun& run) { service.record_run(run); };
  options.stepped = true;
  // The party's blows fell the first wave's foes as they come; once it is cleared the party falls.
  bool cleared = false;
  bool over = false;
  options.after_step = [&](ov_sim::Simulation& sim, std::span<const ov_sim::events::Event> events) {
    for (const ov_sim::events::Event& e : events) cleared = cleared || e.get<ov_sim::systems::foes::waves::WaveCleared>() != nullptr;
    const auto* waves = sim.world.get_resource<ov_sim::WaveState>();
    for (const auto& [id, entity] : sim.world.resource<ov_sim::ids::Ids>().map) {
      const auto* kind = sim.world.get<ov_sim::components::Kind>(entity);
      if (kind == nullptr) continue;
      if (kind->code == ov_sim::components::kKindSkeleton && waves != nullptr && waves->in_wave && waves->wave == 1) {
        sim.world.get_mut<ov_sim::fighting::Foe>(entity)->state = ov_sim::fighting::kFoeKilled;
      }
      if (kind->code == ov_sim::components::kKindPlayer && cleared) {
        sim.world.get_mut<ov_sim::fighting::Combat>(entity)->state = ov_sim::fighting::kCombatFallen;
      }
    }
    over = sim.world.resource<ov_sim::run::Run>().outcome.has_value();
  };
  LiveHost host(ca.localhost(), options);

  online::game::LinkOpener open = online::game::platform_links([this] {
    ov_platform::net::TlsSettings tls;
    tls.extra_roots_pem = ca.root_pem();
    return tls;
  }());
  std::unique_ptr<online::GameLink> link = open(*online::game::stand_in_servers(host.ws_url(), std::nullopt, std::nullopt));
  bool opened = false;
  std::uint32_t id = 0;
  const auto take = [&] {
    while (std::optional<ov_platform::net::LinkEvent> event = link->poll()) {
      if (std::holds_alternative<ov_platform::net::LinkEvent::Opened>(event->value)) opened = true;
      const auto* message = std::get_if<ov_platform::net::LinkEvent::Message>(&event->value);
      if (message == nullptr) continue;
      const auto decoded = codec::decode_message(message->bytes, message->lane);
      if (!decoded) continue;
      if (const auto* welcome = std::get_if<codec::Box<codec::host::Welcome>>(&*decoded)) id = (*welcome)->member_id;
    }
  };
  ASSERT_TRUE(ov_platform::testing::eventually([&] {
    take();
    return opened;
  }));
  codec::WorldRules rules = online::game::world_rules(ui::screens::front_end::waves_defaults(1));
  rules.type = codec::GameType::Waves;
  rules.after_defeat = codec::AfterDefeat::End;
  codec::client::Hello hello;
  hello.pass = codec::Secret(Json::parse(pass.body).value("pass", ""));
  hello.world = codec::client::WorldSetup{.name = "Barrow", .byte = 1, .rules = rules};
  codec::Bytes bytes;
  codec::encode_message(hello, bytes);
  link->send(codec::lane_of(hello), bytes);
  ASSERT_TRUE(ov_platform::testing::eventually([&] {
    take();
    return id != 0;
  }));
  for (int t = 0; t < 900 && !over; ++t) {
    host.step();
    take();
  }
  ASSERT_TRUE(over) << "the run never ended";
  EXPECT_EQ(service.recorded_runs(), 1u);
  const boards::BoardAnswer answer = board(ann.token);
  EXPECT_EQ(board_rows_of(answer.top), (std::vector<std::string>{"1 Gawain 1"}));
  ASSERT_TRUE(answer.mine);
  EXPECT_EQ(answer.mine->knightId, ann.knights[0].first);
  EXPECT_EQ(board_rows_of(answer.mine->rows), (std::vector<std::string>{"1 Gawain 1"}));
}

}  // namespace
}  // namespace ov_app::testing
