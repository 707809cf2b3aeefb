// This file defines `TestCa`, a certification authority made at run time with OpenSSL, and the server
// certificates it signs for the loopback servers: the host's (ov_host/serve/), which the stand-in service
// presents to the game on this machine, and the transport's own in its tests (ov_platform/testing/). Clients
// trust its root through their settings (`TlsSettings::extra_roots_pem`); certificate checks themselves stay on.
//
//   TestCa ca;                                   // a fresh root and key, in memory
//   TestServer server(ca.localhost(), {...});    // a leaf for localhost, 127.0.0.1 and ::1
//   settings.tls.extra_roots_pem = ca.root_pem();
//
// Another `TestCa` is a root nobody trusts: its leaves stand for a certificate that chains nowhere.
#pragma once

#include <string>

namespace ov_platform::net {

// A server certificate with its private key, both PEM.
struct TestCert {
  std::string cert_pem;
  std::string key_pem;
};

// A root certificate and its key (P-256), and the leaves it signs. Making one takes a few milliseconds.
class TestCa {
 public:
  TestCa();

  // The root certificate, PEM.
  const std::string& root_pem() const { return root_pem_; }
  // A leaf valid now for "localhost", 127.0.0.1 and ::1.
  const TestCert& localhost() const { return localhost_; }
  // A leaf for the same names whose validity ended yesterday.
  const TestCert& expired() const { return expired_; }
  // A leaf valid now, but only for the name "other.invalid".
  const TestCert& other_host() const { return other_host_; }

 private:
  std::string root_pem_;
  TestCert localhost_;
  TestCert expired_;
  TestCert other_host_;
};

}  // namespace ov_platform::net
