/*
 * Runs one QUIC connection over a non-blocking UDP socket, with ngtcp2 as the protocol engine and
 * GnuTLS for the handshake. Received packets enter through `read`, which drives ngtcp2; its
 * callbacks pass stream data, resets and datagrams to the `Handler`. `send` and `send_datagram`
 * only queue, and `flush` turns the queues into packets, so it has to run after reads, expiries
 * and new data. `closure_` is the shared end state: once it is set, no new data is sent, timers
 * stop, and `read` at most repeats the stored close packet.
 */
#include "ov_platform/net/wt/quic.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/utf8.hpp"

#include <fmt/format.h>
#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <ngtcp2/ngtcp2.h>
#include <ngtcp2/ngtcp2_crypto.h>
#include <ngtcp2/ngtcp2_crypto_gnutls.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <unistd.h>

namespace ov_platform::net::wt::quic {
namespace {

// TLS 1.3 only, as QUIC requires, with the AEADs QUIC defines (AES-128-GCM first: Initial packets use it).
constexpr const char* kPriority =
    "%DISABLE_TLS13_COMPAT_MODE:NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+AES-128-GCM:+AES-256-GCM:"
    "+CHACHA20-POLY1305:+AES-128-CCM:-GROUP-ALL:+GROUP-X25519:+GROUP-SECP256R1:+GROUP-SECP384R1";
// Length of the connection ids made here, which `max_datagram_payload` also counts. QUIC v1 allows
// at most 20 bytes and wants at least 8 in a client's first destination id.
constexpr std::size_t kCidLength = 18;
// The most times a closing connection sends its close again, whatever the peer keeps sending.
constexpr std::uint32_t kMaxCloseResends = 16;
constexpr std::size_t kPacketBuffer = 1500;  // above kMaxPayload, the largest packet we write

// Failure is fatal because connection ids and reset tokens must be unpredictable; there is no
// weaker fallback.
void random_bytes(std::uint8_t* dest, std::size_t length) {
  if (gnutls_rnd(GNUTLS_RND_RANDOM, dest, length) != 0) ov_base::fatal("GnuTLS: no random bytes");
}

ngtcp2_cid random_cid() {
  ngtcp2_cid cid{};
  cid.datalen = kCidLength;
  random_bytes(cid.data, kCidLength);
  return cid;
}

// The result only points at `address`, which must outlive its use. The cast is there because
// ngtcp2's type has no const form.
ngtcp2_addr addr_of(const Address& address) {
  return ngtcp2_addr{const_cast<sockaddr*>(address.get()), address.length};
}

std::string system_text(int error) { return std::system_category().message(error); }

}  // namespace

// Gives an order for keys and, applied both ways, an equality test, as `read` uses it. Only the
// first `length` bytes count, since the storage beyond them carries no meaning.
bool operator<(const Address& a, const Address& b) {
  if (a.length != b.length) return a.length < b.length;
  return std::memcmp(&a.storage, &b.storage, a.length) < 0;
}

// ngtcp2 needs timestamps that never go back, hence the steady clock. Each time passed to it must
// come from here, because `initial_ts` fixes the same time base.
std::uint64_t now_ns() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// --- UdpSocket ---

std::expected<UdpSocket, std::string> UdpSocket::bind(std::uint16_t port, bool loopback) {
  return bind_to(port, loopback ? in6addr_loopback : in6addr_any);
}

std::expected<UdpSocket, std::string> UdpSocket::bind_v4_loopback(std::uint16_t port) {
  in6_addr mapped{};
  mapped.s6_addr[10] = 0xff;
  mapped.s6_addr[11] = 0xff;
  mapped.s6_addr[12] = 127;
  mapped.s6_addr[15] = 1;
  return bind_to(port, mapped);
}

std::expected<UdpSocket, std::string> UdpSocket::bind_to(std::uint16_t port, const in6_addr& address) {
  const int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(system_text(errno));
  // Takes ownership at once, so each error return below closes the descriptor. The error text is
  // built before that close can change `errno`.
  UdpSocket socket(fd);
  const int off = 0;
  // With V6ONLY off, one socket serves both families, and IPv4 peers appear as mapped IPv6
  // addresses.
  if (::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) != 0) return std::unexpected(system_text(errno));
  sockaddr_in6 any{};
  any.sin6_family = AF_INET6;
  any.sin6_port = htons(port);
  any.sin6_addr = address;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) return std::unexpected(system_text(errno));
  // Asks the system for the bound address, because port 0 lets it choose the port and `port()`
  // must report the real one.
  socket.local_.length = sizeof(sockaddr_storage);
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&socket.local_.storage), &socket.local_.length) != 0) {
    return std::unexpected(system_text(errno));
  }
  return socket;
}

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)), local_(other.local_) {}

