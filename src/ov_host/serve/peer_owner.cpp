#include "ov_host/serve/peer_owner.hpp"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace ov_host::serve {

namespace {

constexpr std::array<std::uint8_t, 12> kMappedPrefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "0100007F:1F90" (IPv4) or 32 hex digits and a port (IPv6): each group of 4 bytes is written as the kernel
// holds the 32-bit word, least significant byte last.
std::optional<SocketEnd> parse_end(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || (colon != 8 && colon != 32) || text.size() != colon + 5) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < colon; i += 2) {
    const int high = hex_digit(text[i]);
    const int low = hex_digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  for (std::size_t word = 0; word < bytes.size(); word += 4) {
    std::swap(bytes[word], bytes[word + 3]);
    std::swap(bytes[word + 1], bytes[word + 2]);
  }
  SocketEnd end;
  if (bytes.size() == 4) {
    std::memcpy(end.address.data(), kMappedPrefix.data(), kMappedPrefix.size());
    std::memcpy(end.address.data() + 12, bytes.data(), 4);
  } else {
    std::memcpy(end.address.data(), bytes.data(), 16);
  }
  unsigned port = 0;
  for (std::size_t i = colon + 1; i < text.size(); ++i) {
    const int digit = hex_digit(text[i]);
    if (digit < 0) return std::nullopt;
    port = port * 16 + static_cast<unsigned>(digit);
  }
  end.port = static_cast<std::uint16_t>(port);
  return end;
}

// An unset address (0.0.0.0 or ::).
bool unset(const SocketEnd& end) {
  std::array<std::uint8_t, 16> mapped_zero{};
  std::memcpy(mapped_zero.data(), kMappedPrefix.data(), kMappedPrefix.size());
  return end.address == std::array<std::uint8_t, 16>{} || end.address == mapped_zero;
}

// What the kernel's socket diagnostics say of one socket.
enum class DiagAnswer : std::uint8_t { Found, NoSocket, Unanswered };

// Asks the kernel for the owner of the one socket of `protocol` whose own end is `own` and whose far end is
// `far` (both of `family`): its own lookup, a hash probe whatever the number of sockets, where the socket
// tables are a file of one line a socket read whole. A UDP socket is the one the kernel would hand a datagram
// from `far` to `own`, unconnected and bound to any address too. `Unanswered` when the diagnostics cannot be
// asked (no netlink, no diagnostics for the protocol).
DiagAnswer diag_owner(int family, int protocol, const SocketEnd& own, const SocketEnd& far, std::uint32_t& uid) {
  struct Request {
    nlmsghdr header;
    inet_diag_req_v2 body;
  };
  Request request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.body.sdiag_family = static_cast<std::uint8_t>(family);
  request.body.sdiag_protocol = static_cast<std::uint8_t>(protocol);
  request.body.idiag_states = ~0U;
  // The UDP lookup takes its ends the other way round from TCP's: the sender's first, the socket's second.
  const SocketEnd& src = protocol == IPPROTO_UDP ? far : own;
  const SocketEnd& dst = protocol == IPPROTO_UDP ? own : far;
  inet_diag_sockid& id = request.body.id;
  id.idiag_sport = htons(src.port);
  id.idiag_dport = htons(dst.port);
  if (family == AF_INET) {
    std::memcpy(id.idiag_src, src.address.data() + 12, 4);
    std::memcpy(id.idiag_dst, dst.address.data() + 12, 4);
  } else {
    std::memcpy(id.idiag_src, src.address.data(), 16);
    std::memcpy(id.idiag_dst, dst.address.data(), 16);
  }
  id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

  const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return DiagAnswer::Unanswered;
  // The kernel answers at once; a wait bounds a kernel that does not.
  timeval wait{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  DiagAnswer answer = DiagAnswer::Unanswered;
  if (::sendto(fd, &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) ==
      static_cast<ssize_t>(sizeof request)) {
    alignas(nlmsghdr) std::array<char, 8192> buffer{};
    const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
    const auto* reply = reinterpret_cast<const nlmsghdr*>(buffer.data());
    if (got >= static_cast<ssize_t>(sizeof(nlmsghdr)) && NLMSG_OK(reply, static_cast<std::uint32_t>(got))) {
      if (reply->nlmsg_type == SOCK_DIAG_BY_FAMILY && reply->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        uid = static_cast<const inet_diag_msg*>(NLMSG_DATA(reply))->idiag_uid;
        answer = DiagAnswer::Found;
      } else if (reply->nlmsg_type == NLMSG_ERROR && reply->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr))) {
        const int error = -static_cast<const nlmsgerr*>(NLMSG_DATA(reply))->error;
        answer = error == ENOENT ? DiagAnswer::NoSocket : DiagAnswer::Unanswered;
      }
    }
  }
  ::close(fd);
  return answer;
}

bool mapped_v4(const SocketEnd& end) { return std::equal(kMappedPrefix.begin(), kMappedPrefix.end(), end.address.begin()); }

