// This file defines `LoopbackCa`, a certification authority made at test time with OpenSSL, and the server
// certificates it signs for the transport's loopback servers (loopback_server.hpp, loopback_wt_server.hpp).
// Clients under test trust its root through their settings (`TlsSettings::extra_roots_pem`); certificate checks
// themselves stay on.
//
//   LoopbackCa ca;                                    // a fresh root and key, in memory
//   LoopbackServer server(ca.localhost(), {...});     // a leaf for localhost, 127.0.0.1 and ::1
//   settings.tls.extra_roots_pem = ca.root_pem();
//
// Another `LoopbackCa` is a root nobody trusts: its leaves stand for a certificate that chains nowhere.
#pragma once

#include <string>

namespace ov_platform::testing {

// A server certificate with its private key, both PEM.
struct LoopbackCert {
  std::string cert_pem;
  std::string key_pem;
};

// A root certificate and its key (P-256), and the leaves it signs. Making one takes a few milliseconds.
class LoopbackCa {
 public:
  LoopbackCa();

  // The root certificate, PEM.
  const std::string& root_pem() const { return root_pem_; }
  // A leaf valid now for "localhost", 127.0.0.1 and ::1.
  const LoopbackCert& localhost() const { return localhost_; }
  // A leaf for the same names whose validity ended yesterday.
  const LoopbackCert& expired() const { return expired_; }
  // A leaf valid now, but only for the name "other.invalid".
  const LoopbackCert& other_host() const { return other_host_; }

 private:
  std::string root_pem_;
  LoopbackCert localhost_;
  LoopbackCert expired_;
  LoopbackCert other_host_;
};

}  // namespace ov_platform::testing