// Swapping leaves our old descriptor with `other`, whose destructor closes it.
UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  std::swap(fd_, other.fd_);
  std::swap(local_, other.local_);
  return *this;
}

UdpSocket::~UdpSocket() {
  if (fd_ >= 0) ::close(fd_);
}

std::uint16_t UdpSocket::port() const {
  return ntohs(reinterpret_cast<const sockaddr_in6*>(&local_.storage)->sin6_port);
}

void UdpSocket::send_to(const Address& to, std::span<const std::uint8_t> packet) const {
  // A full socket buffer or an unreachable peer is a lost packet: QUIC's loss recovery resends.
  (void)::sendto(fd_, packet.data(), packet.size(), 0, to.get(), to.length);
}

// Takes one waiting datagram without blocking, so the caller repeats until it gets nothing. An
// empty datagram is a result of size 0, and one larger than `buffer` is cut to fit.
std::optional<std::pair<std::size_t, Address>> UdpSocket::receive(std::span<std::uint8_t> buffer) const {
  Address from;
  from.length = sizeof from.storage;
  for (;;) {
    const ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from.storage),
                                 &from.length);
    if (n >= 0) return std::pair{static_cast<std::size_t>(n), from};
    if (errno == EINTR) continue;
    // EAGAIN: nothing waits. Other errors (an ICMP unreachable reported back) say nothing QUIC acts on.
    return std::nullopt;
  }
}

// --- Connection ---

struct Connection::Tls {
  gnutls_session_t session = nullptr;
  Credential credential;
  Verifier verify;            // clients only
  std::string refusal;        // why the verifier refused the server, when it did
  ngtcp2_crypto_conn_ref ref{};
  // The destructor body runs before the members go, so the session is gone before the credential
  // it refers to.
  ~Tls() {
    if (session != nullptr) gnutls_deinit(session);
  }
};

// ngtcp2's and GnuTLS's callbacks, with access to the connection.
struct Connection::Callbacks {
  static Connection& of(void* user_data) { return *static_cast<Connection*>(user_data); }

  // The way from a GnuTLS session back to the connection: the session's pointer is `Tls::ref`,
  // whose `user_data` is the `Connection`.
  static ngtcp2_conn* get_conn(ngtcp2_crypto_conn_ref* ref) { return of(ref->user_data).conn_; }

  // Called by GnuTLS in the middle of the handshake, inside `ngtcp2_conn_read_pkt`. The error code
  // cannot carry the verifier's text, so it is stored in `refusal`, where `read` finds it when
  // ngtcp2 reports a TLS failure.
  static int verify(gnutls_session_t session) {
    auto* ref = static_cast<ngtcp2_crypto_conn_ref*>(gnutls_session_get_ptr(session));
    Connection& self = of(ref->user_data);
    const auto result = self.tls_->verify(session);
    if (result) return 0;
    self.tls_->refusal = result.error();
    return GNUTLS_E_CERTIFICATE_ERROR;
  }

  static void rand(std::uint8_t* dest, std::size_t length, const ngtcp2_rand_ctx*) { random_bytes(dest, length); }

  // ngtcp2 dictates the id's length. The token is the secret that would let us reset this
  // connection without state, so it is random as well.
  static int new_cid(ngtcp2_conn*, ngtcp2_cid* cid, std::uint8_t* token, std::size_t length, void*) {
    cid->datalen = length;
    random_bytes(cid->data, length);
    random_bytes(token, NGTCP2_STATELESS_RESET_TOKENLEN);
    return 0;
  }

  static int handshake_completed(ngtcp2_conn*, void* user_data) {
    Connection& self = of(user_data);
    self.handshake_done_ = true;
    self.handler_.on_handshake_done();
    return 0;
  }

  static int recv_stream_data(ngtcp2_conn* conn, std::uint32_t flags, std::int64_t stream, std::uint64_t,
                              const std::uint8_t* data, std::size_t length, void* user_data, void*) {
    Connection& self = of(user_data);
    self.handler_.on_stream_data(stream, {data, length}, (flags & NGTCP2_STREAM_DATA_FLAG_FIN) != 0);
    // The handler takes every byte at once, so the window opens again by what arrived, unless the owner
    // holds the stream's room until its own reader has the data.
    if (const auto held = self.withheld_.find(stream); held != self.withheld_.end()) {
      // Bytes of a held stream are counted here and returned by `grant_window`; until then the
      // peer can use only the stream room it already has. The lookup follows the handler call, so
      // a hold placed by the handler covers this very data.
      held->second += length;
    } else {
      ngtcp2_conn_extend_max_stream_offset(conn, stream, length);
    }
    // The connection-wide window opens even for a held stream; otherwise one slow reader would
    // stall all the other streams.
    ngtcp2_conn_extend_max_offset(conn, length);
    return 0;
  }

