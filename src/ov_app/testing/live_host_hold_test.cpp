// The stand-in's game host holding a world still for a member's pause, over the game's own link: who may hold
// it under each pausing rule, what the members hear, and how the world moves again.
#include "ov_app/online/link.hpp"
#include "ov_app/online/servers.hpp"
#include "ov_app/online/state.hpp"
#include "ov_app/play/saves.hpp"
#include "ov_app/testing/link_member.hpp"
#include "ov_host/game/live_host.hpp"
#include "ov_net/codec/messages.hpp"
#include "ov_host/serve/test_ca.hpp"
#include "ov_sim/clock.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace ov_app::testing {
namespace {

using ov_host::account::AccountService;
using ov_host::game::LiveHost;

namespace codec = ov_net::codec;
using Clock = std::chrono::steady_clock;

const ov_host::serve::TestCa& hold_ca() {
  static const ov_host::serve::TestCa made;
  return made;
}

// Passes of the form "account/kind/rule": a world's pass names who may pause it ("anyone", "host", "none").
std::optional<AccountService::IssuedPass> rule_pass(std::string_view pass) {
  std::optional<AccountService::IssuedPass> issued = AccountService::plain_pass(pass);
  if (!issued || issued->kind != "world") return issued;
  codec::WorldRules rules = online::game::world_rules(play::saves::base_world_options());
  rules.type = codec::GameType::Exploration;
  if (issued->code == "host") rules.pausing = codec::Pausing::Host;
  if (issued->code == "none") rules.pausing = codec::Pausing::None;
  issued->rules = rules;
  issued->code.clear();
  return issued;
}

// A member on the game's link: what it heard of its game.
struct Listener : LinkMember {
  std::uint32_t newest = 0;            // the newest snapshot tick a part came of
  std::vector<std::uint32_t> holders;  // each Held's holder, in order (0: held by no one)
  std::vector<float> cooldowns;        // each PauseCooldown's seconds
  std::optional<codec::WorldRules> rules;  // the last Options
  Clock::time_point pinged{};
  std::uint32_t pings = 0;

  explicit Listener(const LiveHost& host) : LinkMember(host, hold_ca().root_pem(), false) {}

  void take() {
    // Pings as a client does, whose messages come on the link every tick and at least once a second: the
    // stand-in's WebSocket reads the last message of a burst only once another comes.
    if (opened && Clock::now() - pinged > std::chrono::milliseconds(100)) {
      pinged = Clock::now();
      send(codec::client::Ping{++pings});
    }
    poll([&](const codec::ServerMessage& decoded) {
      if (const auto* part = std::get_if<codec::host::SnapshotPart>(&decoded)) {
        newest = std::max(newest, part->number);
      } else if (const auto* held = std::get_if<codec::host::Held>(&decoded)) {
        holders.push_back(held->member ? held->member->id : 0);
      } else if (const auto* cooldown = std::get_if<codec::host::PauseCooldown>(&decoded)) {
        cooldowns.push_back(std::bit_cast<float>(cooldown->seconds_bits));
      } else if (const auto* options = std::get_if<codec::host::Options>(&decoded)) {
        rules = options->rules;
      }
    });
  }

  // Takes what comes until `done` holds; false past `wait`.
  template <typename Done>
  bool until(Done done, std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    return take_until([&] { take(); }, done, wait, std::chrono::milliseconds(2));
  }

