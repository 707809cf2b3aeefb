// This file defines the local user behind a loopback connection: every client of the stand-in services comes
// from the same loopback address, but the kernel knows which user owns the client's socket, so the services
// bound what one user may take rather than what one address may.
//
//   const std::optional<PeerEnds> ends = tcp_ends(fd);                  // the server's socket of a connection
//   const std::optional<std::uint32_t> user = ends ? kernel_peer_owner(*ends) : std::nullopt;
//
// The kernel's answer comes from its socket diagnostics (netlink's sock_diag, the lookup `ss` makes): the
// client's socket is the one whose own end is the peer's address and port and whose far end is the server's,
// or for UDP the one the kernel would hand the server's datagrams to. Where those cannot be asked it comes from
// the socket tables (/proc/net/tcp, tcp6, udp and udp6, read whole). A test gives the servers a
// `PeerOwnerLookup` of its own instead, to play several users from one process.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace ov_host::serve {

// One end of a connection: an IPv4 address (as an IPv4-mapped IPv6 one) or an IPv6 address, and a port.
struct SocketEnd {
  std::array<std::uint8_t, 16> address{};  // network order
  std::uint16_t port = 0;
  bool operator==(const SocketEnd&) const = default;
};

// A connection as the server's socket sees it.
struct PeerEnds {
  bool datagram = false;  // UDP (a WebTransport session), else TCP
  SocketEnd local;        // the server's end
  SocketEnd peer;         // the client's end
};

// The local user (uid) owning the client's socket, or none when it cannot be told.
using PeerOwnerLookup = std::function<std::optional<std::uint32_t>(const PeerEnds&)>;

// The ends of the connected TCP socket `fd`, or none.
std::optional<PeerEnds> tcp_ends(int fd);
// An end from a socket address (`sockaddr_in` or `sockaddr_in6`), or none for another family.
std::optional<SocketEnd> socket_end(const void* address, std::size_t length);

// What the kernel says; none when no socket matches or neither its diagnostics nor its tables answer. A
// probe of one socket, cheap enough to ask for every connection.
std::optional<std::uint32_t> kernel_peer_owner(const PeerEnds& ends);

// The owner of a socket table's text (the format of /proc/net/tcp and the others, header line first): the
// uid of the row whose own end is `peer` and whose far end is `local`. With `unconnected_too` (UDP), a row
// whose far end is unset also matches, and so does one bound to any address on `peer`'s port; an exact row
// is taken before those.
std::optional<std::uint32_t> owner_in_table(std::string_view table, const SocketEnd& peer, const SocketEnd& local,
                                            bool unconnected_too);

}  // namespace ov_host::serve