  static int recv_datagram(ngtcp2_conn*, std::uint32_t, const std::uint8_t* data, std::size_t length, void* user_data) {
    of(user_data).handler_.on_datagram({data, length});
    return 0;
  }

  // ngtcp2 keeps pointers to sent bytes for retransmission, so a chunk is freed only once it is
  // acknowledged in full. With chunks at 0 to 10 and 10 to 15, an acknowledgement up to 12 frees
  // the first and keeps the second.
  static int acked(ngtcp2_conn*, std::int64_t stream, std::uint64_t offset, std::uint64_t length, void* user_data, void*) {
    Connection& self = of(user_data);
    const auto it = self.streams_.find(stream);
    if (it == self.streams_.end()) return 0;
    SendStream& s = it->second;
    s.acked = std::max(s.acked, offset + length);
    while (!s.chunks.empty() && s.chunks.front().offset + s.chunks.front().bytes.size() <= s.acked &&
           s.chunks.front().offset + s.chunks.front().bytes.size() <= s.sent) {
      s.chunks.pop_front();
    }
    return 0;
  }

  // The entry is only marked here; `flush` erases marked entries before it starts to write.
  static int stream_close(ngtcp2_conn*, std::uint32_t, std::int64_t stream, std::uint64_t, void* user_data, void*) {
    Connection& self = of(user_data);
    const auto it = self.streams_.find(stream);
    if (it != self.streams_.end()) it->second.closed = true;
    return 0;
  }

  static int stream_reset(ngtcp2_conn*, std::int64_t stream, std::uint64_t, std::uint64_t code, void* user_data, void*) {
    of(user_data).handler_.on_stream_reset(stream, code);
    return 0;
  }

  static int stop_sending(ngtcp2_conn*, std::int64_t stream, std::uint64_t, void* user_data, void*) {
    Connection& self = of(user_data);
    const auto it = self.streams_.find(stream);
    if (it != self.streams_.end()) it->second.closed = true;
    return 0;
  }

  // The two roles differ only in how the first packets are handled: a client produces the first
  // Initial and may get a Retry, a server derives its keys from the client's Initial.
  static ngtcp2_callbacks make(bool client) {
    ngtcp2_callbacks cb{};
    if (client) {
      cb.client_initial = ngtcp2_crypto_client_initial_cb;
      cb.recv_retry = ngtcp2_crypto_recv_retry_cb;
    } else {
      cb.recv_client_initial = ngtcp2_crypto_recv_client_initial_cb;
    }
    cb.recv_crypto_data = ngtcp2_crypto_recv_crypto_data_cb;
    cb.encrypt = ngtcp2_crypto_encrypt_cb;
    cb.decrypt = ngtcp2_crypto_decrypt_cb;
    cb.hp_mask = ngtcp2_crypto_hp_mask_cb;
    cb.update_key = ngtcp2_crypto_update_key_cb;
    cb.delete_crypto_aead_ctx = ngtcp2_crypto_delete_crypto_aead_ctx_cb;
    cb.delete_crypto_cipher_ctx = ngtcp2_crypto_delete_crypto_cipher_ctx_cb;
    cb.get_path_challenge_data = ngtcp2_crypto_get_path_challenge_data_cb;
    cb.version_negotiation = ngtcp2_crypto_version_negotiation_cb;
    cb.rand = rand;
    cb.get_new_connection_id = new_cid;
    cb.handshake_completed = handshake_completed;
    cb.recv_stream_data = recv_stream_data;
    cb.recv_datagram = recv_datagram;
    cb.acked_stream_data_offset = acked;
    cb.stream_close = stream_close;
    cb.stream_reset = stream_reset;
    cb.stream_stop_sending = stop_sending;
    return cb;
  }
};

// `tls_->ref` and ngtcp2 both keep the raw address of this object, so it has to stay where it was
// allocated; the factories therefore return a `unique_ptr`. The socket is held by reference and
// must outlive the connection.
Connection::Connection(const UdpSocket& socket, const Address& remote, Handler& handler)
    : socket_(socket), remote_(remote), handler_(handler), tls_(std::make_unique<Tls>()), packet_(kPacketBuffer) {
  tls_->ref.get_conn = Callbacks::get_conn;
  tls_->ref.user_data = this;
}

