/*
 * Connects to the host over TLS and WebSocket, sends client messages and keeps what comes back,
 * applying snapshots to a replica world. The constructor connects, sends the Hello and leaves one
 * read waiting; each finished read passes its frame to take and starts the next. Handlers run only
 * inside send and read_for, which drive the shared I/O context. Once closed_ is set, by a failed
 * connection, write or read, sending and reading return at once.
 */
#include "ov_host/testing/host_member.hpp"

#include "ov_net/frame/lane.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/net/game_rules.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/plain_world.hpp"

#include <boost/asio/buffer.hpp>

#include <span>
#include <utility>

namespace ov_host::testing {

namespace asio = boost::asio;
namespace codec = ov_net::codec;
namespace websocket = boost::beast::websocket;
using ov_net::frame::Lane;

std::uint16_t port_of(const std::string& url) {
  // The last colon is the one before the port, and stoi stops at the first character that is not a
  // digit, so an ending of :8443/engine gives 8443. Without digits there, stoi throws.
  const std::size_t colon = url.rfind(':');
  return static_cast<std::uint16_t>(std::stoi(url.substr(colon + 1)));
}

namespace {

codec::client::Hello hello_with(const std::string& pass) {
  codec::client::Hello hello;
  hello.pass = codec::Secret(pass);
  return hello;
}

}  // namespace

HostMember::HostMember(std::uint16_t port, const std::string& pass) : HostMember(port, hello_with(pass)) {}

// ws_ is built from io_ and tls_, so both must stay declared before it.
HostMember::HostMember(std::uint16_t port, const codec::client::Hello& hello) : ws_(io_, tls_) {
  tls_.set_verify_mode(asio::ssl::verify_none);
  boost::system::error_code ec;
  boost::beast::get_lowest_layer(ws_).connect({asio::ip::address_v4::loopback(), port}, ec);
  if (!ec) ws_.next_layer().handshake(asio::ssl::stream_base::client, ec);
  if (!ec) ws_.handshake("127.0.0.1", "/engine/ws", ec);
  if (ec) {
    closed_ = true;
    return;
  }
  ws_.binary(true);
  // send returns after the write has finished; read_next only queues a read, so the answer is
  // handled in a later call.
  send(hello);
  read_next();
}

HostMember::~HostMember() {
  if (closed_) return;
  boost::system::error_code ec;
  // Closes the socket without a WebSocket closing handshake, so the host sees the link drop.
  boost::beast::get_lowest_layer(ws_).close(ec);
}

bool HostMember::welcome(std::chrono::milliseconds wait) {
  // A refusal or a closed link also ends the wait. Id 0 means no Welcome yet.
  read_until([&] { return id_ != 0 || refused_ || closed_; }, wait);
  return id_ != 0;
}

bool HostMember::send(const codec::ClientMessage& message) {
  if (closed_) return false;
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(codec::lane_of(message))};
  codec::encode_message(message, bytes);
  bool done = false;
  boost::system::error_code failure;
  ws_.async_write(asio::buffer(bytes), [&](boost::system::error_code ec, std::size_t) {
    done = true;
    failure = ec;
  });
  // A context that ran out of work returns at once until it is restarted. The loop must outlast
  // the write, whose handler refers to bytes, done and failure on this stack. It may also run the
  // waiting read, so heard and the replica can change during a send.
  io_.restart();
  while (!done && io_.run_one() > 0) {
  }
  if (failure) closed_ = true;
  return done && !failure;
}

bool HostMember::input(std::vector<codec::InputRecord> records) {
  // The first Input has tick 1, and the tick advances even if sending fails.
  return send(codec::client::Input{.tick = ++input_tick_, .replica = applied_tick_, .records = std::move(records)});
}

void HostMember::read_for(std::chrono::milliseconds wait) {
  if (closed_) return;
  io_.restart();
  io_.run_for(wait);
}

// One read outstanding at a time, started again from its own handler while the link stays open.
void HostMember::read_next() {
  if (closed_) return;
  ws_.async_read(buffer_, [this](boost::system::error_code ec, std::size_t) {
    if (ec) {
      closed_ = true;
      // A link that drops without a close frame leaves the code at 0.
      if (ec == websocket::error::closed) close_code_ = static_cast<unsigned>(ws_.reason().code);
      return;
    }
    const auto* data = static_cast<const std::uint8_t*>(buffer_.cdata().data());
    const std::span<const std::uint8_t> frame(data, buffer_.size());
    // Byte 0 in front means the Latest lane and any other value Reliable; a frame without a
    // message after it is ignored.
    if (frame.size() >= 2) take(frame[0] == 0 ? Lane::Latest : Lane::Reliable, frame.subspan(1));
    // Only after take, since the frame is a view into this buffer.
    buffer_.consume(buffer_.size());
    read_next();
  });
}

void HostMember::take(Lane lane, std::span<const std::uint8_t> message) {
  codec::Decoded<codec::ServerMessage> decoded = codec::decode_message(message, lane);
  // A message that does not decode is dropped and does not appear in heard.
  if (!decoded) return;
  if (auto* part = std::get_if<codec::host::SnapshotPart>(&*decoded)) {
    const std::optional<ov_net::parts::Joined> joined = parts_.accept(*part);
    // Nothing is applied until the last part of a snapshot is in, and one completed before the
    // Welcome is discarded without counting as failed.
    if (!joined || !replica_) return;
    const std::uint8_t result =
        ov_sim::net::replica::apply_snapshot(*replica_, joined->number, joined->second, joined->third, joined->bytes);
    if (result == ov_sim::net::replica::kApplied) {
      applied_tick_ = joined->number;
    } else {
      ++failed_;
    }
    return;
  }
  if (const auto* welcome = std::get_if<codec::Box<codec::host::Welcome>>(&*decoded)) {
    id_ = (*welcome)->member_id;
    code_ = (*welcome)->settings.code;
    game_name_ = (*welcome)->settings.name;
    // The host plays a game without a world on the plain ground with the seed 11.
    replica_.emplace(ov_sim::net::replica::build_schedule(
        {.seed = 11, .options = ov_sim::net::game_rules::world_options((*welcome)->rules)}, id_));
    ov_sim::ground::insert_ground(replica_->world, ov_sim::PlainWorld{});
  } else if (const auto* refusal = std::get_if<codec::host::Refused>(&*decoded)) {
    refused_ = refusal->kind;
  }
  // Moved last, because welcome and refusal point into the decoded message.
  heard.push_back(std::move(*decoded));
}

}  // namespace ov_host::testing
