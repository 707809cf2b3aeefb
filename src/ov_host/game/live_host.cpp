#include "ov_host/game/live_host.hpp"

#include "ov_base/log.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/chunks.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/kept_place.hpp"
#include "ov_net/code.hpp"
#include "ov_net/codec/messages.hpp"
#include "ov_net/frame.hpp"
#include "ov_host/game/kept_places.hpp"
#include "ov_host/messages/server_encoder.hpp"
#include "ov_base/utf8.hpp"
#include "ov_rules/chat.hpp"
#include "ov_rules/looks.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/local_game.hpp"
#include "ov_sim/local_game.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/net/game_rules.hpp"
#include "ov_sim/net/inputs.hpp"
#include "ov_sim/net/game_rules.hpp"
#include "ov_sim/net/inputs.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/presets.hpp"
#include "ov_sim/presets.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/foe_events.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_world/plain_ground.hpp"
#include "ov_world/plain_ground.hpp"
#include "ov_host/snapshot/event_section_writer.hpp"
#include "ov_host/snapshot/snapshot_writer.hpp"

#include <fmt/format.h>
#include <malloc.h>
#include <nlohmann/json.hpp>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

// OV_PROBE_COMMANDS_BUILT is 1 only in a build configured with OV_PROBE_COMMANDS (src/ov_host/CMakeLists.txt).
#ifndef OV_PROBE_COMMANDS_BUILT
#error "OV_PROBE_COMMANDS_BUILT is set by the build"
#endif

namespace ov_host::game {

namespace codec = ov_net::codec;
using ov_net::frame::Lane;
using ov_host::account::AccountService;
using ov_host::serve::TestServer;
using ov_host::serve::WsPeer;
using ov_host::serve::WtPeer;
using ov_host::serve::WtTestServer;
using Clock = std::chrono::steady_clock;

namespace {

// The target of the host's records in the program's log.
constexpr std::string_view kLogTarget = "ov_host::game::live_host";
// A member's frames waiting to go out: at most this many, the oldest snapshot parts dropped first.
constexpr std::size_t kOutboxFrames = 512;
// How long a member whose link dropped keeps its seat for a Hello with its resume token.
constexpr std::chrono::seconds kSeatKept{60};
// Snapshot parts' payload size (a datagram's room less the headers).
constexpr std::size_t kPartBytes = 1000;
constexpr std::uint32_t kMaxPings = 100'000;
// The most Acts of one member applied between two ticks; the rest are dropped. A game on one machine carries
// one command in each tick's input record and applies its screens' commands at once, at most one a frame:
// eight a tick is a frame rate of 240 at 30 ticks a second.
constexpr std::uint32_t kActsPerTick = 8;
// The most parts a snapshot is cut into (the client's reassembly takes no more).
constexpr std::size_t kMaxParts = ov_net::codec::kMaxParts;
// The states a replica keeps, one for each tick modulo this: a snapshot may build on the member's acknowledged
// tick b only while its own tick is at most b + this, for past it the replica's slot of b may hold a later tick.
constexpr std::uint32_t kReplicaRing = 32;
// While a world is held still its members are told so again this often: a member whose snapshot came after
// the word (a datagram overtaking the stream) or who joined during the hold is held again within this.
constexpr std::chrono::seconds kHoldRetold{1};
// The longest first-play allowance an option may ask for.
constexpr std::chrono::minutes kMostFirstPlayTime{10};
// The longest Opus frame a member may send.
constexpr std::size_t kMaxVoiceFrame = 400;
// What one member's voice and chat may cost the others: speech is a 20 ms frame 50 times a second, and a game
// hands over the frames coded since its last frame drawn, so that one drawing a frame a second (a slow machine)
// or a link that stalled hands a second of speech over at once; a chat line is typed and read by people, whose
// chat shows the newest seven lines for ten seconds each. Past either the message is dropped.
constexpr double kVoicePerSecond = 50.0;
constexpr double kVoiceBurst = 50.0;
constexpr double kChatPerSecond = 1.0;
constexpr double kChatBurst = 5.0;
// Refusals the client words from their text (its own wordings are for 0, 1, 5, 9, 10 and 11).
constexpr std::uint8_t kRefusedAccountBusy = 4;  // the account holds as many seats or games as it may
constexpr std::uint8_t kRefusedHostBusy = 6;     // the host runs as many games as it may
constexpr std::uint8_t kRefusedLocked = 3;       // the game's joining rule takes nobody new now

// Whether a game's name a member gave may be shown to the others: the world-name rule's 32 characters at most,
// no "<" nor ">", and plain text (`AccountService`'s `plain_text`).
bool shown_name_fits(std::string_view name) {
  std::size_t characters = 0;
  for (const char c : name) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return characters <= 32 && name.find_first_of("<>") == std::string_view::npos && ov_host::account::plain_text(name);
}

// Whether an input message shows its member playing: one of the records newer than tick `taken` moves,
// presses, chooses or acts, or turns the view from the record before it (`last`, updated). The tick the member
// saw rides on every record and is no play.
bool plays(const codec::client::Input& message, std::uint32_t taken, codec::InputRecord& last) {
  const auto* records = std::get_if<std::vector<codec::InputRecord>>(&message.records);
  if (records == nullptr || message.tick <= taken) return false;
  bool played = false;
  const std::size_t fresh = std::min<std::size_t>(records->size(), message.tick - taken);
  for (std::size_t i = fresh; i-- > 0;) {  // oldest first
    const codec::InputRecord& r = (*records)[i];
    const bool still = r.sticks == std::array<double, 2>{} && std::ranges::none_of(r.buttons, std::identity{}) &&
                       !r.byte_a && !r.command && !r.number16 && !r.choice && !r.pair && !r.byte_b;
    played = played || !still || r.values != last.values;
    last = r;
  }
  return played;
}

// A refusal of a Hello: its kind and the host's own words, nothing else.
codec::host::Refused refused(std::uint8_t kind, std::string text) {
  return {.kind = kind, .text = std::move(text), .titled = {}, .number = {}};
}
codec::host::Refused pass_invalid() { return refused(2, "That pass isn’t valid."); }
codec::host::Refused account_busy() {
  return refused(kRefusedAccountBusy, "This account is already playing in as many games as it may at once.");
}
codec::host::Refused user_busy() {
  return refused(kRefusedAccountBusy, "This computer's user is already playing in as many games as it may at once.");
}
codec::host::Refused user_links_busy() {
  return refused(kRefusedAccountBusy, "This computer's user already holds as many seats in games as it may at once.");
}
// The close of the links of a game ended for being left alone: a code the client does not retry after.
constexpr std::uint16_t kAwayClose = 4003;

std::string random_text(std::string_view alphabet, std::size_t length) {
  std::vector<unsigned char> bytes(length);
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) std::ranges::fill(bytes, 0);
  std::string out;
  for (const unsigned char b : bytes) out.push_back(alphabet[b % alphabet.size()]);
  return out;
}

// The flat chunk at `coord` of a plain ground, made once: every game shares it (a chunk's data never changes).
std::shared_ptr<const ov_world::chunk_data::ChunkData> plain_chunk(ov_world::ChunkCoord coord) {
  static std::mutex mutex;
  static std::map<ov_world::ChunkCoord, std::shared_ptr<const ov_world::chunk_data::ChunkData>> made;
  std::lock_guard lock(mutex);
  auto& chunk = made[coord];
  if (!chunk) chunk = ov_world::plain_ground::plain_chunk(coord);
  return chunk;
}

std::vector<std::uint8_t> framed(Lane lane, const codec::ServerMessage& message) {
  std::vector<std::uint8_t> out{static_cast<std::uint8_t>(lane)};
  ov_host::messages::encode_server_message(message, out);
  return out;
}

// A member's connection, whichever transport carries it: each message with its lane byte in front, as the
// WebSocket carries them.
class HostPeer {
 public:
  virtual ~HostPeer() = default;
  // The next message, or nothing once the client closed or the connection ended.
  virtual std::optional<std::vector<std::uint8_t>> read() = 0;
  virtual bool readable(std::chrono::milliseconds wait) = 0;
  virtual void send(const std::vector<std::uint8_t>& frame) = 0;
  virtual void close(std::uint16_t code, const std::string& reason) = 0;
  // The member is live: from now on the link is closed once the client falls silent too long.
  virtual void watch_idle() = 0;
  // The local user behind the link, none when it cannot be told.
  virtual std::optional<std::uint32_t> peer_user() = 0;
  // The reason the client closed with, once it has.
  virtual std::optional<std::string> close_reason() const = 0;
};

class WsHostPeer final : public HostPeer {
 public:
  explicit WsHostPeer(WsPeer& peer) : peer_(peer) {}
  std::optional<std::vector<std::uint8_t>> read() override { return peer_.read(); }
  bool readable(std::chrono::milliseconds wait) override { return peer_.readable(wait); }
  void send(const std::vector<std::uint8_t>& frame) override { peer_.send(frame); }
  void close(std::uint16_t code, const std::string& reason) override { peer_.close(code, reason); }
  void watch_idle() override { peer_.watch_idle(); }
  std::optional<std::uint32_t> peer_user() override { return peer_.peer_user(); }
  std::optional<std::string> close_reason() const override {
    const auto close = peer_.client_close();
    return close ? std::optional(close->second) : std::nullopt;
  }