// The body runs before `tls_` is destroyed, so ngtcp2 lets go of its keys while the TLS session
// still exists.
Connection::~Connection() {
  if (conn_ != nullptr) ngtcp2_conn_del(conn_);
}

std::expected<std::unique_ptr<Connection>, std::string> Connection::client(const UdpSocket& socket,
                                                                         const Address& remote, ClientTls tls,
                                                                         Handler& handler) {
  std::unique_ptr<Connection> self(new Connection(socket, remote, handler));
  Tls& t = *self->tls_;
  t.credential = std::move(tls.credential);
  t.verify = std::move(tls.verify);
  // QUIC does not use TLS's EndOfEarlyData message, hence the flag.
  if (gnutls_init(&t.session, GNUTLS_CLIENT | GNUTLS_NO_END_OF_EARLY_DATA) != 0) return std::unexpected("TLS: no session");
  if (ngtcp2_crypto_gnutls_configure_client_session(t.session) != 0) return std::unexpected("TLS: no QUIC session");
  if (gnutls_priority_set_direct(t.session, kPriority, nullptr) != 0) return std::unexpected("TLS: priorities refused");
  gnutls_session_set_ptr(t.session, &t.ref);
  gnutls_credentials_set(t.session, GNUTLS_CRD_CERTIFICATE, t.credential.get());
  gnutls_session_set_verify_function(t.session, Callbacks::verify);
  gnutls_datum_t alpn{reinterpret_cast<unsigned char*>(const_cast<char*>("h3")), 2};
  // Mandatory makes the handshake fail when the peer does not agree on `h3`, instead of going on
  // without a protocol.
  gnutls_alpn_set_protocols(t.session, &alpn, 1, GNUTLS_ALPN_MANDATORY);
  // SNI carries DNS names and not IP literals, so an empty name sends no extension.
  if (!tls.server_name.empty()) {
    gnutls_server_name_set(t.session, GNUTLS_NAME_DNS, tls.server_name.data(), tls.server_name.size());
  }

  ngtcp2_settings settings;
  ngtcp2_settings_default(&settings);
  ngtcp2_transport_params params;
  ngtcp2_transport_params_default(&params);
  apply_quic_settings(settings, params);
  settings.initial_ts = now_ns();
  // The client invents the server's first id as well; the server replaces it with its own during
  // the handshake.
  const ngtcp2_cid dcid = random_cid();
  const ngtcp2_cid scid = random_cid();
  const ngtcp2_path path{addr_of(socket.local()), addr_of(remote), nullptr};
  const ngtcp2_callbacks callbacks = Callbacks::make(true);
  const int rv = ngtcp2_conn_client_new(&self->conn_, &dcid, &scid, &path, NGTCP2_PROTO_VER_V1, &callbacks, &settings,
                                        &params, nullptr, self.get());
  if (rv != 0) return std::unexpected(fmt::format("QUIC: {}", ngtcp2_strerror(rv)));
  ngtcp2_conn_set_tls_native_handle(self->conn_, t.session);
  // Only the client keeps the connection alive; a server made below sets no such timer.
  ngtcp2_conn_set_keep_alive_timeout(self->conn_, static_cast<ngtcp2_duration>(kKeepAlive.count()) * NGTCP2_SECONDS);
  return self;
}

