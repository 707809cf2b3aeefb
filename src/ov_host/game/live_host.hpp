// This file defines `LiveHost`, the local stand-in's game host: the far end of an online game that players on
// this machine host and join over WebTransport or the WebSocket (both on IPv4's loopback only), which
// `tools/local_service` runs for `scripts/play`. Unlike the scripted `GameHost` of the session tests it keeps games
// running: a pass for a world or a Waves game opens a new game with a fresh
// code, a pass for a code joins that game, and every game runs its own host simulation at the tick rate, takes
// its members' inputs and sends each of them the snapshots of the world around their knight, the roster, the
// chat, the others' voice frames and the answers to their pings.
//
//   LiveHost host(ca.localhost(), {.take_pass = [&](std::string_view p) { return service.take_pass(p); },
//                                  .listed = ..., .unlisted = ...});
//   servers.transport = host.wt_url();  servers.socket = host.ws_url();
//
// Each member's knight is driven by its input records, one a tick in the order they were given, so a swing,
// a command or a word to a townsman is carried out once however the messages bunch up. A member's pause holds
// its game still (no tick, no snapshot) while the game's rule lets that member pause, and the members are told
// who holds it. A member's snapshot too large to be cut into the parts a replica takes is not sent, and the
// first such snapshot of each member is a warning in the program's log. A knight who leaves a game of an
// account's world is kept where he stood (`Options::kept_places`), and his next game of that world starts him
// there, asleep until the ground about him is in, as a local game does. Each Waves run that ends is told for
// each member who took part, for the waves board. A game
// ends when its last member leaves, or once nobody has played it for a while. What one account holds is bounded (its links, its
// games), and so is what one local user holds (its links, its games, whatever its accounts), and all that the links
// that have not said hello hold, since every local client comes from the same loopback address. A pass is taken once: a renewal asks the account service for a new
// one, and a Hello whose pass the service never gave (or gave and another Hello took) is refused.
#pragma once

#include "ov_host/account/account_service.hpp"
#include "ov_host/serve/test_ca.hpp"
#include "ov_host/serve/test_server.hpp"
#include "ov_host/serve/wt_test_server.hpp"
#include "ov_realm/realm.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/resources.hpp"
#include "ov_world/chunk_data.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ov_sim {
struct Simulation;
}  // namespace ov_sim

