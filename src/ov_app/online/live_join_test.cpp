// Players host and join games on the local stand-in's game host, as scripts/play's players do: a pass from the
// account service opens a game, a second player joins it by its code, each drives a knight the other sees
// move, the chat goes round, a leaver leaves the roster, a member buys at a keeper's shop in the hosted town, the
// joiner's swing wounds a wolf of the host's world on both players' screens, and a code no game has or a pass
// the service never gave is refused.
#include "ov_app/account/knights.hpp"
#include "ov_app/account/play.hpp"
#include "ov_app/account/requests.hpp"
#include "ov_app/game/flow/commands.hpp"
#include "ov_app/game/flow/flow.hpp"
#include "ov_app/game/flow/probe.hpp"
#include "ov_app/game/game_state.hpp"
#include "ov_app/game/hud_step.hpp"
#include "ov_app/game/online_frame.hpp"
#include "ov_app/hud/feed.hpp"
#include "ov_app/hud/rows.hpp"
#include "ov_app/online/inputs.hpp"
#include "ov_app/play/feed.hpp"
#include "ov_app/play/saves.hpp"
#include "ov_app/present/figures/bubbles.hpp"
#include "ov_app/present/figures/presenter.hpp"
#include "ov_app/sample/sample_people.hpp"
#include "ov_app/screens/panels.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/testing/sample_town_host.hpp"
#include "ov_host/account/account_service.hpp"
#include "ov_host/game/live_host.hpp"
#include "ov_net/code.hpp"
#include "ov_net/codec/messages.hpp"
#include "ov_net/frame.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_realm/decode.hpp"
#include "ov_realm/sample/realm_writer.hpp"
#include "ov_realm/sample/sample_realm.hpp"
#include "ov_rules/items.hpp"
#include "ov_rules/looks.hpp"
#include "ov_rules/options.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/chunks.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/records/entity_view.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/item_commands.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_sim/systems/barber.hpp"
#include "ov_sim/view/client_view.hpp"
#include "ov_sim/view/death.hpp"
#include "ov_sim/view/people_views.hpp"
#include "ov_sim/view/use_target_shown.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <fmt/format.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ov_app::online::game {
namespace {

namespace codec = ov_net::codec;
using ov_host::account::AccountService;
using ov_host::game::LiveHost;
using ov_host::serve::TestCa;

const TestCa& stand_in_ca() {
  static const TestCa made;
  return made;
}

// The account service and the game host as local_service runs them: the host takes the service's passes and
// lists its games on the service's games API. Its exploration games are played on a plain ground, or on a realm.
struct StandIn {
  AccountService service{stand_in_ca()};
  LiveHost host;

  explicit StandIn(std::optional<ov_host::game::HostWorld> exploration = std::nullopt,
                   std::function<void(ov_sim::Simulation&, std::span<const ov_sim::events::Event>)> after_step = nullptr)
      : host(stand_in_ca().localhost(),
             {.exploration = std::move(exploration), .waves = {},
              .take_pass = [this](std::string_view pass) { return service.take_pass(pass); },
              .listed = [this](const std::string& code, const std::string& listing) { service.add_game(code, listing); },
              .unlisted = [this](const std::string& code) { service.remove_game(code); },
              .after_step = std::move(after_step)}) {}

  // Waits for an answer of the service.
  static std::optional<account::WebResult> answer(account::Pending<account::WebResult> pending) {
    return ov_platform::testing::wait_for(pending);
  }

  // A world of the signed-in account, made with `options` as the new-world form makes it.
  static std::optional<account::WorldRecord> create_world(const account::Api& api, std::string_view name,
                                                          const ov_sim::WorldOptions& options) {
    std::optional<account::WebResult> result = answer(account::request_create_world(api, name, options));
    if (!result) return std::nullopt;
    auto response = account::take_response(std::move(*result));
    if (!response) return std::nullopt;
    auto world = account::decode_world(*response);
    if (!world) return std::nullopt;
    return std::move(*world);
  }

  // A knight of the signed-in account made with `looks_code`, as the creator makes one; none when refused.
  static std::optional<account::KnightRecord> create_knight(const account::Api& api, std::string_view name,
                                                            std::string_view looks_code) {
    std::optional<account::WebResult> result = answer(account::create_knight(api, name, looks_code));
    if (!result) return std::nullopt;
    auto response = account::take_response(std::move(*result));
    if (!response) return std::nullopt;
    auto knight = account::decode_knight(*response);
    if (!knight) return std::nullopt;
    return std::move(*knight);
  }

  account::Api sign_up(const std::string& email) {
    account::Api api{service.base(), std::nullopt,
                     std::make_shared<ov_platform::net::WebClient>(
                         ov_platform::net::WebClient::start(service.client_settings()))};
    std::optional<account::WebResult> result = answer(account::sign_up(api, email, "a long password", "en"));
    if (!result) return api;
    auto response = account::take_response(std::move(*result));
    if (!response) return api;
    if (auto signed_in = account::decode_signed_in(*response)) api.token = signed_in->token;
    return api;
  }
};

// How a player's link reaches the host: WebTransport first (falling back as in the game), or the WebSocket alone.
enum class Route : std::uint8_t { WebTransport, WebSocket };

// A player's game: until the Welcome a local stand-in, then the replica of the host's options around the knight
// the Welcome gave, as the play feed builds it.
struct Player {
  std::unique_ptr<GameState> game = std::make_unique<GameState>();