// `packet` is used only for its header, to learn the ids and the version. Its contents are not
// processed here, so the caller still has to pass the same packet to `read`.
std::expected<std::unique_ptr<Connection>, std::string> Connection::server(
    const UdpSocket& socket, const Address& remote, std::span<const std::uint8_t> packet, const std::string& cert_pem,
    const std::string& key_pem, Handler& handler) {
  ngtcp2_pkt_hd hd{};
  if (ngtcp2_accept(&hd, packet.data(), packet.size()) != 0) return std::unexpected("not a first packet");
  std::unique_ptr<Connection> self(new Connection(socket, remote, handler));
  Tls& t = *self->tls_;
  gnutls_certificate_credentials_t credential = nullptr;
  if (gnutls_certificate_allocate_credentials(&credential) != 0) ov_base::fatal("GnuTLS: no credentials");
  t.credential.reset(credential);
  const gnutls_datum_t cert{reinterpret_cast<unsigned char*>(const_cast<char*>(cert_pem.data())),
                            static_cast<unsigned>(cert_pem.size())};
  const gnutls_datum_t key{reinterpret_cast<unsigned char*>(const_cast<char*>(key_pem.data())),
                           static_cast<unsigned>(key_pem.size())};
  // Only a negative result is an error. `t.credential` already owns the object, so this return
  // frees it.
  if (gnutls_certificate_set_x509_key_mem(credential, &cert, &key, GNUTLS_X509_FMT_PEM) < 0) {
    return std::unexpected("TLS: the server's certificate or key cannot be read");
  }
  if (gnutls_init(&t.session, GNUTLS_SERVER | GNUTLS_NO_END_OF_EARLY_DATA) != 0) return std::unexpected("TLS: no session");
  if (ngtcp2_crypto_gnutls_configure_server_session(t.session) != 0) return std::unexpected("TLS: no QUIC session");
  if (gnutls_priority_set_direct(t.session, kPriority, nullptr) != 0) return std::unexpected("TLS: priorities refused");
  gnutls_session_set_ptr(t.session, &t.ref);
  gnutls_credentials_set(t.session, GNUTLS_CRD_CERTIFICATE, credential);
  gnutls_datum_t alpn{reinterpret_cast<unsigned char*>(const_cast<char*>("h3")), 2};
  gnutls_alpn_set_protocols(t.session, &alpn, 1, GNUTLS_ALPN_MANDATORY);

  ngtcp2_settings settings;
  ngtcp2_settings_default(&settings);
  ngtcp2_transport_params params;
  ngtcp2_transport_params_default(&params);
  apply_quic_settings(settings, params);
  settings.initial_ts = now_ns();
  // The client compares this with the id it first sent to, and drops the connection when they
  // differ.
  params.original_dcid = hd.dcid;
  const ngtcp2_cid scid = random_cid();
  const ngtcp2_path path{addr_of(socket.local()), addr_of(remote), nullptr};
  const ngtcp2_callbacks callbacks = Callbacks::make(false);
  // What the client calls its source id is our destination id.
  const int rv = ngtcp2_conn_server_new(&self->conn_, &hd.scid, &scid, &path, hd.version, &callbacks, &settings,
                                        &params, nullptr, self.get());
  if (rv != 0) return std::unexpected(fmt::format("QUIC: {}", ngtcp2_strerror(rv)));
  ngtcp2_conn_set_tls_native_handle(self->conn_, t.session);
  return self;
}

void Connection::read(const Address& from, std::span<const std::uint8_t> packet) {
  if (closure_) {
    // A peer that still sends in our closing period has not seen our close: it gets it again, a bounded
    // number of times (each answer is one packet for a packet, never more than the peer sends).
    if (!close_packet_.empty() && now_ns() < closing_until_ && close_resends_ < kMaxCloseResends &&
        !(from < remote_) && !(remote_ < from)) {
      ++close_resends_;
      send_packet(close_packet_);
    }
    return;
  }
  const ngtcp2_path path{addr_of(socket_.local()), addr_of(from), nullptr};
  ngtcp2_pkt_info info{};
  const int rv = ngtcp2_conn_read_pkt(conn_, &path, &info, packet.data(), packet.size(), now_ns());
  // A discarded packet, such as a damaged or stray one, does not harm the connection.
  if (rv == 0 || rv == NGTCP2_ERR_DISCARD_PKT) return;
  // Draining means that the peer has sent its close.
  if (rv == NGTCP2_ERR_DRAINING) return end_with_peer_close();
  if (rv == NGTCP2_ERR_CRYPTO) {
    // A stored refusal names the real cause, while the alert number is all that is known of other
    // TLS failures.
    const std::string why = !tls_->refusal.empty()
                                ? tls_->refusal
                                : fmt::format("TLS handshake failed (alert {})", ngtcp2_conn_get_tls_alert(conn_));
    return fail(rv, why);
  }
  fail(rv, fmt::format("QUIC: {}", ngtcp2_strerror(rv)));
}

void Connection::end_with_peer_close() {
  ngtcp2_connection_close_error error{};
  ngtcp2_conn_get_connection_close_error(conn_, &error);
  Closure closure;
  // Copied because the bytes belong to ngtcp2; they stay undecoded here and need not be valid
  // UTF-8.
  const std::string reason(reinterpret_cast<const char*>(error.reason), error.reasonlen);
  switch (error.type) {
    case NGTCP2_CONNECTION_CLOSE_ERROR_CODE_TYPE_APPLICATION:
      closure = {Closure::Kind::PeerApplication, error.error_code, reason, {}};
      break;
    case NGTCP2_CONNECTION_CLOSE_ERROR_CODE_TYPE_TRANSPORT_IDLE_CLOSE:
      closure = {Closure::Kind::TimedOut, 0, {}, {}};
      break;
    case NGTCP2_CONNECTION_CLOSE_ERROR_CODE_TYPE_TRANSPORT:
    case NGTCP2_CONNECTION_CLOSE_ERROR_CODE_TYPE_TRANSPORT_VERSION_NEGOTIATION:
      closure = {Closure::Kind::Other, error.error_code, {},
                 fmt::format("the peer ended the connection with transport error {:#x}", error.error_code)};
      break;
  }
  closure_ = std::move(closure);
  // The draining period: nothing is sent, and what the peer still sends is dropped.
  closing_until_ = now_ns() + 3 * ngtcp2_conn_get_pto(conn_);
}

