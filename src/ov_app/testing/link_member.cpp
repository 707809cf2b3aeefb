/*
 * Builds a test member's link from the host's own addresses and the test's root certificate, then
 * encodes each message into bytes for one lane of that link.
 */
#include "ov_app/testing/link_member.hpp"

#include "ov_app/online/servers.hpp"
#include "ov_app/online/state.hpp"

namespace ov_app::testing {

LinkMember::LinkMember(const ov_host::game::LiveHost& host, const std::string& root_pem, bool transport) {
  online::game::LinkOpener open = online::game::platform_links([&] {
    ov_platform::net::TlsSettings tls;
    tls.extra_roots_pem = root_pem;
    return tls;
  }());
  // Without `transport` only the WebSocket address is given; `opened` stays false until `poll`
  // takes the Opened event.
  link = open(*online::game::stand_in_servers(host.ws_url(), std::nullopt,
                                              transport ? std::optional(host.wt_url()) : std::nullopt));
}

void LinkMember::send(const ov_net::codec::ClientMessage& message) { send(message, ov_net::codec::lane_of(message)); }

// `lane` is used as given, not compared with `lane_of`.
void LinkMember::send(const ov_net::codec::ClientMessage& message, ov_net::frame::Lane lane) {
  ov_net::codec::Bytes bytes;
  ov_net::codec::encode_message(message, bytes);
  link->send(lane, bytes);
}

}  // namespace ov_app::testing