 private:
  WsPeer& peer_;
};

// Over WebTransport the reliable lane is the session's stream and the latest lane its datagrams.
class WtHostPeer final : public HostPeer {
 public:
  explicit WtHostPeer(WtPeer& peer) : peer_(peer) {}
  std::optional<std::vector<std::uint8_t>> read() override {
    std::optional<WtPeer::Message> message = peer_.read();
    if (!message) return std::nullopt;
    std::vector<std::uint8_t> frame{static_cast<std::uint8_t>(message->lane)};
    frame.insert(frame.end(), message->bytes.begin(), message->bytes.end());
    return frame;
  }
  bool readable(std::chrono::milliseconds wait) override { return peer_.readable(wait); }
  void send(const std::vector<std::uint8_t>& frame) override {
    if (frame.empty()) return;
    peer_.send(frame[0] == static_cast<std::uint8_t>(Lane::Latest) ? Lane::Latest : Lane::Reliable,
               std::vector<std::uint8_t>(frame.begin() + 1, frame.end()));
  }
  void close(std::uint16_t code, const std::string& reason) override { peer_.close(code, reason); }
  void watch_idle() override { peer_.watch_idle(); }
  std::optional<std::uint32_t> peer_user() override { return peer_.peer_user(); }
  std::optional<std::string> close_reason() const override {
    const auto close = peer_.client_close();
    return close ? std::optional(close->second) : std::nullopt;
  }

 private:
  WtPeer& peer_;
};

}  // namespace

struct LiveHost::Shared {
  // A member's allowance of one kind of message that the host relays to the others: at most `burst` at once,
  // refilled at `per_second`.
  class RelayBudget {
   public:
    // Whether one more message may go at `now`; if so it is spent.
    bool take(double per_second, double burst, Clock::time_point now) {
      if (!started_) {
        started_ = true;
        left_ = burst;
      } else {
        left_ = std::min(burst, left_ + per_second * std::chrono::duration<double>(now - at_).count());
      }
      at_ = now;
      if (left_ < 1.0) return false;
      left_ -= 1.0;
      return true;
    }

   private:
    bool started_ = false;
    double left_ = 0.0;  // messages it may send at once
    Clock::time_point at_{};
  };

  struct Member {
    std::uint32_t id = 0;
    std::string account;  // the account whose pass took the seat
    std::string knight_id;  // the account's knight the pass named, empty for one it does not have
    std::optional<std::uint32_t> user;  // the local user whose link took the seat
    bool pause_wish = false;
    Clock::time_point pause_after{};  // a pause wish before this is not taken: the host has just resumed the world
    Clock::time_point told_held{};    // when the member was last told that the world is held
    bool away = false;  // the game ended while the member was away: its link closes once the word went
    std::string name;
    std::string resume;  // the resume token the Welcome gave
    std::deque<std::vector<std::uint8_t>> outbox;
    ov_sim::resources::PlayerInput input;           // what the next tick applies
    std::deque<ov_sim::resources::PlayerInput> waiting;  // records taken and not yet applied, oldest first
    std::uint32_t taken = 0;                        // the newest record's tick taken on this link
    ov_host::snapshot::SnapshotWriter writer{0};
    std::uint32_t acked = 0;       // the newest snapshot tick the member's replica holds, from its inputs
    std::uint32_t input_tick = 0;  // the member's newest input message's tick
    std::uint32_t acts = 0;        // Acts applied since the last tick
    bool connected = true;
    std::uint32_t connection = 0;  // raised by each Hello that takes the seat; an older link's end is ignored
    Clock::time_point left_at{};
    Clock::time_point welcomed_at{};  // when the latest Welcome went
    bool played = false;              // an Input came on this link since that Welcome
    // While before this and no Input has come since its seat was taken, the member may still be building its
    // world (a client sends no Input before it has): the first-play allowance, given once a seat.
    Clock::time_point loading_until{};
    ov_net::codec::InputRecord last_record;  // the newest record taken, to tell a turn of the view
    bool told_too_large = false;      // a snapshot too large to send was logged for the member
    RelayBudget voice_budget;         // the member's voice frames relayed to the others
    RelayBudget chat_budget;          // its chat lines and quick messages
  };
  // A Waves game's run as the waves board counts it: one attempt, from its first wave to its end (won, lost,
  // or lost and begun again), the highest wave the party cleared in it and who took part.
  struct WavesRun {
    std::uint32_t restarts = 0;  // the attempt's `Run::restarts`
    bool begun = false;          // its first wave has begun
    bool over = false;           // the run ended for good: no attempt follows
    std::uint32_t cleared = 0;   // the highest wave cleared
    std::uint32_t party = 0;     // the most members seated while it ran
    std::map<std::uint32_t, bool> members;  // by member id, those who took part: whether there from its first wave
  };
  struct Game {
    std::string code;
    std::string name;
    bool waves = false;
    std::optional<HostWorld> world;
    // The account's world the game plays, as the pass that opened it names it: with the account and the knight
    // it keys a knight's kept place. Empty for a Waves game or a pass that names none.
    std::string world_id;
    codec::WorldRules rules;
    std::uint32_t start_knight = 0;  // the knight the world's start made, for the first member
    bool listed = false;             // among the public games: only once its host lists it
    ov_sim::Simulation sim;
    std::vector<std::shared_ptr<Member>> members;
    // A member's latest play (an Input record that moves, presses, chooses or turns, an Act, or the first Input
    // after its world was built), or the game's opening.
    Clock::time_point played_at = Clock::now();
    std::uint32_t holder = 0;  // the member whose pause holds the world still, 0 while it moves
    WavesRun run;              // a Waves game's run under way
    // What the host's notes tell of the game (`Options::note`), since `figures_from`: the ticks stepped, the time
    // their steps and snapshots took (the longest of them apart) and the voice frames relayed.
    Clock::time_point figures_from = Clock::now();
    std::uint64_t figure_ticks = 0;
    Clock::duration figure_spent{};
    Clock::duration figure_most{};
    std::uint64_t figure_voice = 0;
    std::uint64_t figure_voice_dropped = 0;  // frames of a member past its voice's rate
    std::uint64_t figure_chat = 0;           // chat lines and quick messages relayed
    std::uint64_t figure_chat_dropped = 0;   // those past a member's chat rate
    // What the members' Acts raised since the last tick (a talk's answer, a shop's refusal): the next tick's
    // snapshots carry them with its own.
    std::vector<ov_sim::events::Event> act_events;
    // Takes the simulation back once the game is over (the host's `ended_simulation`).
    std::function<void(const HostWorld*, ov_sim::Simulation)> ended;
    Game() = default;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;
    ~Game() {
      if (ended) ended(world ? &*world : nullptr, std::move(sim));
    }
  };

  Options options;
  mutable std::mutex mutex;
  // guarded by mutex:
  std::map<std::string, std::shared_ptr<Game>> games;  // a link keeps its game and seat alive
  KeptPlaces places;             // the knights' places kept between games
  std::size_t acts_applied = 0;  // every member's Acts carried out so far
  Relayed relayed;               // every game's relays so far
  std::atomic<bool> stopping{false};

