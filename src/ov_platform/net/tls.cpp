/*
 * Supplies default TLS settings and joins the root bundle with the extra roots, reading the file
 * anew on each call.
 */
#include "ov_platform/net/tls.hpp"

#include "ov_platform/internal/os_error.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <fstream>
#include <iterator>

namespace ov_platform::net {

TlsSettings web_tls_settings() { return TlsSettings{}; }

std::expected<std::string, std::string> trusted_roots_pem(const TlsSettings& settings) {
  std::ifstream file(settings.roots_file, std::ios::binary);
  if (!file) return std::unexpected(fmt::format("{}: {}", settings.roots_file, internal::os_error_text(errno)));
  std::string pem((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Without a final newline, the bundle's last END line would run into the first extra BEGIN line.
  if (!pem.empty() && pem.back() != '\n') pem.push_back('\n');
  pem += settings.extra_roots_pem;
  return pem;
}

}  // namespace ov_platform::net