namespace ov_host::game {

// The most members a game takes (the roster message holds 8).
inline constexpr std::size_t kLiveHostSeats = 8;

// The world a kind of game is played on: its realm, every chunk of it (the host loads them all at the start of a
// game), and the version text the Welcome carries, the digest of the realm file a client must have
// (`ov_realm::files::hash_text`).
struct HostWorld {
  std::shared_ptr<const ov_realm::Realm> realm;
  std::vector<std::shared_ptr<const ov_world::chunk_data::ChunkData>> chunks;
  std::string version;
};

class LiveHost {
 public:
  struct Options {
    // The worlds of exploration and Waves games; none: a plain ground, and no version text.
    std::optional<HostWorld> exploration;
    std::optional<HostWorld> waves;
    // The file in which each member's knight's place is kept as he leaves a game of an account's world, for his
    // next game of it (`KeptPlaces`, game/kept_places.hpp); empty: none is kept, and every knight starts at the
    // realm's start.
    std::filesystem::path kept_places{};
    // Without a world, the plain ground spans this many chunks each way from the origin along x and z (2:
    // 4 × 4 chunks; 1 to 8).
    std::int32_t plain_reach = 2;
    // What the account service gave a pass for, taken once; none: refused.
    std::function<std::optional<ov_host::account::AccountService::IssuedPass>(std::string_view pass)> take_pass;
    // A game opened or changed (its code and its listing as the games API shows it, with "listed" true once
    // its host put it among the public games) or ended.
    std::function<void(const std::string& code, const std::string& listing)> listed;
    std::function<void(const std::string& code)> unlisted;
    // A Waves run finished for a member, told as the account service records it: when the run is won or lost
    // for good, when a lost attempt starts again, or when the member's seat goes (or the game ends) while a run
    // is under way. Called under the host's lock. None: nobody is told.
    std::function<void(const ov_host::account::AccountService::FinishedRun& run)> finished_run = nullptr;
    // The host's notes, one line each, for a person measuring it: a member's first Input after its Welcome (the
    // time a client took to build its world), and every `note_every` of each game what its ticks cost (their step and
    // snapshots) and the voice frames and chat lines it relayed and dropped (`relayed`). Called under the host's
    // lock. None: nothing is told.
    std::function<void(const std::string& line)> note = nullptr;
    // How often a game's note of its ticks comes (0: after every tick, for tests).
    std::chrono::milliseconds note_every{10'000};

    // A link's wait for its Hello, from its upgrade or its WebTransport session's opening; and once the
    // Welcome went, the longest silence between the member's messages (the client pings once live). Past
    // either the link is closed. The idle one is never shorter than the service's read deadline (30 s).
    std::chrono::milliseconds first_message_time{10'000};
    std::chrono::milliseconds idle_time{60'000};
    // Links that have yet to send their Hello, over WebTransport (each session takes a thread; past the bound
    // the oldest is closed), and the seats one account holds on connected links at once (past it a Hello is
    // refused). The WebSocket's links are bounded by its server's connections.
    std::size_t max_waiting_links = 32;
    std::size_t max_links_per_account = 4;
    // Games running at once, and the games one account may open while it has a connected member in this many
    // (a game of the account's whose seat is only kept, its link dropped, is given up for the new one, so that
    // a player whose game crashed starts again at once). A game builds a whole world: a few MB each.
    std::size_t max_games = 16;
    std::size_t max_games_per_account = 2;
    // What one local user (the owner of the client's socket) holds: seats on connected links, over either
    // transport (a WebSocket's seat holds one of its server's 32 connections for good), and games with a
    // seat of the user's in them. Past either a Hello is refused; enough for two players of one user.
    std::size_t max_links_per_user = 16;
    std::size_t max_games_per_user = 4;
    // A game nobody played for this long is ended: its members are told they were away too long and their
    // links closed for good. Play is an Input record that moves, presses, chooses, acts or turns the view, an
    // Act, or a member's first Input; a ping, a pause wish (whatever the pausing rule), a chat line or an Input
    // whose records do nothing is none, so that a client that only keeps its link does not keep its game. A
    // player standing still to talk with his friends, or with his game paused, is not away this soon.
    std::chrono::milliseconds away_time{600'000};
    // A host running as many games as it may gives a new game the room of one nobody played for this long,
    // the one played longest ago, which ends as away: idle games keep a new player out this long at most.
    std::chrono::milliseconds room_away_time{60'000};
    // A client sends no Input before it has built its world, which on a slow machine takes longer than the away
    // time: until a member's first Input, and at most this long after its seat was taken (once a seat: a link
    // that takes the seat again does not renew it), its game is not ended as away. Never less than the away
    // time, at most 10 min. A full host may still end such a game to make room (above).
    std::chrono::milliseconds first_play_time{300'000};
    // A member's pause wish holds the game still while the game's pausing rule lets it (anyone, the host, or
    // nobody); the holder's own end of its pause, or the host's ResumeWorld, moves it again. After the host
    // resumed it the others' pauses are spent and a new one is taken only past this cooldown.
    std::chrono::milliseconds pause_cooldown{10'000};
    // Tells the local user behind a link; none: the kernel's answer. A test plays several users with its own.
    ov_host::serve::PeerOwnerLookup peer_owner = nullptr;

    // For tests: no ticker, the games tick only on `step`; and, under the host's lock, a look at each game's
    // world around each tick's step (before it, with the inputs it will apply, which a test may replace; after
    // it, with the tick's events, where a test may also set up or read the host's own state). None: nothing is
    // called.
    bool stepped = false;
    std::function<void(ov_sim::Simulation&, std::vector<ov_sim::resources::PlayerInput>&)> before_step = nullptr;
    std::function<void(ov_sim::Simulation&, std::span<const ov_sim::events::Event>)> after_step = nullptr;
    // For the fuzz target, whose inputs each run far quicker than a game's schedules and ground are built: the
    // simulation of an ended game on the same world (`world`, null for the plain ground) for a new game to be
    // built in, restarted from `record` with its ground and chunks kept (`ov_host::testing::restart_simulation`),
    // or none for a new one; and what takes back the simulation of a game that ended. None: every game builds
    // its own, dropped with it.
    std::function<std::optional<ov_sim::Simulation>(const HostWorld* world, const ov_sim::OptionsRecord& record)>
        kept_simulation = nullptr;
    std::function<void(const HostWorld* world, ov_sim::Simulation sim)> ended_simulation = nullptr;
  };

  LiveHost(const ov_host::serve::TestCert& cert, Options options);
  ~LiveHost();
  LiveHost(const LiveHost&) = delete;
  LiveHost& operator=(const LiveHost&) = delete;

  // "wss://127.0.0.1:{port}/engine/ws" and "https://127.0.0.1:{port}/engine/wt".
  std::string ws_url() const;
  std::string wt_url() const;
  // Games running, and members in them.
  std::size_t games() const;
  std::size_t members() const;
  // The members' Acts carried out so far (at most a few a tick each; the rest are dropped).
  std::size_t acts_applied() const;
  // What the host relayed of its members' voice and chat so far, and what it dropped: a member's voice goes to
  // the others at the rate of speech (50 frames a second, 10 at once), its chat lines and quick messages at
  // one a second (5 at once). Voice frames are counted once for each member they reach; the dropped ones, and
  // the chat lines, once.
  struct Relayed {
    std::uint64_t voice = 0;
    std::uint64_t voice_dropped = 0;
    std::uint64_t chat = 0;
    std::uint64_t chat_dropped = 0;
  };
  Relayed relayed() const;
  // One tick of every game, for a host made `stepped`.
  void step();
  // The play probe's start spot for a member (probe_commands.hpp): between two ticks, stands the knight of the
  // one connected member whose account or knight id is `member` on the ground at (x, z), still, facing
  // `facing` radians when given (until the member's own next input turns him); the next snapshots carry him
  // there. "done", else "refused: <why>" (no such
  // member, riding, aboard, the ground there not loaded). Only a build with the probe's commands places him;
  // any other answers "refused: this build runs no probe commands".
  std::string put_knight(std::string_view member, double x, double z, std::optional<double> facing);

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<ov_host::serve::TestServer> ws_;
  std::unique_ptr<ov_host::serve::WtTestServer> wt_;
  std::thread ticker_;
};

// One step of a scripted play (`play_scripted`): a message of member `member` (its lane byte in front, as the
// WebSocket carries them; a member's first is its Hello), or, with no bytes, a tick of every game.
struct ScriptedStep {
  std::size_t member = 0;
  std::vector<std::uint8_t> message;
};

// Plays `steps` through the host's handling of links, with no socket, no ticker and no thread of its own: each
// member on a link of its own, every link open from its member's first message to the end of the steps (or until
// the member leaves or the host closes it), the messages and ticks in the order listed, each message followed by
// its link's round of sending what waits for it. Gives the number of frames the host sent the members. For the
// fuzz target over what the members of a game send.
std::size_t play_scripted(LiveHost::Options options, std::span<const ScriptedStep> steps);

}  // namespace ov_host::game