  static bool is_latest(const std::vector<std::uint8_t>& frame) {
    return !frame.empty() && frame[0] == static_cast<std::uint8_t>(Lane::Latest);
  }
  // A frame of a snapshot part: its lane byte, then the message's tag. The other frames of the latest lane (a
  // teammate's voice) are not made stale by a newer snapshot.
  static bool is_snapshot_part(const std::vector<std::uint8_t>& frame) {
    static const auto tag = static_cast<std::uint8_t>(codec::ServerMessage(codec::host::SnapshotPart{}).index());
    return frame.size() >= 2 && is_latest(frame) && frame[1] == tag;
  }

  static void push(Member& member, std::vector<std::uint8_t> frame) {
    if (member.outbox.size() >= kOutboxFrames) {
      const auto latest = std::ranges::find_if(member.outbox, is_latest);
      if (latest == member.outbox.end()) return;  // a member that reads nothing gets no more
      member.outbox.erase(latest);
    }
    member.outbox.push_back(std::move(frame));
  }

  static void broadcast(Game& game, const codec::ServerMessage& message) {
    const std::vector<std::uint8_t> frame = framed(Lane::Reliable, message);
    for (auto& member : game.members) {
      if (member->connected) push(*member, frame);
    }
  }

  static void send_roster(Game& game) {
    codec::host::Roster roster;
    for (std::size_t i = 0; i < game.members.size(); ++i) {
      const Member& m = *game.members[i];
      roster.members.push_back({.id = m.id, .name = m.name, .flags = static_cast<std::uint8_t>(i == 0 ? 1 : 0),
                                .text = {}, .number = {}, .text2 = ""});
    }
    broadcast(game, roster);
  }

  static codec::host::Welcome welcome_of(const Game& game, const Member& member, const std::string& version) {
    codec::host::Welcome welcome;
    welcome.member_id = member.id;
    welcome.world_version = version;
    welcome.settings.code = game.code;
    welcome.settings.name = game.name;
    welcome.flag = !game.members.empty() && game.members.front().get() == &member;
    welcome.text128 = member.resume;
    welcome.rules = game.rules;
    return welcome;
  }

  static std::string listing(const Game& game) {
    const std::string host = game.members.empty() ? std::string() : game.members.front()->name;
    const nlohmann::json listed = {{"code", game.code},
                                   {"name", game.name},
                                   {"owner", host},
                                   {"players", game.members.size()},
                                   {"maxPlayers", kLiveHostSeats},
                                   {"mode", game.waves ? "waves" : "exploration"},
                                   {"listed", game.listed}};
    nlohmann::json shown = listed;
    // The join screen turns its "Join" off for a game that takes nobody new.
    if (game.rules.joining == codec::Joining::Locked) shown["joinable"] = "locked";
    return shown.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }

  std::string new_code() const {
    for (;;) {
      std::string code = random_text("ABCDEFGHJKMNPQRSTUVWXYZ23456789", 6);
      if (ov_net::code::is_valid(code) && !games.contains(code)) return code;
    }
  }

  // One tick of every game: the members' inputs in, the snapshots of each member's view out. Seats kept too
  // long are given up, and a game without members ends.
  void tick() {
    std::lock_guard lock(mutex);
    const Clock::time_point now = Clock::now();
    bool ended = false;
    for (auto it = games.begin(); it != games.end();) {
      Game& game = *it->second;
      // Nobody plays it, and no member is still building its world: it ends.
      if (away(game, now) && !loading(game, now)) {
        end_away(game);
        it = games.erase(it);
        ended = true;
        continue;
      }
      const std::size_t before = game.members.size();
      std::erase_if(game.members, [&](const std::shared_ptr<Member>& m) {
        const bool gone = !m->connected && now - m->left_at > kSeatKept;
        if (gone) {
          leave_waves_run(game, *m);
          keep_place(game, *m);
          ov_sim::despawn_id(game.sim.world, m->id);
        }
        return gone;
      });
      if (game.members.empty()) {
        if (options.unlisted) options.unlisted(game.code);
        it = games.erase(it);
        ended = true;
        continue;
      }
      if (game.members.size() != before) {
        send_roster(game);
        if (options.listed) options.listed(game.code, listing(game));
      }
      for (const auto& m : game.members) m->acts = 0;
      keep_hold(game);
      if (game.holder != 0) {
        // Held still: no step, and no snapshot (its tick would be no newer); the members hear who holds it.
        tell_held(game, now);
        ++it;
        continue;
      }
      std::vector<ov_sim::resources::PlayerInput> inputs;
      for (const auto& m : game.members) {
        ov_sim::net::inputs::next_input(m->waiting, m->input);
        inputs.push_back(m->input);
      }
      std::ranges::sort(inputs, {}, &ov_sim::resources::PlayerInput::player);
      if (options.before_step) options.before_step(game.sim, inputs);
      const Clock::time_point step_began = Clock::now();
      const ov_sim::StepOutput out = ov_sim::step(game.sim, inputs);
      // The snapshots carry the events of the ticks after each member's base.
      record_events(game, static_cast<std::uint32_t>(out.tick), out.events);
      if (options.after_step) options.after_step(game.sim, out.events);
      follow_waves_run(game, out.events);
      for (auto& m : game.members) {
        if (m->connected) send_snapshot(game, *m);
      }
      count_tick(game, Clock::now() - step_began, now);
      ++it;
    }
    // A game's world is many small blocks: without this the process keeps its peak long after the games end.
    if (ended) malloc_trim(0);
  }

  // Follows a Waves game's run after a tick: its first wave's beginning (who is there for it), the waves the
  // party cleared and who joined meanwhile; and when the run is won or lost for good, or a lost attempt begins
  // again, tells each member's finished run.
  void follow_waves_run(Game& game, std::span<const ov_sim::events::Event> events) const {
    const ov_sim::run::Run* run = game.sim.world.get_resource<ov_sim::run::Run>();
    WavesRun& r = game.run;
    if (!game.waves || run == nullptr || r.over) return;
    for (const ov_sim::events::Event& e : events) {
      if (e.get<ov_sim::systems::foes::waves::WaveStarted>() != nullptr && !r.begun) {
        r.begun = true;
        for (const auto& m : game.members) r.members[m->id] = true;
      }
      if (const auto* cleared = e.get<ov_sim::systems::foes::waves::WaveCleared>()) r.cleared = std::max(r.cleared, cleared->wave);
    }
    if (r.begun) {
      r.party = std::max(r.party, static_cast<std::uint32_t>(game.members.size()));
      for (const auto& m : game.members) r.members.try_emplace(m->id, false);  // came after its first wave
    }
    const bool ended = run->outcome.has_value();
    if (!ended && run->restarts == r.restarts) return;
    end_waves_run(game);
    r = WavesRun{.restarts = run->restarts, .begun = false, .over = ended, .cleared = 0, .party = 0, .members = {}};
  }

  // Tells the finished run of every member who took part in the run under way (the run ended, or the game).
  void end_waves_run(Game& game) const {
    for (const auto& m : game.members) leave_waves_run(game, *m);
  }

  // Tells `m`'s finished run when it took part in the run under way, once: its seat goes, or the run ended.
  void leave_waves_run(Game& game, const Member& m) const {
    WavesRun& r = game.run;
    const auto found = r.members.find(m.id);
    if (!r.begun || found == r.members.end()) return;
    const bool from_first = found->second;
    r.members.erase(found);
    if (!options.finished_run) return;
    options.finished_run({.account = m.account,
                          .knight = m.name,
                          .wave = r.cleared,
                          .party = r.party,
                          .standard_rules = ov_sim::presets::standard_waves_options(ov_sim::net::game_rules::world_options(game.rules)),
                          .from_first_wave = from_first});
  }

