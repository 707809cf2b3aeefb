// This file defines the client configuration of one WebTransport attempt: the QUIC settings the session runs
// with on ngtcp2 0.12, and how the server's certificate is judged (GnuTLS, QUIC's TLS 1.3 here). Without
// certificate hashes the chain must lead to a trusted root and name the host; with hashes, exactly the four
// certificate-hash rules of the W3C WebTransport API apply. No path skips verification.
//
// ngtcp2 0.12 has no setting for BBR's initial window or for the timing of MTU probes: both keep ngtcp2's
// own values (initial window of 10 packets, probes after the handshake); every other value is as listed.
#pragma once

#include "ov_platform/net/link.hpp"
#include "ov_platform/net/tls.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct ngtcp2_settings;
struct ngtcp2_transport_params;
typedef struct gnutls_session_int* gnutls_session_t;
typedef struct gnutls_certificate_credentials_st* gnutls_certificate_credentials_t;

namespace ov_platform::net::wt {

// QUIC values of the client (and of the test server, which mirrors them).
inline constexpr std::chrono::seconds kIdleTimeout{15};
inline constexpr std::chrono::seconds kKeepAlive{5};
inline constexpr std::chrono::milliseconds kInitialRtt{333};
inline constexpr std::uint64_t kStreamsPerKind = 100;
inline constexpr std::uint64_t kStreamWindow = 1'250'000;
inline constexpr std::uint64_t kConnectionWindow = (std::uint64_t{1} << 62) - 1;  // unlimited
inline constexpr std::uint64_t kSendWindow = 10'000'000;
inline constexpr std::size_t kDatagramSendBuffer = 65536;  // oldest datagrams dropped past this
// The received datagram bytes that may wait for the game side; later ones are dropped until it polls.
inline constexpr std::size_t kDatagramReceiveBuffer = 1'250'000;
inline constexpr std::size_t kMinPayload = 1200;          // initial and smallest UDP payload
inline constexpr std::size_t kMaxPayload = 1452;          // the MTU probes' upper bound
// The longest pinned certificate life the W3C rules allow: 14 days.
inline constexpr std::int64_t kMaxPinnedValidity = 1'209'600;

// Fills ngtcp2's settings and transport parameters with the values above (the caller sets the clock,
// connection ids and role-specific fields).
void apply_quic_settings(ngtcp2_settings& settings, ngtcp2_transport_params& params);

// Judges the certificate chain of a finished TLS handshake; the error is the refusal's one line.
using Verifier = std::function<std::expected<void, std::string>(gnutls_session_t session)>;

// A certificate credential owned by its RAII holder.
struct CredentialFree {
  void operator()(gnutls_certificate_credentials_t credential) const;
};
using Credential = std::unique_ptr<std::remove_pointer_t<gnutls_certificate_credentials_t>, CredentialFree>;

// The TLS side of one attempt.
struct ClientTls {
  Credential credential;    // the trusted roots, when there are no hashes
  std::string server_name;  // sent as SNI; empty for an address literal
  Verifier verify;
};

// Builds the TLS side for `host` (a name or an address literal without brackets). Hashes are sorted and
// made unique; without hashes the roots of `tls` are loaded (an unreadable bundle is the error).
std::expected<ClientTls, std::string> client_config(std::vector<CertHash> hashes, const TlsSettings& tls,
                                                    const std::string& host);

// The certificate-hash rules for one end-entity certificate, DER: valid at `now`, valid for at most
// kMaxPinnedValidity, a P-256 key, its SHA-256 in `sorted_hashes`.
std::expected<void, std::string> check_pinned(std::span<const std::uint8_t> der,
                                              std::chrono::system_clock::time_point now,
                                              std::span<const CertHash> sorted_hashes);

// SHA-256 of `bytes`.
CertHash sha256(std::span<const std::uint8_t> bytes);

}  // namespace ov_platform::net::wt
