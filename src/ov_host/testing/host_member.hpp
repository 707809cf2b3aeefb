// This file defines `HostMember`, a member of a `LiveHost` game as the host's tests drive it over the host's
// WebSocket, a hostile client as much as an honest one: it says hello with any pass, sends any client message
// (an Input with any records, an Act naming anything), and reads back every message the host sends, decoded.
// The snapshot parts are joined and applied to a replica world of the member's own (`ov_sim::net::replica`),
// built for the plain ground the host plays without a world, so that a test reads the world as the host showed
// it to the member.
//
//   HostMember ann(port_of(host.ws_url()), "ann/world/");
//   ann.send(codec::client::Act{codec::Command{.tag = 5, ...}});
//   ann.read_until([&] { return ann.snapshot_tick() > before; }, std::chrono::seconds(5));
//   const auto* own = ann.replica_world().get_resource<...>();
//
// One thread: the test's. Reads and writes run on the member's own I/O context only while one of its calls
// runs, so nothing arrives between them.
#pragma once

#include "ov_net/codec/input.hpp"
#include "ov_net/codec/messages.hpp"
#include "ov_net/parts.hpp"
#include "ov_sim/builder.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace ov_host::testing {

// The port of a "wss://127.0.0.1:{port}/..." address.
std::uint16_t port_of(const std::string& url);

class HostMember {
 public:
  // Opens a link to the host's WebSocket on the loopback `port` (any certificate taken) and sends a Hello with
  // `pass`; the answer (a Welcome or a refusal) is read by the calls below, `welcome` waiting for it.
  HostMember(std::uint16_t port, const std::string& pass);
  // The same with a Hello of the test's (a Waves set-up, a resume token).
  HostMember(std::uint16_t port, const ov_net::codec::client::Hello& hello);
  HostMember(const HostMember&) = delete;
  HostMember& operator=(const HostMember&) = delete;
  ~HostMember();

  // Reads until the Welcome or a refusal came (at most `wait`); whether it was a Welcome.
  bool welcome(std::chrono::milliseconds wait = std::chrono::seconds(10));
  // The Welcome's member id and game code, 0 and empty before it.
  std::uint32_t id() const { return id_; }
  const std::string& code() const { return code_; }
  // The Welcome's game name, empty before it.
  const std::string& game_name() const { return game_name_; }
  // The refusal's kind, none unless refused.
  std::optional<std::uint8_t> refused() const { return refused_; }

  // Sends `message` on its own lane (as the WebSocket carries lanes: a byte in front); false once the link
  // failed.
  bool send(const ov_net::codec::ClientMessage& message);
  // Sends an Input with `records` (the newest first) as the member's next tick, acknowledging the newest
  // snapshot its replica applied.
  bool input(std::vector<ov_net::codec::InputRecord> records);

  // Reads what the host sends for `wait`.
  void read_for(std::chrono::milliseconds wait);
  // Reads until `done` holds, at most `wait`; whether it held.
  template <class Done>
  bool read_until(Done&& done, std::chrono::milliseconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      read_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // Every message the host sent so far but the snapshot parts, in order; a test may empty it.
  std::vector<ov_net::codec::ServerMessage> heard;
  // How many of `heard` are of kind T.
  template <class T>
  std::size_t count() const {
    std::size_t n = 0;
    for (const auto& m : heard) n += std::holds_alternative<T>(m) ? 1 : 0;
    return n;
  }
  // Whether the host closed the link, and its close code (0 while open).
  bool closed() const { return closed_; }
  unsigned close_code() const { return close_code_; }

  // The replica world of the member, with the newest snapshot it applied (0 before the first), and the count of
  // snapshots that failed to apply.
  ov_sim::Simulation& replica() { return *replica_; }
  bool has_replica() const { return replica_.has_value(); }
  std::uint32_t snapshot_tick() const { return applied_tick_; }
  std::size_t failed_snapshots() const { return failed_; }

 private:
  void read_next();
  void take(ov_net::frame::Lane lane, std::span<const std::uint8_t> message);

  boost::asio::io_context io_;
  boost::asio::ssl::context tls_{boost::asio::ssl::context::tls_client};
  boost::beast::websocket::stream<boost::beast::ssl_stream<boost::asio::ip::tcp::socket>> ws_;
  boost::beast::flat_buffer buffer_;
  bool closed_ = false;
  unsigned close_code_ = 0;
  std::uint32_t id_ = 0;
  std::string code_;
  std::string game_name_;
  std::optional<std::uint8_t> refused_;
  ov_net::parts::Parts parts_;
  std::optional<ov_sim::Simulation> replica_;
  std::uint32_t applied_tick_ = 0;
  std::size_t failed_ = 0;
  std::uint32_t input_tick_ = 0;
};

}  // namespace ov_host::testing