  // Counts one stepped tick of `game` that took `spent`, and once a while tells what the game's ticks cost.
  void count_tick(Game& game, Clock::duration spent, Clock::time_point now) const {
    ++game.figure_ticks;
    game.figure_spent += spent;
    game.figure_most = std::max(game.figure_most, spent);
    if (now - game.figures_from < options.note_every) return;
    using Micro = std::chrono::duration<double, std::micro>;
    note(fmt::format("game {}: {} members, {} ticks in {:.1f} s, a tick's step and snapshots {:.0f} µs on average, "
                     "at most {:.0f} µs; {} voice frames relayed, {} dropped; {} chat lines relayed, {} dropped",
                     game.code, game.members.size(), game.figure_ticks,
                     std::chrono::duration<double>(now - game.figures_from).count(),
                     Micro(game.figure_spent).count() / static_cast<double>(game.figure_ticks),
                     Micro(game.figure_most).count(), game.figure_voice, game.figure_voice_dropped, game.figure_chat,
                     game.figure_chat_dropped));
    game.figures_from = now;
    game.figure_ticks = 0;
    game.figure_spent = {};
    game.figure_most = {};
    game.figure_voice = 0;
    game.figure_voice_dropped = 0;
    game.figure_chat = 0;
    game.figure_chat_dropped = 0;
  }

  // The key of `knight_id` of `account`'s kept place in `game`'s world: none in a Waves game, on a plain
  // ground, or in a game of no account's world.
  static std::optional<ov_sim::kept_place::PlaceKey> place_key(const Game& game, const std::string& account,
                                                               const std::string& knight_id) {
    if (game.waves || !game.world || !game.world->realm || game.world_id.empty()) return std::nullopt;
    return ov_sim::kept_place::PlaceKey{.account = account, .world = game.world_id, .knight = knight_id};
  }

  // Keeps where `m`'s knight stands in `game`'s world, for his next game of it (under mutex); a knight not
  // standing where he could wake (asleep, down, aboard, swimming, climbing, in the air) leaves the place kept
  // before.
  void keep_place(const Game& game, const Member& m) {
    const std::optional<ov_sim::kept_place::PlaceKey> key = place_key(game, m.account, m.knight_id);
    if (!key || !places.keeps()) return;
    const std::optional<ov_sim::kept_place::KnightPlace> place = ov_sim::kept_place::place_of(
        game.sim.world, m.id, game.world->version, static_cast<double>(game.world->realm->header.centre));
    if (place) places.keep(*key, *place);
  }

  // The host stops, and every game with it: each knight still in one is kept where he stands.
  void keep_every_place() {
    std::lock_guard lock(mutex);
    for (const auto& [code, game] : games) {
      for (const auto& m : game->members) keep_place(*game, *m);
    }
  }

  // The sleep the knight of `pass` wakes from in `game`'s world, where he was kept; none: he starts at the
  // realm's start (under mutex).
  std::optional<ov_sim::save::Wake> kept_wake(const Game& game, const AccountService::IssuedPass& pass) const {
    const std::optional<ov_sim::kept_place::PlaceKey> key = place_key(game, pass.account, pass.knight_id);
    return key ? places.wake(*key, game.world->version) : std::nullopt;
  }

  void note(const std::string& line) const {
    if (options.note) options.note(line);
  }

  // Whether nobody has played `game` for the away time. A pause wish, a ping, a chat line or an Input whose
  // records do nothing is no play: a game held by nothing else is left alone.
  bool away(const Game& game, Clock::time_point now) const { return now - game.played_at >= options.away_time; }

  // Whether a member of `game` may still be building its world: connected and within its first-play allowance.
  static bool loading(const Game& game, Clock::time_point now) {
    return std::ranges::any_of(game.members, [&](const auto& m) { return m->connected && now < m->loading_until; });
  }

  // Ends `game` as left alone (the caller takes it out of the games): each member is told, and its link closes
  // after the word (the seat goes with it).
  void end_away(Game& game) {
    for (auto& m : game.members) {
      keep_place(game, *m);
      if (!m->connected) continue;
      push(*m, framed(Lane::Reliable, codec::host::AwayTooLong{}));
      m->away = true;
    }
    end_waves_run(game);
    if (options.unlisted) options.unlisted(game.code);
  }

  // A full host gives a new game the room of one nobody has played for the room's away time (a first-play
  // allowance does not keep it): the one played longest ago ends as left alone. False when every game is played.
  bool make_room() {
    const Clock::time_point now = Clock::now();
    auto oldest = games.end();
    for (auto it = games.begin(); it != games.end(); ++it) {
      if (now - it->second->played_at < options.room_away_time) continue;
      if (oldest == games.end() || it->second->played_at < oldest->second->played_at) oldest = it;
    }
    if (oldest == games.end()) return false;
    end_away(*oldest->second);
    games.erase(oldest);
    return true;
  }

  std::chrono::milliseconds first_play_time() const {
    return std::max(options.away_time, std::min(options.first_play_time, std::chrono::milliseconds(kMostFirstPlayTime)));
  }

  // The member's snapshot of its game's world as it stands. It builds on the member's acknowledged tick b only
  // while the replica surely holds b (the snapshot's tick at most b plus its ring, and the writer keeping b),
  // else it is whole.
  static void send_snapshot(Game& game, Member& m) {
    const auto tick = static_cast<std::uint32_t>(game.sim.world.resource<ov_sim::SimClock>().ticks);
    const bool builds_on = m.acked != 0 && m.acked <= tick && tick - m.acked <= kReplicaRing && m.writer.holds(m.acked);
    const std::uint32_t base = builds_on ? m.acked : 0;
    const codec::Bytes bytes = m.writer.write(game.sim.world, base);
    std::vector<codec::host::SnapshotPart> parts =
        ov_host::messages::split_into_parts(bytes, m.writer.tick(), base, m.input_tick, kPartBytes);
    if (parts.size() > kMaxParts) {
      // More than a snapshot may be cut into: the next may fit. A member whose world stays that full would
      // warn every tick, so only its first is logged.
      if (!m.told_too_large) {
        m.told_too_large = true;
        ov_base::log(ov_base::LogLevel::Warn, kLogTarget,
                     "game {}: the snapshot for {} (member {}) is {} bytes, {} parts of {} where a snapshot may have "
                     "{}: not sent; the member's later snapshots that do not fit are dropped without a word",
                     game.code, ov_base::escape_controls(m.name), m.id, bytes.size(), parts.size(), kPartBytes,
                     kMaxParts);
      }
      return;
    }
    // A snapshot not yet sent is stale once a newer one is written: a member reading slower than the host
    // writes gets the newest, not a backlog that grows until its link gives up. The voice frames waiting beside
    // it are not: each is a piece of speech of its own.
    std::erase_if(m.outbox, is_snapshot_part);
    for (codec::host::SnapshotPart& part : parts) push(m, framed(Lane::Latest, part));
  }

  // Whether the game's pausing rule lets `m`'s pause wish hold the world still.
  static bool may_hold(const Game& game, const Member& m) {
    if (!m.connected || !m.pause_wish) return false;
    switch (game.rules.pausing) {
      case codec::Pausing::Anyone: return true;
      case codec::Pausing::Host: return !game.members.empty() && game.members.front().get() == &m;
      case codec::Pausing::None: return false;
    }
    return false;
  }

  // Who holds the world still: its holder while that one's pause stands and the rule allows it, else the first
  // member in seat order whose pause the rule allows; nobody, and the world moves on. A new holder is told to
  // every member at once.
  static void keep_hold(Game& game) {
    const auto holds = [&](const std::shared_ptr<Member>& m) { return may_hold(game, *m); };
    auto next = std::ranges::find_if(game.members, [&](const auto& m) { return m->id == game.holder && holds(m); });
    if (next == game.members.end()) next = std::ranges::find_if(game.members, holds);
    const std::uint32_t holder = next == game.members.end() ? 0 : (*next)->id;
    if (holder == game.holder) return;
    game.holder = holder;
    for (auto& m : game.members) m->told_held = {};
  }

