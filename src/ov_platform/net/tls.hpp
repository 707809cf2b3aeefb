// This file defines `TlsSettings`, what every TLS client of the network transport trusts and offers: the HTTP
// worker, downloads and the WebSocket link. Certificates are always verified; tests that need their own root
// add it through `extra_roots_pem`, never by turning checks off.
#pragma once

#include <expected>
#include <string>

namespace ov_platform::net {

// The trust anchors and protocol choices of one TLS client.
struct TlsSettings {
  // The built-in root set: Debian's ca-certificates bundle stands for the public web roots the game ships.
  // The system's own certificate folder is never consulted beyond this one file.
  std::string roots_file = "/etc/ssl/certs/ca-certificates.crt";
  // Further roots, PEM, trusted beside the built-in set (tests add their own authority here).
  std::string extra_roots_pem;
  // TLS 1.2 suites, in order of preference; TLS 1.3 suites likewise; key-exchange groups likewise.
  std::string tls12_ciphers =
      "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-ECDSA-CHACHA20-POLY1305:"
      "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-RSA-CHACHA20-POLY1305";
  std::string tls13_ciphers = "TLS_AES_256_GCM_SHA384:TLS_AES_128_GCM_SHA256:TLS_CHACHA20_POLY1305_SHA256";
  std::string groups = "X25519:P-256:P-384";
};

// The settings of the HTTP worker's client and of the self-updater's downloads.
TlsSettings web_tls_settings();

// Every root the settings trust, PEM: the built-in set followed by the extra roots. Fails with the system's
// text when the bundle cannot be read.
std::expected<std::string, std::string> trusted_roots_pem(const TlsSettings& settings);

}  // namespace ov_platform::net
