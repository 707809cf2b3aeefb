// This file defines the WebTransport session task that runs on the thread `net-wt`: it connects (QUIC and
// TLS 1.3 through ngtcp2 and GnuTLS, then HTTP/3's SETTINGS and the extended CONNECT of RFC 9220), opens the
// one bidirectional stream of the Reliable lane, moves frames and datagrams between the game thread and the
// network, and ends with exactly one `Ended` record. The task runs one poll loop over its UDP socket, the
// handle's eventfd and ngtcp2's expiry timer; each pass starts at a random one of them.
#pragma once

#include "ov_platform/internal/channel.hpp"
#include "ov_platform/net/link.hpp"
#include "ov_platform/net/wt.hpp"
#include "ov_platform/net/wt/quic.hpp"

#include <memory>
#include <string>
#include <vector>

namespace ov_platform::net::wt::native {

// The thread body: runs the session and sends its result as the last event.
void wt_thread(std::string address, std::vector<CertHash> hashes, internal::Receiver<WtCommand> commands,
               internal::Sender<TransportEvent> events, std::shared_ptr<Wakeup> wakeup, WtSettings settings);

// The session itself; sends `Opened` and `Received` on the way and returns the `Ended` record.
TransportEvent::Ended run_session(const std::string& address, std::vector<CertHash> hashes,
                                  internal::Receiver<WtCommand>& commands, internal::Sender<TransportEvent>& events,
                                  const Wakeup& wakeup, const WtSettings& settings);

// The `Ended` record of a connection that ended: a peer's application close gives its reason (decoded
// lossily) and code (1000 when above 65535); our own close 1000; an idle end `TimedOut`; anything else
// `Other` with its description. All but the first two carry code 1006.
TransportEvent::Ended ended_from_error(const quic::Closure& closure);

// A https URL cut into what the session needs.
struct Target {
  std::string host;       // without the brackets of an IPv6 literal
  std::uint16_t port = 443;
  std::string authority;  // host and port as written
};
// Reads "https://host[:port]/path"; the error is the BadUrl text.
std::expected<Target, std::string> parse_address(const std::string& address);

}  // namespace ov_platform::net::wt::native