  // Tells the members of a held world who holds it, each again once a while. A member that has acknowledged
  // no snapshot (it joined during the hold, or is still loading) first gets the world as it stands, so that the
  // word comes after a tick it has applied and no snapshot of that tick ends its hold before the world moves.
  static void tell_held(Game& game, Clock::time_point now) {
    const auto holder = std::ranges::find(game.members, game.holder, [](const auto& m) { return m->id; });
    if (holder == game.members.end()) return;
    const std::vector<std::uint8_t> word =
        framed(Lane::Reliable, codec::host::Held{codec::host::MemberName{.id = game.holder, .name = (*holder)->name}});
    for (auto& m : game.members) {
      if (!m->connected || now - m->told_held < kHoldRetold) continue;
      m->told_held = now;
      if (m->acked == 0) send_snapshot(game, *m);
      push(*m, word);
    }
  }

  // A member's ResumeWorld. The host's moves a held world again for everyone, whoever holds it: every pause
  // that stood is spent, and the others may pause again only after the cooldown, which they are told. The
  // holder's ends its own pause, and another pause the rule allows holds the world on; anyone else's only
  // drops its own wish.
  void resume_world(Game& game, Member& m) const {
    m.pause_wish = false;
    if (game.holder == 0 || game.members.empty() || game.members.front().get() != &m) return;
    game.holder = 0;
    const Clock::time_point until = Clock::now() + options.pause_cooldown;
    const std::vector<std::uint8_t> cooldown = framed(
        Lane::Reliable,
        codec::host::PauseCooldown{std::bit_cast<std::uint32_t>(std::chrono::duration<float>(options.pause_cooldown).count())});
    for (auto& other : game.members) {
      if (other.get() == &m) continue;
      other->pause_wish = false;
      other->pause_after = until;
      if (other->connected && options.pause_cooldown.count() > 0) push(*other, cooldown);
    }
  }

  // Gives up the seats `account` only keeps (their links dropped), ending a game left without members
  // (under mutex).
  void give_up_kept_seats(const std::string& account) {
    for (auto& [code, game] : games) {
      for (auto& m : game->members) {
        // Past the keeping time: the next tick removes the seat, and the game with its last one.
        // His place is kept now, for the game about to open may be of the same world.
        if (!m->connected && m->account == account) {
          m->left_at = Clock::now() - kSeatKept - std::chrono::seconds(1);
          keep_place(*game, *m);
        }
      }
    }
  }

  // The seats `user` holds on connected links, and the games in which it holds a seat, connected or kept
  // (under mutex).
  std::size_t user_seats(const std::optional<std::uint32_t>& user) const {
    std::size_t count = 0;
    for (const auto& [code, game] : games) {
      count += static_cast<std::size_t>(
          std::ranges::count_if(game->members, [&](const auto& m) { return m->connected && m->user == user; }));
    }
    return count;
  }
  std::size_t user_games(const std::optional<std::uint32_t>& user) const {
    const Clock::time_point now = Clock::now();
    return static_cast<std::size_t>(std::ranges::count_if(games, [&](const auto& entry) {
      return std::ranges::any_of(entry.second->members, [&](const auto& m) {
        return m->user == user && (m->connected || now - m->left_at <= kSeatKept);
      });
    }));
  }

  // The games in which `account` has a connected member (under mutex).
  std::size_t games_playing(const std::string& account) const {
    return static_cast<std::size_t>(std::ranges::count_if(games, [&](const auto& entry) {
      return std::ranges::any_of(entry.second->members, [&](const auto& m) { return m->connected && m->account == account; });
    }));
  }

  // Games that will still run after the next tick (under mutex): one whose every seat is past its keeping
  // time is over already.
  std::size_t games_running() const {
    const Clock::time_point now = Clock::now();
    return static_cast<std::size_t>(std::ranges::count_if(games, [&](const auto& entry) {
      return std::ranges::any_of(entry.second->members, [&](const auto& m) { return m->connected || now - m->left_at <= kSeatKept; });
    }));
  }

  struct Seat {
    std::shared_ptr<Game> game;
    std::shared_ptr<Member> member;
    std::uint32_t connection = 0;
  };

  // The seat a Hello asks for, or the refusal to send.
  std::variant<Seat, codec::host::Refused> seat_for(const codec::client::Hello& hello,
                                                   const std::optional<std::uint32_t>& user) {
    std::lock_guard lock(mutex);
    if (hello.text128 && !hello.text128->empty()) {
      for (auto& [code, game] : games) {
        for (auto& m : game->members) {
          if (m->resume != *hello.text128) continue;
          if (!m->connected && user_seats(user) >= options.max_links_per_user) return user_links_busy();
          m->connected = true;
          m->user = user;
          m->connection += 1;
          m->outbox.clear();
          m->writer = ov_host::snapshot::SnapshotWriter(m->id);
          m->acked = 0;
          m->waiting.clear();
          m->taken = 0;  // a session counts its records on from where it was, after a Welcome that emptied them
          m->told_held = {};  // a Welcome ends the client's hold: a held world says so again
          m->outbox.push_back(framed(Lane::Reliable, codec::Box<codec::host::Welcome>(welcome_of(*game, *m, version(*game)))));
          m->welcomed_at = Clock::now();
          m->played = false;
          send_roster(*game);
          return Seat{game, m, m->connection};
        }
      }
    }
    std::optional<AccountService::IssuedPass> pass =
        options.take_pass ? options.take_pass(hello.pass.expose()) : std::nullopt;
    if (!pass) return pass_invalid();
    if (connected_seats(pass->account) >= options.max_links_per_account) return account_busy();
    if (user_seats(user) >= options.max_links_per_user) return user_links_busy();
    std::shared_ptr<Game> game;
    if (pass->kind == "code") {
      const auto found = games.find(ov_net::code::normalize(pass->code.empty() ? hello.first_text : pass->code));
      if (found == games.end()) return refused(0, "No game has that code.");
      game = found->second;
      // Locked takes nobody new, and between waves nobody new while a wave is fought; a member coming back
      // with its resume token was seated above, whatever the rule.
      if (game->rules.joining == codec::Joining::Locked) {
        return refused(kRefusedLocked, "That game isn’t taking new players.");
      }
      const auto* waves = game->sim.world.get_resource<ov_sim::WaveState>();
      if (game->rules.joining == codec::Joining::BetweenWaves && waves != nullptr && waves->in_wave) {
        return refused(kRefusedLocked, "That game takes new players between waves. Try again once this wave is over.");
      }
      if (game->members.size() >= kLiveHostSeats) return refused(1, "That game is full.");
    } else if (pass->kind == "world" || pass->kind == "waves") {
      give_up_kept_seats(pass->account);
      if (games_playing(pass->account) >= options.max_games_per_account) return account_busy();
      if (user_games(user) >= options.max_games_per_user) return user_busy();
      if (games_running() >= options.max_games && !make_room()) {
        return refused(kRefusedHostBusy, "The host is running as many games as it can. Try again later.");
      }
      auto made = std::make_shared<Game>();
      made->code = new_code();
      made->waves = pass->kind == "waves";
      made->name = !pass->world_name.empty() ? pass->world_name : made->waves ? "Waves" : "A world";
      made->world = made->waves ? options.waves : options.exploration;
      if (!made->waves) made->world_id = pass->world_id;
      // A Waves game is played with the set-up its first Hello carries, a world by the rules it was made with;
      // without either, by the options a new world starts with. (Rules left at zero would allow no weapon,
      // horse or chat, and the knights would start with a spell page in hand.)
      codec::WorldRules rules = ov_sim::net::game_rules::world_rules(ov_sim::presets::base_world_options());
      if (made->waves && hello.world) {
        rules = hello.world->rules;
      } else if (!made->waves && pass->rules) {
        rules = *pass->rules;
      }
      // The set-up's name is the member's own text, which the others see in the public games and their Welcome:
      // held to what the service holds a world's name to, else the game keeps its plain name.
      if (made->waves && hello.world && !hello.world->name.empty() && shown_name_fits(hello.world->name)) {
        made->name = hello.world->name;
      }
      rules.type = made->waves ? codec::GameType::Waves : codec::GameType::Exploration;
      made->rules = rules;
      const ov_sim::WorldOptions sim_options = ov_sim::net::game_rules::world_options(rules);
      const bool on_realm = made->world && made->world->realm;
      const ov_sim::OptionsRecord record{.seed = on_realm ? made->world->realm->header.seed : 11, .options = sim_options};
      std::optional<ov_sim::Simulation> kept =
          options.kept_simulation ? options.kept_simulation(made->world ? &*made->world : nullptr, record) : std::nullopt;
      const bool ground_kept = kept.has_value();
      ov_sim::Simulation sim = kept ? std::move(*kept) : ov_sim::new_simulation(record);
      made->ended = options.ended_simulation;
      if (on_realm) {
        const std::optional<ov_sim::save::Wake> kept_at = kept_wake(*made, *pass);
        ov_sim::local_game::LocalGame local = ov_sim::local_game::build_local_game(
            made->world->realm, std::move(sim), ground_kept, kept_at ? &*kept_at : nullptr);
        if (!ground_kept) {
          for (const auto& chunk : made->world->chunks) ov_sim::add_chunk(local.sim.world, chunk);
        }
        made->sim = std::move(local.sim);
        made->start_knight = local.knight;
        // A kept knight sleeps where he was left, and is put down there once the ground about him is in.
        if (!kept_at) settle(made->sim, local.knight);
      } else {
        // A flat ground of chunks around the origin, where the knights stand.
        made->sim = std::move(sim);
        if (!ground_kept) {
          ov_sim::ground::insert_ground(made->sim.world, ov_sim::PlainWorld{});
          const std::int32_t reach = std::clamp(options.plain_reach, 1, 8);
          for (std::int32_t i = -reach; i < reach; ++i) {
            for (std::int32_t j = -reach; j < reach; ++j) {
              ov_sim::add_chunk(made->sim.world, plain_chunk({i, j}));
            }
          }
        }
      }
      game = made;
      games[game->code] = std::move(made);
    } else {
      return pass_invalid();
    }
    auto member = std::make_shared<Member>();
    if (game->start_knight != 0) {
      member->id = std::exchange(game->start_knight, 0);
    } else if (std::optional<ov_sim::save::Wake> kept_at = kept_wake(*game, *pass)) {
      member->id = ov_sim::spawn_sleeper(game->sim.world, std::move(*kept_at));
    } else {
      const double angle = 2.0944 * static_cast<double>(game->members.size() + 1);
      double x = 0.0;
      double z = 0.0;
      if (game->world && game->world->realm) {
        x = game->world->realm->header.player_start.x;
        z = game->world->realm->header.player_start.z;
      }
      member->id = ov_sim::spawn_player(game->sim.world, x + 3.0 * std::cos(angle), 3.0, z + 3.0 * std::sin(angle), 0.0);
      if (game->world) settle(game->sim, member->id);
    }
    dress(game->sim, member->id, *pass);
    member->account = pass->account;
    member->knight_id = pass->knight_id;
    member->user = user;
    member->name = pass->knight;
    member->resume = random_text("0123456789abcdef", 32);
    member->loading_until = Clock::now() + first_play_time();
    member->input.player = member->id;
    member->writer = ov_host::snapshot::SnapshotWriter(member->id);
    const std::shared_ptr<Member> seat = member;
    game->members.push_back(std::move(member));
    seat->outbox.push_back(framed(Lane::Reliable, codec::Box<codec::host::Welcome>(welcome_of(*game, *seat, version(*game)))));
    seat->welcomed_at = Clock::now();
    send_roster(*game);
    if (options.listed) options.listed(game->code, listing(*game));
    return Seat{game, seat, seat->connection};
  }