void Connection::fail(int liberr, std::string description) {
  closure_ = Closure{Closure::Kind::Other, 0, {}, std::move(description)};
  // After these errors QUIC wants silence: the connection has timed out, the peer has already
  // closed it, or it is to be dropped without a word.
  if (liberr == NGTCP2_ERR_IDLE_CLOSE || liberr == NGTCP2_ERR_DRAINING || liberr == NGTCP2_ERR_DROP_CONN) return;
  ngtcp2_connection_close_error error{};
  if (liberr == NGTCP2_ERR_CRYPTO) {
    ngtcp2_connection_close_error_set_transport_error_tls_alert(&error, ngtcp2_conn_get_tls_alert(conn_), nullptr, 0);
  } else {
    ngtcp2_connection_close_error_set_transport_error_liberr(&error, liberr, nullptr, 0);
  }
  write_close(error);
}

// Only the first end counts: a close after a failure or after the peer's close changes nothing.
void Connection::close(std::uint64_t code, std::span<const std::uint8_t> reason) {
  if (closure_) return;
  closure_ = Closure{Closure::Kind::Local, code, {}, {}};
  ngtcp2_connection_close_error error{};
  ngtcp2_connection_close_error_set_application_error(&error, code, reason.data(), reason.size());
  write_close(error);
}

void Connection::write_close(const ngtcp2_connection_close_error& error) {
  ngtcp2_path_storage ps;
  ngtcp2_path_storage_zero(&ps);
  ngtcp2_pkt_info info{};
  const std::uint64_t now = now_ns();
  const ngtcp2_ssize n =
      ngtcp2_conn_write_connection_close(conn_, &ps.path, &info, packet_.data(), packet_.size(), &error, now);
  // With nothing written, `close_packet_` stays empty, and `read` takes that as nothing to repeat.
  if (n <= 0) return;
  close_packet_.assign(packet_.begin(), packet_.begin() + n);
  // Three probe timeouts give a lost close time to be noticed and answered again.
  closing_until_ = now + 3 * ngtcp2_conn_get_pto(conn_);
  send_packet(close_packet_);
}

// After the end no timer is due, so a poll loop that waits for this time is not woken by it.
std::uint64_t Connection::expiry() const { return closure_ ? UINT64_MAX : ngtcp2_conn_get_expiry(conn_); }

// Handling a timeout may leave probes or acknowledgements due, and ngtcp2 writes those only on the
// next `flush`.
void Connection::handle_expiry() {
  if (closure_) return;
  const int rv = ngtcp2_conn_handle_expiry(conn_, now_ns());
  if (rv == 0) return;
  if (rv == NGTCP2_ERR_IDLE_CLOSE || rv == NGTCP2_ERR_HANDSHAKE_TIMEOUT) {
    closure_ = Closure{Closure::Kind::TimedOut, 0, {}, {}};
    return;
  }
  fail(rv, fmt::format("QUIC: {}", ngtcp2_strerror(rv)));
}

std::optional<std::int64_t> Connection::open_stream(bool bidi) {
  std::int64_t id = -1;
  const int rv = bidi ? ngtcp2_conn_open_bidi_stream(conn_, &id, nullptr) : ngtcp2_conn_open_uni_stream(conn_, &id, nullptr);
  // Typically the peer's stream limit is reached; the caller may try again after the peer raises
  // it.
  if (rv != 0) return std::nullopt;
  streams_[id];
  return id;
}

void Connection::send(std::int64_t stream, std::vector<std::uint8_t> bytes, bool fin) {
  // Creates the entry on first use, which also allows an answer on a stream that the peer opened.
  SendStream& s = streams_[stream];
  if (s.fin || s.closed) return;
  if (!bytes.empty()) {
    // Read before the move empties `bytes`. The chunk starts at the old `queued`: sending 10 and
    // then 5 bytes gives offsets 0 and 10 and leaves `queued` at 15.
    const std::uint64_t size = bytes.size();
    s.chunks.push_back(Chunk{std::move(bytes), s.queued});
    s.queued += size;
  }
  // Final: later calls return above. Empty `bytes` with `fin` set end the stream without more
  // data.
  s.fin = fin;
}

