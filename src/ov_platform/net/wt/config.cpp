/*
 * Prepares one client connection: client_config yields credentials, the SNI name and a Verifier,
 * and apply_quic_settings fills ngtcp2's structures. The Verifier is a closure built before the
 * handshake and run on the session afterwards, so it owns the host name or hash list it needs. A
 * non-empty hash list selects the pinned check; otherwise roots are loaded and GnuTLS judges chain
 * and name. Refusals and unreadable roots come back as text, while failed GnuTLS allocations or
 * hashing are fatal.
 */
#include "ov_platform/net/wt/config.hpp"

#include "ov_base/fatal.hpp"

#include <fmt/format.h>
#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <ngtcp2/ngtcp2.h>

#include <algorithm>
#include <arpa/inet.h>

namespace ov_platform::net::wt {
namespace {

struct CertFree {
  void operator()(gnutls_x509_crt_t cert) const { gnutls_x509_crt_deinit(cert); }
};

// Brackets make both parses fail, so "[::1]" would count as a name while "::1" is a literal.
bool is_address_literal(const std::string& host) {
  in6_addr v6{};
  in_addr v4{};
  return inet_pton(AF_INET6, host.c_str(), &v6) == 1 || inet_pton(AF_INET, host.c_str(), &v4) == 1;
}

// The span borrows the session's memory and must not outlive it. Entry 0 is the peer's own
// certificate; with no chain the empty span makes check_pinned answer "unreadable".
std::span<const std::uint8_t> leaf_der(gnutls_session_t session) {
  unsigned count = 0;
  const gnutls_datum_t* chain = gnutls_certificate_get_peers(session, &count);
  if (chain == nullptr || count == 0) return {};
  return {chain[0].data, chain[0].size};
}

// Web PKI: the chain against the loaded roots, and the host name (GnuTLS matches address literals against
// the certificate's address names).
Verifier web_pki(std::string host) {
  return [host = std::move(host)](gnutls_session_t session) -> std::expected<void, std::string> {
    unsigned status = 0;
    // Two separate results: a negative rc means the check could not be carried out, while rc 0
    // with status bits set means it ran and the certificate failed. Testing rc alone would accept
    // a wrong host name.
    const int rc = gnutls_certificate_verify_peers3(session, host.c_str(), &status);
    if (rc < 0) return std::unexpected(fmt::format("certificate check failed: {}", gnutls_strerror(rc)));
    if (status == 0) return {};
    gnutls_datum_t text{};
    std::string why = "refused";
    // GnuTLS allocates the text, so it is copied and then freed here; if printing fails, the
    // generic word stays.
    if (gnutls_certificate_verification_status_print(status, GNUTLS_CRT_X509, &text, 0) == 0) {
      why.assign(reinterpret_cast<const char*>(text.data), text.size);
      gnutls_free(text.data);
    }
    return std::unexpected(fmt::format("certificate refused: {}", why));
  };
}

Verifier pinned(std::vector<CertHash> sorted) {
  return [sorted = std::move(sorted)](gnutls_session_t session) -> std::expected<void, std::string> {
    // The clock is read when the handshake is judged, not when the configuration is built.
    return check_pinned(leaf_der(session), std::chrono::system_clock::now(), sorted);
  };
}

}  // namespace

void CredentialFree::operator()(gnutls_certificate_credentials_t credential) const {
  gnutls_certificate_free_credentials(credential);
}

// Only some fields are written, so ngtcp2's defaults must already be in both structures. Durations
// are nanosecond counts: 333 ms becomes 333 * 1,000,000.
void apply_quic_settings(ngtcp2_settings& settings, ngtcp2_transport_params& params) {
  settings.cc_algo = NGTCP2_CC_ALGO_BBR;
  settings.initial_rtt = static_cast<ngtcp2_duration>(kInitialRtt.count()) * NGTCP2_MILLISECONDS;
  settings.max_tx_udp_payload_size = kMaxPayload;
  // These caps equal the initial windows set below, which leaves ngtcp2's window auto-tuning no
  // room to grow.
  settings.max_window = kConnectionWindow;
  settings.max_stream_window = kStreamWindow;
  params.initial_max_streams_bidi = kStreamsPerKind;
  params.initial_max_streams_uni = kStreamsPerKind;
  params.initial_max_stream_data_bidi_local = kStreamWindow;
  params.initial_max_stream_data_bidi_remote = kStreamWindow;
  params.initial_max_stream_data_uni = kStreamWindow;
  params.initial_max_data = kConnectionWindow;
  params.max_idle_timeout = static_cast<ngtcp2_duration>(kIdleTimeout.count()) * NGTCP2_SECONDS;
  // HTTP/3 datagrams need the peer to take DATAGRAM frames; ours carry at most a prefix and 1150 bytes, but
  // the frame limit is the largest a packet holds so that a path's own limit decides.
  params.max_datagram_frame_size = 65535;
}

std::expected<ClientTls, std::string> client_config(std::vector<CertHash> hashes, const TlsSettings& tls,
                                                    const std::string& host) {
  gnutls_certificate_credentials_t raw = nullptr;
  if (gnutls_certificate_allocate_credentials(&raw) != 0) ov_base::fatal("GnuTLS: no credentials");
  // Ownership passes to the Credential before the first step that can fail, so the early returns
  // below free it; raw stays usable as a borrowed pointer.
  ClientTls out{Credential(raw), is_address_literal(host) ? std::string() : host, {}};
  if (!hashes.empty()) {
    // Sorting comes first because unique drops only adjacent duplicates and check_pinned searches
    // by bisection: {B, A, B} becomes {A, B, B}, then {A, B}.
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    out.verify = pinned(std::move(hashes));
    return out;
  }
  if (gnutls_certificate_set_x509_trust_file(raw, tls.roots_file.c_str(), GNUTLS_X509_FMT_PEM) < 0) {
    return std::unexpected(fmt::format("{}: the roots cannot be read", tls.roots_file));
  }
  if (!tls.extra_roots_pem.empty()) {
    const gnutls_datum_t pem{reinterpret_cast<unsigned char*>(const_cast<char*>(tls.extra_roots_pem.data())),
                             static_cast<unsigned>(tls.extra_roots_pem.size())};
    if (gnutls_certificate_set_x509_trust_mem(raw, &pem, GNUTLS_X509_FMT_PEM) < 0) {
      return std::unexpected("the extra roots cannot be read");
    }
  }
  out.verify = web_pki(host);
  return out;
}

// The rules run in order and the first one broken gives the message. The hashes must be in
// ascending order, or the binary search can miss a listed one.
std::expected<void, std::string> check_pinned(std::span<const std::uint8_t> der,
                                              std::chrono::system_clock::time_point now,
                                              std::span<const CertHash> sorted_hashes) {
  gnutls_x509_crt_t raw = nullptr;
  if (gnutls_x509_crt_init(&raw) != 0) ov_base::fatal("GnuTLS: no certificate");
  const std::unique_ptr<gnutls_x509_crt_int, CertFree> cert(raw);
  const gnutls_datum_t datum{const_cast<unsigned char*>(der.data()), static_cast<unsigned>(der.size())};
  if (der.empty() || gnutls_x509_crt_import(raw, &datum, GNUTLS_X509_FMT_DER) < 0) {
    return std::unexpected("pinned certificate: unreadable");
  }
  const std::int64_t start = gnutls_x509_crt_get_activation_time(raw);
  const std::int64_t end = gnutls_x509_crt_get_expiration_time(raw);
  const std::int64_t at = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // GnuTLS reports an unreadable time as -1, which has to be ruled out before the subtraction
  // below. Both ends are inclusive: a certificate is still accepted in the second it expires.
  if (start == -1 || end == -1 || at < start || at > end) return std::unexpected("pinned certificate: not valid now");
  if (end - start > kMaxPinnedValidity) return std::unexpected("pinned certificate: valid for more than 14 days");
  gnutls_ecc_curve_t curve = GNUTLS_ECC_CURVE_INVALID;
  // ECDSA covers several curves, so the curve is read too; the null arguments skip the key's
  // coordinates.
  if (gnutls_x509_crt_get_pk_algorithm(raw, nullptr) != GNUTLS_PK_ECDSA ||
      gnutls_x509_crt_get_pk_ecc_raw(raw, &curve, nullptr, nullptr) < 0 || curve != GNUTLS_ECC_CURVE_SECP256R1) {
    return std::unexpected("pinned certificate: not a P-256 key");
  }
  if (!std::binary_search(sorted_hashes.begin(), sorted_hashes.end(), sha256(der))) {
    return std::unexpected("pinned certificate: its hash is not listed");
  }
  return {};
}

CertHash sha256(std::span<const std::uint8_t> bytes) {
  CertHash digest{};
  // No output size is passed: GnuTLS writes 32 bytes, which CertHash must have room for.
  if (gnutls_hash_fast(GNUTLS_DIG_SHA256, bytes.data(), bytes.size(), digest.data()) != 0) {
    ov_base::fatal("GnuTLS: SHA-256 failed");
  }
  return digest;
}

}  // namespace ov_platform::net::wt