  // The seats `account` holds on connected links (under mutex).
  std::size_t connected_seats(const std::string& account) const {
    std::size_t count = 0;
    for (const auto& [code, game] : games) {
      count += static_cast<std::size_t>(
          std::ranges::count_if(game->members, [&](const auto& m) { return m->connected && m->account == account; }));
    }
    return count;
  }

  static std::string version(const Game& game) { return game.world ? game.world->version : std::string(); }

  // Sets a knight onto the ground below it.
  static void settle(ov_sim::Simulation& sim, std::uint32_t id) {
    const auto* ground = sim.world.get_resource<ov_sim::ground::Ground>();
    const auto& ids = sim.world.resource<ov_sim::ids::Ids>().map;
    const auto found = ids.find(id);
    if (ground == nullptr || found == ids.end()) return;
    ov_sim::components::Body* body = sim.world.get_mut<ov_sim::components::Body>(found->second);
    if (body == nullptr) return;
    body->y = (*ground)->floor_height(body->x, body->z, std::numeric_limits<double>::infinity());
    body->on_ground = 1;
  }

  // Keeps the events of the tick that ended at `tick` for the snapshots, after those the members' Acts raised
  // since the tick before.
  static void record_events(Game& game, std::uint32_t tick, std::span<const ov_sim::events::Event> raised) {
    ov_host::snapshot::HostEvents& kept = ov_host::snapshot::keep_host_events(game.sim.world);
    if (game.act_events.empty()) {
      kept.record(tick, raised);
      return;
    }
    game.act_events.insert(game.act_events.end(), raised.begin(), raised.end());
    kept.record(tick, game.act_events);
    game.act_events.clear();
  }

  // Gives a new member's knight the looks of the account's knight its pass names: his looks code, else the
  // looks his id draws (as the game shows a knight whose code does not read). A pass that names no knight of
  // the account leaves the knight as he was made. The knight takes the pass's knight's name: the sacks of a
  // fallen knight are his by that name, and without one every member's knight answered to the nameless sacks,
  // so that a member who took up another's sack to carry it to him emptied it into his own pack.
  static void dress(ov_sim::Simulation& sim, std::uint32_t id, const AccountService::IssuedPass& pass) {
    std::optional<ov_rules::looks::Looks> looks = ov_rules::looks::parse_looks_code(pass.looks);
    if (!looks && !pass.knight_id.empty()) looks = ov_rules::looks::looks_from_text(pass.knight_id);
    if (looks) ov_sim::set_looks(sim.world, id, *looks);
    if (auto knight = ov_sim::find_entity_mut(sim.world, id); knight && !pass.knight.empty()) {
      knight->insert(ov_sim::belongings::Knight{pass.knight});
    }
  }