  Player(StandIn& stand_in, const std::string& email, Route over = Route::WebSocket) {
    ov_ecs::World& world = game->play_world;
    ov_sim::Simulation local = ov_sim::new_simulation({.seed = 11, .options = {}});
    ov_sim::ground::insert_ground(local.world, ov_sim::PlainWorld{});
    world.insert_resource(play::sim_host::host_around(std::move(local), 0));
    world.insert_resource(party::Party{});
    world.insert_resource(bubbles::Bubbles{});
    world.insert_resource(play::feed::FeedState(
        ov_platform::assets::Assets::start(std::filesystem::temp_directory_path().string())));
    OnlineSlot& slot = game->online;
    slot.api = stand_in.sign_up(email);
    slot.servers = stand_in_servers(stand_in.host.ws_url(), stand_in.service.games_base(),
                                    over == Route::WebTransport ? std::optional(stand_in.host.wt_url()) : std::nullopt);
    slot.open_link = platform_links([] {
      ov_platform::net::TlsSettings tls;
      tls.extra_roots_pem = stand_in_ca().root_pem();
      return tls;
    }());
  }
  ~Player() {
    game.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  play::sim_host::SimHost& sim() { return game->play_world.resource_mut<play::sim_host::SimHost>(); }
  party::Party& party() { return game->play_world.resource_mut<party::Party>(); }
  OnlineState* online() { return game->online.state.get(); }

  // The replica, built once the Welcome asked the feed for a new game: on a plain ground, or as the play feed
  // builds it over the hosted world's realm, every chunk of it loaded.
  void feed() {
    auto& feed = game->play_world.resource_mut<play::feed::FeedState>();
    if (feed.built || feed.member_id == 0) return;
    if (world) {
      play::sim_host::SimHost host = play::feed::feed_online_game(world->realm, feed.options, feed.member_id);
      for (const auto& chunk : world->chunks) ov_sim::add_chunk(host.sim.world, chunk);
      sim() = std::move(host);
    } else {
      ov_sim::Simulation replica =
          ov_sim::net::replica::build_schedule({.seed = 11, .options = feed.options}, feed.member_id);
      ov_sim::ground::insert_ground(replica.world, ov_sim::PlainWorld{});
      play::sim_host::SimHost host = play::sim_host::host_around(std::move(replica), feed.member_id);
      host.catch_up.emplace();
      sim() = std::move(host);
    }
    feed.built = true;
    feed.new_game = false;
  }
  // The hosted world the replica is fed with; none: a plain ground.
  std::optional<ov_host::game::HostWorld> world;

  // One frame of 1/30 s, with the input the knight is driven by.
  void frame(const ov_sim::resources::PlayerInput& input) {
    join_game(*game, 1.0 / 30.0);
    feed();
    if (online()) send_input(online()->session, input);
  }

  // Where the knight `id` is shown: the displayed views the figures are drawn from, not only the replica.
  std::optional<std::array<double, 3>> seen(std::uint32_t id) {
    for (const ov_sim::view::EntityView& v : sim().views) {
      if (v.id == id) return v.pos;
    }
    return std::nullopt;
  }
  std::uint32_t own_id() { return online() && online()->welcome ? online()->welcome->player : 0; }
  // The link's transport: 0 WebTransport, 1 WebSocket, 2 not open yet.
  int link_kind() { return online() && online()->session.link ? online()->session.link->kind() : 2; }
};

// Runs both players' frames, paced to the wall clock (the host ticks on it), until `done`; false when it never
// comes. A frame takes as long as the machine needs, so the wait is for the condition, not a count of frames.
bool run_players(std::initializer_list<Player*> players, const std::function<bool()>& done,
                 const std::function<ov_sim::resources::PlayerInput(Player&)>& drive = nullptr) {
  const auto start = std::chrono::steady_clock::now();
  int frames = 0;
  return ov_platform::testing::eventually([&] {
    for (Player* p : players) p->frame(drive ? drive(*p) : ov_sim::resources::PlayerInput{});
    if (done()) return true;
    frames += 1;
    std::this_thread::sleep_until(start + std::chrono::duration<double>(frames / 30.0));
    return false;
  });
}

// Joins `p` to a world of `options` made on his account, and puts his game in play over its replica once the
// Welcome came; false when it never did (his notice says why).
bool join_new_world_in_play(StandIn& stand_in, Player& p, const ov_sim::WorldOptions& options) {
  const std::optional<account::WorldRecord> made = stand_in.create_world(p.game->online.api, "Town", options);
  if (!made) return false;
  start_join(*p.game, "knight-a", target::World{.id = made->id, .name = made->name});
  if (!run_players({&p}, [&] { return p.own_id() != 0 && p.sim().catch_up.has_value(); })) return false;
  p.game->play.mode = play::AppMode::Play;
  p.game->loading.flags.loading_shown = false;
  p.game->input.grabbed = true;
  return true;
}

std::optional<std::string> end_of(Player& p) {
  run_players({&p}, [&] { return p.online() == nullptr; });
  if (p.online()) return "still running";
  return p.game->online.notice;
}

// Aude plays over WebTransport, Bertrand over the WebSocket, in one game.
TEST(LiveHost, APlayerHostsAWorldAnotherJoinsItByItsCodeAndEachSeesTheOtherMove) {
  StandIn stand_in;
  Player aude(stand_in, "aude@example.test", Route::WebTransport);
  Player bertrand(stand_in, "bertrand@example.test", Route::WebSocket);

  start_join(*aude.game, "knight-a", target::World{.id = "w1", .name = "Home"});
  ASSERT_TRUE(run_players({&aude}, [&] { return aude.own_id() != 0 && aude.seen(aude.own_id()); }))
      << aude.game->online.notice.value_or("no welcome");
  const std::string code = aude.online()->welcome->game;
  EXPECT_EQ(aude.link_kind(), 0) << "Aude's link fell back to the WebSocket";
  EXPECT_TRUE(ov_net::code::is_valid(code)) << code;
  EXPECT_EQ(aude.game->online.panel.code, code);
  EXPECT_EQ(aude.game->online.panel.is_host, 1);
  // The code to give the others is the pause panel's to show; joining puts no line of it in the HUD's feed.
  const auto& lines = aude.game->play.hud.feed.lines;
  EXPECT_FALSE(std::ranges::any_of(lines, [&](const auto& line) { return line.text.find(code) != std::string::npos; }));
  EXPECT_FALSE(std::ranges::any_of(lines, [&](const auto& line) {
    return line.text.find(ov_net::code::display(code)) != std::string::npos;
  }));
  EXPECT_EQ(stand_in.host.games(), 1U);
  // The game is listed where the join screens look a code up.
  const auto listing = [&]() -> unsigned {
    auto web = ov_platform::net::WebClient::start(stand_in.service.client_settings());
    auto pending = web.send(ov_platform::net::WebRequest{.method = ov_platform::net::WebMethod::Get,
                                                          .url = stand_in.service.games_base() + "/sessions/" + code,
                                                          .headers = {}, .body = {}});
    const std::optional<ov_platform::net::WebResult> result = ov_platform::testing::wait_for(pending);
    return result && result->has_value() ? (*result)->status : 0U;
  };
  EXPECT_EQ(listing(), 200U);

  start_join(*bertrand.game, "knight-b", target::Code{code});
  ASSERT_TRUE(run_players({&aude, &bertrand}, [&] {
    return bertrand.own_id() != 0 && aude.party().members.size() == 2 && bertrand.party().members.size() == 2 &&
           bertrand.seen(aude.own_id()) && aude.seen(bertrand.own_id());
  })) << bertrand.game->online.notice.value_or("not joined");
  EXPECT_EQ(bertrand.online()->welcome->game, code);
  EXPECT_EQ(bertrand.link_kind(), 1);
  EXPECT_NE(bertrand.own_id(), aude.own_id());
  EXPECT_EQ(bertrand.game->online.panel.is_host, 0);
  EXPECT_EQ(bertrand.party().members[0].name, "Knight");
  EXPECT_TRUE(bertrand.party().members[0].is_host);

  // Aude walks forward: her inputs reach the host, and Bertrand sees her knight go.
  const std::array<double, 3> before = *bertrand.seen(aude.own_id());
  const auto walk = [&](Player& p) {
    ov_sim::resources::PlayerInput input;
    if (&p == &aude) input.move_y = 1.0;
    return input;
  };
  EXPECT_TRUE(run_players({&aude, &bertrand}, [&] {
    const auto now = bertrand.seen(aude.own_id());
    return now && std::hypot((*now)[0] - before[0], (*now)[2] - before[2]) > 1.0;
  }, walk)) << "Aude's knight did not move on Bertrand's screen";
  const auto bertrand_at = bertrand.seen(bertrand.own_id());
  ASSERT_TRUE(bertrand_at);

  // Aude presses attack on one frame: the press travels in her record, the host's knight draws or swings,
  // and Bertrand sees her combat state leave where it was.
  const auto combat = [&]() -> std::optional<std::pair<std::uint8_t, std::uint8_t>> {
    for (const ov_sim::view::EntityView& v : bertrand.sim().views) {
      if (v.id == aude.own_id()) return std::pair(v.state, v.combat_b17);
    }
    return std::nullopt;
  };
  const auto stood = combat();
  ASSERT_TRUE(stood);
  bool pressed = false;
  EXPECT_TRUE(run_players({&aude, &bertrand}, [&] { return combat() && *combat() != *stood; }, [&](Player& p) {
    ov_sim::resources::PlayerInput input;
    if (&p == &aude && !pressed) input.attack_pressed = pressed = true;
    return input;
  })) << "Aude's attack did not show on Bertrand's screen";

  // A chat line goes to everyone in the game.
  session::Session& s = bertrand.online()->session;
  s.out.clear();
  codec::encode_message(codec::client::Say{"Well met."}, s.out);
  s.link->send(ov_net::frame::Lane::Reliable, s.out);
  EXPECT_TRUE(run_players({&aude, &bertrand}, [&] { return !aude.game->online.chat.lines.empty(); }))
      << "no chat line";
  if (!aude.game->online.chat.lines.empty()) {
    EXPECT_EQ(aude.game->online.chat.lines[0].text, "Knight  Well met.");
  }

  // Bertrand leaves: his seat goes at once.
  leave_online(*bertrand.game);
  EXPECT_TRUE(run_players({&aude}, [&] { return aude.party().members.size() == 1; })) << "Bertrand is still in the roster";
  leave_online(*aude.game);
  // The host drops the game once it has read both links closing, which a loaded machine may take seconds for.
  EXPECT_TRUE(run_players({}, [&] { return stand_in.host.games() == 0; })) << "the game outlived its last member";
}

// A world made on the service with its rules, then hosted online: the host plays it by those rules (the
// Welcome carries them whole), and the player's own knight holds in hand what a local game of the same
// options starts it with, in the shown views the first-person view draws from and in the replica the HUD
// reads. A host that played every world by rules left at zero put a spell page in every knight's hand.
TEST(LiveHost, AHostedWorldIsPlayedByItsRulesAndTheKnightHoldsWhatALocalGameGivesIt) {
  auto realm = std::make_shared<const ov_realm::Realm>(ov_realm::sample::sample_realm());
  const ov_sim::WorldOptions base = play::saves::base_world_options();
  struct Case {
    const char* what;
    ov_sim::WorldOptions options;
    std::uint8_t hand;  // the local game's
  };
  ov_sim::WorldOptions no_sword = play::saves::preset_world_options(ov_sim::Preset::Hard);
  no_sword.sword = false;
  no_sword.horses = false;
  no_sword.dayLength = ov_rules::options::DayLength::Long;
  no_sword.kicks = ov_sim::Kicks::Vote;
  ov_sim::WorldOptions magic_only = base;
  magic_only.sword = magic_only.bow = false;
  magic_only.chat = false;
  magic_only.manaRegen = 150;
  const std::array<Case, 3> cases{{{"the new world's options", base, ov_sim::fighting::kWeaponSword},
                                   {"no sword, hard", no_sword, ov_sim::fighting::kWeaponBow},
                                   {"magic only", magic_only, ov_sim::fighting::kWeaponFirstPage}}};
  StandIn stand_in(ov_host::game::HostWorld{.realm = realm, .chunks = {}, .version = {}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    play::sim_host::SimHost local = play::feed::feed_local_game(realm, c.options);
    const auto* local_combat = ov_sim::find_entity(local.sim.world, local.player)->get<ov_sim::fighting::Combat>();
    ASSERT_NE(local_combat, nullptr);
    ASSERT_EQ(local_combat->weapon, c.hand);

    Player aude(stand_in, fmt::format("aude{}@example.test", &c - cases.data()));
    const std::optional<account::WorldRecord> world = stand_in.create_world(aude.game->online.api, "Home", c.options);
    ASSERT_TRUE(world);
    start_join(*aude.game, "knight-a", target::World{.id = world->id, .name = world->name});
    const auto own_view = [&]() -> const ov_sim::view::EntityView* {
      for (const ov_sim::view::EntityView& v : aude.sim().views) {
        if (v.id == aude.own_id()) return &v;
      }
      return nullptr;
    };
    ASSERT_TRUE(run_players({&aude}, [&] { return aude.own_id() != 0 && own_view() != nullptr; }))
        << aude.game->online.notice.value_or("no welcome");
    EXPECT_EQ(world_options(aude.online()->welcome->options), c.options);
    EXPECT_EQ(own_view()->combat_b15, c.hand);
    EXPECT_EQ(figures::held_code(own_view()->combat_b15), figures::held_code(c.hand));
    const auto* combat = ov_sim::find_entity(aude.sim().sim.world, aude.own_id())->get<ov_sim::fighting::Combat>();
    ASSERT_NE(combat, nullptr);
    EXPECT_EQ(combat->weapon, c.hand);
    leave_online(*aude.game);
  }
}

// A player in a hosted world of the sample town sees the host's townsfolk round its knight: the snapshots
// carry them, and the replica's people views show them where the figures draw them.
TEST(LiveHost, APlayerInAHostedTownSeesItsTownsfolk) {
  // The sample town's world, with no version text, as this file's other stand-ins have it.
  ov_host::game::HostWorld town = ov_app::testing::sample_town_host_world();
  town.version = {};
  const std::size_t persons = town.realm->persons.size();
  StandIn stand_in(std::move(town));
  Player aude(stand_in, "aude@example.test");
  const std::optional<account::WorldRecord> world =
      stand_in.create_world(aude.game->online.api, "Town", play::saves::base_world_options());
  ASSERT_TRUE(world);
  start_join(*aude.game, "knight-a", target::World{.id = world->id, .name = world->name});
  ASSERT_TRUE(run_players({&aude}, [&] { return aude.own_id() != 0 && aude.sim().current.people.size() >= 10; }))
      << aude.game->online.notice.value_or("no welcome") << ", " << aude.sim().current.people.size() << " persons";
  const std::optional<std::array<double, 3>> knight = aude.seen(aude.own_id());
  ASSERT_TRUE(knight);
  for (const ov_sim::view::PersonView& p : aude.sim().current.people) {
    EXPECT_LT(p.realm_index, persons);
    EXPECT_LE(std::hypot(p.x - (*knight)[0], p.z - (*knight)[2]), ov_sim::view::kPeopleSendReach + 5.0) << p.realm_index;
  }
  leave_online(*aude.game);
}

// Each member of a hosted game plays the knight it chose, looking as the account keeps him: the host dresses
// every member's knight from the knight its pass names, the first member's (who opened the game) and a
// joiner's alike, and each member's replica shows its own knight and the other's so. A knight whose code does
// not read looks as the game shows him anywhere: as his id draws him.
TEST(LiveHost, EachMemberOfAHostedGamePlaysTheKnightItChoseInTheLooksTheAccountKeeps) {
  StandIn stand_in;
  struct Case {
    const char* email;
    const char* name;
    const char* code;
  };
  const std::array<Case, 3> cases{{{"aude@example.test", "Aude", "AQEAAgYKAAEHBwQFAQIHBQEWAA"},
                                   {"bertrand@example.test", "Bertrand", "AQIAAgYBAAEHBg0AAQIHBQEWAA"},
                                   {"cyd@example.test", "Cyd", "not a code"}}};
  std::vector<std::unique_ptr<Player>> players;
  std::vector<ov_rules::looks::Looks> made;  // each knight's looks as the account's client shows them
  std::string code;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    players.push_back(std::make_unique<Player>(stand_in, c.email));
    Player& p = *players.back();
    const std::optional<account::KnightRecord> knight = StandIn::create_knight(p.game->online.api, c.name, c.code);
    ASSERT_TRUE(knight);
    made.push_back(account::knight_looks(*knight));
    if (code.empty()) {
      start_join(*p.game, knight->id, target::World{.id = "w1", .name = "Home"});
      ASSERT_TRUE(run_players({&p}, [&] { return p.own_id() != 0; })) << p.game->online.notice.value_or("no welcome");
      code = p.online()->welcome->game;
    } else {
      start_join(*p.game, knight->id, target::Code{code});
    }
  }
  ASSERT_NE(made[0], made[1]);
  std::vector<Player*> all;
  for (const auto& p : players) all.push_back(p.get());
  const auto looks = [](Player& p, std::uint32_t id) { return ov_sim::looks_of(p.sim().sim.world, id); };
  const auto dressed = [&] {
    return std::ranges::all_of(all, [&](Player* p) {
      for (std::size_t k = 0; k < all.size(); ++k) {
        if (all[k]->own_id() == 0 || looks(*p, all[k]->own_id()) != made[k]) return false;
      }
      return true;
    });
  };
  const auto run_all = [&](const std::function<bool()>& done) {
    const auto start = std::chrono::steady_clock::now();
    int frames = 0;
    return ov_platform::testing::eventually([&] {
      for (Player* p : all) p->frame({});
      if (done()) return true;
      frames += 1;
      std::this_thread::sleep_until(start + std::chrono::duration<double>(frames / 30.0));
      return false;
    });
  };
  EXPECT_TRUE(run_all(dressed));
  for (std::size_t k = 0; k < all.size(); ++k) {
    SCOPED_TRACE(cases[k].name);
    const std::optional<ov_rules::looks::Looks> own = looks(*all[k], all[k]->own_id());
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(*own, made[k]);
    if (k < 2) {
      EXPECT_EQ(ov_rules::looks::looks_code_str(ov_rules::looks::looks_code(*own)), std::string_view(cases[k].code));
    }
  }
  for (Player* p : all) leave_online(*p->game);
}

// The hosted town's world for a member at a keeper's shop: its time of day and the length of its days.
struct ShopWorld {
  const char* name;
  ov_sim::TimeOfDay time;
  ov_rules::options::DayLength length;
};

class LiveHostShop : public ::testing::TestWithParam<ShopWorld> {};

INSTANTIATE_TEST_SUITE_P(
    Worlds, LiveHostShop,
    ::testing::Values(ShopWorld{"Day", ov_sim::TimeOfDay::Day, ov_rules::options::DayLength::Normal},
                      ShopWorld{"ShortDaysMovingOn", ov_sim::TimeOfDay::Cycle, ov_rules::options::DayLength::Short}),
    [](const ::testing::TestParamInfo<ShopWorld>& info) { return std::string(info.param.name); });

// A member plays the hosted town as a game on one machine plays its own: facing a keeper his HUD offers to talk
// to him, his use key opens the talk under the keeper's name, the talk's trade reply opens the keeper's shop
// with its goods and prices, and a ware's digit buys it: the host takes its price from his purse and packs the
// ware, and his own record brings both back. The host stands the member's knight before a keeper at work with
// 25 gold (the test's hand on the host's world); the member's own game runs its play flow with keys. In a world
// of the day and in one whose short days move on while he trades.
TEST_P(LiveHostShop, AMemberTalksToAKeeperInTheHostedTownAndBuysAtHisShop) {
  namespace panels = ui::screens::panels;
  using ov_platform::input::keys::Key;
  ov_platform::testing::ScopedJobWorkers workers(2);
  ov_host::game::HostWorld town = ov_app::testing::sample_town_host_world();
  town.version = {};
  constexpr std::uint32_t kPurse = 25;
  // The host's hand, under its lock: the morning at the first tick, then the member's knight kept 1.2 m before
  // the first keeper the host has in play out of doors, facing him, his purse filled once.
  struct Stand {
    std::mutex mutex;
    std::uint32_t knight = 0;  // guarded by mutex, as the rest
    bool morning = false;
    bool paid = false;
    std::optional<std::uint32_t> keeper;
    double yaw = 0.0;
    std::uint32_t gold = 0;  // the host's knight's at the last tick
  } stand;
  const auto place = [&](ov_sim::Simulation& sim, std::span<const ov_sim::events::Event>) {
    std::lock_guard lock(stand.mutex);
    if (!stand.morning) {
      stand.morning = true;
      sim.world.resource_mut<ov_sim::SimClock>().day_phase = 0.15;
    }
    const auto* trade = sim.world.get_resource<ov_sim::systems::trade::sites::TradeData>();
    auto knight = ov_sim::find_entity_mut(sim.world, stand.knight);
    if (stand.knight == 0 || trade == nullptr || !trade->tables || !knight) return;
    if (auto* gear = knight->get_mut<ov_sim::fighting::Gear>()) {
      if (!stand.paid) gear->gold = kPurse;
      stand.paid = true;
      stand.gold = gear->gold;
    }
    const auto& persons = sim.world.resource<ov_sim::systems::people::People>().persons;
    const ov_sim::systems::people::Person* keeper = nullptr;
    for (const auto& site : trade->tables->sites) {
      for (const auto& p : persons) {
        if (p.realm_index == site.keeper && p.gone == 0 && p.held == 0 && p.at_spot == 0 && p.indoors == 0 &&
            (!stand.keeper || *stand.keeper == p.realm_index)) {
          keeper = &p;
        }
      }
      if (keeper != nullptr) break;
    }
    if (keeper == nullptr) return;
    stand.keeper = keeper->realm_index;
    auto* body = knight->get_mut<ov_sim::components::Body>();
    body->x = keeper->x + 1.2;
    body->z = keeper->z;
    if (keeper->ground_y) body->y = *keeper->ground_y;
    // A heading h faces (−sin h, −cos h).
    body->heading = std::atan2(body->x - keeper->x, body->z - keeper->z);
    body->vx = body->vz = 0.0;
    stand.yaw = body->heading;
  };
  StandIn stand_in(town, place);
  Player aude(stand_in, "aude@example.test");
  aude.world = town;
  ov_sim::WorldOptions options = play::saves::base_world_options();
  options.timeOfDay = GetParam().time;
  options.dayLength = GetParam().length;
  ASSERT_TRUE(join_new_world_in_play(stand_in, aude, options)) << aude.game->online.notice.value_or("no welcome");
  {
    std::lock_guard lock(stand.mutex);
    stand.knight = aude.own_id();
  }
  // From here the member's game runs its play flow over the replica, looking where the host turned him.
  GameState& game = *aude.game;
  const auto frame = [&](std::vector<Key> down) {
    join_game(game, 1.0 / 30.0);
    ASSERT_NE(game.online.state, nullptr) << game.online.notice.value_or("");
    {
      std::lock_guard lock(stand.mutex);
      game.play.look_yaw = stand.yaw;
    }
    game.input.keys_pressed.clear();
    for (const Key k : down) game.input.keys_pressed.push_back(ov_platform::input::keys::code(k));
    game.input.keys_held = game.input.keys_pressed;
    play::flow::run(game, 1.0 / 30.0, &game.input, 1280.0f, 720.0f);
  };
  const auto keeper = [&] {
    std::lock_guard lock(stand.mutex);
    return stand.keeper;
  };
  ov_sim::view::ShownUseCache cache;
  ov_sim::systems::items::UseTarget target;
  const auto prompt = [&]() -> std::optional<play::hud::ActionPrompt> {
    ov_sim::view::shown_use_target(target, aude.sim().sim.world, aude.own_id(), aude.sim().current.people, cache);
    return ov_app::game::action_prompt(target, aude.sim().sim.world, aude.own_id());
  };
  const auto run_until = [&](const std::function<bool()>& done, std::vector<Key> down = {}) {
    const auto start = std::chrono::steady_clock::now();
    int frames = 0;
    return ov_platform::testing::eventually(
        [&] {
          frame(frames == 0 ? down : std::vector<Key>{});
          if (done()) return true;
          frames += 1;
          std::this_thread::sleep_until(start + std::chrono::duration<double>(frames / 30.0));
          return false;
        },
        std::chrono::seconds(120));
  };

  // The replica holds the realm's trade: the keeper the host stood the knight before is someone to talk to.
  ASSERT_TRUE(run_until([&] {
    const std::optional<play::hud::ActionPrompt> shown = prompt();
    return keeper() && shown && shown->kind == play::hud::ActionPrompt::Kind::TalkTo;
  })) << "no prompt to talk; the keeper "
      << (keeper() ? std::to_string(*keeper()) : "not in play");
  const ov_realm::Realm& realm = *town.realm;
  const std::uint32_t who = *keeper();
  EXPECT_EQ(prompt()->name, realm.text(realm.persons[who].name));
  EXPECT_EQ(target.kind, ov_sim::systems::items::UseKind::Keeper);
  EXPECT_EQ(target.id, who);

  // The use key: the host opens the talk, and the member's panel shows it under the keeper's name.
  const panels::PanelState& shown = game.play.hud.panels;
  ASSERT_TRUE(run_until([&] { return shown.top() == panels::kTalk && shown.talking == 1; }, {Key::KeyE}))
      << "no talk opened";
  EXPECT_EQ(shown.partner, who);
  EXPECT_TRUE(shown.title.starts_with(realm.text(realm.persons[who].name))) << shown.title;
  // The talk holds while the host's talk goes on, as a talk face to face does.
  for (int i = 0; i < 10; ++i) frame({});
  ASSERT_EQ(shown.top(), panels::kTalk) << "the talk closed by itself";

  // The talk's trade reply: the host opens the keeper's shop, and the member's panel shows his goods.
  std::optional<std::size_t> trade;
  for (std::size_t i = 0; i < shown.model.rows.size(); ++i) {
    const panels::PanelCommand& c = shown.model.rows[i].command;
    if (c.kind == panels::CommandKind::Ask && c.a == 0) trade = i;
  }
  ASSERT_TRUE(trade.has_value()) << "the keeper offers to trade";
  ASSERT_LT(*trade, 9u);
  ASSERT_TRUE(run_until([&] { return shown.top() == panels::kShop && shown.shop.has_value(); },
                        {static_cast<Key>(static_cast<std::uint8_t>(Key::Digit1) + *trade)}))
      << "no shop opened";
  EXPECT_EQ(shown.shop->keeper, who);
  EXPECT_FALSE(shown.shop->title.empty());
  EXPECT_FALSE(shown.shop->goods.empty()) << "the shop has goods";
  EXPECT_TRUE(std::ranges::all_of(shown.shop->goods, [](const ov_sim::view::ShopGoods& g) { return g.price > 0; }));

  // The cheapest ware his purse pays for that goes into the pack, by its row's digit: the host sells it, and
  // the member's own record shows the purse less its price and the ware in his pack, the shop still open.
  const auto own_gear = [&]() -> const ov_sim::fighting::Gear* {
    const auto knight = ov_sim::find_entity(aude.sim().sim.world, aude.own_id());
    return knight ? knight->get<ov_sim::fighting::Gear>() : nullptr;
  };
  const auto packed = [](const ov_sim::fighting::Gear& gear, std::uint8_t kind) {
    std::uint32_t n = 0;
    for (const ov_rules::items::ItemStack& stack : gear.bag) {
      if (!stack.is_empty() && stack.kind == kind) n += stack.count;
    }
    return n;
  };
  ASSERT_TRUE(run_until([&] { return own_gear() != nullptr && own_gear()->gold == kPurse; })) << "no purse";
  std::optional<std::size_t> ware;
  std::uint32_t price = 0;
  for (std::size_t i = 0; i < shown.model.rows.size() && i < 9; ++i) {
    const panels::PanelRow& row = shown.model.rows[i];
    if (row.command.kind != panels::CommandKind::Buy || !row.acts || row.dimmed) continue;
    const auto good = std::ranges::find(shown.shop->goods, row.command.a, &ov_sim::view::ShopGoods::kind);
    if (good == shown.shop->goods.end() || good->count == 0 || good->price > kPurse ||
        ov_rules::items::item_def(good->kind).slot == ov_rules::items::EquipSlot::Pack ||
        (ware && good->price >= price)) {
      continue;
    }
    ware = i;
    price = good->price;
  }
  ASSERT_TRUE(ware.has_value()) << "nothing in the shop for " << kPurse << " gold";
  const std::uint8_t kind = shown.model.rows[*ware].command.a;
  const std::uint32_t before = packed(*own_gear(), kind);
  ASSERT_TRUE(run_until([&] { return own_gear()->gold != kPurse; },
                        {static_cast<Key>(static_cast<std::uint8_t>(Key::Digit1) + *ware)}))
      << "the purse stayed full";
  EXPECT_EQ(own_gear()->gold, kPurse - price);
  EXPECT_EQ(packed(*own_gear(), kind), before + 1) << "the ware is not in his pack";
  {
    std::lock_guard lock(stand.mutex);
    EXPECT_EQ(stand.gold, kPurse - price) << "the host's knight";
  }
  EXPECT_EQ(shown.top(), panels::kShop) << "the shop closed on the buy";
  // The host's word of the sale, in his feed as a game on one machine says it.
  const std::string bought = fmt::format("Bought: {} (\u2212{} gold)", ov_rules::items::item_def(kind).name, price);
  EXPECT_TRUE(run_until([&] {
    return std::ranges::any_of(game.play.hud.feed.lines,
                               [&](const play::hud::feed::FeedLine& l) { return l.text == bought; });
  })) << "no \""
      << bought << "\" in the feed";
  leave_online(game);
}

// A member who falls in the hosted town and gives up his pack plays it as a game on one machine does, from the
// host: his fallen screen says what he leaves and where he wakes, the use key wakes him there, and his sack
// lies where he fell, his own, on his map and before him once the host's hand stands him beside it; the use key
// there gives him back his gold and his pack. The host's hand gives him 17 gold and a potion and lifts him 30 m
// over the street, where the fall kills him; the member's own game runs its play flow with keys.
TEST(LiveHost, AFallenMemberWakesWalksBackToHisSackAndTheHostGivesHimBackHisPack) {
  using ov_platform::input::keys::Key;
  ov_platform::testing::ScopedJobWorkers workers(2);
  ov_host::game::HostWorld town = ov_app::testing::sample_town_host_world();
  town.version = {};
  struct Hand {
    std::mutex mutex;
    std::uint32_t knight = 0;  // guarded by mutex, as the rest
    bool fallen = false;
    bool stood = false;  // beside his sack, once he is up
    std::optional<ov_sim::belongings::Sack> sack;
    std::size_t sacks = 0;  // the sacks of the host's world
  } hand;
  const auto lay = [&](ov_sim::Simulation& sim, std::span<const ov_sim::events::Event>) {
    std::lock_guard lock(hand.mutex);
    auto knight = ov_sim::find_entity_mut(sim.world, hand.knight);
    if (hand.knight == 0 || !knight) return;
    auto* combat = knight->get_mut<ov_sim::fighting::Combat>();
    if (!hand.fallen) {
      hand.fallen = true;
      ov_sim::fighting::Gear& gear = *knight->get_mut<ov_sim::fighting::Gear>();
      gear.gold = 17;
      ov_rules::items::inventory_add(gear, ov_rules::items::kHealthPotion, 1);
      // A fall of 30 m kills him, as the probe's put at the top of a cliff leaves a player to.
      auto* body = knight->get_mut<ov_sim::components::Body>();
      body->y += 30.0;
      body->vx = body->vy = body->vz = 0.0;
      body->on_ground = 0;
      return;
    }
    const auto& sacks = sim.world.resource<ov_sim::belongings::Sacks>().list;
    hand.sacks = sacks.size();
    if (!sacks.empty()) hand.sack = sacks.front();
    if (hand.stood || !hand.sack || combat->state != 0) return;
    hand.stood = true;
    auto* body = knight->get_mut<ov_sim::components::Body>();
    body->x = hand.sack->x + 0.5;
    body->y = hand.sack->y;
    body->z = hand.sack->z;
    body->vx = body->vy = body->vz = 0.0;
  };
  StandIn stand_in(town, lay);
  Player aude(stand_in, "aude@example.test");
  aude.world = town;
  ASSERT_TRUE(join_new_world_in_play(stand_in, aude, play::saves::base_world_options()))
      << aude.game->online.notice.value_or("no welcome");
  {
    std::lock_guard lock(hand.mutex);
    hand.knight = aude.own_id();
  }
  GameState& game = *aude.game;
  // Keys pressed at the first frame are held for five more: a press is a player's, not one frame's.
  const auto frame = [&](const std::vector<Key>& down, bool pressed) {
    join_game(game, 1.0 / 30.0);
    ASSERT_NE(game.online.state, nullptr) << game.online.notice.value_or("");
    game.input.keys_pressed.clear();
    game.input.keys_held.clear();
    for (const Key k : down) {
      if (pressed) game.input.keys_pressed.push_back(ov_platform::input::keys::code(k));
      game.input.keys_held.push_back(ov_platform::input::keys::code(k));
    }
    play::flow::run(game, 1.0 / 30.0, &game.input, 1280.0f, 720.0f);
  };
  const auto run_until = [&](const std::function<bool()>& done, std::vector<Key> down = {}) {
    const auto start = std::chrono::steady_clock::now();
    int frames = 0;
    return ov_platform::testing::eventually([&] {
      frame(frames < 6 ? down : std::vector<Key>{}, frames == 0);
      if (done()) return true;
      frames += 1;
      std::this_thread::sleep_until(start + std::chrono::duration<double>(frames / 30.0));
      return false;
    }, std::chrono::seconds(120));
  };
  const auto gear = [&]() -> const ov_sim::fighting::Gear* {
    const auto knight = ov_sim::find_entity(aude.sim().sim.world, aude.own_id());
    return knight ? knight->get<ov_sim::fighting::Gear>() : nullptr;
  };
  const auto state = [&] {
    const auto knight = ov_sim::find_entity(aude.sim().sim.world, aude.own_id());
    const auto* combat = knight ? knight->get<ov_sim::fighting::Combat>() : nullptr;
    return combat != nullptr ? combat->state : std::uint8_t{0};
  };
  const auto gold = [&] { return gear() != nullptr ? gear()->gold : 0U; };
  const auto sacks = [&]() -> const std::vector<ov_sim::belongings::Sack>& {
    return aude.sim().sim.world.resource<ov_sim::belongings::Sacks>().list;
  };

  // The fallen screen: what he leaves, where he wakes; the probe says it too.
  const play::hud::HudState& hud = game.play.hud;
  ASSERT_TRUE(run_until([&] { return state() == ov_sim::fighting::kCombatFallen && hud.pack_words && gold() == 17; }))
      << "he never lay fallen with his gold";
  EXPECT_EQ(*hud.pack_words, "17 gold and 1 thing");
  ASSERT_TRUE(hud.wake_place.has_value());
  const std::string fallen = play::probe::probe_line(game, aude.sim());
  EXPECT_NE(fallen.find("| leaves 17 gold and 1 thing | wakes " + *hud.wake_place), std::string::npos) << fallen;

  // The use key gives up his pack and wakes him; his sack lies where he fell, his own, on his map. Between the
  // two the host has emptied his pack into the sack, and the screen still names what he left in it.
  std::set<std::string> waking;
  ASSERT_TRUE(run_until([&] {
    if (state() == ov_sim::fighting::kCombatFallen && gold() == 0 && hud.pack_words) waking.insert(*hud.pack_words);
    return state() < ov_sim::fighting::kCombatDown && !sacks().empty();
  }, {Key::KeyE}))
      << "the use key did not wake him with his sack left behind: state " << int(state()) << ", sacks "
      << sacks().size() << ", on the host " << hand.sacks << ", loot " << aude.sim().sim.world.resource<ov_sim::belongings::Loot>().list.size();
  EXPECT_EQ(gold(), 0U);
  EXPECT_EQ(waking, std::set<std::string>{"17 gold and 1 thing"}) << "the fallen screen once his pack was in the sack";
  const ov_sim::belongings::Sack sack = sacks().front();
  {
    std::lock_guard lock(hand.mutex);
    ASSERT_TRUE(hand.sack.has_value());
    EXPECT_EQ(sack.loot_id, hand.sack->loot_id) << "his sack is not its marker on the ground";
    EXPECT_EQ(sack.items, hand.sack->items);
    EXPECT_NEAR(sack.x, hand.sack->x, 1e-3);
    EXPECT_NEAR(sack.z, hand.sack->z, 1e-3);
  }
  EXPECT_EQ(sack.coins, 17U);
  const auto report = ov_sim::systems::items::death::death_report(aude.sim().sim.world, aude.own_id());
  ASSERT_EQ(report.sacks.size(), 1U);
  EXPECT_EQ(report.sacks.front().coins, 17U);
  EXPECT_EQ(report.sacks.front().items, 1U);

  // Beside it his HUD offers to open it, and the probe shows it as it lies.
  ov_sim::view::ShownUseCache cache;
  ov_sim::systems::items::UseTarget target;
  const auto prompt = [&]() -> std::optional<play::hud::ActionPrompt> {
    ov_sim::view::shown_use_target(target, aude.sim().sim.world, aude.own_id(), aude.sim().current.people, cache);
    return ov_app::game::action_prompt(target, aude.sim().sim.world, aude.own_id());
  };
  ASSERT_TRUE(run_until([&] {
    const std::optional<play::hud::ActionPrompt> shown = prompt();
    return shown && shown->kind == play::hud::ActionPrompt::Kind::OpenSack;
  })) << "no prompt to open his sack";
  const std::string up = play::probe::probe_line(game, aude.sim());
  EXPECT_NE(up.find(fmt::format("| sack {:.2f} {:.2f} 17 1 |", sack.x, sack.z)), std::string::npos) << up;

  // The use key there: the host empties it into his pack, and his game shows his gold and pack back.
  ASSERT_TRUE(run_until([&] { return gold() == 17 && sacks().empty(); }, {Key::KeyE})) << "his sack was not his again";
  ASSERT_NE(gear(), nullptr);
  EXPECT_EQ(std::ranges::count_if(gear()->bag, [](const ov_rules::items::ItemStack& s) { return !s.is_empty(); }), 1);
  {
    std::lock_guard lock(hand.mutex);
    EXPECT_EQ(hand.sacks, 0U);
  }
  leave_online(game);
}

// A member who takes up another's sack carries it to him: the sack stays its owner's by his knight's name. On
// the host Bertrand falls (the host's hand lifts him 30 m over the street with 17 gold) and gives up his pack;
// the hand stands Aude beside his sack, where her HUD offers to take it up for him, not to open it, and her use
// key has her hold it with his gold still in it, as both games then show.
TEST(LiveHost, AMemberWhoTakesUpAnothersSackHoldsItForHimAndHerPackStaysAsItWas) {
  ov_platform::testing::ScopedJobWorkers workers(2);
  ov_host::game::HostWorld town = ov_app::testing::sample_town_host_world();
  town.version = {};
  struct Hand {
    std::mutex mutex;
    std::uint32_t taker = 0;  // guarded by mutex, as the rest
    std::uint32_t fallen = 0;
    bool lifted = false;
    bool stood = false;
    std::optional<ov_sim::belongings::Sack> sack;
  } hand;
  const auto lay = [&](ov_sim::Simulation& sim, std::span<const ov_sim::events::Event>) {
    std::lock_guard lock(hand.mutex);
    auto fallen = ov_sim::find_entity_mut(sim.world, hand.fallen);
    auto taker = ov_sim::find_entity_mut(sim.world, hand.taker);
    if (hand.fallen == 0 || hand.taker == 0 || !fallen || !taker) return;
    if (!hand.lifted) {
      hand.lifted = true;
      fallen->get_mut<ov_sim::fighting::Gear>()->gold = 17;
      auto* body = fallen->get_mut<ov_sim::components::Body>();
      body->y += 30.0;
      body->vx = body->vy = body->vz = 0.0;
      body->on_ground = 0;
      return;
    }
    const auto& sacks = sim.world.resource<ov_sim::belongings::Sacks>().list;
    hand.sack = sacks.empty() ? std::nullopt : std::optional(sacks.front());
    if (hand.stood || !hand.sack) return;
    hand.stood = true;
    auto* body = taker->get_mut<ov_sim::components::Body>();
    body->x = hand.sack->x + 0.5;
    body->y = hand.sack->y;
    body->z = hand.sack->z;
    body->vx = body->vy = body->vz = 0.0;
  };
  StandIn stand_in(town, lay);
  Player aude(stand_in, "aude@example.test");
  Player bertrand(stand_in, "bertrand@example.test");
  aude.world = bertrand.world = town;
  const std::optional<account::KnightRecord> hers = StandIn::create_knight(aude.game->online.api, "Aude", "AQEAAgYKAAEHBwQFAQIHBQEWAA");
  const std::optional<account::KnightRecord> his = StandIn::create_knight(bertrand.game->online.api, "Bertrand",
                                                                             "AQIAAgYBAAEHBg0AAQIHBQEWAA");
  ASSERT_TRUE(hers && his);
  // With a teammate about, a knight who falls lies down for his revival first: a second of it, not fifteen.
  ov_sim::WorldOptions options = play::saves::base_world_options();
  options.bleedOut = 1;
  const std::optional<account::WorldRecord> world = stand_in.create_world(aude.game->online.api, "Town", options);
  ASSERT_TRUE(world);
  start_join(*aude.game, hers->id, target::World{.id = world->id, .name = world->name});
  ASSERT_TRUE(run_players({&aude}, [&] { return aude.own_id() != 0 && aude.sim().catch_up.has_value(); }))
      << aude.game->online.notice.value_or("no welcome");
  start_join(*bertrand.game, his->id, target::Code{aude.online()->welcome->game});
  ASSERT_TRUE(run_players({&aude, &bertrand}, [&] {
    return bertrand.own_id() != 0 && bertrand.sim().catch_up.has_value();
  })) << bertrand.game->online.notice.value_or("not joined");
  {
    std::lock_guard lock(hand.mutex);
    hand.taker = aude.own_id();
    hand.fallen = bertrand.own_id();
  }
  const auto sacks = [](Player& p) -> const std::vector<ov_sim::belongings::Sack>& {
    return p.sim().sim.world.resource<ov_sim::belongings::Sacks>().list;
  };
  const auto gold = [](Player& p) {
    const auto knight = ov_sim::find_entity(p.sim().sim.world, p.own_id());
    const auto* gear = knight ? knight->get<ov_sim::fighting::Gear>() : nullptr;
    return gear != nullptr ? gear->gold : 0U;
  };
  const auto fallen_away = [](Player& p) {
    const auto knight = ov_sim::find_entity(p.sim().sim.world, p.own_id());
    const auto* combat = knight ? knight->get<ov_sim::fighting::Combat>() : nullptr;
    return combat != nullptr && combat->state == ov_sim::fighting::kCombatFallen;
  };
  ov_sim::view::ShownUseCache cache;
  ov_sim::systems::items::UseTarget target;
  const auto prompt = [&]() -> std::optional<play::hud::ActionPrompt> {
    ov_sim::view::shown_use_target(target, aude.sim().sim.world, aude.own_id(), aude.sim().current.people, cache);
    return ov_app::game::action_prompt(target, aude.sim().sim.world, aude.own_id());
  };
  bool take = false;
  const auto drive = [&](Player& p) {
    ov_sim::resources::PlayerInput input;
    if (&p == &bertrand && fallen_away(bertrand)) input.confirm = true;
    if (&p == &aude && take) input.interact = input.interact_pressed = true;
    return input;
  };

  // Bertrand gives up his pack; Aude, beside his sack, is offered to take it up for him.
  ASSERT_TRUE(run_players({&aude, &bertrand}, [&] {
    const std::optional<play::hud::ActionPrompt> shown = prompt();
    return !sacks(bertrand).empty() && shown && shown->kind == play::hud::ActionPrompt::Kind::TakeUpSack;
  }, drive)) << "no prompt to take up his sack; her prompt "
             << (prompt() ? static_cast<int>(prompt()->kind) : -1) << ", his sacks " << sacks(bertrand).size();
  namespace death = ov_sim::systems::items::death;
  EXPECT_TRUE(death::death_report(aude.sim().sim.world, aude.own_id()).sacks.empty()) << "his sack is on her map";
  const death::DeathReport before = death::death_report(bertrand.sim().sim.world, bertrand.own_id());
  ASSERT_EQ(before.sacks.size(), 1U);
  EXPECT_EQ(before.sacks.front().coins, 17U);
  EXPECT_EQ(before.sacks.front().held, 0U);

  // Her use key: she holds his sack, his gold still in it, and her pack is as it was.
  const std::uint32_t purse = gold(aude);
  take = true;
  ASSERT_TRUE(run_players({&aude, &bertrand}, [&] {
    return !sacks(aude).empty() && sacks(aude).front().holder == aude.own_id() && !sacks(bertrand).empty() &&
           sacks(bertrand).front().holder == aude.own_id();
  }, drive)) << "she does not hold his sack in both games";
  {
    std::lock_guard lock(hand.mutex);
    ASSERT_TRUE(hand.sack.has_value());
    EXPECT_EQ(hand.sack->holder, aude.own_id());
    EXPECT_EQ(hand.sack->coins, 17U);
  }
  EXPECT_EQ(gold(aude), purse) << "his gold went into her purse";
  EXPECT_EQ(death::death_report(aude.sim().sim.world, aude.own_id()).held_owners.size(), 1U);
  const death::DeathReport after = death::death_report(bertrand.sim().sim.world, bertrand.own_id());
  ASSERT_EQ(after.sacks.size(), 1U);
  EXPECT_EQ(after.sacks.front().held, 1U);
  leave_online(*bertrand.game);
  leave_online(*aude.game);
}

// Fighting together in play, on the host's own ticks: the host's hand sets the host player's knight 50 m short
// of the wolves' ground and the joiner's at its edge, and the joiner's game sends its records as it plays, facing
// the nearest wolf it shows, walking up to it and swinging with the attack held. The host's wolf takes his blow,
// and each player's game shows every wolf's health as the host's world had it at the tick its view holds: the
// fall on the host player's screen as on the joiner's.
TEST(LiveHost, AJoinersSwingAtTheWolfHisGameShowsWoundsTheHostsWolfAndBothGamesShowItAtTheirTicks) {
  ov_platform::testing::ScopedJobWorkers workers(2);
  ov_host::game::HostWorld town = ov_app::testing::sample_town_host_world();
  town.version = {};
  struct Hand {
    std::mutex mutex;
    std::uint32_t host_player = 0;  // guarded by mutex, as the rest
    std::uint32_t joiner = 0;
    bool placed = false;
    std::map<std::uint32_t, std::map<std::uint32_t, double>> wolves;  // by tick, each wolf's health
    std::optional<std::uint32_t> struck;  // the wolf the joiner's first blow landed on
    std::size_t other_blows = 0;           // blows on a wolf by anyone else
  } hand;
  const auto step = [&](ov_sim::Simulation& sim, std::span<const ov_sim::events::Event> events) {
    std::lock_guard lock(hand.mutex);
    if (!hand.placed && hand.joiner != 0) {
      hand.placed = true;
      for (const auto& [id, z] : {std::pair{hand.host_player, 128.0}, std::pair{hand.joiner, 165.0}}) {
        auto knight = ov_sim::find_entity_mut(sim.world, id);
        if (!knight) continue;
        auto* body = knight->get_mut<ov_sim::components::Body>();
        body->x = sample::kWolfGroundX;
        body->z = z;
        const ov_sim::ground::Ground& ground = sim.world.resource<ov_sim::ground::Ground>();
        body->y = ground->floor_height(body->x, z, std::numeric_limits<double>::infinity());
        body->vx = body->vy = body->vz = 0.0;
      }
    }
    const auto tick = static_cast<std::uint32_t>(sim.world.resource<ov_sim::SimClock>().ticks);
    std::map<std::uint32_t, double>& wolves = hand.wolves[tick];
    for (const auto& [id, entity] : sim.world.resource<ov_sim::ids::Ids>().map) {
      const auto* kind = sim.world.get<ov_sim::components::Kind>(entity);
      const auto* health = sim.world.get<ov_sim::components::Health>(entity);
      if (kind == nullptr || kind->code != ov_sim::components::kKindWolf || health == nullptr) continue;
      wolves[id] = health->current;
    }
    for (const ov_sim::events::Event& e : events) {
      const auto* blow = e.get<ov_sim::systems::combat::BlowLanded>();
      if (blow == nullptr || !wolves.contains(blow->target)) continue;
      if (blow->attacker != hand.joiner) {
        ++hand.other_blows;
      } else if (!hand.struck) {
        hand.struck = blow->target;
      }
    }
  };
  StandIn stand_in(town, step);
  Player aude(stand_in, "aude@example.test");
  Player bertrand(stand_in, "bertrand@example.test");
  aude.world = bertrand.world = town;
  const std::optional<account::WorldRecord> world =
      stand_in.create_world(aude.game->online.api, "Home", play::saves::base_world_options());
  ASSERT_TRUE(world);
  start_join(*aude.game, "knight-a", target::World{.id = world->id, .name = world->name});
  ASSERT_TRUE(run_players({&aude}, [&] { return aude.own_id() != 0 && aude.seen(aude.own_id()); }))
      << aude.game->online.notice.value_or("no welcome");
  start_join(*bertrand.game, "knight-b", target::Code{aude.online()->welcome->game});
  ASSERT_TRUE(run_players({&aude, &bertrand}, [&] {
    return bertrand.own_id() != 0 && bertrand.seen(bertrand.own_id());
  })) << bertrand.game->online.notice.value_or("not joined");
  {
    std::lock_guard lock(hand.mutex);
    hand.host_player = aude.own_id();
    hand.joiner = bertrand.own_id();
  }

  // Each game's view of the struck wolf at the tick it holds, and whether every wolf it shows is the host's.
  struct Seen {
    bool hurt = false;
    std::size_t compared = 0;  // wolves shown at a tick the host's world was looked at
    std::size_t disagreed = 0;
  };
  std::map<const Player*, Seen> seen;
  const auto look = [&](Player& p) {
    const ov_sim::view::ClientView& view = p.sim().current;
    std::lock_guard lock(hand.mutex);
    const auto hosted = hand.wolves.find(static_cast<std::uint32_t>(view.tick));
    if (hosted == hand.wolves.end()) return;
    for (const ov_sim::view::EntityView& v : view.entities) {
      if (v.kind != ov_sim::components::kKindWolf) continue;
      const auto health = hosted->second.find(v.id);
      ++seen[&p].compared;
      if (health == hosted->second.end() || std::fabs(health->second - v.health[0]) > 1e-3) ++seen[&p].disagreed;
      if (hand.struck == v.id && v.health[0] < v.health[1]) seen[&p].hurt = true;
    }
  };
  int frame = 0;
  const auto swing = [&](Player& p) {
    ov_sim::resources::PlayerInput input;
    if (&p != &bertrand) return input;
    look(aude);
    look(bertrand);
    const ov_sim::view::ClientView& view = bertrand.sim().current;
    const ov_sim::view::EntityView* me = ov_sim::view::find_view(view.entities, bertrand.own_id());
    frame += 1;
    if (me == nullptr) return input;
    const auto away = [&](const ov_sim::view::EntityView& v) {
      return std::hypot(v.pos[0] - me->pos[0], v.pos[2] - me->pos[2]);
    };
    const ov_sim::view::EntityView* wolf = nullptr;
    for (const ov_sim::view::EntityView& v : view.entities) {
      if (v.kind != ov_sim::components::kKindWolf || !(v.health[0] > 0.0)) continue;
      if (wolf == nullptr || away(v) < away(*wolf)) wolf = &v;
    }
    if (wolf == nullptr) return input;
    // A heading h faces (−sin h, −cos h).
    input.yaw = std::atan2(-(wolf->pos[0] - me->pos[0]), -(wolf->pos[2] - me->pos[2]));
    if (away(*wolf) > 2.0) input.move_y = 1.0;
    input.attack = frame % 40 < 12;
    input.attack_pressed = frame % 40 == 0;
    return input;
  };
  const auto both_saw_it = [&] {
    std::lock_guard lock(hand.mutex);
    return hand.struck && seen[&aude].hurt && seen[&bertrand].hurt;
  };
  EXPECT_TRUE(run_players({&aude, &bertrand}, both_saw_it, swing)) << "no blow of the joiner's shown on both screens";
  {
    std::lock_guard lock(hand.mutex);
    EXPECT_TRUE(hand.struck) << "the joiner's swings never reached a wolf of the host's world";
    EXPECT_EQ(hand.other_blows, 0U);
  }
  for (Player* p : {&aude, &bertrand}) {
    SCOPED_TRACE(p == &aude ? "the host player's game" : "the joiner's game");
    EXPECT_GT(seen[p].compared, 0U);
    EXPECT_EQ(seen[p].disagreed, 0U);
  }
  leave_online(*bertrand.game);
  leave_online(*aude.game);
}

// A command issued by a screen goes to the host as an `Act`: the host applies it to the sender's knight, and the
// replica learns of it from the next snapshot alone.
TEST(LiveHost, TheHostAppliesAMembersCommandToItsKnight) {
  StandIn stand_in;
  Player aude(stand_in, "aude@example.test");
  start_join(*aude.game, "knight-a", target::World{.id = "w1", .name = "Home"});
  const auto helmet = [&]() -> std::optional<std::uint8_t> {
    const auto knight = ov_sim::find_entity(aude.sim().sim.world, aude.own_id());
    const auto* looks = knight ? knight->get<ov_sim::systems::barber::Looks>() : nullptr;
    return looks != nullptr ? std::optional(looks->helmet) : std::nullopt;
  };
  ASSERT_TRUE(run_players({&aude}, [&] { return aude.own_id() != 0 && helmet(); }))
      << aude.game->online.notice.value_or("no welcome");
  const std::optional<std::uint8_t> before = helmet();
  ov_sim::resources::PlayerInput show;
  show.player = aude.own_id();
  show.command = 23;  // show the helmet, or hide it
  show.p1 = *before == 0 ? 1 : 0;
  std::vector<ov_sim::events::Event> events;
  play::issue_command(*aude.game, show, events);
  EXPECT_EQ(helmet(), before) << "the replica ran the command";
  EXPECT_TRUE(run_players({&aude}, [&] { return helmet() == show.p1; })) << "the host did not apply the command";
  leave_online(*aude.game);
}

// A potion drunk from the pack by a command outside the tick: the host's knight is hurt and holds a health
// potion in its first pack slot, kept from healing by itself, so that only the drink can raise its health, on
// the host and then in the member's view.
TEST(LiveHost, TheHostAppliesAMembersPotionUseAndTheMemberSeesItsKnightsHealthRise) {
  namespace items = ov_sim::systems::items;
  std::atomic<std::uint32_t> knight{0};
  std::atomic<bool> hurt{false};
  std::atomic<double> host_health{0.0};
  constexpr double kHurtBy = 60.0;
  StandIn stand_in(std::nullopt, [&](ov_sim::Simulation& sim, std::span<const ov_sim::events::Event>) {
    const std::uint32_t id = knight.load();
    if (id == 0) return;
    auto entity = ov_sim::find_entity_mut(sim.world, id);
    if (!entity) return;
    auto* health = entity->get_mut<ov_sim::components::Health>();
    auto* gear = entity->get_mut<ov_sim::fighting::Gear>();
    auto* vitals = entity->get_mut<ov_sim::fighting::Vitals>();
    if (health == nullptr || gear == nullptr || vitals == nullptr || gear->bag.empty()) return;
    if (!hurt.exchange(true)) {
      health->current = health->maximum - kHurtBy;
      gear->bag[0] = ov_rules::items::ItemStack{.state = ov_rules::items::StackState::Loose, .owner = 0, .count = 1,
                                                .kind = ov_rules::items::kHealthPotion};
    }
    vitals->last_hurt = static_cast<std::int64_t>(sim.world.resource<ov_sim::SimClock>().ticks);
    host_health.store(health->current);
  });
  Player aude(stand_in, "aude@example.test");
  start_join(*aude.game, "knight-a", target::World{.id = "w1", .name = "Home"});
  const auto shown_health = [&]() -> std::optional<std::array<double, 2>> {
    for (const ov_sim::view::EntityView& v : aude.sim().views) {
      if (v.id == aude.own_id()) return v.health;
    }
    return std::nullopt;
  };
  ASSERT_TRUE(run_players({&aude}, [&] { return aude.own_id() != 0 && shown_health(); }))
      << aude.game->online.notice.value_or("no welcome");
  knight.store(aude.own_id());
  ASSERT_TRUE(run_players({&aude}, [&] {
    const auto shown = shown_health();
    return hurt.load() && shown && (*shown)[0] <= (*shown)[1] - kHurtBy + 1e-9;
  })) << "the member never saw its knight hurt";
  const double before = host_health.load();
  const std::array<double, 2> seen_before = *shown_health();

  ov_sim::resources::PlayerInput drink;
  drink.player = aude.own_id();
  drink.command = static_cast<std::uint8_t>(items::Command::UseSlot);
  drink.p1 = 0;
  std::vector<ov_sim::events::Event> events;
  play::issue_command(*aude.game, drink, events);
  EXPECT_EQ((*shown_health())[0], seen_before[0]) << "the replica ran the command";
  EXPECT_TRUE(run_players({&aude}, [&] {
    const auto shown = shown_health();
    return host_health.load() > before + 39.0 && shown && (*shown)[0] > seen_before[0] + 39.0;
  })) << "the host's health " << host_health.load() << " from " << before << "; the member sees "
      << (*shown_health())[0] << " from " << seen_before[0];
  leave_online(*aude.game);
}

// Over WebTransport, whose host closes the session once the refusal before it was taken.
TEST(LiveHost, ACodeNoGameHasAndAPassTheServiceNeverGaveAreRefused) {
  StandIn stand_in;
  Player aude(stand_in, "aude@example.test", Route::WebTransport);
  start_join(*aude.game, "knight-a", target::Code{"ZZZZZZ"});
  EXPECT_EQ(end_of(aude), "There’s no game with that code running.");

  stand_in.service.script("/pass", ov_host::serve::HttpReply::with(R"({"pass":"pass-forged"})"));
  start_join(*aude.game, "knight-a", target::Waves{.name = "Waves", .setup = {}, .byte = 0});
  EXPECT_EQ(end_of(aude), "That pass isn’t valid.");
  EXPECT_EQ(stand_in.host.games(), 0U);
}

}  // namespace
}  // namespace ov_app::online::game