void Connection::reset(std::int64_t stream, std::uint64_t code) {
  if (closure_) return;
  (void)ngtcp2_conn_shutdown_stream_write(conn_, stream, code);  // a stream already gone needs no reset
  const auto it = streams_.find(stream);
  if (it != streams_.end()) it->second.closed = true;
}

// Holding twice keeps the count already gathered. Data that arrived before the first hold has had
// its room returned.
void Connection::hold_window(std::int64_t stream) { withheld_.try_emplace(stream, 0); }

void Connection::grant_window(std::int64_t stream) {
  const auto held = withheld_.find(stream);
  if (held == withheld_.end() || held->second == 0 || closure_) return;
  ngtcp2_conn_extend_max_stream_offset(conn_, stream, held->second);
  // The stream stays held, and counting starts again at zero.
  held->second = 0;
}

std::uint64_t Connection::unsent(std::int64_t stream) const {
  const auto it = streams_.find(stream);
  return it == streams_.end() ? 0 : it->second.queued - it->second.sent;
}

// An unknown stream counts as done, because `flush` erases closed ones. Otherwise the end must
// have been sent and all queued bytes acknowledged.
bool Connection::send_done(std::int64_t stream) const {
  const auto it = streams_.find(stream);
  if (it == streams_.end() || it->second.closed) return true;
  return it->second.fin_sent && it->second.acked >= it->second.queued;
}

void Connection::send_datagram(std::vector<std::uint8_t> bytes) {
  datagram_bytes_ += bytes.size();
  datagrams_.push_back(std::move(bytes));
  // Drops the oldest first, as newer datagrams are worth more. One that is larger than the whole
  // buffer empties the queue, itself included.
  while (datagram_bytes_ > kDatagramSendBuffer && !datagrams_.empty()) {
    datagram_bytes_ -= datagrams_.front().size();
    datagrams_.pop_front();
  }
}

std::size_t Connection::max_datagram_payload() const {
  const ngtcp2_transport_params* params = ngtcp2_conn_get_remote_transport_params(conn_);
  // Before the peer's parameters arrive, or when it takes no datagrams, the answer is 0.
  if (params == nullptr || params->max_datagram_frame_size == 0) return 0;
  // A short-header packet spends 1 byte on flags, the connection id, at most 4 on the packet number and 16
  // on the AEAD tag; the DATAGRAM frame 1 on its type and at most 2 on its length below 16384.
  const std::size_t overhead = 1 + kCidLength + 4 + 16 + 1 + 2;
  const std::size_t packet = ngtcp2_conn_get_path_max_tx_udp_payload_size(conn_);
  // The overhead adds up to 42, so a packet of 1200 bytes leaves 1158. A packet no larger than the
  // overhead gives 0 instead of wrapping around.
  const std::size_t by_path = packet > overhead ? packet - overhead : 0;
  return static_cast<std::size_t>(std::min<std::uint64_t>(by_path, params->max_datagram_frame_size - 3));
}

void Connection::send_packet(std::span<const std::uint8_t> packet) { socket_.send_to(remote_, packet); }

// Returns true when `flush` should go round again, and false when no packet could be written or
// the connection failed.
bool Connection::write_datagram(std::uint64_t now) {
  std::vector<std::uint8_t>& front = datagrams_.front();
  ngtcp2_vec vec{front.data(), front.size()};
  int accepted = 0;
  ngtcp2_path_storage ps;
  ngtcp2_path_storage_zero(&ps);
  ngtcp2_pkt_info info{};
  const ngtcp2_ssize n = ngtcp2_conn_writev_datagram(conn_, &ps.path, &info, packet_.data(), packet_.size(), &accepted,
                                                     NGTCP2_WRITE_DATAGRAM_FLAG_NONE, 0, &vec, 1, now);
  if (n < 0) {
    // Too large for the peer or for a packet, or no datagrams allowed: the datagram is lost, as any may be.
    if (n == NGTCP2_ERR_INVALID_ARGUMENT || n == NGTCP2_ERR_INVALID_STATE) {
      datagram_bytes_ -= front.size();
      datagrams_.pop_front();
      return true;
    }
    fail(static_cast<int>(n), fmt::format("QUIC: {}", ngtcp2_strerror(static_cast<int>(n))));
    return false;
  }
  // ngtcp2 may fill the packet with other frames and leave the datagram out; it then stays at the
  // front for the next round. A datagram it took is never resent, so its bytes can go at once.
  if (accepted != 0) {
    datagram_bytes_ -= front.size();
    datagrams_.pop_front();
  }
  if (n == 0) return false;
  send_packet({packet_.data(), static_cast<std::size_t>(n)});
  return true;
}