  // A client message of a seated member.
  void hear(Seat seat, const codec::ClientMessage& message, HostPeer& peer, std::uint32_t& pongs, bool& leave) {
    if (const auto* ping = std::get_if<codec::client::Ping>(&message)) {
      if (pongs++ < kMaxPings) peer.send(framed(Lane::Latest, codec::host::Pong{ping->number}));
      return;
    }
    std::lock_guard lock(mutex);
    Member& m = *seat.member;
    if (const auto* input = std::get_if<codec::client::Input>(&message)) {
      // The first Input since the seat was taken ends the member's building of its world, and is play: the player
      // has just come in. Later ones are play only when a record does something.
      const bool first = m.loading_until != Clock::time_point{};
      const bool played = plays(*input, m.taken, m.last_record) || first;
      m.loading_until = {};
      ov_sim::net::inputs::take_records(*input, m.taken, m.id, m.waiting);
      m.acked = input->replica;
      m.input_tick = input->tick;
      if (played) seat.game->played_at = Clock::now();
      if (!m.played) {
        m.played = true;
        note(fmt::format("game {}: {}'s first Input came {} ms after its Welcome", seat.game->code,
                         ov_base::escape_controls(m.name),
                         std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m.welcomed_at).count()));
      }
    } else if (const auto* wish = std::get_if<codec::client::PauseWish>(&message)) {
      m.pause_wish = wish->wish && Clock::now() >= m.pause_after;
    } else if (std::holds_alternative<codec::client::ResumeWorld>(message)) {
      resume_world(*seat.game, m);
    } else if (const auto* rule = std::get_if<codec::client::PauseRule>(&message)) {
      // The host's change of who may pause; the members hear the game's options anew.
      Game& game = *seat.game;
      if (game.members.empty() || game.members.front() != seat.member ||
          rule->rule > static_cast<std::uint8_t>(codec::Pausing::None)) {
        return;
      }
      game.rules.pausing = static_cast<codec::Pausing>(rule->rule);
      broadcast(game, codec::host::Options{game.rules});
    } else if (const auto* say = std::get_if<codec::client::Say>(&message)) {
      // Typed chat only where the game's rules have it. Cleaned as the game's chat cleans a line before it sends
      // it (no control, format or override character, at most 200 characters): the others draw it, and a client
      // that skipped the cleaning is held to it here.
      if ((seat.game->rules.switches & codec::kChat) == 0) return;
      std::string line = ov_rules::chat::clean_chat_text(say->text);
      if (line.empty() || !relay_chat(*seat.game, m)) return;
      broadcast(*seat.game, codec::host::Chat{.sender = m.id, .name = m.name, .body = std::move(line)});
    } else if (const auto* quick = std::get_if<codec::client::Quick>(&message)) {
      if (quick->index < 8 && relay_chat(*seat.game, m)) {
        broadcast(*seat.game, codec::host::Chat{.sender = m.id, .name = m.name, .body = codec::host::QuickBody{quick->index, quick->position}});
      }
    } else if (const auto* voice = std::get_if<codec::client::Speak>(&message)) {
      // A member's voice goes to the others as it came, on the lane that keeps only what is fresh, at the rate
      // of speech.
      if (voice->frame.empty() || voice->frame.size() > kMaxVoiceFrame) return;
      if (!m.voice_budget.take(kVoicePerSecond, kVoiceBurst, Clock::now())) {
        ++seat.game->figure_voice_dropped;
        ++relayed.voice_dropped;
        return;
      }
      const std::vector<std::uint8_t> frame =
          framed(Lane::Latest, codec::host::Voice{.speaker = m.id, .sequence = voice->sequence, .frame = voice->frame});
      for (auto& other : seat.game->members) {
        if (other.get() == &m || !other->connected) continue;
        push(*other, frame);
        ++seat.game->figure_voice;
        ++relayed.voice;
      }
    } else if (const auto* act = std::get_if<codec::client::Act>(&message)) {
      // A command outside the tick is applied to the member's knight at once through the paused schedule, as
      // a game on one machine applies its own; the next snapshot carries what it changed. Past the tick's bound
      // it is dropped.
      if (m.acts >= kActsPerTick) return;
      ++m.acts;
      ++acts_applied;
      codec::InputRecord record;
      if (const auto* command = std::get_if<codec::Command>(&act->form)) {
        record.command = *command;
      } else {
        const auto& number = std::get<codec::client::ActNumber>(act->form);
        record.pair = codec::InputPair{.number = number.number, .small = number.small};
      }
      seat.game->played_at = Clock::now();
      const ov_sim::StepOutput out = ov_sim::step_paused(seat.game->sim, ov_sim::net::inputs::player_input(record, m.id));
      seat.game->act_events.insert(seat.game->act_events.end(), out.events.begin(), out.events.end());
    } else if (std::holds_alternative<codec::client::Leave>(message)) {
      leave = true;
    }
  }

  // Whether `m`'s next chat line or quick message goes to the others, counted either way (under mutex).
  bool relay_chat(Game& game, Member& m) {
    if (!m.chat_budget.take(kChatPerSecond, kChatBurst, Clock::now())) {
      ++game.figure_chat_dropped;
      ++relayed.chat_dropped;
      return false;
    }
    ++game.figure_chat;
    ++relayed.chat;
    return true;
  }

  // The host's switch of its game among the public games (a member other than the host has none).
  void show_among_public(const Seat& seat, bool listed) {
    std::lock_guard lock(mutex);
    Game& game = *seat.game;
    if (game.members.empty() || game.members.front() != seat.member || game.listed == listed) return;
    game.listed = listed;
    if (options.listed) options.listed(game.code, listing(game));
  }

  // The member's link ended: with a Leave the seat goes at once, else it is kept a while.
  void part(Seat seat, bool left) {
    std::lock_guard lock(mutex);
    Member& m = *seat.member;
    if (m.connection != seat.connection) return;  // the seat was taken again on a newer link
    m.connected = false;
    m.pause_wish = false;
    m.left_at = left ? Clock::now() - kSeatKept - std::chrono::seconds(1) : Clock::now();
    m.outbox.clear();
    m.waiting.clear();
    m.input = ov_sim::resources::PlayerInput{};
    m.input.player = m.id;
  }

  // The frames waiting for the seat's link; none, and `current` false, once a newer link took the seat.
  // `away`: the game ended while the member was away, and these are its last frames.
  std::deque<std::vector<std::uint8_t>> take_outbox(const Seat& seat, bool& current, bool& away) {
    std::lock_guard lock(mutex);
    current = seat.member->connection == seat.connection;
    if (!current) return {};
    away = seat.member->away;
    return std::exchange(seat.member->outbox, {});
  }

  // A member's link between its Hello and its end, as `serve` keeps it from round to round.
  struct Link {
    Seat seat;
    std::uint32_t pongs = 0;
    bool leave = false;  // the member left: the link ends without another round
    bool live = false;   // the Welcome went out and the link is watched for silence
  };
  // What a round of a link's frames left it to do.
  enum class Round : std::uint8_t {
    Open,      // read on
    Replaced,  // a newer link took the seat: this one parts
    Away,      // the game ended while the member was away: its link closed after the word, with no part
  };

  // A link's first message, its Hello: the link seated, or none once it was refused and closed.
  std::optional<Link> open_link(HostPeer& peer, std::span<const std::uint8_t> first) {
    if (first.size() < 2) return std::nullopt;
    const codec::Decoded<codec::ClientMessage> hello = ov_host::messages::decode_client_message(first.subspan(1));
    const codec::client::Hello* join = hello ? std::get_if<codec::client::Hello>(&*hello) : nullptr;
    if (join == nullptr) {
      peer.close(4002, "expected a hello");
      return std::nullopt;
    }
    std::variant<Seat, codec::host::Refused> answer = seat_for(*join, peer.peer_user());
    if (const auto* refusal = std::get_if<codec::host::Refused>(&answer)) {
      peer.send(framed(Lane::Reliable, *refusal));
      peer.close(1000, "refused");
      return std::nullopt;
    }
    return Link{.seat = std::get<Seat>(answer), .pongs = 0, .leave = false, .live = false};
  }

  // Sends the frames waiting for the link's seat.
  Round send_waiting(Link& link, HostPeer& peer) {
    bool current = true;
    bool away = false;
    for (const std::vector<std::uint8_t>& frame : take_outbox(link.seat, current, away)) peer.send(frame);
    if (!current) return Round::Replaced;
    if (away) {
      peer.close(kAwayClose, "away too long");
      return Round::Away;
    }
    if (!link.live) {
      // The Welcome went with the first frames: only now does the client ping.
      peer.watch_idle();
      link.live = true;
    }
    return Round::Open;
  }

  // A message the link read after its Hello (its lane byte in front).
  void take_message(Link& link, std::span<const std::uint8_t> message, HostPeer& peer) {
    if (message.size() < 2) return;
    const codec::Decoded<codec::ClientMessage> decoded = ov_host::messages::decode_client_message(message.subspan(1));
    if (!decoded) return;
    if (const auto* shown = std::get_if<codec::client::Listed>(&*decoded)) {
      show_among_public(link.seat, shown->listed == 1);
    } else {
      hear(link.seat, *decoded, peer, link.pongs, link.leave);
    }
  }

  // The link's end: its seat parts (at once when the member left), and a link the client had not closed is
  // closed.
  void end_link(const Link& link, HostPeer& peer, bool open) {
    part(link.seat, link.leave);
    if (open) peer.close(1000, link.leave ? "left" : "host stopping");
  }

  void serve(HostPeer& peer) {
    const std::optional<std::vector<std::uint8_t>> first = peer.read();
    if (!first) return;
    std::optional<Link> link = open_link(peer, *first);
    if (!link) return;
    bool open = true;
    while (open && !link->leave && !stopping) {
      const Round round = send_waiting(*link, peer);
      if (round == Round::Away) return;
      if (round == Round::Replaced) break;
      // Every message waiting is read before the next frames go out: one a round fell behind a client sending
      // each frame on a loaded machine, its acks went stale (so its snapshots grew) and its Leave came seconds
      // late or, once the client gave up its close, never.
      for (auto wait = std::chrono::milliseconds(5); !link->leave && peer.readable(wait); wait = {}) {
        std::optional<std::vector<std::uint8_t>> message = peer.read();
        if (!message) {
          // A client that closes as it leaves ("left") gives up its seat even when its Leave did not come first.
          if (peer.close_reason() == "left") link->leave = true;
          open = false;
          break;
        }
        take_message(*link, *message, peer);
      }
    }
    end_link(*link, peer, open);
  }
};

