/*
 * Checks the certificate rules, the choice between hashes and roots, the SNI name and the QUIC
 * values without opening a connection. Certificates are generated at run time, because the pinned
 * rules depend on the current time. Error texts are compared whole, so rewording a refusal in the
 * code under test breaks these cases.
 */
#include "ov_platform/net/wt/config.hpp"

#include "ov_platform/testing/pinned_cert.hpp"

#include <gtest/gtest.h>

#include <ngtcp2/ngtcp2.h>

namespace ov_platform::net::wt {
namespace {

using testing::PinnedCert;
using testing::PinnedKey;

// Each failing case breaks one rule and satisfies those checked before it, so the message shows
// which rule refused.
TEST(PinnedCertificates, EachRuleRefusesAlone) {
  const auto now = std::chrono::system_clock::now();
  const PinnedCert good = PinnedCert::make(PinnedKey::P256, std::chrono::seconds(kMaxPinnedValidity));
  // One second over the limit: 1,209,601 against 1,209,600, while the certificate above sits
  // exactly on it and must pass.
  const PinnedCert long_lived = PinnedCert::make(PinnedKey::P256, std::chrono::seconds(kMaxPinnedValidity + 1));
  // Its 14 days pass the lifetime rule, so the check gets as far as the key.
  const PinnedCert rsa = PinnedCert::make(PinnedKey::Rsa2048, std::chrono::days(14));
  const struct {
    // The certificate is held by reference, so the objects above must outlive the table.
    const char* name;
    const PinnedCert& cert;
    std::chrono::system_clock::time_point at;
    std::optional<std::string> error;
  } cases[] = {
      {"exactly 14 days, P-256, listed", good, now, {}},
      {"a second longer", long_lived, now, "pinned certificate: valid for more than 14 days"},
      {"RSA", rsa, now, "pinned certificate: not a P-256 key"},
      {"before its start", good, now - std::chrono::hours(2), "pinned certificate: not valid now"},
      {"after its end", good, now + std::chrono::days(14), "pinned certificate: not valid now"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Listing the certificate's own hash keeps the last rule from being the cause of a refusal.
    std::vector<CertHash> listed = {c.cert.hash};
    const auto checked = check_pinned(c.cert.der, c.at, listed);
    if (c.error) {
      EXPECT_EQ(checked.error(), *c.error);
    } else {
      EXPECT_TRUE(checked);
    }
  }
  // A well-formed list holding another certificate's hash: good passes the earlier rules and fails
  // only at the lookup.
  const std::vector<CertHash> other = {long_lived.hash};
  EXPECT_EQ(check_pinned(good.der, now, other).error(), "pinned certificate: its hash is not listed");
  EXPECT_EQ(check_pinned({}, now, other).error(), "pinned certificate: unreadable");
}

TEST(PinnedCertificates, TheDigestIsTheSha256OfTheDer) {
  const PinnedCert cert = PinnedCert::make(PinnedKey::P256, std::chrono::days(1));
  EXPECT_EQ(sha256(cert.der), cert.hash);
  // The well-known digest of the empty string.
  const CertHash empty = sha256({});
  EXPECT_EQ(empty[0], 0xE3);
  EXPECT_EQ(empty[31], 0x55);
}

TEST(ClientConfig, WithoutHashesAnUnreadableBundleIsTheError) {
  TlsSettings tls;
  tls.roots_file = "/nonexistent/roots.pem";
  EXPECT_EQ(client_config({}, tls, "localhost").error(), "/nonexistent/roots.pem: the roots cannot be read");
  // With hashes the bundle is not read at all.
  EXPECT_TRUE(client_config({CertHash{}}, tls, "localhost"));
}

TEST(ClientConfig, SendsTheHostNameButNoAddressLiteral) {
  const struct {
    const char* host;
    const char* server_name;
  } cases[] = {{"game.example", "game.example"}, {"127.0.0.1", ""}, {"::1", ""}};
  for (const auto& c : cases) {
    // One listed hash selects the pinned branch, so the default TlsSettings need no readable roots
    // file.
    const auto config = client_config({CertHash{}}, {}, c.host);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->server_name, c.server_name) << c.host;
  }
}

TEST(ClientConfig, QuicValuesAreTheListedOnes) {
  ngtcp2_settings settings;
  // Defaults come first, as apply_quic_settings overwrites only part of each structure.
  ngtcp2_settings_default(&settings);
  ngtcp2_transport_params params;
  ngtcp2_transport_params_default(&params);
  apply_quic_settings(settings, params);
  EXPECT_EQ(settings.cc_algo, NGTCP2_CC_ALGO_BBR);
  EXPECT_EQ(settings.initial_rtt, 333 * NGTCP2_MILLISECONDS);
  EXPECT_EQ(settings.max_tx_udp_payload_size, 1452u);
  EXPECT_EQ(params.max_idle_timeout, 15 * NGTCP2_SECONDS);
  EXPECT_EQ(params.initial_max_streams_bidi, 100u);
  EXPECT_EQ(params.initial_max_streams_uni, 100u);
  EXPECT_EQ(params.initial_max_stream_data_bidi_remote, 1'250'000u);
  EXPECT_EQ(params.initial_max_data, (std::uint64_t{1} << 62) - 1);
  EXPECT_GT(params.max_datagram_frame_size, 1150u);
}

}  // namespace
}  // namespace ov_platform::net::wt