std::optional<std::string> read_table(const char* path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::optional<SocketEnd> socket_end(const void* address, std::size_t length) {
  SocketEnd end;
  sockaddr_storage storage{};
  std::memcpy(&storage, address, std::min(length, sizeof storage));
  if (storage.ss_family == AF_INET && length >= sizeof(sockaddr_in)) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(storage);
    std::memcpy(end.address.data(), kMappedPrefix.data(), kMappedPrefix.size());
    std::memcpy(end.address.data() + 12, &in.sin_addr, 4);
    end.port = ntohs(in.sin_port);
    return end;
  }
  if (storage.ss_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(storage);
    std::memcpy(end.address.data(), &in6.sin6_addr, 16);
    end.port = ntohs(in6.sin6_port);
    return end;
  }
  return std::nullopt;
}

std::optional<PeerEnds> tcp_ends(int fd) {
  sockaddr_storage local{};
  sockaddr_storage peer{};
  socklen_t local_length = sizeof local;
  socklen_t peer_length = sizeof peer;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_length) != 0) return std::nullopt;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_length) != 0) return std::nullopt;
  const std::optional<SocketEnd> local_end = socket_end(&local, local_length);
  const std::optional<SocketEnd> peer_end = socket_end(&peer, peer_length);
  if (!local_end || !peer_end) return std::nullopt;
  return PeerEnds{.datagram = false, .local = *local_end, .peer = *peer_end};
}

std::optional<std::uint32_t> owner_in_table(std::string_view table, const SocketEnd& peer, const SocketEnd& local,
                                            bool unconnected_too) {
  std::optional<std::uint32_t> loose;
  bool header = true;
  while (!table.empty()) {
    const std::size_t end_of_line = table.find('\n');
    const std::string_view line = table.substr(0, end_of_line);
    table = end_of_line == std::string_view::npos ? std::string_view() : table.substr(end_of_line + 1);
    if (std::exchange(header, false)) continue;
    // "sl local rem st tx:rx tr:when retrnsmt uid ...": the uid is the eighth field.
    std::vector<std::string_view> fields;
    for (std::size_t at = 0; at < line.size() && fields.size() < 8;) {
      while (at < line.size() && line[at] == ' ') ++at;
      const std::size_t stop = std::min(line.find(' ', at), line.size());
      if (stop > at) fields.push_back(line.substr(at, stop - at));
      at = stop;
    }
    if (fields.size() < 8) continue;
    const std::optional<SocketEnd> own = parse_end(fields[1]);
    const std::optional<SocketEnd> far = parse_end(fields[2]);
    std::uint64_t uid = 0;
    bool digits = !fields[7].empty() && fields[7].size() <= 10;
    for (const char c : fields[7]) {
      digits = digits && c >= '0' && c <= '9';
      uid = uid * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (!own || !far || !digits || uid > 0xFFFFFFFFu) continue;
    const auto user = static_cast<std::uint32_t>(uid);
    if (*own == peer && *far == local) return user;
    if (!unconnected_too || loose) continue;
    const bool own_matches = *own == peer || (unset(*own) && own->port == peer.port);
    const bool far_matches = *far == local || (unset(*far) && far->port == 0);
    if (own_matches && far_matches) loose = user;
  }
  return loose;
}

std::optional<std::uint32_t> kernel_peer_owner(const PeerEnds& ends) {
  // The kernel's own lookup first: a client's IPv4 socket is an IPv4 one, a dual-stack one an IPv6 one with
  // mapped addresses.
  const int protocol = ends.datagram ? IPPROTO_UDP : IPPROTO_TCP;
  std::uint32_t uid = 0;
  const auto ask = [&](const SocketEnd& own, const SocketEnd& far) {
    DiagAnswer said = DiagAnswer::NoSocket;
    for (const int family : {AF_INET, AF_INET6}) {
      if (family == AF_INET && (!mapped_v4(own) || !mapped_v4(far))) continue;
      const DiagAnswer answer = diag_owner(family, protocol, own, far, uid);
      if (answer == DiagAnswer::Found) return answer;
      if (answer == DiagAnswer::Unanswered) said = answer;
    }
    return said;
  };
  const DiagAnswer client = ask(ends.peer, ends.local);
  if (client == DiagAnswer::Found) return uid;
  // The kernel says "no such socket" also where it has no diagnostics for the protocol: the server's own
  // socket, which is there, tells one from the other.
  if (client == DiagAnswer::NoSocket && ask(ends.local, ends.peer) == DiagAnswer::Found) return std::nullopt;
  // No diagnostics here: the socket tables, read whole.
  const char* tables[2] = {ends.datagram ? "/proc/net/udp" : "/proc/net/tcp",
                           ends.datagram ? "/proc/net/udp6" : "/proc/net/tcp6"};
  for (const char* path : tables) {
    const std::optional<std::string> table = read_table(path);
    if (!table) continue;
    if (auto owner = owner_in_table(*table, ends.peer, ends.local, ends.datagram)) return owner;
  }
  return std::nullopt;
}

}  // namespace ov_host::serve
