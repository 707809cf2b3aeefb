// This file defines `LinkMember`, what the live host tests' scripted members share: the game's own link to a
// stand-in host, opened over its WebSocket or its WebTransport and trusting the test's authority, the messages
// sent on it, and the events taken from it, the Welcome's member id and game code kept.
//
//   struct Listener : LinkMember {
//     explicit Listener(const ov_host::game::LiveHost& host) : LinkMember(host, ca.root_pem(), false) {}
//     void take() { poll([&](codec::ServerMessage& message) { ... }); }
//   };
//   take_until([&] { listener.take(); }, [&] { return listener.id != 0; }, std::chrono::seconds(5),
//              std::chrono::milliseconds(2));
#pragma once

#include "ov_app/online/link.hpp"
#include "ov_host/game/live_host.hpp"
#include "ov_net/codec/messages.hpp"
#include "ov_net/frame.hpp"
#include "ov_platform/net/link.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>

namespace ov_app::testing {

struct LinkMember {
  std::unique_ptr<online::GameLink> link;
  bool opened = false;
  std::uint32_t id = 0;  // the Welcome's member id, 0 until it came
  std::string code;      // the Welcome's game code

  // Opens the link to `host`, trusting the authority of `root_pem`: over its WebTransport with `transport`,
  // else its WebSocket.
  LinkMember(const ov_host::game::LiveHost& host, const std::string& root_pem, bool transport);

  // Sends `message` on its own lane, or on `lane`.
  void send(const ov_net::codec::ClientMessage& message);
  void send(const ov_net::codec::ClientMessage& message, ov_net::frame::Lane lane);

  // Takes every event the link holds: marks the link opened, and gives each message that decodes to `on` (the
  // Welcome's id and code kept first).
  template <class On>
  void poll(On&& on) {
    namespace codec = ov_net::codec;
    while (std::optional<ov_platform::net::LinkEvent> event = link->poll()) {
      if (std::holds_alternative<ov_platform::net::LinkEvent::Opened>(event->value)) opened = true;
      const auto* message = std::get_if<ov_platform::net::LinkEvent::Message>(&event->value);
      if (message == nullptr) continue;
      auto decoded = codec::decode_message(message->bytes, message->lane);
      if (!decoded) continue;
      if (const auto* welcome = std::get_if<codec::Box<codec::host::Welcome>>(&*decoded)) {
        id = (*welcome)->member_id;
        code = (*welcome)->settings.code;
      }
      on(*decoded);
    }
  }
};

// Calls `take` until `done` holds, `step` apart; false past `wait`.
template <class Take, class Done>
bool take_until(Take&& take, Done&& done, std::chrono::milliseconds wait, std::chrono::milliseconds step) {
  const auto end = std::chrono::steady_clock::now() + wait;
  while (!done()) {
    take();
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(step);
  }
  return true;
}

}  // namespace ov_app::testing
