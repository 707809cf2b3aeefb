// This file defines `GameHost`, a game host for the online session's tests that a client joins over loopback:
// the WebSocket test server and the WebTransport test server (each on one loopback address only) speak the
// network coding through the test encoder, and a host simulation with the client's knight and one other knight
// writes the snapshots that go out cut into parts.
//
//   ov_host::serve::TestCa ca;
//   GameHost host(ca, {.scripts = {HostScript::play(), HostScript::closed(0, "bye", true)}});
//   servers.transport = host.wt_url();  servers.socket = host.ws_url();
//
// Each connection reads the client's Hello and then plays the script of its number (the last script plays
// for every later connection): a bounded list of frames and how the connection ends. Nothing waits for the
// client beyond the Hello (but over WebTransport, whose datagrams would overtake the Welcome on the stream, the
// script's datagrams wait for the client's next message, at most 5 s), so every script ends after a bounded
// number of frames.
#pragma once

#include "ov_net/codec/messages.hpp"
#include "ov_net/frame.hpp"
#include "ov_host/serve/test_ca.hpp"
#include "ov_host/serve/test_server.hpp"
#include "ov_host/serve/wt_test_server.hpp"
#include "ov_sim/options.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ov_app::testing {

// The player ids the host gives.
inline constexpr std::uint32_t kHostOwnId = 1;    // the joining client's knight
inline constexpr std::uint32_t kHostOtherId = 2;  // the other knight, walking 0.05 m a tick along x
// The game code the host's Welcome gives.
inline constexpr std::string_view kHostGameCode = "ABCDEF";

// The options the host simulation is built with; a client's replica is built with the same.
ov_sim::OptionsRecord host_record();

// One frame the host sends.
struct HostFrame {
  ov_net::frame::Lane lane = ov_net::frame::Lane::Reliable;
  ov_net::codec::Bytes bytes;  // the message, or raw bytes for a hostile frame
  bool raw = false;            // sent as it is, past the frame layer (WebTransport) or the lane byte (WebSocket)
};

// How a connection ends once its frames are out.
enum class HostEnd : std::uint8_t {
  Hold,   // stays open and reads until the client closes (or the host goes)
  Close,  // closes with `close_code` and `close_reason`
  Drop,   // ends the connection without a close
  Silent, // stays open, sends nothing more
};

// One connection's script.
struct HostScript {
  std::vector<HostFrame> frames;
  HostEnd end = HostEnd::Hold;
  std::uint16_t close_code = 1000;
  std::string close_reason;

  // The Welcome (with `same_seat` for the same id on a later connection), the roster, and `ticks` snapshots.
  static HostScript play(std::uint32_t ticks = 12);
  // The roster, two chat lines (a text and quick message 3), two notices, a server text, a vote and a hold.
  static HostScript talk();
  // A refusal with `kind` (0 no game, 1 full, 5 outdated, 9 renew, 10 banned for a time...), `text` and seconds.
  static HostScript refuse(std::uint8_t kind, std::string text = "", std::optional<std::uint32_t> seconds = {});
  // Welcomed, then removed with `choice`.
  static HostScript removed(std::optional<std::uint8_t> choice, std::optional<std::string> text = {});
  // Welcomed, then closed with `kind`, `text` and the saved flag.
  static HostScript closed(std::uint8_t kind, std::optional<std::string> text, bool saved);
  // Welcomed, then away too long.
  static HostScript away();
  // Welcomed, then the connection closes with `code` (4001 to 4006, or a drop for 1006).
  static HostScript close_with(std::uint16_t code);
  // Welcomed, then silent.
  static HostScript silence();
  // Welcomed, then asks for a new pass (refusal 9 after the Welcome).
  static HostScript renewal();
  // Welcomed, then hostile frames: random bytes, the wrong lane, over-long texts, 33 parts, an index past
  // the count, 300 voice frames and a Welcome with a new id.
  static HostScript hostile(std::uint32_t seed = 7);
};

// The most client messages a host keeps for `GameHost::heard`, and the most pings it answers on a connection.
inline constexpr std::size_t kHostMaxHeard = 4096;
inline constexpr std::size_t kHostMaxPongs = 1000;

// The host's WebSocket side after the Hello, with no socket (what a connection's thread calls, and a fuzz
// target): one message as the client sent it (the lane byte, then the coded message) and what the host sends
// back, a Pong on the latest lane for a Ping while `pongs` is below kHostMaxPongs (counted there). A message
// that decodes joins `heard` while it holds fewer than kHostMaxHeard.
std::optional<std::vector<std::uint8_t>> answer_client_message(std::span<const std::uint8_t> message,
                                                               std::size_t& pongs,
                                                               std::vector<ov_net::codec::ClientMessage>& heard);

class GameHost {
 public:
  struct Options {
    std::vector<HostScript> scripts = {HostScript::play()};
  };

  GameHost(const ov_host::serve::TestCa& ca, Options options);
  ~GameHost();
  GameHost(const GameHost&) = delete;
  GameHost& operator=(const GameHost&) = delete;

  // "https://[::1]:{port}/engine/wt" and "wss://127.0.0.1:{port}/engine/ws".
  std::string wt_url() const;
  std::string ws_url() const;

  // The client messages read so far, over both transports, in the order read.
  std::vector<ov_net::codec::ClientMessage> heard() const;
  // Connections that sent a Hello.
  std::size_t joined() const;
  // The other knight's x after the host's tick `tick` (1 up).
  static double other_x(std::uint32_t tick);

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<ov_host::serve::TestServer> ws_;
  std::unique_ptr<ov_host::serve::WtTestServer> wt_;
  std::thread wt_thread_;
};

}  // namespace ov_app::testing