namespace {

// A member's link in a scripted play: it has no socket, and counts the frames the host sends it.
class ScriptedPeer final : public HostPeer {
 public:
  explicit ScriptedPeer(std::size_t& sent) : sent_(sent) {}
  std::optional<std::vector<std::uint8_t>> read() override { return std::nullopt; }
  bool readable(std::chrono::milliseconds) override { return false; }
  void send(const std::vector<std::uint8_t>&) override { ++sent_; }
  void close(std::uint16_t, const std::string&) override {}
  void watch_idle() override {}
  std::optional<std::uint32_t> peer_user() override { return std::nullopt; }
  std::optional<std::string> close_reason() const override { return std::nullopt; }

 private:
  std::size_t& sent_;
};

}  // namespace

std::size_t play_scripted(LiveHost::Options options, std::span<const ScriptedStep> steps) {
  using Shared = LiveHost::Shared;
  Shared shared;
  shared.options = std::move(options);
  if (!shared.options.kept_places.empty()) shared.places = KeptPlaces(shared.options.kept_places);
  std::size_t sent = 0;
  ScriptedPeer peer(sent);
  // Each member's link runs its rounds as `serve` does, one link at a time: a message read, then the frames
  // waiting for it sent. A link that ended (refused, left, replaced or closed as away) reads no more.
  struct Played {
    std::optional<Shared::Link> link;
    bool ended = false;
  };
  std::vector<Played> links;
  for (const ScriptedStep& step : steps) {
    if (step.message.empty()) {
      shared.tick();
      continue;
    }
    if (step.member >= links.size()) links.resize(step.member + 1);
    Played& played = links[step.member];
    if (played.ended) continue;
    if (!played.link) {
      played.link = shared.open_link(peer, step.message);
      played.ended = !played.link;
      if (played.ended) continue;
    } else {
      shared.take_message(*played.link, step.message, peer);
      if (played.link->leave) {
        shared.end_link(*played.link, peer, true);
        played.ended = true;
        continue;
      }
    }
    const Shared::Round round = shared.send_waiting(*played.link, peer);
    if (round == Shared::Round::Replaced) shared.end_link(*played.link, peer, true);
    played.ended = round != Shared::Round::Open;
  }
  // Once the steps are over each link still open sends what waits for it, and then its client closes it.
  for (Played& played : links) {
    if (played.ended || !played.link) continue;
    const Shared::Round round = shared.send_waiting(*played.link, peer);
    if (round == Shared::Round::Away) continue;
    shared.end_link(*played.link, peer, round == Shared::Round::Replaced);
  }
  shared.keep_every_place();
  return sent;
}

LiveHost::LiveHost(const ov_host::serve::TestCert& cert, Options options) : shared_(std::make_shared<Shared>()) {
  shared_->options = std::move(options);
  if (!shared_->options.kept_places.empty()) shared_->places = KeptPlaces(shared_->options.kept_places);
  TestServer::Options ws_options = TestServer::Options::wss([shared = shared_](WsPeer& peer) {
    WsHostPeer host_peer(peer);
    shared->serve(host_peer);
  });
  ws_options.keep_exchanges = false;  // nothing reads them, and the upgrades carry the players' passes
  ws_options.ws_path = "/engine/ws";
  ws_options.ws_first_message_time = shared_->options.first_message_time;
  ws_options.ws_idle_time = shared_->options.idle_time;
  if (shared_->options.peer_owner) ws_options.peer_owner = shared_->options.peer_owner;
  ws_ = std::make_unique<TestServer>(cert, std::move(ws_options));
  wt_ = std::make_unique<WtTestServer>(WtTestServer::Options{
      .cert = cert, .address = ov_host::serve::Loopback::V4, .serve = [shared = shared_](WtPeer& peer) {
        WtHostPeer host_peer(peer);
        shared->serve(host_peer);
      },
      .first_message_time = shared_->options.first_message_time, .idle_time = shared_->options.idle_time,
      .max_waiting = shared_->options.max_waiting_links,
      .peer_owner = shared_->options.peer_owner ? shared_->options.peer_owner
                                                : ov_host::serve::PeerOwnerLookup(ov_host::serve::kernel_peer_owner)});
  if (shared_->options.stepped) return;
  ticker_ = std::thread([shared = shared_] {
    const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(ov_sim::kTickSeconds));
    Clock::time_point next = Clock::now();
    while (!shared->stopping) {
      next += step;
      shared->tick();
      std::this_thread::sleep_until(next);
      if (Clock::now() - next > std::chrono::seconds(1)) next = Clock::now();  // a stalled machine does not catch up
    }
  });
}

LiveHost::~LiveHost() {
  shared_->stopping = true;
  if (ticker_.joinable()) ticker_.join();
  ws_.reset();
  wt_.reset();
  shared_->keep_every_place();
}

void LiveHost::step() { shared_->tick(); }

std::string LiveHost::ws_url() const { return ws_->wss_url("/engine/ws"); }
std::string LiveHost::wt_url() const { return wt_->url(); }

std::size_t LiveHost::games() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->games.size();
}

#if OV_PROBE_COMMANDS_BUILT
std::string LiveHost::put_knight(std::string_view member, double x, double z, std::optional<double> facing) {
  std::lock_guard lock(shared_->mutex);
  Shared::Game* found = nullptr;
  Shared::Member* seat = nullptr;
  std::size_t matches = 0;
  for (auto& [code, game] : shared_->games) {
    for (const auto& m : game->members) {
      if (!m->connected || (m->account != member && m->knight_id != member)) continue;
      found = game.get();
      seat = m.get();
      ++matches;
    }
  }
  if (matches == 0) return "refused: no member of that account or knight";
  if (matches > 1) return "refused: more than one member of that account or knight";
  ov_sim::Simulation& sim = found->sim;
  const auto* ground = sim.world.get_resource<ov_sim::ground::Ground>();
  if (ground == nullptr || !ground->access) return "refused: no ground";
  if (!ground->access->area_loaded(x - 4.0, z - 4.0, x + 4.0, z + 4.0)) return "refused: the ground there is not loaded";
  std::optional<ov_ecs::EntityMut> knight = ov_sim::find_entity_mut(sim.world, seat->id);
  if (!knight) return "refused: no knight";
  if (const auto* rider = knight->get<ov_sim::riding::Rider>(); rider != nullptr && rider->horse != 0) {
    return "refused: riding";
  }
  if (const auto* aboard = knight->get<ov_sim::boating::Aboard>(); aboard != nullptr && aboard->aboard != 0) {
    return "refused: aboard";
  }
  auto* body = knight->get_mut<ov_sim::components::Body>();
  if (body == nullptr) return "refused: no body";
  body->x = x;
  body->z = z;
  body->y = ground->access->stand_height(x, z);
  body->vx = body->vy = body->vz = 0.0;
  // The member's input turns his knight each tick: the facing holds until his own next record turns him.
  if (facing) body->heading = seat->input.yaw = *facing;
  if (auto* footing = knight->get_mut<ov_sim::systems::collision::Footing>()) footing->fall.reset();
  return "done";
}
#else
std::string LiveHost::put_knight(std::string_view, double, double, std::optional<double>) {
  return "refused: this build runs no probe commands";
}
#endif

std::size_t LiveHost::acts_applied() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->acts_applied;
}

LiveHost::Relayed LiveHost::relayed() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->relayed;
}

std::size_t LiveHost::members() const {
  std::lock_guard lock(shared_->mutex);
  std::size_t count = 0;
  for (const auto& [code, game] : shared_->games) {
    count += static_cast<std::size_t>(std::ranges::count_if(game->members, [](const auto& m) { return m->connected; }));
  }
  return count;
}

}  // namespace ov_host::game