// Writes at most one packet, with data from the first stream that has some and is not blocked.
// With no such stream the call still matters: id -1 lets ngtcp2 send handshake data,
// acknowledgements, window updates and retransmissions.
bool Connection::write_streams(std::uint64_t now) {
  std::int64_t id = -1;
  SendStream* chosen = nullptr;
  for (auto& [stream, s] : streams_) {
    if (s.closed || s.blocked) continue;
    if (s.sent < s.queued || (s.fin && !s.fin_sent)) {
      id = stream;
      chosen = &s;
      break;
    }
  }
  ngtcp2_vec vec{};
  std::size_t count = 0;
  std::uint32_t flags = NGTCP2_WRITE_STREAM_FLAG_NONE;
  if (chosen != nullptr) {
    for (const Chunk& chunk : chosen->chunks) {
      if (chosen->sent >= chunk.offset && chosen->sent < chunk.offset + chunk.bytes.size()) {
        // ngtcp2 may have taken only part of a chunk: with 1100 of 3000 bytes sent, the next call
        // offers the remaining 1900.
        const auto skip = static_cast<std::size_t>(chosen->sent - chunk.offset);
        vec = ngtcp2_vec{const_cast<std::uint8_t*>(chunk.bytes.data()) + skip, chunk.bytes.size() - skip};
        count = 1;
        break;
      }
    }
    // The end may go only with the last bytes. With 15 queued in chunks of 10 and 5, the first
    // call offers 10 without FIN and the second reaches 15 and sets it.
    if (chosen->fin && chosen->sent + vec.len == chosen->queued) flags |= NGTCP2_WRITE_STREAM_FLAG_FIN;
  }
  ngtcp2_path_storage ps;
  ngtcp2_path_storage_zero(&ps);
  ngtcp2_pkt_info info{};
  // Stays at -1 when the packet holds no frame of this stream; 0 is a real result, an end without
  // data.
  ngtcp2_ssize written = -1;
  const ngtcp2_ssize n = ngtcp2_conn_writev_stream(conn_, &ps.path, &info, packet_.data(), packet_.size(), &written,
                                                   flags, id, count != 0 ? &vec : nullptr, count, now);
  if (n < 0) {
    if (chosen != nullptr && (n == NGTCP2_ERR_STREAM_DATA_BLOCKED || n == NGTCP2_ERR_STREAM_SHUT_WR ||
                              n == NGTCP2_ERR_STREAM_NOT_FOUND)) {
      // Only this stream cannot go on, so it is set aside and true lets the others have their
      // turn.
      chosen->blocked = true;
      return true;
    }
    fail(static_cast<int>(n), fmt::format("QUIC: {}", ngtcp2_strerror(static_cast<int>(n))));
    return false;
  }
  if (chosen != nullptr && written >= 0) {
    chosen->sent += static_cast<std::uint64_t>(written);
    // ngtcp2 leaves the FIN out when it takes only part of the data, so it counts as sent only
    // when everything went.
    if ((flags & NGTCP2_WRITE_STREAM_FLAG_FIN) != 0 && chosen->sent == chosen->queued) chosen->fin_sent = true;
  }
  if (n == 0) {
    // Nothing more fits now (congestion or flow control); a chosen stream waits for the next flush.
    if (chosen != nullptr) chosen->blocked = true;
    // True tries the remaining streams. Each such round blocks one more, so the loop in `flush`
    // comes to an end.
    return chosen != nullptr;
  }
  send_packet({packet_.data(), static_cast<std::size_t>(n)});
  return true;
}

void Connection::flush() {
  if (closure_) return;
  std::erase_if(streams_, [](const auto& entry) { return entry.second.closed; });
  // Congestion or flow control may have eased since the last flush, so each stream is tried anew.
  for (auto& [stream, s] : streams_) s.blocked = false;
  const std::uint64_t now = now_ns();
  for (;;) {
    if (closure_) return;
    // Datagrams go before stream data in each round, but wait for the handshake to complete.
    if (!datagrams_.empty() && handshake_done_) {
      if (write_datagram(now)) continue;
      // `write_datagram` also returns false after a failure, and no stream packet may follow the
      // close.
      if (closure_) return;
    }
    if (!write_streams(now)) return;
  }
}

}  // namespace ov_platform::net::wt::quic
