// The members of a hosted game through the stand-in game host's handling of their links and into its game,
// with no socket. It never fails. The input's first byte sets the play: its low three bits the members (two
// more than they say modulo 3: two to four), bit 3 a game on the sample world's realm (over flat chunks) in place
// of a plain ground of 2 × 2 chunks, the high four bits how many messages come between two ticks (one more than
// they say). Then come the messages, each a member byte (its member is the byte modulo the members), a length byte
// and that many bytes (the lane byte, then the coded message); at most kMessages are played. The first
// member's first message is its Hello (a pass "waves" opens a Waves game, any other a world); each other member
// joins the game the first one opened by its code, with a Hello of the target's own, before its first message
// (right after the first member's Hello when it sends none). Every member's link stays open to the end, so the
// game relays each member's chat and voice to the others. A tick comes after each run of that many messages,
// at most kTicks in all.
//
// The play runs on the calling thread, and a game's simulation is kept once the game is over, restarted with its
// ground and chunks kept, for a game on the same ground: building the schedules and the ground took most of an
// input's time when every game built its own. What costs an input most is then its ticks and, in each, a
// snapshot for every member: hence at most four members, and the realm over the 3 × 3 flat chunks around its
// start, the knights' ground, and not the whole sample block, where every tick surveyed wildlife cells and
// moved the boats (the same work for every input, whatever it holds). The realm lies over flat chunks: over the
// sample world's own, whose trees every wildlife survey walks, each of a game's first ticks took several
// milliseconds.
#include "ov_host/game/live_host.hpp"
#include "ov_host/testing/restart_world.hpp"
#include "ov_host/testing/sample_host_world.hpp"
#include "ov_net/codec/messages.hpp"
#include "ov_net/frame/lane.hpp"
#include "ov_realm/realm.hpp"
#include "ov_sim/builder.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace codec = ov_net::codec;
using ov_host::game::ScriptedStep;

constexpr std::size_t kMessages = 48;
// The most ticks an input plays: a tick of the game costs as much as dozens of messages, and the host's
// handling of its members needs few (the joins, the relays, the records and the Acts between two ticks need
// none; a pause held, a seat given up and a snapshot on an acknowledged base need one or two).
constexpr std::size_t kTicks = 2;
// The simulations kept for the games of the next inputs: a scripted play's members are one local user, who
// holds at most 4 games.
constexpr std::size_t kKeptSimulations = 4;
constexpr std::string_view kJoinPass = "join by code";
// The most members a play seats: each costs a snapshot in every tick, and the host's handling of a game's
// members takes no path with its eight seats filled that four do not (no ninth member comes to be turned away),
// but for longer rosters and snapshots.
constexpr std::size_t kMostMembers = 4;

// A simulation of an ended game kept for the next inputs' games, restarted already from `record`.
struct Kept {
  ov_sim::Simulation sim;
  ov_sim::OptionsRecord record;
};

// What is kept for the games on one world: the simulations, and the record each is restarted from as it is
// kept (the first world's, not a Waves game's, asked for: most games are built from it).
struct KeptFor {
  std::vector<Kept> simulations;
  std::optional<ov_sim::OptionsRecord> usual;
};

// By the realm they were played on (null: the plain ground). Never destroyed: the framework's type table the
// simulations point into may be gone before a static would be at exit.
std::map<const ov_realm::Realm*, KeptFor>& kept_simulations() {
  static auto& kept = *new std::map<const ov_realm::Realm*, KeptFor>();
  return kept;
}

const ov_realm::Realm* realm_of(const ov_host::game::HostWorld* world) {
  return world != nullptr ? world->realm.get() : nullptr;
}

std::optional<ov_sim::Simulation> kept_simulation(const ov_host::game::HostWorld* world,
                                                  const ov_sim::OptionsRecord& record) {
  KeptFor& kept = kept_simulations()[realm_of(world)];
  if (!kept.usual || (kept.usual->options.type != ov_sim::GameType::Exploration &&
                      record.options.type == ov_sim::GameType::Exploration)) {
    kept.usual = record;
  }
  if (kept.simulations.empty()) return std::nullopt;
  Kept taken = std::move(kept.simulations.back());
  kept.simulations.pop_back();
  if (taken.record != record) ov_host::testing::restart_simulation(taken.sim, record, true);
  return std::move(taken.sim);
}