  bool hello(const std::string& pass) {
    if (!until([&] { return opened; })) return false;
    codec::client::Hello join;
    join.pass = codec::Secret(pass);
    send(join);
    return until([&] { return id != 0 && newest != 0; });
  }
};

// A host ticking at its own pace, whose one game's tick the test reads, and the game's host and one joiner.
struct HoldParty {
  explicit HoldParty(const std::string& rule) : host(hold_ca().localhost(), options(tick)), ann(host), bea(host) {
    EXPECT_TRUE(ann.hello("ann/world/" + rule));
    EXPECT_TRUE(bea.hello("bea/code/" + ann.code));
  }
  static LiveHost::Options options(std::atomic<std::uint32_t>& tick) {
    LiveHost::Options made;
    made.take_pass = rule_pass;
    made.pause_cooldown = std::chrono::seconds(2);
    made.after_step = [&tick](const ov_sim::Simulation& sim, std::span<const ov_sim::events::Event>) {
      tick = static_cast<std::uint32_t>(sim.world.resource<ov_sim::SimClock>().ticks);
    };
    return made;
  }
  // Takes what both hear for `wait`.
  void listen(std::chrono::milliseconds wait) {
    const auto end = Clock::now() + wait;
    while (Clock::now() < end) {
      ann.take();
      bea.take();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Whether the host's clock moves over a while, and the members' snapshots with it.
  bool moving() {
    listen(std::chrono::milliseconds(100));
    const std::uint32_t host_then = tick;
    const std::uint32_t ann_then = ann.newest;
    const std::uint32_t bea_then = bea.newest;
    listen(std::chrono::milliseconds(500));
    const bool host_moved = tick > host_then;
    EXPECT_EQ(host_moved, ann.newest > ann_then) << "the host's snapshots and its clock disagree";
    EXPECT_EQ(host_moved, bea.newest > bea_then) << "the host's snapshots and its clock disagree";
    return host_moved;
  }

  std::atomic<std::uint32_t> tick{0};
  LiveHost host;
  Listener ann;  // the host
  Listener bea;
};

TEST(LiveHostHold, APauseHoldsTheWorldOnlyWhereTheRuleLetsThatMemberPauseAndItsEndMovesItAgain) {
  struct Case {
    const char* rule;
    bool host_pauses;  // the host's pause, else the joiner's
    bool holds;
  };
  for (const Case c : {Case{"anyone", false, true}, Case{"anyone", true, true}, Case{"host", false, false},
                       Case{"host", true, true}, Case{"none", true, false}, Case{"none", false, false}}) {
    SCOPED_TRACE(::testing::Message() << "rule " << c.rule << ", " << (c.host_pauses ? "the host" : "the joiner") << " pauses");
    HoldParty party(c.rule);
    ASSERT_TRUE(party.moving());
    Listener& pauser = c.host_pauses ? party.ann : party.bea;
    pauser.send(codec::client::PauseWish{.wish = true, .menu_open = true});
    if (!c.holds) {
      EXPECT_TRUE(party.moving());
      party.listen(std::chrono::milliseconds(300));
      EXPECT_TRUE(party.ann.holders.empty());
      EXPECT_TRUE(party.bea.holders.empty());
      continue;
    }
    // Both hear who holds it; from then on neither the host's clock nor the snapshots move.
    ASSERT_TRUE(party.ann.until([&] { return !party.ann.holders.empty(); }));
    ASSERT_TRUE(party.bea.until([&] { return !party.bea.holders.empty(); }));
    EXPECT_EQ(party.ann.holders.front(), pauser.id);
    EXPECT_EQ(party.bea.holders.front(), pauser.id);
    EXPECT_FALSE(party.moving());
    // The pauser's own end of its pause moves the world again.
    pauser.send(codec::client::PauseWish{.wish = false, .menu_open = false});
    EXPECT_TRUE(party.moving());
  }
}

TEST(LiveHostHold, TheHostsResumeMovesAWorldAnotherHoldsAndAPauseIsTakenAgainOnlyPastTheCooldown) {
  HoldParty party("anyone");
  party.bea.send(codec::client::PauseWish{.wish = true, .menu_open = true});
  ASSERT_TRUE(party.bea.until([&] { return !party.bea.holders.empty(); }));
  ASSERT_FALSE(party.moving());
  const std::uint32_t held_at = party.tick;
  party.ann.send(codec::client::ResumeWorld{});
  ASSERT_TRUE(party.bea.until([&] { return party.bea.newest > held_at; }));
  ASSERT_TRUE(party.ann.until([&] { return party.ann.newest > held_at; }));
  EXPECT_TRUE(party.moving());
  // The joiner is told how long it waits, the host is not; the joiner's pause is spent, and a new one within
  // the cooldown holds nothing.
  EXPECT_EQ(party.bea.cooldowns, std::vector<float>{2.0F});
  EXPECT_TRUE(party.ann.cooldowns.empty());
  const std::size_t heard = party.bea.holders.size();
  party.bea.send(codec::client::PauseWish{.wish = false, .menu_open = false});
  party.bea.send(codec::client::PauseWish{.wish = true, .menu_open = true});
  EXPECT_TRUE(party.moving());
  EXPECT_EQ(party.bea.holders.size(), heard) << "a pause was taken within the cooldown";
  // Past it, a pause holds the world again.
  party.listen(std::chrono::milliseconds(2000));
  party.bea.send(codec::client::PauseWish{.wish = false, .menu_open = false});
  party.bea.send(codec::client::PauseWish{.wish = true, .menu_open = true});
  ASSERT_TRUE(party.bea.until([&] { return party.bea.holders.size() > heard; })) << "no hold past the cooldown";
  EXPECT_EQ(party.bea.holders.back(), party.bea.id);
  EXPECT_FALSE(party.moving());
  // The host's change of the rule to its own pauses only ends the joiner's hold, and the members hear the rule.
  party.ann.send(codec::client::PauseRule{static_cast<std::uint8_t>(codec::Pausing::Host)});
  EXPECT_TRUE(party.moving());
  ASSERT_TRUE(party.bea.rules);
  EXPECT_EQ(party.bea.rules->pausing, codec::Pausing::Host);
}

}  // namespace
}  // namespace ov_app::testing