// An ended game's simulation is restarted as it is kept, always from the same record: what its play left in it
// goes within the input that played it, and each input frees as many blocks as it makes. Restarted only as the
// next game takes it, each input would free what the one before it made and keep what it made itself, and
// libFuzzer, counting more blocks made than freed, would run it again to look for a leak.
void keep_simulation(const ov_host::game::HostWorld* world, ov_sim::Simulation sim) {
  KeptFor& kept = kept_simulations()[realm_of(world)];
  if (kept.simulations.size() >= kKeptSimulations || !kept.usual) return;
  ov_host::testing::restart_simulation(sim, *kept.usual, true);
  kept.simulations.push_back({.sim = std::move(sim), .record = *kept.usual});
}

// The Hello of a member that joins by the game's code: its pass, of an account of its own (one account holds
// only a few seats), joins the first game.
std::vector<std::uint8_t> join_hello(std::size_t member) {
  codec::client::Hello hello;
  hello.pass = codec::Secret(std::string(kJoinPass) + " " + std::to_string(member));
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(ov_net::frame::Lane::Reliable)};
  codec::encode_message(codec::ClientMessage(hello), bytes);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t members = 2 + (data[0] & 7) % (kMostMembers - 1);
  const bool on_realm = (data[0] & 8) != 0;
  const std::size_t per_tick = 1 + (data[0] >> 4);
  static const std::vector<std::vector<std::uint8_t>> hellos = [] {
    std::vector<std::vector<std::uint8_t>> made;
    for (std::size_t member = 0; member < kMostMembers; ++member) made.push_back(join_hello(member));
    return made;
  }();

  std::vector<ScriptedStep> steps;
  std::vector<bool> joined(members, false);
  const auto join = [&](std::size_t member) {
    if (joined[member]) return;
    joined[member] = true;
    steps.push_back({.member = member, .message = hellos[member]});
  };
  std::size_t played = 0;
  std::size_t ticks = 0;
  const std::span<const std::uint8_t> input(data + 1, size - 1);
  for (std::size_t at = 0; at + 1 < input.size() && played < kMessages;) {
    const std::size_t member = input[at] % members;
    const std::size_t length = std::min<std::size_t>(input[at + 1], input.size() - at - 2);
    const std::span<const std::uint8_t> message = input.subspan(at + 2, length);
    at += 2 + length;
    if (played == 0 && (member != 0 || message.empty())) continue;  // the first member opens the game
    if (member != 0) join(member);
    // An empty frame is passed over by the host, and a step without bytes is a tick.
    if (!message.empty()) {
      steps.push_back({.member = member, .message = std::vector<std::uint8_t>(message.begin(), message.end())});
    }
    ++played;
    if (played % per_tick == 0 && ticks < kTicks) {
      steps.push_back({});
      ++ticks;
    }
  }
  if (played == 0) return 0;
  // A member that sends nothing joins right after the first member's Hello.
  std::vector<ScriptedStep> quiet;
  for (std::size_t member = 1; member < members; ++member) {
    if (!joined[member]) quiet.push_back({.member = member, .message = hellos[member]});
  }
  steps.insert(steps.begin() + 1, quiet.begin(), quiet.end());

  std::string code;  // the first game's, once the first member opened it
  ov_host::game::LiveHost::Options options;
  options.take_pass = [&](std::string_view pass) {
    ov_host::account::AccountService::IssuedPass issued;
    issued.knight = "Knight";
    if (pass.starts_with(kJoinPass)) {
      issued.account = std::string(pass);
      issued.kind = "code";
      issued.code = code;
    } else {
      issued.account = "fuzz";
      issued.kind = pass == "waves" ? "waves" : "world";
    }
    return std::optional(issued);
  };
  options.listed = [&](const std::string& listed_code, const std::string&) {
    if (code.empty()) code = listed_code;
  };
  if (on_realm) options.exploration = ov_host::testing::sample_host_world();
  options.plain_reach = 1;
  options.kept_simulation = kept_simulation;
  options.ended_simulation = keep_simulation;
  ov_host::game::play_scripted(std::move(options), steps);
  return 0;
}
